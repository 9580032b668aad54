/*
 * Reaches folders below one root folder only through open handles, piece by piece. Each piece is
 * refused when it is a link, not a folder, or on another mount than the root's, where a mount is
 * compared by device and mount id. OwnTree opens the root once and hands out Folder handles (open,
 * openIn), lists them and removes or trashes entries through their parent's handle. TreeCursor
 * keeps a chain of entered folders between calls, tries the whole rest in one openat2 call, and
 * can make missing folders. RootedCursor rebuilds tree and cursor when the root changes and turns
 * failures into RunError. A global hook, injected faults or paths set by standInMount make every
 * piece go through openChild.
 */
#include "platform/own_tree.h"

#include "platform/dir_entries.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/trash.h"
#include "platform/walk_guard.h"

#include <QFile>
#include <QMutex>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <linux/openat2.h>
#include <optional>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {

namespace {

// Called by openChild with each path it is about to open; while it is set, openBeneath declines,
// so every piece reaches it.
std::function<void(const QString&)>& hook() {
    static std::function<void(const QString&)> h;
    return h;
}

QMutex& standInLock() {
    static QMutex m;
    return m;
}
// Guarded by standInLock; paths are held without a trailing separator, so "/a/b/" and "/a/b" match
// alike.
QSet<QString>& mountStandIns() {
    static QSet<QString> s;
    return s;
}

// Whether any stand-in is set: read by every look at a folder below a backup folder, from several
// threads, so the lock is taken only in the tests that set one.
std::atomic<bool> anyStandIn{false};

// Paths are compared after the trailing separator is removed. Without any path set, the answer
// comes from the atomic alone and no lock is taken.
bool isStandInMount(const QString& path) {
    if (!anyStandIn.load(std::memory_order_acquire))
        return false;
    QMutexLocker lock(&standInLock());
    return !mountStandIns().isEmpty() && mountStandIns().contains(withoutTrailingSeparator(path));
}

// O_NOFOLLOW makes a link fail to open (as ELOOP, or ENOTDIR, which openChild tells apart with a
// status read). O_DIRECTORY makes any other non-folder fail with ENOTDIR.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;

// The pieces of `path` below `root`, or nullopt when it does not lie there.
std::optional<QStringList> piecesBelow(const QString& root, const QString& path) {
    // Example: root "/b" and path "/b/x/y/" give ["x","y"], "/b" gives an empty list, and "/bx"
    // gives nullopt, since the prefix is "/b/". An empty, "." or ".." piece is refused, so no path
    // climbs out of the root. The root is expected without a trailing separator.
    const QString p = withoutTrailingSeparator(path);
    if (p == root)
        return QStringList{};
    const QString prefix = root == QLatin1String("/") ? root : root + QLatin1Char('/');
    if (!p.startsWith(prefix))
        return std::nullopt;
    const QStringList pieces = p.mid(prefix.size()).split(QLatin1Char('/'));
    for (const QString& piece : pieces)
        if (piece.isEmpty() || piece == QLatin1String(".") || piece == QLatin1String(".."))
            return std::nullopt;
    return pieces;
}

// Takes the type the folder gave; only DT_UNKNOWN costs a status read, with links not followed. A
// failed read counts as Other.
OwnTree::Entry::Kind kindOf(unsigned char type, int dfd, const char* name) {
    using Kind = OwnTree::Entry::Kind;
    switch (type) {
    case DT_REG:
        return Kind::File;
    case DT_DIR:
        return Kind::Folder;
    case DT_LNK:
        return Kind::Link;
    case DT_UNKNOWN: {
        struct stat st {};
        if (::fstatat(dfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return Kind::Other;
        if (S_ISREG(st.st_mode))
            return Kind::File;
        if (S_ISDIR(st.st_mode))
            return Kind::Folder;
        if (S_ISLNK(st.st_mode))
            return Kind::Link;
        return Kind::Other;
    }
    default:
        return Kind::Other;
    }
}

} // namespace

namespace {

// The mount and identity of `name` in `dfd` (flags as statx takes them), in one call.
bool placeAt(int dfd, const char* name, int flags, const QString& path, MountKey& key, FolderId* id,
             unsigned* mode) {
    // statx gives device, identity, mode and mount id in one call. A mount id the kernel does not
    // report becomes 0. Only ENOSYS falls back to fstatat, which gets just the two flags it takes
    // and a mount id of 0, so the device alone tells mounts apart. On failure false is returned
    // with errno left for the caller.
    struct statx sx {};
    if (::statx(dfd, name, flags, STATX_BASIC_STATS | STATX_MNT_ID, &sx) == 0) {
        key.device = quint64(makedev(sx.stx_dev_major, sx.stx_dev_minor));
        key.mountId = (sx.stx_mask & STATX_MNT_ID) ? sx.stx_mnt_id : 0;
        if (id)
            *id = FolderId{key.device, quint64(sx.stx_ino)};
        if (mode)
            *mode = sx.stx_mode;
    } else {
        if (errno != ENOSYS)
            return false;
        struct stat st {};
        if (::fstatat(dfd, name, &st, flags & (AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW)) != 0)
            return false;
        key.device = quint64(st.st_dev);
        key.mountId = 0;
        if (id)
            *id = FolderId{quint64(st.st_dev), quint64(st.st_ino)};
        if (mode)
            *mode = st.st_mode;
    }
    // A stand-in mount is told apart by a mount of its own that no real folder has.
    if (isStandInMount(path))
        key.mountId = ~quint64(0);
    return true;
}

// The mount of an opened folder; {} when it cannot be read. Honours standInMount.
MountKey mountOf(int fd, const QString& path) {
    MountKey key;
    if (!placeAt(fd, "", AT_EMPTY_PATH, path, key, nullptr, nullptr))
        return {};
    return key;
}

// Opens the folder `rest` below the opened folder `from` in one call, where the system has it
// (openat2): no piece may be a link, nor lie on another mount than `from`. -1 where it refuses, or
// where the tests look at each piece (a hook, a fault, a stand-in mount).
int openBeneath(int from, const QString& rest) {
    // Latched for the whole process after ENOSYS or E2BIG, so later calls return -1 at once.
    static std::atomic<bool> unsupported{false};
    if (unsupported.load(std::memory_order_relaxed) || hook() || faultsSet() ||
        anyStandIn.load(std::memory_order_acquire))
        return -1;
    struct open_how how {};
    how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;
    // These three rules match what openChild checks piece by piece: nothing resolves outside
    // `from`, no piece may be a link, and no piece may cross onto another mount.
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_XDEV;
    const int fd = int(::syscall(SYS_openat2, from, QFile::encodeName(rest).constData(), &how, sizeof how));
    // Other refusals (a link, another mount, a missing piece) leave openat2 in use; the caller
    // then goes piece by piece to learn why.
    if (fd < 0 && (errno == ENOSYS || errno == E2BIG))
        unsupported = true;
    return fd;
}

} // namespace

bool entryMount(const QString& path, unsigned& mode, MountKey& mount) {
    // The entry itself, a link not followed; false when its status cannot be read.
    return placeAt(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW, path, mount, nullptr,
                   &mode);
}

QString otherMountText(const QString& path) {
    return withoutTrailingSeparator(path) + QStringLiteral(" är en annan enhet och lämnades orörd");
}

// Only an absolute path is opened; an empty or relative one fails with ENOENT. The root itself is
// opened following links, unlike every piece below it.
OwnTree::OwnTree(const QString& root, const FolderId& approved) {
    rootPath_ = withoutTrailingSeparator(root);
    if (rootPath_.isEmpty() || !rootPath_.startsWith(QLatin1Char('/'))) {
        openError_ = ENOENT;
        return;
    }
    if (const int fault = faultFor(rootPath_)) {
        openError_ = fault;
        return;
    }
    root_.fd =
        ::open(QFile::encodeName(rootPath_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (root_.fd < 0) {
        openError_ = errno;
        return;
    }
    struct stat st {};
    if (::fstat(root_.fd, &st) != 0) {
        openError_ = errno;
        root_ = Fd();
        return;
    }
    id_ = FolderId{quint64(st.st_dev), quint64(st.st_ino)};
    // A given identity that differs from the folder now at the path makes the opening fail with
    // ESTALE. A default FolderId skips this check.
    if (approved != FolderId{} && approved != id_) {
        openError_ = ESTALE;
        root_ = Fd();
        return;
    }
    mount_ = mountOf(root_.fd, QString()); // the root's own, never a stand-in
}

// Outcomes of an open failure: ENOENT gives Missing, ELOOP gives Link, ENOTDIR gives Link or
// NotFolder after a status read, and any other errno gives Failed. Only Failed fills `error`.
// `out` is set only on Ok.
OwnTree::Step OwnTree::openChild(int parent, const QByteArray& name, const QString& path, Fd& out, int* error,
                                 FolderId* id) const {
    if (hook())
        hook()(path);
    if (const int fault = faultFor(path)) {
        if (error)
            *error = fault;
        return Step::Failed;
    }
    Fd fd(::openat(parent, name.constData(), kFolderFlags));
    if (fd.fd < 0) {
        const int e = errno;
        if (e == ENOENT)
            return Step::Missing;
        if (e == ELOOP)
            return Step::Link;
        if (e == ENOTDIR) {
            struct stat st {};
            if (::fstatat(parent, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
                return Step::Link;
            return Step::NotFolder;
        }
        if (error)
            *error = e;
        return Step::Failed;
    }
    MountKey key;
    if (!placeAt(fd.fd, "", AT_EMPTY_PATH, path, key, id, nullptr)) {
        if (error)
            *error = errno;
        return Step::Failed;
    }
    // Compared with the root's mount, not the parent's, so any folder on another device or mount
    // id is OtherMount.
    if (!(key == mount_))
        return Step::OtherMount;
    out = std::move(fd);
    return Step::Ok;
}

// Walks from a duplicate of the root's handle, opening each piece in the previous handle, so the
// root's handle stays as it is. Example: root "/b" and path "/b/x/y" open "/b/x", then "/b/x/y".
// If x is a link, the result is Link with `stoppedAt` "/b/x". A path equal to the root gives a
// Folder on the duplicate, with the root's identity.
OwnTree::Step OwnTree::open(const QString& path, Folder& out, int* error, QString* stoppedAt) const {
    if (!isOpen()) {
        if (error)
            *error = openError_;
        return Step::Failed;
    }
    const std::optional<QStringList> pieces = piecesBelow(rootPath_, path);
    if (!pieces) {
        if (error)
            *error = EINVAL;
        return Step::Failed;
    }
    Fd current(::fcntl(root_.fd, F_DUPFD_CLOEXEC, 0));
    if (current.fd < 0) {
        if (error)
            *error = errno;
        return Step::Failed;
    }
    QString at = rootPath_;
    // Updated by every piece, so the Folder carries the identity of the last folder opened.
    FolderId id = id_;
    for (const QString& piece : *pieces) {
        at = joinPath(at, piece);
        Fd next;
        const Step s = openChild(current.fd, QFile::encodeName(piece), at, next, error, &id);
        if (s != Step::Ok) {
            if (stoppedAt)
                *stoppedAt = at;
            return s;
        }
        current = std::move(next);
    }
    out = Folder(std::move(current), withoutTrailingSeparator(path), id);
    return Step::Ok;
}

// One step below an opened folder, by the name's bytes on disk, so a name that is not valid text
// can still be entered.
OwnTree::Step OwnTree::openIn(const Folder& parent, const QByteArray& raw, const QString& path, Folder& out,
                              int* error) const {
    Fd fd;
    FolderId id;
    const Step s = openChild(parent.fd(), raw, path, fd, error, &id);
    if (s != Step::Ok)
        return s;
    out = Folder(std::move(fd), path, id);
    return Step::Ok;
}

// The entry's own size, a link not followed; -1 when its status cannot be read.
qint64 OwnTree::sizeIn(const Folder& folder, const QByteArray& raw) const {
    struct stat st {};
    if (::fstatat(folder.fd(), raw.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return -1;
    return qint64(st.st_size);
}

// Returns readOpenFolder's result, nonzero on failure. Each entry keeps its bytes on disk, for
// reopening, beside the decoded name and its refused flag.
int OwnTree::readEntries(int fd, std::vector<Entry>& out) {
    return readOpenFolder(fd, [&](int dfd, unsigned char type, const char* n) {
        Entry e;
        e.raw = QByteArray(n);
        e.name = decodeName(n, e.refused);
        e.kind = kindOf(type, dfd, n);
        out.push_back(std::move(e));
    });
}

std::vector<OwnTree::Entry> OwnTree::entries(const Folder& folder) const {
    std::vector<Entry> out;
    // From the first entry, should the handle have been read before. The root's handles share one
    // position, which nothing but a listing moves: the tree's own handle is never listed.
    if (::lseek(folder.fd(), 0, SEEK_SET) < 0)
        throwErrno(errno);
    if (const int err = readEntries(folder.fd(), out))
        throwErrno(err);
    return out;
}

bool OwnTree::leadsToFolder(const Folder& folder, const QByteArray& raw) const {
    struct stat st {};
    // Follows links: true for a folder or a link that leads to one. Any failed status read gives
    // false.
    return ::fstatat(folder.fd(), raw.constData(), &st, 0) == 0 && S_ISDIR(st.st_mode);
}

bool OwnTree::foldsCase(const Folder& folder, bool mayWrite) const {
    return platform::foldsCase(folder.fd(), folder.path(), mayWrite);
}

void OwnTree::sortByName(std::vector<Entry>& entries) {
    sortEntries(entries);
}

bool OwnTree::remove(const QString& path, const Removal& removal) const {
    if (!isOpen())
        throwErrno(openError_ == ESTALE ? ENOTDIR : openError_);
    const std::optional<QStringList> pieces = piecesBelow(rootPath_, path);
    // Nothing is done to the root itself: removing starts from the parent of the last piece.
    if (!pieces || pieces->isEmpty())
        throwError(75); // the root itself, or a path that does not lie below it
    Folder parent;
    int error = 0;
    QString stoppedAt;
    switch (open(parentPath(withoutTrailingSeparator(path)), parent, &error, &stoppedAt)) {
    case Step::Ok:
        break;
    case Step::Missing:
        // A parent that is not there holds nothing to remove, so this counts as done.
        return true;
    case Step::OtherMount:
        if (removal.otherMount)
            removal.otherMount(stoppedAt);
        return false;
    case Step::Link:
    case Step::NotFolder:
        throwError(76); // nothing below a link is the backup's
    case Step::Failed:
        // EIO when the failure left no errno.
        throwErrno(error ? error : EIO);
    }
    return removeAt(parent.fd(), QFile::encodeName(pieces->last()), withoutTrailingSeparator(path), removal);
}

bool OwnTree::removeIn(const Folder& parent, const QByteArray& raw, const QString& path,
                       const Removal& removal) const {
    return removeAt(parent.fd(), raw, withoutTrailingSeparator(path), removal);
}

OwnTree::Step OwnTree::checkWhole(const QString& path,
                                  const std::function<void(const QString&)>& otherMount) const {
    return checkWholeIn(path, otherMount, nullptr, nullptr);
}

// Acts only after checkWholeIn returns Ok, through the parent handle it hands back. A link with
// `linksForGood` is removed itself; anything else is moved to the trash by its name in that
// parent.
OwnTree::Step OwnTree::trashWhole(const QString& path, const std::function<void(const QString&)>& otherMount,
                                  bool linksForGood) const {
    const QString p = withoutTrailingSeparator(path);
    Folder in;
    bool link = false;
    const Step step = checkWholeIn(p, otherMount, &in, &link);
    if (step != Step::Ok)
        return step;
    if (link && linksForGood)
        removeFile(p, in.fd());
    else
        moveToTrashAt(in.fd(), QFile::encodeName(lastPiece(p)), p);
    return Step::Ok;
}

OwnTree::Step OwnTree::checkWholeIn(const QString& path,
                                    const std::function<void(const QString&)>& otherMount, Folder* in,
                                    bool* link) const {
    const QString p = withoutTrailingSeparator(path);
    Folder parent;
    QString stoppedAt;
    // A parent on another mount is reported at the folder where the walk stopped; every failure to
    // open the parent is returned as it is.
    const Step s = open(parentPath(p), parent, nullptr, &stoppedAt);
    if (s == Step::OtherMount && otherMount)
        otherMount(stoppedAt);
    if (s != Step::Ok)
        return s;
    struct stat st {};
    const QByteArray name = QFile::encodeName(lastPiece(p));
    // A status failure other than ENOENT is Failed.
    if (::fstatat(parent.fd(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Step::Missing : Step::Failed;
    Step whole = Step::Ok;
    // Only a folder is entered and checked below; a file or a link (not followed) passes as it is.
    if (S_ISDIR(st.st_mode)) {
        Folder folder;
        whole = openIn(parent, name, p, folder);
        if (whole == Step::OtherMount && otherMount)
            otherMount(p);
        if (whole == Step::Ok)
            whole = checkIn(folder, otherMount);
    }
    if (whole == Step::Ok && in)
        *in = std::move(parent);
    // Set whenever the entry's status was read, even when the folder check below failed.
    if (link)
        *link = S_ISLNK(st.st_mode);
    return whole;
}

// `step` stays Failed until a folder is handed out. A null result with a Missing, Link, NotFolder
// or OtherMount step names the folder that stopped the walk in `stoppedAt`.
std::shared_ptr<const OwnTree::Folder> TreeCursor::open(const QString& path, bool make, OwnTree::Step& step,
                                                        int* error, QString* stoppedAt) {
    using Step = OwnTree::Step;
    step = Step::Failed;
    if (!tree_.isOpen()) {
        if (error)
            *error = tree_.openError_;
        return nullptr;
    }
    const std::optional<QStringList> pieces = piecesBelow(tree_.rootPath_, path);
    if (!pieces) {
        if (error)
            *error = EINVAL;
        return nullptr;
    }
    const QString wanted = withoutTrailingSeparator(path);
    // The folders entered that `path` is or lies in stay entered; the others are left.
    chain_.keep(chain_.sharedWith(wanted));
    if (pieces->isEmpty()) {
        // The root always comes as a fresh duplicate of the tree's handle.
        auto root = std::make_shared<OwnTree::Folder>(Fd(::fcntl(tree_.root_.fd, F_DUPFD_CLOEXEC, 0)),
                                                      tree_.rootPath_, tree_.id_);
        if (root->fd() < 0) {
            if (error)
                *error = errno;
            return nullptr;
        }
        step = Step::Ok;
        return root;
    }
    // Mostly in one call: what it refuses (a link, another mount, a piece missing) goes piece by
    // piece, which tells why and makes what is missing.
    const qsizetype first = qsizetype(chain_.depth());
    if (first < pieces->size()) {
        const int from = chain_.handle();
        // Tries the rest below the deepest folder still entered. A folder opened this way has a
        // default FolderId, and the chain is not extended by it.
        if (const int fd = from >= 0 ? openBeneath(from, QStringList(pieces->mid(first)).join(u'/')) : -1;
            fd >= 0) {
            step = Step::Ok;
            return std::make_shared<OwnTree::Folder>(Fd(fd), wanted, FolderId{});
        }
    }
    // Each piece is entered into the chain. With `make`, a missing piece is made, and a link is
    // replaced when links_ is Replace; enter is tried again up to three more times.
    for (qsizetype k = first; k < pieces->size(); ++k) {
        const QString& piece = pieces->at(k);
        const QByteArray name = QFile::encodeName(piece);
        const QString at = joinPath(chain_.path(chain_.depth()), piece);
        Step s = Step::Failed;
        for (int tries = 0;; ++tries) {
            s = chain_.enter(name, at, error);
            // Stops at once without `make`, after the fourth try, or on any outcome other than
            // Missing or (with Replace) Link.
            if (!make || tries == 3 || (s != Step::Missing && (s != Step::Link || links_ != Links::Replace)))
                break;
            const int current = chain_.handle();
            if (current < 0) {
                if (error)
                    *error = errno;
                s = Step::Failed;
                break;
            }
            // A link is no folder of the backup: what it leads to is the user's, so it goes as a link.
            if (s == Step::Link && ::unlinkat(current, name.constData(), 0) != 0 && errno != ENOENT)
                break;
            // EEXIST is passed over: a folder made meanwhile by anyone is found by the next enter.
            // 0777 is reduced by the process's umask.
            if (::mkdirat(current, name.constData(), 0777) != 0 && errno != EEXIST) {
                if (error)
                    *error = errno;
                s = Step::Failed;
                break;
            }
        }
        if (s != Step::Ok) {
            step = s;
            if (stoppedAt)
                *stoppedAt = at;
            return nullptr;
        }
    }
    std::shared_ptr<const OwnTree::Folder> folder = chain_.folder();
    if (!folder) {
        if (error)
            *error = errno;
        return nullptr;
    }
    step = Step::Ok;
    return folder;
}

std::shared_ptr<const OwnTree::Folder> RootedCursor::open(const QString& root, const QString& folder,
                                                          bool make, RunError& error) {
    const QString r = withoutTrailingSeparator(root);
    // The cursor is dropped before the tree it was made on is replaced, so no cursor is left on
    // the old tree.
    if (!cursor_ || root_ != r) {
        cursor_.reset();
        tree_ = std::make_unique<OwnTree>(r);
        cursor_ = std::make_unique<TreeCursor>(*tree_, links_);
        root_ = r;
    }
    using Step = OwnTree::Step;
    Step step = Step::Failed;
    int err = 0;
    QString at;
    auto opened = cursor_->open(folder, make, step, &err, &at);
    if (opened)
        return opened;
    if (step == Step::OtherMount) {
        error = RunError{kOtherMount, otherMountText(at)};
        return nullptr;
    }
    // A walk that failed without a reason of its own becomes its matching errno: Link gives ELOOP,
    // NotFolder ENOTDIR and Missing ENOENT. Otherwise the saved errno is used, or EIO when there
    // is none.
    error = runErrorFromErrno(step == Step::Link        ? ELOOP
                              : step == Step::NotFolder ? ENOTDIR
                              : step == Step::Missing   ? ENOENT
                              : err                     ? err
                                                        : EIO);
    return nullptr;
}

void setOwnTreeHook(std::function<void(const QString& path)> h) {
    hook() = std::move(h);
}

// An empty `folder` clears every path set. The flag is stored under the lock with release order,
// so readers that skip the lock still see the set filled.
void standInMount(const QString& folder) {
    QMutexLocker lock(&standInLock());
    if (folder.isEmpty())
        mountStandIns().clear();
    else
        mountStandIns().insert(withoutTrailingSeparator(folder));
    anyStandIn.store(!mountStandIns().isEmpty(), std::memory_order_release);
}

// Mount points that lie at or below `folder`, as isSameOrBelow tells. A point mounted over more
// than once is listed once, and paths set by standInMount are added.
QStringList mountRootsAtOrBelow(const QString& folder) {
    QStringList out;
    for (const QString& m : mountPoints())
        if (isSameOrBelow(m, folder) && !out.contains(m))
            out << m;
    if (anyStandIn.load(std::memory_order_acquire)) {
        QMutexLocker lock(&standInLock());
        for (const QString& m : std::as_const(mountStandIns()))
            if (isSameOrBelow(m, folder) && !out.contains(m))
                out << m;
    }
    return out;
}

bool isMountRoot(const QString& folder) {
    const QString resolved = withoutTrailingSeparator(resolvedPath(folder));
    // A path set by standInMount counts in its given or resolved form. The mount table is compared
    // only with the resolved path.
    return isStandInMount(folder) || isStandInMount(resolved) || mountPoints().contains(resolved);
}

} // namespace platform
