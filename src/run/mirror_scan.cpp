// The listing of a target root's folders that a mirror pass walks: through the backup folder's own
// handles, never through a link, never into another mount or a folder of the job's own.
#include "run/mirror.h"

#include "editor/folder_scan.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "run/backup_record.h"

#include <algorithm>
#include <cerrno>

using platform::OwnTree;
using Step = platform::OwnTree::Step;
using Kind = platform::OwnTree::Entry::Kind;

std::vector<Mirror::Scanned> Mirror::scan(const OwnTree& tree, OwnTree::Folder root, QStringList& kept,
                                          bool withFiles) {
    // The files the scan keeps for the plan, over all folders: past this many a folder's files are
    // read again when its turn comes, so a tree of very many files costs no more memory.
    constexpr size_t kFilesKept = 16384;
    // Each folder before the folders inside it, names sorted, each read once.
    class Walk final : public OwnTree::Visitor {
      public:
        Walk(Mirror& m, const OwnTree& tree, QStringList& kept, bool withFiles)
            : m_(m), tree_(tree), kept_(kept), withFiles_(withFiles) {}
        std::vector<Scanned> out;

        bool read(const OwnTree::Folder& f, const OwnTree::Entry* e,
                  std::vector<OwnTree::Entry>& subs) override {
            // A folder that carries a record (a version folder, a backup's root of its own) is no
            // leftover of this backup.
            if (e && std::any_of(subs.begin(), subs.end(), [](const OwnTree::Entry& s) {
                    return s.kind == Kind::File && backuprecord::isRecordName(s.name);
                })) {
                kept_ << f.path();
                return false;
            }
            // Folders, and links that lead to folders (listed as the folders they stand for).
            const auto firstFile = std::stable_partition(
                subs.begin(), subs.end(), [&](const OwnTree::Entry& s) { return folderLike(tree_, f, s); });
            add(f.path(), e);
            // The files and the links that do not lead to folders, while the bound allows: only the
            // files of a folder the pass walks count against it.
            const auto fileCount = size_t(std::count_if(firstFile, subs.end(), fileLike));
            if (withFiles_ && filesKept_ + fileCount <= kFilesKept) {
                Scanned& s = out.back();
                s.files.reserve(fileCount);
                for (auto it = firstFile; it != subs.end(); ++it)
                    if (fileLike(*it))
                        s.files.push_back(std::move(*it));
                s.filesRead = true;
                filesKept_ += fileCount;
            }
            subs.erase(firstFile, subs.end());
            OwnTree::sortByName(subs);
            if (e && m_.view_->cancelled())
                return false;
            parents_.push_back(int(out.size()) - 1);
            return true;
        }
        bool entry(OwnTree::Here&, const OwnTree::Entry& e, const QString& path) override {
            if (FolderScan::isSystemFolderName(e.name) && FolderScan::isSystemFolder(path))
                return false;
            m_.view_->yield();
            if (e.kind != Kind::Link)
                return true;
            // Listed as the folder it stands for, never entered: what it leads to is not the backup's.
            add(path, &e);
            out.back().link = true;
            return false;
        }
        bool take(const OwnTree::Entry& e, const OwnTree::Folder& f) override {
            // A folder of the job's own: no leftover of this backup.
            if (m_.keptFolder(f.id())) {
                kept_ << f.path();
                return false;
            }
            if (!m_.view_->cancelled())
                return true;
            add(f.path(), &e);
            return false;
        }
        void unopened(OwnTree::Here&, const OwnTree::Entry& e, const QString& path, Step step,
                      int error) override {
            if (step == Step::OtherMount)
                m_.nameOtherMount(path);
            else if (step == Step::Failed)
                unread(path, e, error);
            // else gone, or no folder of the backup's any more
        }
        void unreadable(const OwnTree::Folder& f, const OwnTree::Entry* e, int error) override {
            if (!e)
                platform::throwErrno(error); // the root cannot be read
            unread(f.path(), *e, error);
        }
        void left(OwnTree::Here&, const OwnTree::Entry&, const QString&) override { parents_.pop_back(); }

      private:
        void add(const QString& path, const OwnTree::Entry* e) {
            out.push_back({path,
                           e ? e->raw : QByteArray(),
                           parents_.empty() ? -1 : parents_.back(),
                           false,
                           false,
                           {},
                           false,
                           {}});
        }
        // What a folder that cannot be read holds is unknown, not gone: it and the folders it lies
        // in are kept, and it fails at its turn.
        void unread(const QString& path, const OwnTree::Entry& e, int error) {
            add(path, &e);
            out.back().unread = true;
            out.back().unreadWhy = platform::runErrorFromErrno(error ? error : EIO);
            kept_ << path;
        }

        Mirror& m_;
        const OwnTree& tree_;
        QStringList& kept_;
        const bool withFiles_;
        size_t filesKept_ = 0;
        std::vector<int> parents_; // the folders the walk is in, as indices of `out`
    };
    Walk walk(*this, tree, kept, withFiles);
    tree.walk(root, walk);
    return std::move(walk.out);
}
