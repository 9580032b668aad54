// What keeps a main folder, or a folder below it, from being mirrored: a source that is gone,
// unreadable or emptied, a disk root not mounted now, a folder the run left out, and the job's own
// folders. Each is said once; nothing below it is deleted.
#include "run/mirror.h"

#include "core/module1.h"
#include "editor/folder_scan.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/presence.h"
#include "run/backup_record.h"
#include "run/target_folders.h"

#include <algorithm>
#include <utility>

using platform::OwnTree;
using platform::Presence;
using Step = platform::OwnTree::Step;
using Kind = platform::OwnTree::Entry::Kind;

bool Mirror::keptFolder(const platform::FolderId& id) const {
    return std::find(keptIds_.begin(), keptIds_.end(), id) != keptIds_.end();
}

bool Mirror::holdMainFolder(const OwnTree& tree, const QString& main, const QString& root) {
    // A main folder on a disk that is not there is reported by the copy pass, as the disk.
    if (!platform::volumePresent(main))
        return true;
    const Presence source = platform::presence(main);
    if (source == Presence::Absent) {
        view_->windowLog(QStringLiteral(" FEL: Mappen finns inte på den här datorn och kan inte speglas (") +
                         main + QStringLiteral(")"));
        Module1::logga_meddelande(
            -1, 0, QStringLiteral("FEL! Mappen finns inte på den här datorn och kan inte speglas. ") + main,
            QStringLiteral("Spegling"));
        return true;
    }
    // A source that cannot be read is not a source that is gone.
    if (source == Presence::Unknown) {
        reportHold(QStringLiteral("den inte kunde läsas"), main, root);
        return true;
    }
    // A folder the copy pass cannot find makes everything below the main folder uncertain.
    for (const QString& missing : std::as_const(missingFolders_)) {
        if (platform::isSameOrBelow(missing, main)) {
            reportHold(QStringLiteral("mappar i den saknas"), main, root);
            return true;
        }
    }
    // A source that emptied at once is far more often a failure than the user's wish; a stray
    // hidden file on a bare mount point does not make it less so.
    bool empty = false;
    try {
        empty = nearlyEmptyFolder(main);
    } catch (const platform::RunError&) {
        reportHold(QStringLiteral("den inte kunde läsas"), main, root);
        return true;
    }
    if (empty && holdsDeletableFile(tree, root)) {
        reportHold(QStringLiteral("den är tom men dess backup innehåller filer"), main, root);
        return true;
    }
    return false;
}

void Mirror::reportHold(const QString& reason, const QString& main, const QString& root) {
    reportError(QStringLiteral("Huvudmappen speglades inte, eftersom ") + reason + QStringLiteral(": ") +
                main);
    view_->runLog(QStringLiteral("Inget raderades i: ") + platform::withoutTrailingSeparator(root));
}

bool Mirror::holdsDeletableFile(const OwnTree& tree, const QString& root) const {
    // Walks only as far as the first file; what a pass never touches does not count.
    QStringList folders{platform::withoutTrailingSeparator(root)};
    while (!folders.isEmpty()) {
        OwnTree::Folder folder;
        const Step step = tree.open(folders.takeLast(), folder);
        if (step == Step::Failed)
            return true; // what cannot be read may hold files
        if (step != Step::Ok || keptFolder(folder.id()))
            continue;
        try {
            const std::vector<OwnTree::Entry> entries = tree.entries(folder);
            for (const OwnTree::Entry& e : entries)
                if (fileLike(e))
                    return true;
            for (const OwnTree::Entry& e : entries) {
                const QString path = folder.path() + QLatin1Char('/') + e.name;
                if (e.kind == Kind::Folder && !e.refused &&
                    !(FolderScan::isSystemFolderName(e.name) && FolderScan::isSystemFolder(path)))
                    folders << path;
            }
        } catch (const platform::RunError&) {
            return true;
        }
    }
    return false;
}

long Mirror::backupFiles(const OwnTree& tree, const QString& path,
                         const std::function<bool(const platform::FolderId&)>& skip) {
    long files = 0;
    QStringList folders{platform::withoutTrailingSeparator(path)};
    bool top = true;
    while (!folders.isEmpty()) {
        OwnTree::Folder folder;
        const bool first = std::exchange(top, false);
        // Another folder of the job's own below it (the version folder) is none of its copies.
        if (tree.open(folders.takeLast(), folder) != Step::Ok || (!first && skip && skip(folder.id())))
            continue;
        try {
            for (const OwnTree::Entry& e : tree.entries(folder)) {
                if (fileLike(e) && !folderLike(tree, folder, e)) {
                    files += backuprecord::isRecordName(e.name) ? 0 : 1;
                } else if (e.kind == Kind::Folder && !e.refused) {
                    folders << folder.path() + QLatin1Char('/') + e.name;
                }
            }
        } catch (const platform::RunError&) {
            // Not counted: counting less only holds more.
        }
    }
    return files;
}

bool Mirror::holdUnmountedRoots(const OwnTree& tree, const MirrorJob& job, const QString& main,
                                const QString& root) {
    for (const QString& folder : job.mountRoots) {
        if (!platform::isSameOrBelow(folder, main) || platform::isMountRoot(folder))
            continue;
        const QString target = platform::withoutTrailingSeparator(
            targetFolderFor(folder, job.job.backupFolder, job.job.absolute, main, job.job.createMainFolder));
        OwnTree::Folder kept;
        if (tree.open(target, kept) != Step::Ok)
            continue;
        if (!holdsDeletableFile(tree, target)) {
            releasedMountRoots << folder;
            continue;
        }
        reportError(QStringLiteral("Mappen saknas eller är inte ansluten (den var en egen enhet vid jobbets "
                                   "förra körning) och speglades inte: ") +
                    folder);
        view_->runLog(QStringLiteral("Inget raderades i: ") + target);
        if (target == platform::withoutTrailingSeparator(root))
            return true;
        keptIds_.push_back(kept.id());
        heldIds_.push_back(kept.id());
    }
    return false;
}

bool Mirror::keepLeftOut(const OwnTree& tree, const MirrorJob& job, const QString& main) {
    const QString m = platform::withoutTrailingSeparator(main);
    for (const QString& folder : std::as_const(leftOut_)) {
        if (m == folder || m.startsWith(folder + QLatin1Char('/')))
            return true;
        if (!folder.startsWith(m + QLatin1Char('/')))
            continue;
        OwnTree::Folder kept;
        const QString target = platform::withoutTrailingSeparator(
            targetFolderFor(folder, job.job.backupFolder, job.job.absolute, main, job.job.createMainFolder));
        if (tree.open(target, kept) == Step::Ok) {
            keptIds_.push_back(kept.id());
            heldIds_.push_back(kept.id());
        }
    }
    return false;
}
