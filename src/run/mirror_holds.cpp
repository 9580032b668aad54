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
    class Walk final : public OwnTree::Visitor {
      public:
        explicit Walk(const Mirror& m) : m_(m) {}
        bool found = false;

        bool stopped() override { return found; }
        bool read(const OwnTree::Folder& f, const OwnTree::Entry*,
                  std::vector<OwnTree::Entry>& entries) override {
            if (std::any_of(entries.begin(), entries.end(), fileLike)) {
                found = true;
                return false;
            }
            std::erase_if(entries, [&](const OwnTree::Entry& e) {
                return e.kind != Kind::Folder || e.refused ||
                       (FolderScan::isSystemFolderName(e.name) &&
                        FolderScan::isSystemFolder(f.path() + QLatin1Char('/') + e.name));
            });
            return true;
        }
        bool take(const OwnTree::Entry&, const OwnTree::Folder& f) override { return !m_.keptFolder(f.id()); }
        // What cannot be read may hold files.
        void unopened(OwnTree::Here&, const OwnTree::Entry&, const QString&, Step step, int) override {
            found = found || step == Step::Failed;
        }
        void unreadable(const OwnTree::Folder&, const OwnTree::Entry*, int) override { found = true; }

      private:
        const Mirror& m_;
    };
    OwnTree::Folder folder;
    const Step step = tree.open(platform::withoutTrailingSeparator(root), folder);
    if (step == Step::Failed)
        return true;
    if (step != Step::Ok || keptFolder(folder.id()))
        return false;
    Walk walk(*this);
    tree.walk(folder, walk);
    return walk.found;
}

long Mirror::backupFiles(const OwnTree& tree, const QString& path,
                         const std::function<bool(const platform::FolderId&)>& skip) {
    // What cannot be read is not counted: counting less only holds more.
    class Walk final : public OwnTree::Visitor {
      public:
        Walk(const OwnTree& tree, const std::function<bool(const platform::FolderId&)>& skip)
            : tree_(tree), skip_(skip) {}
        long files = 0;

        bool read(const OwnTree::Folder& f, const OwnTree::Entry*,
                  std::vector<OwnTree::Entry>& entries) override {
            for (const OwnTree::Entry& e : entries)
                if (fileLike(e) && !folderLike(tree_, f, e) && !backuprecord::isRecordName(e.name))
                    ++files;
            std::erase_if(entries,
                          [](const OwnTree::Entry& e) { return e.kind != Kind::Folder || e.refused; });
            return true;
        }
        // Another folder of the job's own below it (the version folder) is none of its copies.
        bool take(const OwnTree::Entry&, const OwnTree::Folder& f) override {
            return !(skip_ && skip_(f.id()));
        }

      private:
        const OwnTree& tree_;
        const std::function<bool(const platform::FolderId&)>& skip_;
    };
    OwnTree::Folder folder;
    if (tree.open(platform::withoutTrailingSeparator(path), folder) != Step::Ok)
        return 0;
    Walk walk(tree, skip);
    tree.walk(folder, walk);
    return walk.files;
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
