/*
 * Decides which folders a walk over source folders may enter, and opens those folders by handle so
 * their entries and identities are read without looking up whole paths again. WalkGuard places
 * every source and left-out folder once; plain then compares a folder's identity with the left-out
 * identities and the sorted identities of every folder holding a source, while link also places
 * the link's path so a source kept inside a left-out folder stays reachable. SameDevice trusts the
 * root's device for folders below it only on ext, xfs or tmpfs and outside mount points under the
 * root. WalkFolder opens the first folder by path and each later one from its parent, either
 * through the FolderChain that WalkHandles shares or with openat on the parent's handle. Its
 * listing methods read through that handle and rewind it on a second reading.
 */
#include "platform/walk_guard.h"

#include "platform/dir_entries.h"
#include "platform/errors.h"
#include "platform/paths.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <iterator>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace platform {

namespace {

// Device first, then inode: a strict weak ordering that the sort and binary_search over holders_
// must both use.
bool lessId(const FolderId& a, const FolderId& b) {
    return a.device != b.device ? a.device < b.device : a.inode < b.inode;
}

bool contains(const std::vector<FolderId>& ids, const FolderId& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The identity is the stat's device and inode, widened to quint64.
FolderId idOf(const struct stat& st) {
    return FolderId{quint64(st.st_dev), quint64(st.st_ino)};
}

// Makes an open folder's entries be read from their start again (`again`: they were read before)
// and clears the inode number its "." gave, `own`. Returns 0 or the errno of a failure.
int fromStart(int fd, bool& again, quint64& own) {
    // The first reading skips lseek on a freshly opened handle. Clearing `own` keeps a number from
    // an earlier reading from being reported when "." is not met again.
    if (again && ::lseek(fd, 0, SEEK_SET) < 0)
        return errno;
    again = true;
    own = 0;
    return 0;
}

} // namespace

// ---- the device of a walk -----------------------------------------------------------------------

SameDevice::SameDevice(const PlacedFolder& root) {
    // A root that does not exist leaves trusted_ false, so covers answers false for every folder.
    if (!root.exists())
        return;
    struct statfs fs {};
    if (::statfs(QFile::encodeName(root.path).constData(), &fs) != 0)
        return;
    // Any other type leaves the root untrusted, as does a path statfs cannot read.
    switch (quint64(fs.f_type)) {
    case EXT4_SUPER_MAGIC: // ext2 and ext3 too
    case XFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
        break;
    default:
        return;
    }
    // The root's identity is the first step of its chain, the same step the guard keeps for a
    // left-out folder.
    device_ = root.chain.front().id.device;
    // Mount points strictly below the root are kept relative to it. With root "/data",
    // "/data/usb/disk" is kept as "usb/disk", and the size check drops "/data/" itself.
    const QString base = withTrailingSeparator(root.path);
    for (const QString& m : mountPoints())
        if (m.startsWith(base, Qt::CaseInsensitive) && m.size() > base.size())
            mounts_ << m.mid(base.size());
    // A zero device leaves the root untrusted.
    trusted_ = device_ != 0;
}

bool SameDevice::covers(QStringView rest) const {
    if (!trusted_)
        return false;
    for (const QString& m : mounts_)
        if (rest.startsWith(m, Qt::CaseInsensitive) && (rest.size() == m.size() || rest[m.size()] == u'/'))
            return false;
    return true;
}

// ---- the guard ----------------------------------------------------------------------------------

WalkGuard::WalkGuard(const QStringList& sources, const QStringList& leftOut) {
    for (const QString& s : sources) {
        // Relative paths are ignored. Every step of a source's chain up to "/" is a holder, except
        // steps with a zero identity.
        if (!s.startsWith(QLatin1Char('/')))
            continue;
        sources_.push_back(placeFolder(s));
        for (const PlacedFolder::Step& step : sources_.back().chain)
            if (step.id != FolderId{})
                holders_.push_back(step.id);
    }
    // Sorted once so plain can binary-search it for each folder.
    std::sort(holders_.begin(), holders_.end(), lessId);
    for (const QString& o : leftOut) {
        if (!o.startsWith(QLatin1Char('/')))
            continue;
        PlacedFolder placed = placeFolder(o);
        if (!placed.exists())
            continue; // nothing can lead into a folder that is not there
        // own_ and ownPlaced_ stay parallel and hold only folders that exist.
        own_.push_back(placed.chain.front().id);
        ownPlaced_.push_back(std::move(placed));
    }
}

WalkGuard::Verdict WalkGuard::plain(const FolderId& id) const {
    // Left-out is checked first, so a left-out folder that also holds a source answers Own.
    if (contains(own_, id))
        return Verdict::Own;
    if (std::binary_search(holders_.begin(), holders_.end(), id, lessId))
        return Verdict::Loop;
    return Verdict::Walk;
}

WalkGuard::Verdict WalkGuard::link(const QString& path, const FolderId& target) const {
    // For a link, Own and Loop both become Loop: a link is never followed into either.
    if (plain(target) != Verdict::Walk)
        return Verdict::Loop;
    // With no left-out folders, the link's path is never placed on disk.
    if (ownPlaced_.empty())
        return Verdict::Walk;
    const PlacedFolder there = placeFolder(path);
    for (const PlacedFolder& own : ownPlaced_) {
        // The first left-out folder that holds the link's path decides the verdict.
        if (!isSameOrInside(there, own))
            continue;
        // A source kept inside the left-out folder is walked all the same.
        for (const PlacedFolder& source : sources_)
            if (isSameOrInside(source, own) && isSameOrInside(there, source))
                return Verdict::Walk;
        return Verdict::Loop;
    }
    return Verdict::Walk;
}

// ---- the opened folder ---------------------------------------------------------------------------

namespace {
// O_DIRECTORY makes an open fail on anything but a folder; O_CLOEXEC keeps handles out of child
// processes.
constexpr int kWalkOpen = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;
} // namespace

WalkFolder::WalkFolder(const QString& folder, WalkHandles* handles)
    : handles_(handles), path_(withoutTrailingSeparator(folder)) {
    // A fault from faultFor comes before passFault; either one leaves the folder unopened with
    // error_ set.
    if (const int fault = faultFor(folder) ? faultFor(folder) : passFault(folder)) {
        error_ = fault;
        return;
    }
    // Kept even though the folder opens: its children and its entries' status reads report it.
    enterFault_ = entryFault(folder);
    own_ = Fd(::open(QFile::encodeName(withTrailingSeparator(folder)).constData(), kWalkOpen));
    if (own_.fd < 0) {
        error_ = errno;
        return;
    }
    opened_ = true;
    // The chain borrows own_'s handle as its base; first_ records the owner so the destructor
    // resets the chain before own_ closes it.
    if (handles_) {
        handles_->chain_ =
            std::make_unique<FolderChain>(FolderChain::followingLinks(), own_.fd, path_, handles_->limit_);
        handles_->first_ = this;
    }
}

WalkFolder::WalkFolder(const WalkFolder& parent, const QString& name, const QString& folder)
    : path_(withoutTrailingSeparator(folder)) {
    if (const int fault = faultFor(folder)) {
        error_ = fault;
        return;
    }
    // A parent whose folders may not be entered hands its fault to every child before anything is
    // opened.
    if (parent.enterFault_) {
        error_ = parent.enterFault_;
        return;
    }
    enterFault_ = entryFault(folder);
    const QByteArray raw = QFile::encodeName(name);
    if (FolderChain* chain = parent.chained()) {
        // Trimming to the parent's level drops the levels an earlier sibling left, so the child is
        // entered below the right folder.
        chain->keep(parent.depth_);
        int err = 0;
        if (chain->enter(raw, path_, &err) != FolderChain::Step::Ok) {
            error_ = err ? err : errno;
            return;
        }
        // A chained child holds no handle of its own; handle() reaches it through the chain at
        // depth_.
        handles_ = parent.handles_;
        depth_ = parent.depth_ + 1;
        opened_ = true;
        return;
    }
    const int pfd = parent.handle();
    // A parent with no handle passes its own error on.
    if (pfd < 0) {
        error_ = parent.error_;
        return;
    }
    own_ = Fd(::openat(pfd, raw.constData(), kWalkOpen));
    if (own_.fd < 0) {
        error_ = errno;
        return;
    }
    opened_ = true;
}

WalkFolder::WalkFolder(const QString& folder, std::shared_ptr<const ChainFolder> held, bool again)
    : held_(std::move(held)), path_(withoutTrailingSeparator(folder)), opened_(true), read_(again) {
    // No open here: the descent's held folder supplies the handle, and `again` makes the first
    // reading rewind.
    enterFault_ = entryFault(folder);
}

WalkFolder::~WalkFolder() {
    if (!handles_ || !handles_->chain_)
        return;
    // Only the recorded owner drops the chain. A deeper folder still current trims the chain to
    // its parent's level, so folders are let go in reverse order.
    if (depth_ == 0) {
        if (handles_->first_ == this) {
            handles_->chain_.reset(); // before the base it borrows is closed
            handles_->first_ = nullptr;
        }
    } else if (chained()) {
        handles_->chain_->keep(depth_ - 1);
    }
}

FolderChain* WalkFolder::chained() const {
    if (!opened_ || !handles_ || !handles_->chain_)
        return nullptr;
    FolderChain* chain = handles_->chain_.get();
    // A deeper folder counts only while the chain still reaches its level with its path. Otherwise
    // a sibling has replaced it there.
    if (depth_ == 0 ? handles_->first_ != this : chain->depth() < depth_ || chain->path(depth_) != path_)
        return nullptr;
    return chain;
}

int WalkFolder::handle() const {
    if (own_.fd >= 0)
        return own_.fd;
    if (held_)
        return held_->fd();
    FolderChain* chain = chained();
    if (!chain) {
        // A folder of the walk's chain that was left: opening it again here could be another one.
        if (opened_)
            error_ = ESTALE;
        return -1;
    }
    // Trimmed to this level so the chain's handle is this folder's, opened again if it was let go.
    chain->keep(depth_);
    const int fd = chain->handle();
    if (fd < 0)
        error_ = errno;
    return fd;
}

FolderId WalkFolder::id() const {
    // Chained folders take their identity from the chain without fstat. A failed handle gives -1,
    // fstat fails, and {} is returned.
    if (own_.fd < 0 && !held_) {
        FolderChain* chain = chained();
        if (!chain)
            return {};
        chain->keep(depth_);
        return chain->id();
    }
    struct stat st {};
    if (::fstat(handle(), &st) != 0)
        return {};
    return idOf(st);
}

std::vector<WalkFolder::Entry> WalkFolder::folders(UnreadableEntries* unreadable, const QString* pattern,
                                                   long* files, KeptListing* keep) const {
    if (files)
        *files = 0;
    const int fd = handle();
    if (fd < 0)
        throwErrno(error_ == ENOENT ? ENOTDIR : error_); // as listFolderEntries reports it
    std::vector<Entry> found;
    UnreadableEntries failed;
    // A second reading rewinds the handle first, so both readings list every entry.
    int err = fromStart(fd, read_, ownInode_);
    if (err == 0)
        err = readOpenFolder(
            fd,
            [&](int, unsigned char type, const char* n) {
                if (keep)
                    keep->add(type, n);
                Entry e;
                struct stat st {};
                int statErr = 0;
                bool refused = false;
                // An entry that is not a folder either records its stat error or, when `files` is
                // given, is counted as a matching regular file. `pattern` must then be given too,
                // since it is dereferenced.
                if (!isFolderOrLinkToOne(fd, type, n, e.isLink, st, statErr, enterFault_)) {
                    if (statErr)
                        failed.push_back(UnreadableEntry{decodeName(n, refused), statErr});
                    else if (files && (type == DT_REG || S_ISREG(st.st_mode)) &&
                             countedFileName(type, n, *pattern))
                        ++*files;
                    return;
                }
                if (e.isLink)
                    e.target = idOf(st);
                e.name = decodeName(n, refused);
                found.push_back(std::move(e));
            },
            &ownInode_);
    if (err != 0)
        throwErrno(err);
    sortEntries(found);
    if (!failed.empty()) {
        // Without a collector, the first unreadable entry in reading order throws its errno.
        if (!unreadable)
            throwErrno(failed.front().error);
        sortEntries(failed);
        std::move(failed.begin(), failed.end(), std::back_inserter(*unreadable));
    }
    return found;
}

long WalkFolder::countFiles(const QString& pattern,
                            const std::function<void(const QString&, const FolderId&)>& folderLink,
                            int* error, KeptListing* keep) const {
    const int fd = handle();
    // Unlike folders, a folder that cannot be opened does not throw: its error is returned and 0
    // counted.
    int err = fd < 0 ? error_ : fromStart(fd, read_, ownInode_);
    long count = 0;
    if (err == 0)
        err = countOpenFolder(fd, pattern, count, folderLink, &ownInode_, keep);
    if (error)
        *error = err;
    // A reading that fails part way discards the partial count.
    return err != 0 ? 0 : count;
}

} // namespace platform
