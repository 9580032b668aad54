// The looks the mirror's verdict takes at a backup: the job's own folders and the folders held for
// their source, whether a backup holds what a pass could delete, and how many files it holds.
#include "run/mirror.h"

#include "editor/folder_scan.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "run/backup_record.h"

#include <algorithm>

using platform::OwnTree;
using Step = platform::OwnTree::Step;
using Kind = platform::OwnTree::Entry::Kind;

bool Mirror::keptFolder(const platform::FolderId& id) const {
    return std::find(keptIds_.begin(), keptIds_.end(), id) != keptIds_.end();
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

void Mirror::keepHeld(const platform::FolderId& id) {
    keptIds_.push_back(id);
    heldIds_.push_back(id);
}

QString Mirror::backupOf(const OwnTree& tree, const MirrorJob& job, const QString& folder,
                         OwnTree::Folder& opened) {
    const QString target = platform::withoutTrailingSeparator(job.job.targetOf(folder));
    return tree.open(target, opened) == Step::Ok ? target : QString();
}
