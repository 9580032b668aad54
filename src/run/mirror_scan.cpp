// The listing of a target root's folders that a mirror pass walks: through the backup folder's own
// handles, never through a link, never into another mount or a folder of the job's own.
#include "run/mirror.h"

#include "editor/folder_scan.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "run/backup_record.h"

#include <algorithm>
#include <cerrno>
#include <optional>

using platform::OwnTree;
using Step = platform::OwnTree::Step;
using Kind = platform::OwnTree::Entry::Kind;

std::vector<Mirror::Scanned> Mirror::scan(const OwnTree& tree, OwnTree::Folder root, QStringList& kept,
                                          bool withFiles) {
    std::vector<Scanned> out;
    // The files the scan keeps for the plan, over all folders: past this many a folder's files are
    // read again when its turn comes, so a tree of very many files costs no more memory.
    constexpr size_t kFilesKept = 16384;
    size_t filesKept = 0;
    // `recorded`, when given, tells whether the folder carries a record (a version folder, a
    // backup's root of its own): read from the same listing. `files` gets the files and the links
    // that do not lead to folders, while the bound allows.
    auto subfolders = [&](const OwnTree::Folder& f, bool* recorded,
                          std::optional<std::vector<OwnTree::Entry>>& files) {
        std::vector<OwnTree::Entry> subs = tree.entries(f);
        if (recorded)
            *recorded = std::any_of(subs.begin(), subs.end(), [](const OwnTree::Entry& e) {
                return e.kind == Kind::File && backuprecord::isRecordName(e.name);
            });
        // Folders, and links that lead to folders (listed as the folders they stand for).
        const auto firstFile = std::stable_partition(
            subs.begin(), subs.end(), [&](const OwnTree::Entry& e) { return folderLike(tree, f, e); });
        const auto fileCount = size_t(std::count_if(firstFile, subs.end(), fileLike));
        if (withFiles && filesKept + fileCount <= kFilesKept) {
            files.emplace();
            files->reserve(fileCount);
            for (auto it = firstFile; it != subs.end(); ++it)
                if (fileLike(*it))
                    files->push_back(std::move(*it));
        }
        subs.erase(firstFile, subs.end());
        OwnTree::sortByName(subs);
        return subs;
    };
    // Only the files of a folder the pass walks count against the bound.
    auto keepFiles = [&](Scanned& s, std::optional<std::vector<OwnTree::Entry>>& files) {
        if (!files)
            return;
        filesKept += files->size();
        s.files = std::move(*files);
        s.filesRead = true;
    };
    // Depth first, each folder before the folders inside it, through one chain of handles from the
    // root: one let go for the bound is opened again from the nearest held above it.
    struct Level {
        QString path;
        int index = 0;
        std::vector<OwnTree::Entry> subs;
        size_t next = 0;
    };
    std::vector<Level> levels;
    const auto rootHeld = std::make_shared<const OwnTree::Folder>(std::move(root));
    platform::FolderChain chain(tree, rootHeld->fd(), rootHeld->path());
    {
        Level first;
        std::optional<std::vector<OwnTree::Entry>> files;
        first.subs = subfolders(*rootHeld, nullptr, files); // throws: the root cannot be read
        out.push_back({rootHeld->path(), {}, -1, false, false, {}, false, {}});
        keepFiles(out.back(), files);
        first.path = rootHeld->path();
        levels.push_back(std::move(first));
    }
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next >= level.subs.size()) {
            levels.pop_back();
            chain.leave();
            continue;
        }
        const OwnTree::Entry& e = level.subs[level.next++];
        const QString path = level.path + QLatin1Char('/') + e.name;
        if (FolderScan::isSystemFolderName(e.name) && FolderScan::isSystemFolder(path))
            continue;
        view_->yield();
        if (e.kind == Kind::Link) {
            // Listed as the folder it stands for, never entered: what it leads to is not the backup's.
            out.push_back({path, e.raw, level.index, false, true, {}, false, {}});
            continue;
        }
        OwnTree::Folder child;
        Step step = Step::Ok;
        const std::shared_ptr<const OwnTree::Folder> here =
            chain.depth() == 0 ? rootHeld : chain.folder(&step);
        int openError = 0;
        if (here)
            step = tree.openIn(*here, e.raw, path, child, &openError);
        if (step == Step::OtherMount) {
            nameOtherMount(path);
            continue;
        }
        if (step != Step::Ok && step != Step::Failed)
            continue; // gone, or no folder of the backup's any more
        // A folder of the job's own, or one that carries a record: no leftover of this backup.
        if (step == Step::Ok && keptFolder(child.id())) {
            kept << path;
            continue;
        }
        std::vector<OwnTree::Entry> subs;
        std::optional<std::vector<OwnTree::Entry>> files;
        bool listed = false, recorded = false;
        platform::RunError why = platform::runErrorFromErrno(openError ? openError : EIO);
        if (step == Step::Ok && !view_->cancelled()) {
            try {
                subs = subfolders(child, &recorded, files);
                listed = true;
            } catch (const platform::RunError& e) {
                why = e;
            }
        }
        if (recorded) {
            kept << path;
            continue;
        }
        const int index = int(out.size());
        out.push_back({path, e.raw, level.index, false, false, {}, false, {}});
        keepFiles(out.back(), files);
        // What a folder that cannot be read holds is unknown, not gone: it and the folders it lies
        // in are kept, and it fails at its turn.
        auto unread = [&] {
            out.back().unread = true;
            out.back().unreadWhy = why;
            kept << path;
        };
        if (step == Step::Failed) {
            unread();
            continue;
        }
        if (view_->cancelled())
            continue;
        if (!listed) {
            unread();
            continue;
        }
        Level next;
        next.subs = std::move(subs);
        next.path = path;
        next.index = index;
        chain.enter(e.raw, std::make_shared<const OwnTree::Folder>(std::move(child)));
        levels.push_back(std::move(next)); // `level` and `e` are not used after this
    }
    return out;
}
