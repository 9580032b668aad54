#include "platform/trash.h"

#include "platform/copy.h"
#include "platform/dir_entries.h"
#include "platform/errors.h"
#include "platform/files_internal.h"
#include "platform/paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {

void removeFile(const QString& path, int folder) {
    checkFault(path);
    const int done = folder < 0 ? ::unlink(enc(path).constData())
                                : ::unlinkat(folder, enc(lastPiece(path)).constData(), 0);
    if (done != 0)
        throwErrno(errno);
}

void removeFolder(const QString& path) {
    checkFault(path);
    if (::rmdir(enc(path).constData()) != 0)
        throwErrno(errno);
}

namespace {
// Works on the raw bytes of names, so that names that are not valid UTF-8 go too.
void removeTree(const QByteArray& path) {
    struct stat lst {};
    if (::lstat(path.constData(), &lst) != 0)
        throwErrno(errno);
    if (!S_ISDIR(lst.st_mode)) {
        if (::unlink(path.constData()) != 0)
            throwErrno(errno);
        return;
    }
    DIR* d = ::opendir(path.constData());
    if (!d)
        throwErrno(errno);
    std::vector<QByteArray> children;
    while (dirent* e = ::readdir(d))
        if (!isDotOrDotDot(e->d_name))
            children.emplace_back(e->d_name);
    ::closedir(d);
    for (const QByteArray& c : children)
        removeTree(path + '/' + c);
    if (::rmdir(path.constData()) != 0)
        throwErrno(errno);
}
} // namespace

void removeFolderRecursively(const QString& path) {
    checkFault(path);
    removeTree(enc(withoutTrailingSeparator(path)));
}

void deleteForGood(const QString& path) {
    removeFolderRecursively(path);
}

namespace {
std::function<bool(const QString&, QString*)>& trashMoveHook() {
    static std::function<bool(const QString&, QString*)> hook;
    return hook;
}

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The trash folder `inTrash` went into is the one meant: the home trash, or a trash at the top of
// the disk the item lay on (".Trash-UID", or "UID" in ".Trash"), never a folder Qt falls back to.
bool insideTrashMeant(const QString& inTrash, quint64 device) {
    const QString files = parentPath(inTrash);
    if (lastPiece(files) != QLatin1String("files"))
        return false;
    const QString trash = parentPath(files);
    const FolderId at = folderId(trash);
    if (at.inode == 0)
        return false;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!data.isEmpty() && folderId(joinPath(data, QStringLiteral("Trash"))) == at)
        return true;
    if (at.device != device)
        return false;
    const QString uid = QString::number(::getuid());
    QString top;
    if (lastPiece(trash) == QStringLiteral(".Trash-") + uid)
        top = parentPath(trash);
    else if (lastPiece(trash) == uid && lastPiece(parentPath(trash)) == QLatin1String(".Trash"))
        top = parentPath(parentPath(trash));
    else
        return false;
    return top == QLatin1String("/") || folderStep(top).mountRoot;
}

// Where an opened folder lies: its device, inode and mount (0 where the system does not tell it).
struct Place {
    quint64 device = 0;
    quint64 inode = 0;
    quint64 mount = 0;
    bool sameMount(const Place& o) const {
        return device == o.device && (mount == 0 || o.mount == 0 || mount == o.mount);
    }
};

bool placeOf(int fd, Place& out) {
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_MNT_ID, &sx) == 0) {
        out = {quint64(makedev(sx.stx_dev_major, sx.stx_dev_minor)), quint64(sx.stx_ino),
               (sx.stx_mask & STATX_MNT_ID) ? quint64(sx.stx_mnt_id) : 0};
        return true;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    out = {quint64(st.st_dev), quint64(st.st_ino), 0};
    return true;
}

// The highest folder above `folder` (itself included) on the same mount, reached by "..".
Fd topOf(int folder, const Place& at) {
    Fd top(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    Place here = at;
    while (top.fd >= 0) {
        Fd up(::openat(top.fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        Place above;
        if (up.fd < 0 || !placeOf(up.fd, above) ||
            (above.device == here.device && above.inode == here.inode) || !above.sameMount(at))
            break;
        top = std::move(up);
        here = above;
    }
    return top;
}

// The path the system knows an opened folder by; empty where it does not tell.
QByteArray pathOf(int fd) {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink((QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fd)).constData(),
                                 buf, sizeof buf);
    return n > 0 ? QByteArray(buf, int(n)) : QByteArray();
}

// The folder `name` in `parent`, made for the user alone when missing; never a link.
Fd ownFolder(int parent, const QByteArray& name) {
    if (parent < 0)
        return Fd();
    if (::mkdirat(parent, name.constData(), 0700) != 0 && errno != EEXIST)
        return Fd();
    return Fd(::openat(parent, name.constData(), kFolderFlags));
}

// A trash and an item in it.
struct InTrash {
    Fd trash, files, info;
    QByteArray name; // in files/
    QString path;    // files/<name>, for the caller and the checks
};

// The trash an item of `folder` goes to, as the freedesktop trash chooses it: the home trash where
// the item lies on the user's data folder's own mount, else one at the top of the item's mount:
// "UID" in ".Trash" where an administrator made that (sticky, not a link), else ".Trash-UID".
bool chooseTrash(int folder, const Place& at, InTrash& t, QByteArray& top) {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    Fd home(data.isEmpty() ? -1 : ::open(enc(data).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    Place homePlace;
    if (home.fd >= 0 && placeOf(home.fd, homePlace) && homePlace.sameMount(at)) {
        t.trash = ownFolder(home.fd, QByteArrayLiteral("Trash"));
        t.path = joinPath(data, QStringLiteral("Trash"));
    } else {
        const Fd topFd = topOf(folder, at);
        if (topFd.fd < 0)
            return false;
        top = pathOf(topFd.fd);
        const QByteArray uid = QByteArray::number(::getuid());
        const Fd shared(::openat(topFd.fd, ".Trash", kFolderFlags));
        struct stat st {};
        if (shared.fd >= 0 && ::fstat(shared.fd, &st) == 0 && (st.st_mode & S_ISVTX)) {
            t.trash = ownFolder(shared.fd, uid);
            t.path = QFile::decodeName(top + "/.Trash/" + uid);
        }
        if (t.trash.fd < 0) {
            t.trash = ownFolder(topFd.fd, ".Trash-" + uid);
            t.path = QFile::decodeName(top + "/.Trash-" + uid);
        }
    }
    t.files = ownFolder(t.trash.fd, QByteArrayLiteral("files"));
    t.info = ownFolder(t.trash.fd, QByteArrayLiteral("info"));
    t.path = joinPath(t.path, QStringLiteral("files"));
    return t.files.fd >= 0 && t.info.fd >= 0;
}

bool writeAll(int fd, const QByteArray& data) {
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Moves the entry `raw` of `folder` into the trash under a free name, its record written first
// (never over another's); the item is renamed, never copied, so it stays on its file system.
void moveInto(InTrash& t, int folder, const QByteArray& raw, const QByteArray& recordedPath) {
    const QByteArray record =
        "[Trash Info]\nPath=" + recordedPath.toPercentEncoding("/") +
        "\nDeletionDate=" + QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + "\n";
    for (int n = 0; n <= 9999; ++n) {
        const QByteArray name = n == 0 ? raw : raw + '-' + QByteArray::number(n).rightJustified(4, '0');
        struct stat st {};
        if (::fstatat(t.files.fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            continue;
        const QByteArray info = name + ".trashinfo";
        Fd f(::openat(t.info.fd, info.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      0600));
        if (f.fd < 0) {
            if (errno == EEXIST)
                continue;
            throwErrno(errno);
        }
        const bool written = writeAll(f.fd, record);
        const int writeError = errno;
        f = Fd();
        int moved = -1;
        if (written) {
            moved = ::renameat2(folder, raw.constData(), t.files.fd, name.constData(), RENAME_NOREPLACE);
            // A file system that cannot promise "never over another" (some FUSE ones).
            if (moved != 0 && errno == EINVAL)
                moved = ::renameat(folder, raw.constData(), t.files.fd, name.constData());
        }
        if (moved == 0) {
            t.name = name;
            t.path = joinPath(t.path, QFile::decodeName(name));
            return;
        }
        const int e = written ? errno : writeError;
        ::unlinkat(t.info.fd, info.constData(), 0);
        if (e != EEXIST)
            throwErrno(e);
    }
    throwError(75);
}

// The trash a test's hook moved the item to, opened by its path.
bool openedAt(const QString& inTrash, InTrash& t) {
    t.path = inTrash;
    t.name = enc(lastPiece(inTrash));
    t.files = Fd(::open(enc(parentPath(inTrash)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (t.files.fd < 0)
        return false;
    t.trash = Fd(::openat(t.files.fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    t.info = Fd(t.trash.fd < 0 ? -1 : ::openat(t.trash.fd, "info", kFolderFlags));
    return true;
}

// Takes back a move to the trash: the item to its place (never over anything), its record away;
// with `noTrash`, the folders made for a trash that was none too, when nothing else is in them.
void putBack(const InTrash& t, int folder, const QByteArray& raw, bool noTrash) {
    if (::renameat2(t.files.fd, t.name.constData(), folder, raw.constData(), RENAME_NOREPLACE) != 0)
        throwErrno(errno);
    if (t.info.fd >= 0)
        ::unlinkat(t.info.fd, (t.name + ".trashinfo").constData(), 0);
    if (!noTrash || t.trash.fd < 0)
        return;
    ::unlinkat(t.trash.fd, "info", AT_REMOVEDIR);
    ::unlinkat(t.trash.fd, "files", AT_REMOVEDIR);
}

[[noreturn]] void targetChanged() {
    throw RunError{kTargetChanged, QStringLiteral("Målfilen ändrades under kopieringen och ersattes inte")};
}
} // namespace

void setTrashMoveHook(std::function<bool(const QString& path, QString* inTrash)> hook) {
    trashMoveHook() = std::move(hook);
}

QString moveToTrashAt(int folder, const QByteArray& raw, const QString& path, const FileInfo* expected) {
    checkFault(path);
    const QString p = withoutTrailingSeparator(path);
    struct stat lst {};
    if (::fstatat(folder, raw.constData(), &lst, AT_SYMLINK_NOFOLLOW) != 0)
        throwErrno(errno);
    // The trash's record name would not fit.
    if (raw.size() > kTrashNameMax)
        throw RunError{75, QStringLiteral("Namnet är för långt för papperskorgen")};
    // A fresh account has no data folder yet: the home trash is made in one made for it.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!data.isEmpty())
        QDir().mkpath(data);
    InTrash t;
    if (trashMoveHook()) {
        QString inTrash;
        if (!trashMoveHook()(p, &inTrash) || inTrash.isEmpty() || !infoAt(enc(inTrash)).exists ||
            !openedAt(inTrash, t))
            throwError(75);
    } else {
        Place at;
        if (!placeOf(folder, at))
            throwErrno(errno);
        QByteArray top;
        if (!chooseTrash(folder, at, t, top))
            throw RunError{75, QStringLiteral("Papperskorgen kunde inte användas")};
        // The record names the item from the top of its disk, or whole in the home trash.
        QByteArray where = pathOf(folder);
        if (where.isEmpty())
            where = enc(parentPath(p));
        QByteArray recorded = (where == "/" ? QByteArray() : where) + '/' + raw;
        if (!top.isEmpty() && top != "/" && recorded.startsWith(top + '/'))
            recorded = recorded.mid(top.size() + 1);
        moveInto(t, folder, raw, recorded);
    }
    if (!insideTrashMeant(t.path, quint64(lst.st_dev))) {
        putBack(t, folder, raw, true);
        throw RunError{75, QStringLiteral("Papperskorgen kunde inte användas")};
    }
    if (expected && !sameFile(*expected, infoAt(t.name, t.files.fd))) {
        putBack(t, folder, raw, false);
        targetChanged();
    }
    // The result is checked: the entry must really be gone. A file saved there meanwhile, after
    // the old one went, is the user's: it stays, and the copy is not put in its place.
    if (::fstatat(folder, raw.constData(), &lst, AT_SYMLINK_NOFOLLOW) == 0) {
        if (expected)
            targetChanged();
        throwError(75);
    }
    return t.path;
}

QString moveToTrash(const QString& path, const FileInfo* expected) {
    checkFault(path);
    const QString p = withoutTrailingSeparator(path);
    const QString parent = parentPath(p);
    const Fd folder(
        ::open(parent.isEmpty() ? "." : enc(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd < 0)
        throwErrno(errno);
    return moveToTrashAt(folder.fd, enc(lastPiece(p)), p, expected);
}

void renamePath(const QString& from, const QString& to) {
    checkFault(from);
    checkFault(to);
    if (::rename(enc(from).constData(), enc(to).constData()) != 0)
        throwErrno(errno);
}

} // namespace platform
