/*
 * Mirrors a backup target against its source. Mirror::sync lists the target's folders through an
 * OwnTree, walks them from the last, and deletes what the source no longer has; a simulation lists
 * it in leftovers instead. In a real run the walk only plans: deletions and log output are queued
 * in plan and said. The verdict from judge, possibly after the user confirms a large deletion,
 * decides whether act replays the plan, checking each step against the source again. Folders are
 * reached through a FolderChain that keeps the part of the path shared with the folder entered
 * last. Mirror's counters add up what was deleted or listed.
 */
#include "run/mirror.h"

#include "core/copy_times.h"
#include "core/program.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/presence.h"
#include "platform/source_cursor.h"
#include "run/backup_record.h"
#include "run/mirror_pass.h"
#include "run/own_folders.h"

#include <algorithm>
#include <optional>

using platform::OwnTree;
using platform::Presence;
using Step = platform::OwnTree::Step;
using Kind = platform::OwnTree::Entry::Kind;

namespace {
// Adds a trailing separator so a name can be appended directly.
QString slash(const QString& p) {
    return platform::withTrailingSeparator(p);
}
} // namespace

// mark and both line heads depend only on simulate. root is the target root without a trailing
// separator, and top is its source as the typed job maps it.
Mirror::Pass::Pass(Mirror& mirror, const MirrorJob& job, const OwnTree& tree, const QString& targetRoot,
                   bool simulate, bool toTrash)
    : m(mirror), view(*mirror.view_), log(program().systemLog()), job(job), tree(tree), simulate(simulate),
      toTrash(toTrash), mark(simulate ? QStringLiteral(" (simulerad) ") : QString()),
      // A simulation deletes nothing: its lines say what a mirror would delete.
      fileGone(simulate ? QStringLiteral("- Fil som skulle raderas vid spegling: ")
                        : QStringLiteral("- Raderad fil för spegling: ")),
      folderGone(simulate ? QStringLiteral("- Mapp som skulle raderas vid spegling: ")
                          : QStringLiteral("- Raderad mapp för spegling: ")),
      typed(job.job), own(RunOwnFolders::of(typed.mainFolders, typed.backupFolder, typed.versionFolder)),
      root(platform::withoutTrailingSeparator(targetRoot)), top(typed.sourceOf(root)) {}

MirrorVerdict Mirror::sync(const MirrorJob& job, const OwnTree& tree, const QString& main,
                           const QString& targetRoot, bool simulate, bool toTrash) {
    // The panel is shown and the window let live before the slow listing starts.
    Pass pass(*this, job, tree, targetRoot, simulate, toTrash);
    view_->showPanel(true);
    view_->setStatus(QStringLiteral("Laddar mappar från målet..."));
    view_->setCurrentName(targetRoot);
    view_->yield();
    bool cancelled = false;
    MirrorVerdict verdict;
    {
        // Planning clears defer_ whenever the block is left, so Mirror defers output only while
        // the plan is being made.
        struct Planning {
            Mirror& m;
            ~Planning() { m.defer_ = nullptr; }
        } planning{*this};
        // A simulation never plans: its walk lists leftovers directly and nothing is judged
        // afterwards.
        if (!simulate)
            pass.startPlan();
        pass.listFolders();
        // An empty folder list skips the walk; a real run still reaches judge below.
        if (!pass.folders.empty()) {
            view_->setStatus(QString());
            view_->yield();
            cancelled = pass.walk();
        }
    }
    if (!simulate) {
        // A plan stopped half-way, refused by the bound, or of a backup no longer marked as the
        // job's deletes nothing.
        cancelled = cancelled || view_->cancelled();
        if (!cancelled) {
            // judge runs first under the bound. When the bound holds the deletion back and the
            // user confirms, it runs again with the extra true argument.
            verdict = judge(Question(job, &tree, main, false, &pass));
            if (verdict.byBound() && view_->confirmLargeDeletion(boundQuestion(verdict, job.job.name)))
                verdict = judge(Question(job, &tree, main, false, &pass, true));
            if (verdict.mirrored()) {
                // act runs only when a plan was started, and its result says whether it was
                // cancelled part-way.
                if (pass.planned())
                    cancelled = pass.act();
            } else {
                // The folders a plan the bound held and the errors it met are said, as an acted-on
                // plan says them.
                if (verdict.byBound())
                    pass.sayOnly();
                say(verdict);
            }
        }
    }
    // With no folders, the final status, working flag and yield are skipped.
    if (pass.folders.empty()) {
        view_->showPanel(false);
        return verdict;
    }
    if (!cancelled) {
        view_->setStatus(QStringLiteral("Klar"));
        view_->yield();
    }
    view_->setWorking(false);
    view_->showPanel(false);
    view_->yield();
    return verdict;
}

// From here on, say() queues output, and defer_ lets Mirror queue its own output the same way.
void Mirror::Pass::startPlan() {
    planning = true;
    m.defer_ = [this](std::function<void()> what) { say(std::move(what)); };
}

// Outside a plan the output runs at once. Inside one, it is stored in said and a Say step keeps
// its place among the deletion steps, with its folder field holding the index into said.
void Mirror::Pass::say(std::function<void()> what) {
    if (!planning) {
        what();
        return;
    }
    plan.push_back({Planned::What::Say, int(said.size()), {}});
    said.push_back(std::move(what));
}

bool Mirror::Pass::act() {
    planning = false;
    acting = true;
    // What the plan read of the source is read again.
    src.names.reset();
    src.folder = -1;
    // The plan is moved out, so plan is left empty.
    const std::vector<Planned> steps = std::move(plan);
    for (const Planned& p : steps) {
        if (p.what == Planned::What::Say) {
            said[size_t(p.folder)]();
            continue;
        }
        const Scanned& scanned = folders[size_t(p.folder)];
        view.setWorking(true);
        // Progress counts down by the step's folder index, as in the walk.
        view.setFoldersLeft(p.folder);
        view.yield();
        // Cancelling returns at once, so the remaining steps, Say steps included, are never taken.
        if (view.cancelled())
            return true;
        currentFolder = scanned.path;
        currentPath.clear();
        view.setCurrentName(p.entry.name.isEmpty() ? scanned.path : p.entry.name);
        // An error on one step is said, and the next step still runs.
        try {
            actOn(p);
        } catch (const platform::RunError& e) {
            handleError(e);
        }
        view.setWorking(false);
        showProgress(p.folder, 0);
    }
    return false;
}

void Mirror::Pass::actOn(const Planned& p) {
    // Each step is looked at again as it is taken: through the folders opened from the backup
    // folder's own handle, and only while the source still lacks it.
    const int i = p.folder;
    const Scanned& scanned = folders[size_t(i)];
    const std::shared_ptr<const OwnTree::Folder> held = enterFor(i);
    // No folder to enter, because it is gone or lies on another mount, means nothing to do for
    // this step.
    if (!held)
        return;
    const OwnTree::Folder& here = *held;
    QString source;
    const Presence there = folderSource(i, source);
    switch (p.what) {
    case Planned::What::File:
    case Planned::What::Leftover:
        // A file or leftover goes only when its folder's source is present and still lacks it.
        // Leftovers go through removeQuietly, not removeFile.
        if (there != Presence::Present || !sourceLacks(i, source, p.entry))
            return;
        if (p.what == Planned::What::Leftover)
            removeQuietly(tree, here, p.entry, slash(scanned.path) + p.entry.name);
        else
            removeFile(i, &here, p.entry);
        return;
    case Planned::What::Link:
        // A link or folder goes only when its source is absent, and a folder is kept when it now
        // holds a backup record file.
        if (there == Presence::Absent)
            removeLink(i, &here);
        return;
    case Planned::What::Folder:
        if (there == Presence::Absent && !carriesRecord(here))
            removeFolder(i, &here);
        return;
    case Planned::What::Say:
        return;
    }
}

// Replays only the output of a plan whose deletions were held back, then drops the plan.
void Mirror::Pass::sayOnly() {
    planning = false;
    for (const Planned& p : plan)
        if (p.what == Planned::What::Say)
            said[size_t(p.folder)]();
    plan.clear();
}

// Adds up the backup files of every kept folder that opens and whose id is in Mirror's heldIds_. A
// kept path that does not open adds nothing.
long Mirror::Pass::keptHeldFiles() {
    long files = 0;
    for (const QString& path : std::as_const(kept)) {
        OwnTree::Folder f;
        if (tree.open(path, f) == Step::Ok &&
            std::find(m.heldIds_.begin(), m.heldIds_.end(), f.id()) != m.heldIds_.end())
            files +=
                backupFiles(tree, path, [this](const platform::FolderId& id) { return m.keptFolder(id); });
    }
    return files;
}

// A failure while planning sets planFailed. The message captures the folder and path as they are
// at the error, and a missing description is looked up from the number.
void Mirror::Pass::handleError(const platform::RunError& e) {
    // The cause follows: a folder that cannot be read has no file path to show.
    if (planning)
        planFailed = true;
    const QString text = QStringLiteral("Fel under spegling, i mapp ") + currentFolder +
                         QStringLiteral("  (") + currentPath + QStringLiteral(") Felkod ") +
                         QString::number(e.number) + ' ' +
                         (e.description.isEmpty() ? platform::errorDescription(e.number) : e.description);
    // The message is said like any other output: at once outside a plan, otherwise in its place in
    // the plan.
    say([this, text] {
        view.countError();
        m.fel_i_jobbet = true;
        view.windowLog(' ' + text);
        log.append(QStringLiteral("FEL! ") + text);
        log.markError();
        view.errorLog({QString(), text});
    });
}

void Mirror::Pass::listFolders() {
    // The target folders, walked through the backup folder's own handles: a link is never
    // followed, a folder of another mount never entered, the job's own folders never listed.
    OwnTree::Folder start;
    QString stoppedAt;
    // stoppedAt receives the path where opening stopped, used to name another mount.
    const Step step = tree.open(root, start, nullptr, &stoppedAt);
    bool opened = false;
    if (step == Step::Ok) {
        view.setWorking(true);
        try {
            folds = tree.foldsCase(start, !simulate);
            findTwins();
            folders = m.scan(tree, std::move(start), kept, planning);
            opened = true;
        } catch (const platform::RunError&) {
        }
        view.setWorking(false);
    } else if (step == Step::OtherMount) {
        m.nameOtherMount(stoppedAt);
        opened = true;
    } else if (step != Step::Failed) {
        opened = true; // gone, or a link now: nothing of the backup's to mirror
    }
    // Only a failed open or listing comes here, and inside a plan it also marks the plan as
    // failed.
    if (!opened) {
        planFailed = planning;
        say([this] {
            view.runLog(QStringLiteral("! Mappen kunde inte speglas: ") + root);
            view.countError();
            view.windowLog(QStringLiteral(" FEL! Mappen kunde inte speglas: ") + root);
            log.append(QStringLiteral("FEL! Mappen kunde inte speglas: ") + root);
            log.markError();
            m.fel_i_jobbet = true;
        });
    }
}

// True when the folder holds a file with a backup record name; such a folder is not removed.
bool Mirror::Pass::carriesRecord(const OwnTree::Folder& here) const {
    const std::vector<OwnTree::Entry> entries = tree.entries(here);
    return std::any_of(entries.begin(), entries.end(), [](const OwnTree::Entry& e) {
        return e.kind == Kind::File && backuprecord::isRecordName(e.name);
    });
}

// True when any kept path is the folder itself or lies below it.
bool Mirror::Pass::holdsKept(const QString& folder) const {
    return std::any_of(kept.begin(), kept.end(),
                       [&](const QString& k) { return platform::isSameOrBelow(k, folder); });
}

// below lists i and the folders above it, deepest first, without the root at index 0. The chain is
// opened on the root once. Then the prefix that path (the folders entered last, root side first)
// shares with below is kept and only the rest is entered by raw name. For example, with path [3,7]
// and below [9,7,3] for folder 9, shared is 2 and only 9 is entered.
Step Mirror::Pass::openFolder(int i, QString& stoppedAt, int& error) {
    std::vector<int> below; // i and the folders it lies in, up to the root's
    for (int j = i; j > 0; j = folders[size_t(j)].parent)
        below.push_back(j);
    if (!chain) {
        OwnTree::Folder f;
        stoppedAt = folders[0].path;
        if (const Step step = tree.open(folders[0].path, f, &error, &stoppedAt); step != Step::Ok)
            return step;
        rootFolder = std::make_shared<const OwnTree::Folder>(std::move(f));
        chain = std::make_unique<platform::FolderChain>(tree, rootFolder->fd(), rootFolder->path());
    }
    size_t shared = 0;
    while (shared < path.size() && shared < below.size() && path[shared] == below[below.size() - 1 - shared])
        ++shared;
    chain->keep(shared);
    path.resize(shared);
    for (size_t k = shared; k < below.size(); ++k) {
        const Scanned& s = folders[size_t(below[below.size() - 1 - k])];
        // stoppedAt names the folder being entered, so a failure or another mount points at it.
        stoppedAt = s.path;
        if (const Step step = chain->enter(s.raw, s.path, &error); step != Step::Ok)
            return step;
        path.push_back(below[below.size() - 1 - k]);
    }
    return Step::Ok;
}

// Depth 0 is the root, held in rootFolder; otherwise the chain's current folder, with errno saved
// when it gives none.
std::shared_ptr<const OwnTree::Folder> Mirror::Pass::entered(Step& step, int& error) {
    step = Step::Ok;
    if (chain->depth() == 0)
        return rootFolder;
    std::shared_ptr<const OwnTree::Folder> f = chain->folder(&step);
    if (!f)
        error = errno;
    return f;
}

// Each file removed is logged, counted in the folder-file, job and label counters, and adds
// bytes/1,000,000 to mb_raderat. A mount met on the way is named.
OwnTree::Removal Mirror::Pass::removal() {
    OwnTree::Removal r;
    r.removed = [this](const QString& path, qint64 bytes) {
        view.runLog(QStringLiteral("- Raderad fil för spegling: ") + path);
        currentPath = path;
        ++m.raderade_mappfiler;
        ++m.raderade_filer_jobb;
        ++m.labelFiles_;
        m.mb_raderat += double(bytes) / 1000.0 / 1000.0;
    };
    r.otherMount = [this](const QString& path) { m.nameOtherMount(path); };
    return r;
}

// emptied caches one answer per folder: -1 not asked, 0 not held, 1 held. The first time a
// folder's source is found nearly empty, a FolderEmptied note is said once.
bool Mirror::Pass::heldAt(int j, const QString& source) {
    if (emptied[size_t(j)] < 0) {
        emptied[size_t(j)] = nearlyEmptyFolder(source) ? 1 : 0;
        if (emptied[size_t(j)]) {
            say([this, source, at = folders[size_t(j)].path] {
                m.say({MirrorVerdict::Kind::FolderEmptied, QString(), at,
                       platform::withoutTrailingSeparator(source)});
            });
        }
    }
    return emptied[size_t(j)] == 1;
}

bool Mirror::Pass::heldAbove(int i) {
    // For an entry whose source is gone: the nearest folder above it whose source is there decides.
    std::vector<int> gone; // folders above whose source is gone too: they share the answer
    auto answer = [&](bool isHeld) {
        for (int g : gone)
            emptied[size_t(g)] = isHeld ? 1 : 0;
        return isHeld;
    };
    for (int j = folders[size_t(i)].parent; j >= 0; j = folders[size_t(j)].parent) {
        if (emptied[size_t(j)] >= 0)
            return answer(emptied[size_t(j)] == 1);
        Presence p = Presence::Unknown;
        const QString source = sourceOf(folders[size_t(j)].path, p);
        // A source that cannot be read throws, so nothing is removed on a guess.
        if (p == Presence::Unknown)
            platform::throwError(70);
        if (p == Presence::Present)
            return answer(heldAt(j, source));
        gone.push_back(j);
    }
    // No folder above has a present source, so the entry is not held.
    return answer(false);
}

// Runs from 1/total at the last folder up to 1 at the root; with 10 folders, i = 9 gives 0.1.
void Mirror::Pass::showProgress(int i, double files) {
    const int total = int(folders.size());
    view.setProgress(double(total - i) / total, files);
}

bool Mirror::Pass::walk() {
    // Every folder's held answer starts as not asked.
    emptied.assign(folders.size(), -1);
    for (int i = int(folders.size()) - 1; i >= 0; --i) {
        view.setWorking(true);
        view.setFoldersLeft(i);
        view.setStatus(QStringLiteral("Jämför mappar..."));
        view.yield();
        if (view.cancelled())
            return true;
        const QString& folder = folders[size_t(i)].path;
        currentFolder = folder;
        currentPath.clear();
        view.setCurrentName(folder);
        try {
            // An error in one folder is said, and the walk goes on with the next; true means
            // cancelled.
            handleFolder(i);
        } catch (const platform::RunError& e) {
            handleError(e);
        }
        if (cancelledNow)
            return true;
    }
    return false;
}

std::shared_ptr<const OwnTree::Folder> Mirror::Pass::enterFor(int i) {
    QString stoppedAt;
    int error = 0;
    // A link is opened through the folder it lies in, since the link itself is never entered.
    const Step step = openFolder(folders[size_t(i)].link ? folders[size_t(i)].parent : i, stoppedAt, error);
    // Failed throws, with EIO when no errno came back; another mount is named; any other step
    // returns nullptr.
    if (step == Step::Failed)
        platform::throwErrno(error ? error : EIO);
    if (step == Step::OtherMount)
        m.nameOtherMount(stoppedAt);
    if (step != Step::Ok)
        return nullptr;
    Step reopened = Step::Ok;
    std::shared_ptr<const OwnTree::Folder> held = entered(reopened, error);
    // The folder cannot be had after a successful open: a Failed step throws, any other returns
    // nullptr.
    if (!held && reopened == Step::Failed)
        platform::throwErrno(error ? error : EIO);
    return held;
}

void Mirror::Pass::handleFolder(int i) {
    const Scanned& scanned = folders[size_t(i)];
    const QString& folder = scanned.path;
    // A folder the scan could not read throws its saved error, or EIO when none was saved.
    if (scanned.unread)
        throw scanned.unreadWhy.number ? scanned.unreadWhy : platform::runErrorFromErrno(EIO);
    // A plan made from what the scan read opens nothing here: each step is looked at again as it
    // is taken.
    const bool fromScan = planning && scanned.filesRead;
    const std::shared_ptr<const OwnTree::Folder> held = fromScan ? nullptr : enterFor(i);
    if (!held && !fromScan) {
        // Gone, or no folder of the backup's any more: neither counted nor logged.
        view.setWorking(false);
        showProgress(i, 0);
        return;
    }
    // The folder itself, or for a link the folder it stands in.
    const OwnTree::Folder* here = held.get();
    QString source;
    const Presence there = folderSource(i, source);
    // A link is removed when its source is gone, nothing kept lies at or below it, and no folder
    // above is held. A present source compares files. A gone folder other than the root is removed
    // on the same terms. Otherwise, in a plan, its files are counted as seen.
    if (scanned.link) {
        if (there == Presence::Absent && !holdsKept(folder) && !heldAbove(i))
            removeLink(i, here);
    } else if (there == Presence::Present) {
        compareFiles(i, here, source);
        if (cancelledNow)
            return;
    } else if (there == Presence::Absent && i != 0 && !holdsKept(folder) && !heldAbove(i)) {
        removeFolder(i, here);
    } else if (planning) {
        // Held for its source: what it holds is the backup's all the same.
        seenFiles += countFiles(i, here);
    }
    view.setWorking(false);
    showProgress(i, 0);
}

void Mirror::Pass::removeLink(int i, const OwnTree::Folder* here) {
    const Scanned& scanned = folders[size_t(i)];
    const QString& folder = scanned.path;
    bool done = false;
    // In a plan, only a Link step is queued and counted.
    if (planning) {
        plan.push_back({Planned::What::Link, i, {}});
        ++plannedFolders;
        return;
    }
    // A simulation lists the link with a trailing slash; a real run trashes it or removes it by
    // raw name in the folder it lies in.
    if (simulate) {
        m.leftovers << slash(folder);
        done = true;
    } else {
        view.setStatus(QStringLiteral("Raderar mapp..."));
        try {
            if (toTrash) {
                done = m.toTrash(tree, folder);
            } else {
                OwnTree::Removal r;
                r.removed = [&](const QString&, qint64) { done = true; };
                tree.removeIn(*here, scanned.raw, folder, r);
            }
        } catch (const platform::RunError& e) {
            handleError(e);
        }
    }
    // Counters and the log line follow only when the link actually went.
    if (done) {
        ++m.labelFolders_;
        ++m.raderade_mappar;
        view.setDeletedCounts(m.labelFolders_, m.labelFiles_, mark);
        view.runLog(folderGone + folder);
    }
}

std::vector<OwnTree::Entry> Mirror::Pass::filesOf(int i, const OwnTree::Folder* here) {
    Scanned& scanned = folders[size_t(i)];
    // A plan uses the files the scan already read, once: they are moved out and filesRead is
    // cleared.
    if (planning && scanned.filesRead) {
        scanned.filesRead = false;
        return std::move(scanned.files);
    }
    // Otherwise the folder is listed and only file-like entries that are not folder-like are kept.
    std::vector<OwnTree::Entry> files = tree.entries(*here);
    files.erase(
        std::remove_if(files.begin(), files.end(),
                       [&](const OwnTree::Entry& e) { return !fileLike(e) || folderLike(tree, *here, e); }),
        files.end());
    return files;
}

long Mirror::Pass::countFiles(int i, const OwnTree::Folder* here) {
    const QString& folder = folders[size_t(i)].path;
    const std::vector<OwnTree::Entry> files = filesOf(i, here);
    return long(std::count_if(files.begin(), files.end(), [&](const OwnTree::Entry& e) {
        // Own leftovers and both kinds of record file are not counted.
        return !ownLeftover(e) && !CopyTimes::isRecord(folder, e.name, job.job.backupFolder) &&
               !backuprecord::isRecordName(e.name);
    }));
}

void Mirror::Pass::compareFiles(int i, const OwnTree::Folder* here, const QString& source) {
    const QString& folder = folders[size_t(i)].path;
    view.setStatus(QStringLiteral("Jämför filer..."));
    std::vector<OwnTree::Entry> files = filesOf(i, here);
    // The record of the copies' times is the program's own, not a copy of a source.
    files.erase(std::remove_if(files.begin(), files.end(),
                               [&](const OwnTree::Entry& e) {
                                   return CopyTimes::isRecord(folder, e.name, job.job.backupFolder) ||
                                          backuprecord::isRecordName(e.name);
                               }),
                files.end());
    if (planning)
        seenFiles += long(files.size());
    // The files are looked at as the folder gives them; what goes, goes in name order.
    std::vector<OwnTree::Entry> gone;
    bool sourceHolds = false; // a file of the source tells it is not a bare mount point
    const double n = double(files.size());
    for (size_t j = 0; j < files.size(); ++j) {
        OwnTree::Entry& f = files[j];
        view.setCurrentName(f.name);
        // The window is let live every few files: a folder of many is still cancelled in time.
        if (j % 16 == 0) {
            view.yield();
            if (view.cancelled()) {
                cancelledNow = true;
                return;
            }
        }
        if (!sourceLacks(i, source, f)) {
            sourceHolds = sourceHolds || !f.name.startsWith(QLatin1Char('.'));
        } else if (ownLeftover(f)) {
            if (planning)
                plan.push_back({Planned::What::Leftover, i, std::move(f)});
        } else {
            gone.push_back(std::move(f));
        }
        // (j+1)/n: the 4th of 8 files shows 0.5.
        showProgress(i, (j + 1) / n);
    }
    // Nothing goes when the source showed no file without a leading '.' and its folder counts as
    // nearly empty.
    if (gone.empty() || (!sourceHolds && heldAt(i, source)))
        return;
    OwnTree::sortByName(gone);
    for (const OwnTree::Entry& f : gone)
        removeFile(i, here, f);
}

// Returns true when the file was planned, listed by the simulation or actually removed. In the
// trash branch, a negative size trashes nothing.
bool Mirror::Pass::removeFile(int i, const OwnTree::Folder* here, const OwnTree::Entry& f) {
    if (planning) {
        plan.push_back({Planned::What::File, i, f});
        ++plannedFiles;
        return true;
    }
    const QString target = slash(folders[size_t(i)].path) + f.name;
    currentPath = target;
    qint64 bytes = 0;
    if (simulate) {
        m.leftovers << target;
        bytes = tree.sizeIn(*here, f.raw);
    } else {
        view.setStatus(QStringLiteral("Raderar fil..."));
        bool gone = false;
        try {
            if (toTrash) {
                bytes = tree.sizeIn(*here, f.raw);
                gone = bytes >= 0 && m.toTrash(tree, target);
            } else {
                OwnTree::Removal r;
                r.removed = [&](const QString&, qint64 b) {
                    gone = true;
                    bytes = b;
                };
                r.otherMount = [this](const QString& path) { m.nameOtherMount(path); };
                tree.removeIn(*here, f.raw, target, r);
            }
        } catch (const platform::RunError& e) {
            handleError(e);
            return false;
        }
        if (!gone)
            return false;
    }
    // A negative size adds nothing to the megabytes.
    m.mb_raderat += double(std::max<qint64>(bytes, 0)) / 1000.0 / 1000.0;
    ++m.raderade_enstaka_filer;
    ++m.raderade_filer_jobb;
    ++m.labelFiles_;
    view.setDeletedCounts(m.labelFolders_, m.labelFiles_, mark);
    view.runLog(fileGone + target);
    return true;
}

void Mirror::Pass::removeFolder(int i, const OwnTree::Folder* here) {
    const Scanned& scanned = folders[size_t(i)];
    const QString& folder = scanned.path;
    bool done = true;
    // A real removal first clears the job's own leftovers inside the folder.
    if (!simulate && !planning)
        removeOwnLeftovers(tree, *here, folder);
    // A simulation, the trash and a plan count the folder's files up front, leaving out own
    // leftovers. Sizes are read only outside a plan.
    if (simulate || toTrash || planning) {
        long fileCount = 0;
        double mb = 0;
        for (const OwnTree::Entry& e : filesOf(i, here)) {
            if (ownLeftover(e))
                continue;
            ++fileCount;
            if (!planning)
                mb += double(std::max<qint64>(tree.sizeIn(*here, e.raw), 0)) / 1000.0 / 1000.0;
        }
        if (planning) {
            plan.push_back({Planned::What::Folder, i, {}});
            ++plannedFolders;
            plannedFiles += fileCount;
            seenFiles += fileCount;
            return;
        }
        if (simulate) {
            m.leftovers << slash(folder);
        } else {
            view.setStatus(QStringLiteral("Raderar mapp..."));
            try {
                done = m.toTrash(tree, folder);
            } catch (const platform::RunError& e) {
                handleError(e);
                done = false;
            }
        }
        // The counts are added only when the folder was listed or trashed.
        if (done) {
            m.raderade_mappfiler += fileCount;
            m.raderade_filer_jobb += fileCount;
            m.mb_raderat += mb;
            m.labelFiles_ += fileCount;
        }
    } else {
        // Deleted through the handle of the folder it lies in; each file it held is named as it
        // goes, and a mount inside keeps it (and is named). `here` goes with it.
        view.setStatus(QStringLiteral("Raderar mapp..."));
        try {
            if (path.empty())
                platform::throwErrno(EINVAL); // never the root itself
            // The chain steps up to the parent, since the folder is removed through its parent's
            // handle; path follows the chain.
            chain->leave();
            path.pop_back();
            int error = 0;
            Step step = Step::Ok;
            const std::shared_ptr<const OwnTree::Folder> parent = entered(step, error);
            if (!parent)
                platform::throwErrno(error ? error : ESTALE);
            done = tree.removeIn(*parent, scanned.raw, folder, removal());
        } catch (const platform::RunError& e) {
            handleError(e);
            done = false;
        }
    }
    // The deleted-count display is refreshed even when the folder stayed.
    if (done) {
        ++m.labelFolders_;
        ++m.raderade_mappar;
        view.runLog(folderGone + folder);
    }
    view.setDeletedCounts(m.labelFolders_, m.labelFiles_, mark);
}
