// The target folder a folder's files are copied into: opened through the backup folder's handles
// at the first write, cleared of what killed copies left there, and whether its disk takes two
// spellings of a name for one.
#include "run/copy_engine.h"

#include "core/program.h"
#include "platform/files.h"
#include "platform/paths.h"

#include <algorithm>

bool isLeftoverCopyName(const QString& name) {
    return platform::isCopyTemporaryName(name);
}

void BackupEngine::removeLeftoverCopies(const QString& targetFolder, const platform::FolderLookup& targets,
                                        const std::vector<platform::FileEntry>& sources) {
    // A file of that name still among the source's files (a link) is the user's own, copied here
    // like any other.
    platform::removeLeftoverTemporaries(
        targetFolder, targets.temporaryCandidates(),
        [&](const QString& name) {
            return std::any_of(sources.begin(), sources.end(),
                               [&](const platform::FileEntry& f) { return f.name == name; });
        },
        isLeftoverCopyName, targetFd());
}

std::shared_ptr<const platform::OwnTree::Folder> BackupEngine::openTargetFolder(const FolderPair& pair) {
    platform::RunError e;
    if (auto folder = targetFolders_.open(program().job().txtbackupmapp, pair.target(), true, e))
        return folder;
    // The copies before come first, in the files' order.
    bookCopies(0);
    if (e.number == platform::kOtherMount)
        otherMountFound(e.description);
    else
        reportUnreadable(e, pair.source(), pair.target());
    return nullptr;
}

bool BackupEngine::foldsCase(const QString& targetFolder) {
    if (platform::foldsCaseByStandIn(targetFolder))
        return true;
    if (!rootFoldsCase_) {
        const QString root = platform::withoutTrailingSeparator(program().job().txtbackupmapp);
        const platform::OwnTree tree(root);
        platform::OwnTree::Folder folder;
        rootFoldsCase_ = tree.open(root, folder) == platform::OwnTree::Step::Ok && tree.foldsCase(folder);
    }
    return *rootFoldsCase_;
}

bool BackupEngine::writableTarget() {
    // A copy booked meanwhile writes into its own folder, already open.
    if (booking_ || !copyPair_)
        return targetFolder_ != nullptr;
    if (targetFailed_)
        return false;
    if (targetUnopened_) {
        targetUnopened_ = false;
        targetFolder_ = openTargetFolder(*copyPair_);
        if (!targetFolder_) {
            targetFailed_ = true;
            return false;
        }
    }
    // A copy of this program killed while it wrote here left its temporary files: they go when
    // the run next writes into the folder.
    if (leftoversDue_ && sourceFiles_) {
        leftoversDue_ = false;
        removeLeftoverCopies(copyPair_->target(), platform::FolderLookup(targetFd(), copyPair_->target()),
                             *sourceFiles_);
    }
    return targetFolder_ != nullptr;
}

bool BackupEngine::beginTarget(const FolderPair& pair, const FolderRead& read, bool simulated,
                               std::optional<platform::FolderLookup>& lookup) {
    // Targets are looked up by name when their turn comes (or just before, when the folder was
    // read ahead), so a target that changed meanwhile is seen as it is; a missing target folder
    // simply holds nothing, and so does a folder this run has just made: every file is new there,
    // and the copy's rename refuses to replace anything (another spelling of a name on a disk that
    // ignores letter case included). Where the names were looked up ahead, the target folder is
    // opened at the first write into it.
    targetFolder_.reset();
    copyPair_ = &pair;
    sourceFiles_ = &read.files;
    targetUnopened_ = !simulated && read.looked;
    leftoversDue_ = !simulated && !pair.made;
    targetFailed_ = false;
    if (!simulated && !read.looked) {
        targetFolder_ = openTargetFolder(pair);
        if (!targetFolder_)
            return false;
    }
    if (!read.looked && !pair.made && (simulated || foldsCase(pair.target())))
        lookup.emplace(targetFd(), pair.target());
    return true;
}
