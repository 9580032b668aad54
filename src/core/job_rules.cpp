#include "core/job_rules.h"

#include "core/backup_folders.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/walk_guard.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace jobrules {

using platform::PlacedFolder;

namespace {

constexpr std::chrono::milliseconds kDefaultWait{4000};
std::atomic<long long> waitMs{kDefaultWait.count()};

bool whole(const QString& path) {
    return path.startsWith(QLatin1Char('/'));
}

QString bareText(const QString& path) {
    return backupfolders::bare(path).toString();
}

// One look-up of a folder on disk, on a thread of its own: a disk that does not answer holds that
// thread, never the one that asked.
struct Pending {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    PlacedFolder result;
    platform::FolderId id; // the folder's identity, links followed
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

// Look-ups under way in this process, by path: a folder that did not answer is not asked again
// while its first look-up still waits. Never destroyed: a thread held by a disk may outlive main().
struct UnderWay {
    std::mutex m;
    std::map<QString, std::shared_ptr<Pending>> byPath;
};
UnderWay& underWay() {
    static auto* u = new UnderWay;
    return *u;
}

std::shared_ptr<Pending> startLookUp(const QString& path) {
    UnderWay& u = underWay();
    const std::lock_guard lock(u.m);
    std::shared_ptr<Pending>& slot = u.byPath[path];
    if (slot)
        return slot;
    auto p = std::make_shared<Pending>();
    slot = p;
    auto look = [path, p](bool registered) {
        PlacedFolder f = platform::placeFolder(path);
        const platform::FolderId id = platform::folderId(path);
        {
            const std::lock_guard l(p->m);
            p->result = std::move(f);
            p->id = id;
            p->done = true;
        }
        p->cv.notify_all();
        if (!registered)
            return;
        UnderWay& w = underWay();
        const std::lock_guard l(w.m);
        if (auto it = w.byPath.find(path); it != w.byPath.end() && it->second == p)
            w.byPath.erase(it);
    };
    try {
        std::thread(look, true).detach();
    } catch (const std::system_error&) {
        // No thread to be had: looked at here, as before there were threads for it.
        u.byPath.erase(path);
        look(false);
    }
    return p;
}

// The mount point among `points` (longest first) that `path` lies on by its text, or empty.
QString mountOf(const QString& path, const QStringList& points) {
    for (const QString& m : points)
        if (backupfolders::atOrBelow(path, m))
            return m;
    return {};
}

QString ofJob(const QString& name) {
    return QStringLiteral(" för jobbet ''") + name + QStringLiteral("''");
}

// The groups all lie in the program folder: the group's own name tells them apart, however the
// program folder was written.
bool sameJob(const JobFiles::Job& a, const JobFiles::Job& b) {
    return a.name == b.name && platform::lastPiece(a.group) == platform::lastPiece(b.group);
}

} // namespace

std::chrono::milliseconds lookUpWait() {
    return std::chrono::milliseconds(waitMs.load());
}

void setLookUpWait(std::chrono::milliseconds wait) {
    waitMs = wait.count() > 0 ? wait.count() : kDefaultWait.count();
}

std::optional<platform::FolderId> answeredFolderId(const QString& path) {
    const auto now = std::chrono::steady_clock::now();
    const std::shared_ptr<Pending> p = startLookUp(path);
    std::unique_lock lock(p->m);
    // Asked before and still not answered: not waited for again.
    const auto deadline = now - p->started > lookUpWait() ? now : now + lookUpWait();
    if (!p->cv.wait_until(lock, deadline, [&] { return p->done; }))
        return std::nullopt;
    return p->id;
}

struct JobSet::Known {
    JobFiles::Job job;
    QString backup; // whole, without a trailing '/', or empty
    // The main folders, and the folders of the list that do not lie in one by their text (a folder
    // that does is where its main folder's place says).
    QStringList sources;
    struct Target {
        QString path; // where the run puts the copies of `main`
        QString main;
    };
    std::vector<Target> targets;
};

// What the disks told of each folder looked at, for the life of one JobSet.
struct JobSet::LookUps {
    QStringList remote; // mount points of file systems that may not answer, longest first
    QHash<QString, PlacedFolder> told;
    QSet<QString> silent; // did not answer in time
};

namespace {

std::unique_ptr<JobSet::Known> know(const JobFiles::Job& job) {
    auto k = std::make_unique<JobSet::Known>();
    k->job = job;
    QStringList mains;
    for (const QString& m : job.mainFolders)
        if (const QString t = platform::withoutTrailingSeparator(m); whole(t)) {
            mains << t;
            k->sources << t;
        }
    for (const QString& f : job.folders) {
        const QString t = platform::withoutTrailingSeparator(f);
        if (!whole(t))
            continue;
        bool covered = false;
        for (const QString& m : mains)
            if (backupfolders::atOrBelow(t, m)) {
                QStringView rest = QStringView(t).mid(m.size());
                while (rest.startsWith(u'/'))
                    rest = rest.mid(1);
                covered = backupfolders::plainRest(rest);
                break;
            }
        if (!covered)
            k->sources << t;
    }
    const QString b = platform::withoutTrailingSeparator(job.backupFolder);
    if (!whole(b))
        return k;
    k->backup = b;
    for (const QString& m : job.rootedMainFolders())
        if (const QString t = platform::withoutTrailingSeparator(m); whole(t))
            k->targets.push_back({bareText(job.targetRoot(t)), t});
    return k;
}

} // namespace

namespace {

// One job judged: its own folders placed first, another job's folders only where a text leaves a
// doubt.
struct Judge {
    JobSet::LookUps& lookUps;
    QStringList mine; // the job's folders as typed and as the disk resolved them

    // Looks up each of `paths` at once and waits for them together, up to the wait. Those that did
    // not answer go to lookUps.silent.
    void lookUp(const QStringList& paths) {
        std::vector<std::pair<QString, std::shared_ptr<Pending>>> asked;
        const auto now = std::chrono::steady_clock::now();
        QStringList stuck; // mount points where a look-up already waits longer than it may
        {
            UnderWay& u = underWay();
            const std::lock_guard lock(u.m);
            for (const auto& [path, p] : u.byPath)
                if (now - p->started > lookUpWait())
                    if (const QString m = mountOf(path, lookUps.remote); !m.isEmpty())
                        stuck << m;
        }
        for (const QString& p : paths) {
            if (lookUps.told.contains(p) || lookUps.silent.contains(p))
                continue;
            if (const QString m = mountOf(p, lookUps.remote); !m.isEmpty() && stuck.contains(m)) {
                lookUps.silent.insert(p);
                continue;
            }
            std::shared_ptr<Pending> pending = startLookUp(p);
            // Asked before and still not answered: not waited for again.
            if (now - pending->started > lookUpWait()) {
                const std::lock_guard l(pending->m);
                if (!pending->done) {
                    lookUps.silent.insert(p);
                    continue;
                }
            }
            asked.emplace_back(p, std::move(pending));
        }
        const auto deadline = now + lookUpWait();
        for (auto& [path, p] : asked) {
            std::unique_lock lock(p->m);
            if (p->cv.wait_until(lock, deadline, [&] { return p->done; }))
                lookUps.told.insert(path, p->result);
            else
                lookUps.silent.insert(path);
        }
    }

    const PlacedFolder* told(const QString& path) const {
        auto it = lookUps.told.constFind(path);
        return it == lookUps.told.constEnd() ? nullptr : &*it;
    }

    // Whether the text of another job's folder leaves a doubt about how it stands to the job's
    // own: a prefix relation, a "." or ".." piece, or a file system that answers at once (a link
    // or bind mount there may lead anywhere). A folder on a share, apart by its text, is apart.
    bool doubt(const QString& other) const {
        for (const QString& m : mine)
            if (backupfolders::atOrBelow(other, m) || backupfolders::atOrBelow(m, other))
                return true;
        if (!backupfolders::plainRest(QStringView(other).mid(1)))
            return true;
        return mountOf(other, lookUps.remote).isEmpty();
    }

    // Another job's folders worth a look, looked up together; those left out are apart.
    std::vector<const PlacedFolder*> others(const QStringList& paths) {
        QStringList worth;
        for (const QString& p : paths)
            if (doubt(p))
                worth << p;
        lookUp(worth);
        std::vector<const PlacedFolder*> out;
        for (const QString& p : paths)
            out.push_back(told(p));
        return out;
    }
};

// `a` is `b` or lies inside it. A folder the system does not tell about is compared by its text
// here: it belongs to another job, whose own checks refuse it.
bool within(const PlacedFolder& a, const PlacedFolder& b) {
    if (a.unknown || b.unknown)
        return backupfolders::atOrBelow(a.path, b.path);
    return platform::isSameOrInside(a, b);
}

// The source folder whose copies a folder inside a target root is: its pieces below the root
// after the main folder.
QString sourceAt(const PlacedFolder& inside, const PlacedFolder& root, const QString& main) {
    const QString rest = backupfolders::piecesBelow(inside, root);
    return rest.isEmpty() ? main : platform::joinPath(main, rest);
}

} // namespace

JobSet::JobSet(const QString& programFolder)
    : programFolder_(programFolder), lookUps_(std::make_unique<LookUps>()) {
    QStringList remote = platform::remoteMountPoints();
    std::sort(remote.begin(), remote.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    lookUps_->remote = remote;
    for (const char* group : {"Listor", "Listor2", "Listor3", "Listor4"}) {
        const QString folder = platform::joinPath(programFolder, QString::fromLatin1(group));
        if (!platform::folderExists(folder))
            continue;
        try {
            for (const QString& name : JobFiles::list(folder)) {
                try {
                    // Of another job only what its rules need: a small job's run does not pay
                    // for the long lists of the big jobs beside it.
                    jobs_.push_back(know(JobFiles(folder, name).readOutline()));
                } catch (const platform::RunError&) {
                    // A job that cannot be read is refused by its own run; it holds no folder here.
                }
            }
        } catch (const platform::RunError&) {
        }
    }
}

JobSet::~JobSet() = default;
JobSet::JobSet(JobSet&&) noexcept = default;
JobSet& JobSet::operator=(JobSet&&) noexcept = default;

void JobSet::put(const JobFiles::Job& job) {
    for (auto& k : jobs_)
        if (sameJob(k->job, job)) {
            k = know(job);
            return;
        }
    jobs_.push_back(know(job));
}

Problem jobProblem(const JobFiles::Job& job, Purpose purpose, const JobSet& all) {
    using Kind = Problem::Kind;
    auto refusal = [](Kind kind, const QString& why) { return Problem{kind, why}; };
    if (job.absolute && purpose != Purpose::Restore)
        if (const QString why = backupfolders::absoluteJobProblem(job.mainFolders, job.folders);
            !why.isEmpty())
            return refusal(Kind::AbsolutePath, why);
    const std::unique_ptr<JobSet::Known> self = know(job);
    const QString version = job.versioning && whole(job.versionFolder)
                                ? platform::withoutTrailingSeparator(job.versionFolder)
                                : QString();
    Judge judge{all.lookUps(), {}};
    // The job's own folders: a disk of its own that does not answer leaves nothing to judge by.
    QStringList own = self->sources;
    if (!self->backup.isEmpty())
        own << self->backup;
    for (const JobSet::Known::Target& t : self->targets)
        own << t.path;
    if (!version.isEmpty())
        own << version;
    judge.lookUp(own);
    for (const QString& p : std::as_const(own))
        if (all.lookUps().silent.contains(p))
            return refusal(Kind::NoAnswer,
                           QStringLiteral("mappen %1 svarar inte (en disk eller delad mapp som "
                                          "inte är tillgänglig just nu)")
                               .arg(p));
    for (const QString& p : std::as_const(own)) {
        judge.mine << bareText(p);
        if (const PlacedFolder* f = judge.told(p))
            judge.mine << bareText(f->path);
    }
    if (const QString why = backupfolders::backupFolderProblem(job, all.programFolder()); !why.isEmpty())
        return refusal(Kind::BackupFolder, why);
    if (self->backup.isEmpty())
        return {}; // names no place: the test write refuses it
    const PlacedFolder& backup = *judge.told(self->backup);
    std::vector<const PlacedFolder*> targets;
    for (const JobSet::Known::Target& t : self->targets)
        targets.push_back(judge.told(t.path));
    const PlacedFolder programFolder = platform::placeFolder(all.programFolder());
    auto others = [&] {
        std::vector<const JobSet::Known*> out;
        for (const auto& k : all.jobs())
            if (!sameJob(k->job, job))
                out.push_back(k.get());
        return out;
    }();

    if (purpose != Purpose::Restore) {
        // The program's own files (the job groups, the saved logs) are no backup's.
        if (within(backup, programFolder))
            return refusal(Kind::BackupFolder, QStringLiteral("backupmappen ligger i programmappen"));
        // Another job's source inside where this job's copies go: its mirror would delete it and
        // its copies replace it, unless the folder is this job's own copy of a folder it backs up
        // (a second job copying this backup on elsewhere). Beside the copies, in the same backup
        // folder, or holding them, it is out of reach.
        for (const JobSet::Known* other : others) {
            const std::vector<const PlacedFolder*> placed = judge.others(other->sources);
            for (size_t i = 0; i < placed.size(); ++i) {
                if (!placed[i])
                    continue;
                for (size_t t = 0; t < targets.size(); ++t) {
                    if (!within(*placed[i], *targets[t]))
                        continue;
                    const QString source = sourceAt(*placed[i], *targets[t], self->targets[t].main);
                    const bool copies =
                        std::any_of(job.folders.begin(), job.folders.end(),
                                    [&](const QString& f) { return bareText(f) == source; }) ||
                        std::any_of(job.mainFolders.begin(), job.mainFolders.end(),
                                    [&](const QString& f) { return bareText(f) == source; });
                    if (copies)
                        continue;
                    const bool same = within(*targets[t], *placed[i]);
                    return refusal(Kind::BackupFolder,
                                   QStringLiteral("backupmappen ") +
                                       (same ? QStringLiteral("är") : QStringLiteral("innehåller")) +
                                       QStringLiteral(" källmappen ") + other->sources[i] +
                                       ofJob(other->job.name));
                }
            }
        }
        // Version pruning deletes what looks like a version copy: never in the backup folder's own
        // top, a home folder or above one, the program folder, or where a source lies.
        if (!version.isEmpty()) {
            const PlacedFolder& v = *judge.told(version);
            auto refuseVersion = [&](const QString& why) {
                return refusal(Kind::VersionFolder, QStringLiteral("mappen för sparade filer ") + why);
            };
            if (within(v, backup) && within(backup, v))
                return refuseVersion(QStringLiteral("är backupmappen"));
            for (const QString& home : platform::homeFolders()) {
                const PlacedFolder h = platform::placeFolder(home);
                if (within(h, v))
                    return refuseVersion(within(v, h) ? QStringLiteral("är hemmappen")
                                                      : QStringLiteral("innehåller hemmappen"));
            }
            if (within(programFolder, v) || within(v, programFolder))
                return refuseVersion(within(programFolder, v) ? QStringLiteral("innehåller programmappen")
                                                              : QStringLiteral("ligger i programmappen"));
            for (const QString& s : self->sources)
                if (const PlacedFolder* f = judge.told(s); f && within(*f, v))
                    return refuseVersion(QStringLiteral("innehåller källmappen ") + s);
            for (const JobSet::Known* other : others) {
                const std::vector<const PlacedFolder*> placed = judge.others(other->sources);
                for (size_t i = 0; i < placed.size(); ++i)
                    if (placed[i] && within(*placed[i], v))
                        return refuseVersion(QStringLiteral("innehåller källmappen ") + other->sources[i] +
                                             ofJob(other->job.name));
            }
        }
    }
    // Copies of two jobs in one folder: each replaces the other's, and each mirror deletes them;
    // unless they are the same copies of the same folders (nested main folders into one backup
    // folder by their whole paths).
    for (const JobSet::Known* other : others) {
        QStringList paths;
        for (const JobSet::Known::Target& u : other->targets)
            paths << u.path;
        const std::vector<const PlacedFolder*> placed = judge.others(paths);
        for (size_t t = 0; t < targets.size(); ++t)
            for (size_t u = 0; u < placed.size(); ++u) {
                if (!placed[u])
                    continue;
                const bool inU = within(*targets[t], *placed[u]);
                const bool inT = within(*placed[u], *targets[t]);
                if (!inU && !inT)
                    continue;
                const bool sameCopies = inU ? sourceAt(*targets[t], *placed[u], other->targets[u].main) ==
                                                  bareText(self->targets[t].main)
                                            : sourceAt(*placed[u], *targets[t], self->targets[t].main) ==
                                                  bareText(other->targets[u].main);
                if (!sameCopies)
                    return refusal(Kind::SharedTarget,
                                   QStringLiteral("jobbets kopior hamnar där även jobbet ''") +
                                       other->job.name + QStringLiteral("'' lägger sina"));
            }
    }
    return {};
}

QStringList trustedBackupFolders(const QString& programFolder) {
    const JobSet all(programFolder);
    QStringList out;
    auto add = [&out](const QString& f) {
        if (!out.contains(f))
            out << f;
    };
    for (const auto& k : all.jobs()) {
        if (k->backup.isEmpty())
            continue;
        // Judged whole: the set holds of each job only the folders outside its main folders.
        try {
            if (jobProblem(JobFiles(k->job.group, k->job.name).readJob(), Purpose::SavedList, all).refused())
                continue;
        } catch (const platform::RunError&) {
            continue;
        }
        // A backup folder that holds another job's source beside this job's copies is trusted only
        // where the copies go.
        Judge judge{all.lookUps(), {bareText(k->backup)}};
        const PlacedFolder* backup = judge.told(k->backup);
        bool holds = false;
        for (const auto& other : all.jobs())
            if (backup && !sameJob(other->job, k->job))
                for (const PlacedFolder* s : judge.others(other->sources))
                    holds = holds || (s && within(*s, *backup));
        if (!holds) {
            add(k->backup);
            continue;
        }
        for (const JobSet::Known::Target& t : k->targets)
            add(t.path);
    }
    return out;
}

} // namespace jobrules
