/*
 * Walks a descent down a folder tree by opening each folder from its parent's handle, keeping only
 * a bounded number of handles open. enter() pushes a level and lets go of the one `held_` levels
 * above the deepest. handle() opens again, from the nearest held ancestor down, any levels that
 * were let go. letGo() records a folder's identity before closing it, so openLevel() can reject a
 * reopened folder that is no longer the same one. When the system runs out of handles, letGoOne()
 * frees the highest held level and the open is retried.
 */
#include "platform/folder_chain.h"

#include "platform/paths.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

namespace {

// Per-process (EMFILE) and system-wide (ENFILE) limits alike are worth freeing a handle for.
bool outOfHandles(int err) {
    return err == EMFILE || err == ENFILE;
}

class FollowingLinks : public FolderChain::Opener {
  public:
    FolderChain::Step openPiece(int parent, const QByteArray& name, const QString&, Fd& out, int* error,
                                FolderId* id) const override {
        using Step = FolderChain::Step;
        // No O_NOFOLLOW, so a link to a folder is opened as that folder.
        Fd fd(::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
        if (fd.fd < 0) {
            const int e = errno;
            if (error)
                *error = e;
            return e == ENOENT ? Step::Missing : e == ENOTDIR ? Step::NotFolder : Step::Failed;
        }
        if (id) {
            struct stat st {};
            if (::fstat(fd.fd, &st) != 0) {
                if (error)
                    *error = errno;
                return Step::Failed;
            }
            *id = FolderId{quint64(st.st_dev), quint64(st.st_ino)};
        }
        out = std::move(fd);
        return Step::Ok;
    }
    // Identity is read only when asked for, so first openings skip the fstat.
    bool readsIdentity() const override { return false; }
};

} // namespace

const FolderChain::Opener& FolderChain::followingLinks() {
    static const FollowingLinks opener;
    return opener;
}

FolderChain::FolderChain(const Opener& opener, int base, QString basePath, size_t held)
    : opener_(opener), base_(base), basePath_(withoutTrailingSeparator(basePath)),
      held_(held < 2 ? 2 : held) {}

void FolderChain::keep(size_t levels) {
    if (levels < levels_.size())
        levels_.resize(levels);
}

size_t FolderChain::sharedWith(const QString& path) const {
    size_t n = levels_.size();
    // Counts down from the deepest level until `path` lies in it; 0 means only the base is shared.
    while (n > 0 && !isSameOrBelow(path, levels_[n - 1].path))
        --n;
    return n;
}

void FolderChain::letGo(Level& level) {
    if (!level.folder)
        return;
    // Without this, a level let go before its identity was read could not be checked when opened
    // again.
    if (level.id == FolderId{}) {
        struct stat st {};
        if (::fstat(level.folder->fd(), &st) == 0)
            level.id = FolderId{quint64(st.st_dev), quint64(st.st_ino)};
    }
    level.folder.reset();
}

bool FolderChain::letGoOne() {
    // Stops before the last level, so the deepest folder's handle is never the one given up.
    for (size_t k = 0; k + 1 < levels_.size(); ++k)
        if (levels_[k].folder) {
            letGo(levels_[k]);
            return true;
        }
    return false;
}

FolderId FolderChain::id() {
    if (levels_.empty() || levels_.back().id != FolderId{})
        return levels_.empty() ? FolderId{} : levels_.back().id;
    struct stat st {};
    const int fd = handle();
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return {};
    levels_.back().id = FolderId{quint64(st.st_dev), quint64(st.st_ino)};
    return levels_.back().id;
}

FolderChain::Step FolderChain::openLevel(int parent, Level& level, int* error, bool check) {
    Fd fd;
    FolderId id;
    // Where the identity is known, the folder opened again must still be it.
    FolderId* wantId = check                     ? (level.id != FolderId{} ? &id : nullptr)
                       : opener_.readsIdentity() ? &id
                                                 : nullptr;
    int err = 0;
    Step step = opener_.openPiece(parent, level.name, level.path, fd, &err, wantId);
    // Each retry first closes one more held ancestor; when none is left, the failure stands.
    while (step == Step::Failed && outOfHandles(err) && letGoOne())
        step = opener_.openPiece(parent, level.name, level.path, fd, &err, wantId);
    if (step != Step::Ok) {
        if (error)
            *error = err;
        // A refusal with no error code, such as a link or another mount, still leaves errno set.
        errno = err ? err : ESTALE;
        return step;
    }
    if (check && wantId && id != level.id) {
        if (error)
            *error = ESTALE;
        errno = ESTALE;
        return Step::Failed;
    }
    // Only a first opening records the identity; a reopening keeps the recorded one.
    if (!check)
        level.id = id;
    level.folder = std::make_shared<const ChainFolder>(std::move(fd), level.path, level.id);
    return Step::Ok;
}

FolderChain::Step FolderChain::enter(const QByteArray& name, const QString& path, int* error) {
    Step failed = Step::Failed;
    // Opens the parent again first if it was let go.
    const int parent = handle(&failed);
    if (parent < 0) {
        if (error)
            *error = errno;
        return failed;
    }
    Level level{name, withoutTrailingSeparator(path), {}, nullptr};
    const Step step = openLevel(parent, level, error, false);
    if (step != Step::Ok)
        return step;
    enter(name, level.folder);
    return Step::Ok;
}

void FolderChain::enter(const QByteArray& name, std::shared_ptr<const ChainFolder> opened) {
    const FolderId id = opened ? opened->id() : FolderId{};
    const QString path = opened ? opened->path() : QString();
    // Example: with held_ 4, pushing the fifth level lets go of level 0, leaving the deepest four
    // held.
    levels_.push_back(Level{name, path, id, std::move(opened)});
    // The bound holds on the way down too: a folder a thousand levels deep entered first would
    // otherwise hold a handle per level until it is reached.
    if (levels_.size() > held_)
        letGo(levels_[levels_.size() - 1 - held_]);
}

int FolderChain::handle(Step* failed) {
    if (levels_.empty())
        return base_;
    const size_t last = levels_.size() - 1;
    if (levels_[last].folder)
        return levels_[last].folder->fd();
    size_t from = last;
    // Walks up to just below the nearest level still holding a handle.
    while (from > 0 && !levels_[from - 1].folder)
        --from;
    // Each from the one above; the nearest few are kept for the levels the descent comes back to.
    for (size_t k = from; k <= last; ++k) {
        // Held here too: letting go for want of handles must not close the folder opened from.
        const std::shared_ptr<const ChainFolder> above = k == 0 ? nullptr : levels_[k - 1].folder;
        if (const Step step = openLevel(above ? above->fd() : base_, levels_[k], nullptr, true);
            step != Step::Ok) {
            if (failed)
                *failed = step;
            return -1;
        }
        // Keeps about held_/2 of the deepest levels held. With held_ 8 and 10 levels reopened from
        // 0, levels 0 to 5 are let go after their children open, and 6 to 9 stay open.
        if (k > from && k - 1 + held_ / 2 < levels_.size())
            letGo(levels_[k - 1]);
    }
    return levels_[last].folder->fd();
}

std::shared_ptr<const ChainFolder> FolderChain::folder(Step* failed) {
    if (levels_.empty() || handle(failed) < 0)
        return nullptr;
    // The shared pointer keeps the folder open even if the chain later lets go of it.
    return levels_.back().folder;
}

} // namespace platform
