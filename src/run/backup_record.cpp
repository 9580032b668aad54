/*
 * Reads, writes and checks the small record files a job leaves at its target roots and version
 * folders, and judges whose a target root is. A record is a heading line followed by "jobb-id="
 * and "jobb=" lines: parse turns text into a Record, readIn and writeIn work on an already opened
 * folder descriptor, and readAt and isRecordFileAt open a folder by path first. judge opens the
 * root inside an OwnTree, reads its record, compares it with the program's known jobs, and
 * otherwise leaves the verdict to sample. RecordedRoots gathers the target roots of each readable
 * job that has an identity once; problem then walks up from an entry to the nearest recorded
 * folder to decide whether a deletion there may go ahead.
 */
#include "run/backup_record.h"

#include "core/copy_times.h"
#include "platform/dir_entries.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/small_files.h"

#include <functional>

using platform::OwnTree;
using Step = OwnTree::Step;

namespace backuprecord {

namespace {
// The heading is the only thing that tells the two kinds apart, so a backup record never parses as
// a version record, or the other way round.
QByteArray heading(bool version) {
    return version ? QByteArrayLiteral("Tamrel Backup: versioner")
                   : QByteArrayLiteral("Tamrel Backup: backup");
}
const QByteArray kId = QByteArrayLiteral("jobb-id=");
const QByteArray kName = QByteArrayLiteral("jobb=");
} // namespace

QString fileName(bool version) {
    return version ? QStringLiteral(".tamrel-backup-versioner") : QStringLiteral(".tamrel-backup-jobb");
}

bool isRecordName(const QString& name) {
    return name == fileName(false) || name == fileName(true);
}

bool isRecordNameAnyCase(const QString& name) {
    return name.compare(fileName(false), Qt::CaseInsensitive) == 0 ||
           name.compare(fileName(true), Qt::CaseInsensitive) == 0;
}

QByteArray text(const Record& r, bool version) {
    return heading(version) + '\n' + kId + r.id.toUtf8() + '\n' + kName + r.name.toUtf8() + '\n';
}

// Only the first line must be the heading, compared after trimming so a trailing carriage return
// still matches. Every line is then scanned, so a later "jobb-id=" line overrides an earlier one,
// and a missing key leaves an empty field.
std::optional<Record> parse(const QByteArray& text, bool version) {
    const QList<QByteArray> lines = text.split('\n');
    if (lines.value(0).trimmed() != heading(version))
        return std::nullopt;
    Record r;
    for (const QByteArray& l : lines) {
        if (l.startsWith(kId))
            r.id = QString::fromUtf8(l.mid(kId.size())).trimmed();
        else if (l.startsWith(kName))
            r.name = QString::fromUtf8(l.mid(kName.size())).trimmed();
    }
    return r;
}

// Returns nullopt only when nothing of the name is there. A file that cannot be read as a small
// plain file, or whose text does not parse, still yields a Record with an empty id, so callers see
// a record that names no job.
std::optional<Record> readIn(int folder, bool version) {
    const std::optional<QByteArray> data = platform::readSmallFileIn(folder, fileName(version).toUtf8());
    if (!data) {
        // Something of the name that is no small plain file: a record of no job.
        if (platform::fileInfoIn(folder, fileName(version)).exists)
            return Record{};
        return std::nullopt;
    }
    if (std::optional<Record> r = parse(*data, version))
        return r;
    return Record{};
}

void writeIn(int folder, const Record& r, bool version) {
    platform::writeSmallFileIn(folder, fileName(version).toUtf8(), text(r, version));
}

namespace {
// Every job of the program folder's four groups; a group that cannot be listed has none.
void forEachJob(const QString& programFolder, const std::function<void(const JobFiles&)>& each) {
    // The four group folders are fixed. A group whose listing throws RunError is skipped, so its
    // jobs are simply absent from the results.
    for (const char* group : {"Listor", "Listor2", "Listor3", "Listor4"}) {
        const QString folder = platform::joinPath(programFolder, QString::fromLatin1(group));
        QStringList names;
        try {
            names = JobFiles::list(folder);
        } catch (const platform::RunError&) {
            continue;
        }
        for (const QString& name : names)
            each(JobFiles(folder, name));
    }
}
} // namespace

JobIds knownJobs(const QString& programFolder) {
    JobIds ids;
    // Jobs with an empty identity are left out. If two jobs share an identity, QHash::insert keeps
    // the name of the one listed last.
    forEachJob(programFolder, [&](const JobFiles& files) {
        if (const QString id = files.readId(); !id.isEmpty())
            ids.insert(id, files.name());
    });
    return ids;
}

// Worked numbers for a mirror root: with 100 files sampled, at least 80 must be equal (80*5 = 400
// >= 320), at most 2 may be absent (2*50 = 100 <= 100), and none may be newer there. A version
// folder needs a strict majority, for example 51 of 100.
bool Finding::adoptable() const {
    if (owner != Owner::Unrecorded || found.sampled == 0)
        return false;
    // A version folder is pruned, never mirrored: most of it dated copies is enough.
    if (version)
        return found.equal * 2 > found.sampled;
    // A copy newer than its source is another's edit, which the copy would replace with an older one.
    return found.equal * 5 >= found.sampled * 4 && found.absent * 50 <= found.sampled &&
           found.newerThere == 0;
}

qint64 lastRunOf(const QString& group, const QString& name) {
    const platform::FileInfo fi = platform::fileInfo(JobFiles(group, name).path(7));
    // The seconds are scaled to nanoseconds and the sub-second part is added. Anything other than
    // a regular file counts as no run at all.
    return fi.isFile ? fi.mtime * 1000000000 + fi.mtimeNs : 0;
}

Finding judge(const OwnTree& tree, const QString& root, const JobFiles::Job& job, const Known& known,
              const std::vector<platform::FolderId>& skip, bool version) {
    const JobIds& jobs = known.jobs;
    Finding f;
    f.version = version;
    if (!tree.isOpen()) {
        // When the backup folder itself could not be opened, ENOENT means it is not there yet. Any
        // other error leaves the root unreadable.
        f.owner = tree.openError() == ENOENT ? Finding::Owner::Missing : Finding::Owner::Unreadable;
        return f;
    }
    const QString top = platform::withoutTrailingSeparator(root);
    OwnTree::Folder start;
    switch (tree.open(top, start)) {
    case Step::Ok:
        break;
    case Step::Failed:
        f.owner = Finding::Owner::Unreadable;
        return f;
    default:
        // Every other step result leaves the default owner, Missing.
        return f; // Missing: the run makes it, or reports what stands in the way
    }
    try {
        const std::optional<Record> r = readIn(start.fd(), version);
        // A record naming another known job settles the matter at once. A record whose identity no
        // job here has falls through and is judged like an unrecorded folder.
        if (r && !r->id.isEmpty() && r->id != job.id && jobs.contains(r->id)) {
            f.owner = Finding::Owner::OtherJob;
            f.otherName = jobs.value(r->id);
            return f;
        }
        // A record of this job, or of an identity no job here has (the job made again): what the
        // root holds tells the rest.
        f.recorded = r.has_value();
        f.recordName = r ? r->name : QString();
        const bool thisJob = r && !r->id.isEmpty() && r->id == job.id;
        if (thisJob) {
            // Emptied and filled with others since the job last ran, it holds nothing of the job's
            // any more; with its source gone there is nothing to tell by.
            const bool sourceThere = version || platform::folderExists(job.sourceOf(top));
            // With no completed run to compare against, or no source to compare with, the record
            // alone is trusted.
            if (known.lastRunNs == 0 || !sourceThere) {
                f.owner = Finding::Owner::ThisJob;
                return f;
            }
            f.found = sample(tree, start, job, skip, version, known.lastRunNs, true);
            const Sample& s = f.found;
            // Any equal or replaced file, or any file that was there before the last run, shows
            // the job's copies. ThisJob is withheld only when every sampled file arrived after the
            // last run and is absent from the source.
            if (s.sampled == 0 || s.equal + s.replaced > 0 || s.later < s.sampled) {
                f.owner = Finding::Owner::ThisJob;
                return f;
            }
            f.stale = true; // the sample went on to its end: no file made it stop
        } else {
            f.found = sample(tree, start, job, skip, version, known.lastRunNs);
        }
    } catch (const platform::RunError&) {
        f.owner = Finding::Owner::Unreadable;
        return f;
    }
    // Empty needs the whole root walked with no file found. A sampled or stale root stays
    // Unrecorded even when its counts are zero.
    f.owner = f.found.sampled == 0 && f.found.whole && !f.stale ? Finding::Owner::Empty
                                                                : Finding::Owner::Unrecorded;
    return f;
}

bool names(const OwnTree& tree, const QString& root, const QString& id, bool version) {
    // Gives false rather than throwing: for an empty id, a closed tree, a root that does not open,
    // or a read error.
    if (id.isEmpty() || !tree.isOpen())
        return false;
    OwnTree::Folder folder;
    if (tree.open(platform::withoutTrailingSeparator(root), folder) != Step::Ok)
        return false;
    try {
        const std::optional<Record> r = readIn(folder.fd(), version);
        return r && r->id == id;
    } catch (const platform::RunError&) {
        return false;
    }
}

void write(const OwnTree& tree, const QString& root, const JobFiles::Job& job, bool version) {
    OwnTree::Folder folder;
    int error = 0;
    const Step step = tree.open(platform::withoutTrailingSeparator(root), folder, &error);
    if (step != Step::Ok)
        platform::throwErrno(step == Step::Failed && error ? error : ENOENT);
    writeIn(folder.fd(), Record{job.id, job.name}, version);
}

namespace {
// The record in the folder `folder`, reached by its path; nullopt also when it cannot be read.
std::optional<Record> readAt(const QString& folder) {
    const platform::Fd fd = platform::openFolderAt(folder);
    if (fd.fd < 0)
        return std::nullopt;
    try {
        // Only the target-root kind of record is read here, never a version folder's.
        return readIn(fd.fd);
    } catch (const platform::RunError&) {
        return std::nullopt;
    }
}
} // namespace

bool isRecordFileAt(const QString& path) {
    const QString name = platform::lastPiece(path);
    if (!isRecordName(name))
        return false;
    const platform::Fd fd = platform::openFolderAt(platform::parentPath(path));
    if (fd.fd < 0)
        return false;
    try {
        const std::optional<QByteArray> data = platform::readSmallFileIn(fd.fd, name.toUtf8());
        // Unlike readIn, a file that does not parse gives false here, and the kind of record is
        // inferred from the exact name.
        return data && parse(*data, name == fileName(true)).has_value();
    } catch (const platform::RunError&) {
        return false;
    }
}

bool folderNames(const QString& folder, const QString& id) {
    if (id.isEmpty())
        return false;
    const std::optional<Record> r = readAt(folder);
    return r && r->id == id;
}

// Returns the first main folder whose root contains the path and whose record names the job. A job
// with no identity never has one.
QString recordedRootOf(const JobFiles::Job& job, const QString& path) {
    if (job.id.isEmpty())
        return {};
    const OwnTree tree(job.backupFolder);
    for (const QString& main : job.mainFolders) {
        const QString root = platform::withoutTrailingSeparator(job.targetRoot(main));
        if (platform::isSameOrBelow(platform::withoutTrailingSeparator(path), root) &&
            names(tree, root, job.id))
            return root;
    }
    return {};
}

RecordedRoots::RecordedRoots(const QString& programFolder) {
    forEachJob(programFolder, [&](const JobFiles& files) {
        try {
            const JobFiles::Job job = files.readJob();
            // Jobs without an identity, and jobs that throw while being read, add no roots.
            if (job.id.isEmpty())
                return;
            for (const QString& main : job.mainFolders)
                roots_.emplace_back(platform::withoutTrailingSeparator(job.targetRoot(main)), job.id);
        } catch (const platform::RunError&) {
        }
    });
}

QString RecordedRoots::problem(const QString& entry, const QStringList& backupFolders) const {
    const QString path = platform::withoutTrailingSeparator(entry);
    QString backup;
    // The longest containing backup folder wins. For example, with "/b" and "/b/x" given and the
    // path "/b/x/y/f", the backup is "/b/x".
    for (const QString& f : backupFolders)
        if (f.size() > backup.size() && platform::isSameOrBelow(path, f))
            backup = f;
    const QString unrecorded = QStringLiteral("den ligger inte i en backup som är märkt som ett jobbs");
    if (backup.isEmpty() || path == backup)
        return unrecorded;
    // Starts at the parent and climbs. The first folder holding a record file decides, allowing
    // the deletion only if that folder is a root recorded for the identity the record names.
    // Reaching the backup folder, a one-character path or a folder outside the backup without
    // finding a record means the entry is unrecorded.
    for (QString at = platform::parentPath(path);; at = platform::parentPath(at)) {
        if (platform::fileInfo(platform::joinPath(at, fileName())).exists) {
            // A record that exists but cannot be read gives nullopt, which counts as not named.
            const std::optional<Record> r = readAt(at);
            const bool named = r && std::any_of(roots_.begin(), roots_.end(), [&](const auto& root) {
                                   return root.first == at && root.second == r->id;
                               });
            return named ? QString() : QStringLiteral("backupen där är inte det jobbs som mappen hör till");
        }
        if (at == backup || at.size() <= 1 || !platform::isSameOrBelow(at, backup))
            return unrecorded;
    }
}

} // namespace backuprecord
