// What a pass deletes as a file, and the temporary files of the program's own that killed copies
// left in the backup: never a copy of a source, so they go without a word.
#include "run/mirror.h"

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"

using platform::OwnTree;
using Kind = platform::OwnTree::Entry::Kind;

bool Mirror::fileLike(const OwnTree::Entry& e) {
    return !e.refused && (e.kind == Kind::File || e.kind == Kind::Link);
}

bool Mirror::folderLike(const OwnTree& tree, const OwnTree::Folder& in, const OwnTree::Entry& e) {
    return !e.refused && (e.kind == Kind::Folder || (e.kind == Kind::Link && tree.leadsToFolder(in, e.raw)));
}

bool Mirror::ownLeftover(const OwnTree::Entry& e) {
    return e.kind == Kind::File && platform::isCopyTemporaryName(e.name);
}

void Mirror::removeQuietly(const OwnTree& tree, const OwnTree::Folder& folder, const OwnTree::Entry& e,
                           const QString& path) {
    try {
        tree.removeIn(folder, e.raw, path, {});
    } catch (const platform::RunError&) {
        // Tried again at the next pass.
    }
}

void Mirror::removeOwnLeftovers(const OwnTree& tree, const OwnTree::Folder& folder, const QString& path) {
    for (const OwnTree::Entry& e : tree.entries(folder))
        if (ownLeftover(e))
            removeQuietly(tree, folder, e, platform::withTrailingSeparator(path) + e.name);
}
