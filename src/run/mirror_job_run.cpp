// The mirroring of one job: which of its main folders' copies are mirrored, a pass over each, and
// what is said of the mirror as a whole.
#include "run/mirror.h"

#include "core/module1.h"
#include "core/program.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/vb.h"
#include "run/backup_record.h"

#include <algorithm>
#include <optional>

using platform::OwnTree;
using Step = platform::OwnTree::Step;

void Mirror::resetRun() {
    raderade_mappar = raderade_mappfiler = raderade_enstaka_filer = 0;
    mb_raderat = 0;
    ej_speglat_jobb = false;
    raderade_filer_jobb = 0;
    fel_i_jobbet = false;
    leftovers.clear();
    missingFolders_.clear();
    leftOut_.clear();
}

bool Mirror::toTrash(const OwnTree& tree, const QString& path) {
    // Only what lies whole on the backup folder's own mount goes: a drive or bind mount inside it
    // would go along with it.
    switch (tree.checkWhole(path, [this](const QString& mount) { nameOtherMount(mount); })) {
    case Step::Ok:
        // A link goes as a link, whether it leads anywhere or not: the trash takes no link to nothing.
        if (platform::fileInfo(platform::withoutTrailingSeparator(path)).isLink)
            platform::removeFile(platform::withoutTrailingSeparator(path));
        else
            platform::moveToTrash(path);
        return true;
    case Step::Failed:
        platform::throwErrno(EIO);
    default:
        return false;
    }
}

void Mirror::reportError(const QString& text) {
    if (defer_) {
        defer_([this, text] { reportError(text); });
        return;
    }
    view_->windowLog(QStringLiteral(" FEL! ") + text);
    Module1::logga_meddelande(-1, 0, QStringLiteral("FEL! ") + text, QStringLiteral("Spegling"));
    view_->runLog(QStringLiteral("FEL: ") + text);
    view_->countError();
    fel_i_jobbet = true;
}

void Mirror::nameOtherMount(const QString& path) {
    if (defer_) {
        defer_([this, path] { nameOtherMount(path); });
        return;
    }
    const QString text = platform::otherMountText(path);
    if (namedMounts.contains(text))
        return;
    namedMounts.insert(text);
    reportError(text);
}

void Mirror::sync_förbered(const MirrorJob& job, bool mirror, bool simulate, bool toTrash) {
    releasedMountRoots.clear();
    notTheJobs.clear();
    boundHeld.clear();
    boundReleased.clear();
    if (job.job.preventMirror) {
        ej_speglat_jobb = true;
        return;
    }
    if (!mirror)
        return;
    SystemLog& log = program().systemLog();
    view_->windowLog(QStringLiteral(" Startar spegling"));
    log.append(QStringLiteral("Startar spegling"));
    view_->setSchedulerStatus(QStringLiteral("Startar spegling"));
    if (simulate) {
        view_->appendToWindowLog(QStringLiteral(" (simulerad)"));
        log.appendRaw(QStringLiteral(" (simulerad)"));
    }
    raderade_filer_jobb = 0;
    // The backup folder is opened once, and must still be the folder the check approved when the
    // run started: one replaced meanwhile (by a link to the home folder) is not touched.
    const OwnTree tree(job.job.backupFolder, job.approved);
    if (!tree.isOpen() && tree.openError() == ESTALE) {
        reportError(QStringLiteral("Backupmappen är inte längre samma mapp som när körningen startade och "
                                   "speglades inte: ") +
                    platform::withoutTrailingSeparator(job.job.backupFolder));
    } else {
        // The job's own folders are known by what they are, however their text is written.
        keptIds_.clear();
        heldIds_.clear();
        const QString version = job.job.versionFolder.trimmed();
        std::optional<platform::PlacedFolder> versionPlaced;
        if (version.startsWith('/')) {
            keptIds_.push_back(platform::folderId(version));
            versionPlaced = platform::placeFolder(version);
        }
        for (const QString& main : job.job.mainFolders)
            if (main.trimmed().startsWith('/'))
                keptIds_.push_back(platform::folderId(main.trimmed()));
        keptIds_.erase(std::remove(keptIds_.begin(), keptIds_.end(), platform::FolderId{}), keptIds_.end());

        const int n = int(job.job.mainFolders.size());
        for (int i = 0; i < n; ++i) {
            const QString main = job.job.mainFolders.at(i);
            if (job.refusedMains.contains(main))
                continue;
            view_->setMainFolderCaption(QStringLiteral("Huvudmapp %1 av %2: %3").arg(i + 1).arg(n).arg(main));
            const QString root = job.job.targetRoot(main);
            OwnTree::Folder rootFolder;
            QString stoppedAt;
            Step step = Step::Missing;
            if (tree.isOpen())
                step = tree.open(root, rootFolder, nullptr, &stoppedAt);
            else if (tree.openError() != ENOENT)
                step = Step::Failed;
            if (step == Step::OtherMount)
                nameOtherMount(stoppedAt);
            // No copy, or a link where the copy should be (it leads out of the backup): not entered.
            if (step != Step::Ok && step != Step::Failed)
                continue;
            // A copy inside the version folder holds versions, which mirroring never touches.
            if (versionPlaced && platform::isSameOrInside(platform::placeFolder(root), *versionPlaced))
                continue;
            if (holdMainFolder(tree, main, root))
                continue;
            // Only a target root that is this job's backup is mirrored: its record names the job,
            // looked at now through the opened backup folder (a simulation takes what the run's
            // check adopted). Another disk, another job's backup or a folder not clearly the job's
            // was refused by that check; any other is named here and not copied into either.
            const QString at = platform::withoutTrailingSeparator(root);
            if (!backuprecord::names(tree, at, job.job.id) && !(simulate && job.ownRoots.contains(at))) {
                reportHold(job.ownRoots.contains(at)
                               ? QStringLiteral("dess backup inte längre är märkt som jobbets")
                               : QStringLiteral("dess backup inte är märkt som jobbets"),
                           main, root);
                notTheJobs << main;
                continue;
            }
            if (keepLeftOut(tree, job, main) || holdUnmountedRoots(tree, job, main, root))
                continue;
            labelFolders_ = labelFiles_ = 0;
            view_->setDeletedCounts(0, 0, QString());
            sync(job, tree, main, root, simulate, toTrash);
        }
    }
    missingFolders_.clear();
    const QString end = QStringLiteral(" (") + platform::fileCount(raderade_filer_jobb) +
                        (simulate ? QStringLiteral(" kan raderas)") : QStringLiteral(" raderades)"));
    view_->windowLog(QStringLiteral(" Spegling avslutad"));
    log.append(QStringLiteral("Spegling avslutad"));
    view_->appendToWindowLog(end);
    log.appendRaw(end);
}
