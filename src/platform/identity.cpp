#include "platform/identity.h"

#include "platform/dir_entries.h"
#include "platform/errors.h"
#include "platform/files_internal.h"
#include "platform/paths.h"

#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {

FileInfo fileInfo(const QString& path) {
    if (faultFor(path))
        return {};
    return infoAt(enc(path));
}

FileInfo fileInfoIn(int folder, const QString& path) {
    // A negative folder handle falls back to the full path.
    if (folder < 0)
        return fileInfo(path);
    if (faultFor(path))
        return {};
    // Only the last piece is looked up, relative to the opened folder; the rest of the path is
    // taken to name that folder.
    return infoAt(enc(lastPiece(path)), folder);
}

int statusErrorIn(int folder, const QString& path) {
    if (const int fault = faultFor(path))
        return fault;
    struct stat st {};
    if (::fstatat(folder < 0 ? AT_FDCWD : folder, enc(folder < 0 ? path : lastPiece(path)).constData(), &st,
                  AT_SYMLINK_NOFOLLOW) == 0)
        return 0;
    // A missing entry is not an error here, so 0 is returned as when the status was read.
    return errno == ENOENT ? 0 : errno;
}

namespace {
// The kind of what `path` leads to (links followed); 0 when there is nothing.
mode_t followedKind(const QString& path) {
    // A fault on the path itself or on entering any folder above it reads as nothing there.
    if (faultFor(path) || passFault(path))
        return 0;
    struct stat st {};
    if (::stat(enc(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & S_IFMT;
}
} // namespace

bool fileExists(const QString& path) {
    return followedKind(path) == S_IFREG;
}
bool folderExists(const QString& path) {
    return followedKind(path) == S_IFDIR;
}

qint64 fileTime(const QString& path) {
    // Faults and failed reads both throw instead of returning a value.
    checkFault(path);
    struct stat st {};
    if (::stat(enc(path).constData(), &st) != 0)
        throwErrno(errno);
    // Whole seconds only.
    return st.st_mtim.tv_sec;
}

qint64 fileSize(const QString& path) {
    checkFault(path);
    struct stat st {};
    if (::stat(enc(path).constData(), &st) != 0)
        throwErrno(errno);
    return st.st_size;
}

FolderId folderId(const QString& path) {
    struct stat st {};
    // Any failure gives {0, 0}, the same as a folder that cannot be read.
    if (::stat(enc(path).constData(), &st) != 0)
        return {};
    return FolderId{quint64(st.st_dev), quint64(st.st_ino)};
}

namespace {
QHash<QString, QString>& identityStandIns() {
    static QHash<QString, QString> s;
    return s;
}
} // namespace

void standInIdentity(const QString& alias, const QString& folder) {
    if (alias.isEmpty())
        identityStandIns().clear();
    else
        identityStandIns().insert(resolvedPath(alias), folder);
}

namespace {
int& statxFailure() {
    static int err = 0;
    return err;
}

bool nothingThere(int err) {
    return err == ENOENT || err == ENOTDIR;
}
} // namespace

void failStatx(int err) {
    statxFailure() = err;
}

PlacedFolder::Step folderStep(const QString& path) {
    const auto standIn = identityStandIns().constFind(path);
    const bool alias = standIn != identityStandIns().constEnd();
    const QByteArray p = enc(alias ? *standIn : path);
    PlacedFolder::Step step;
    struct statx sx {};
    // A forced error skips the statx call and takes the same route as a real failure.
    int sxErr = statxFailure();
    if (sxErr == 0 && ::statx(AT_FDCWD, p.constData(), 0, STATX_INO, &sx) != 0)
        sxErr = errno;
    if (sxErr == 0) {
        step.id = FolderId{quint64(makedev(sx.stx_dev_major, sx.stx_dev_minor)), quint64(sx.stx_ino)};
        // The attribute counts only where the mask says the kernel reported it.
        step.mountRoot = alias || ((sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
                                   (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT));
        return step;
    }
    // Nothing there: the step stays {0, 0} and not unknown, so placeFolder climbs further.
    if (nothingThere(sxErr))
        return step;
    // A C library or a sandbox without statx: the plain status tells the identity, not the mount.
    struct stat st {};
    int err = faultFor(path);
    if (err == 0 && ::stat(p.constData(), &st) != 0)
        err = errno;
    if (err == 0) {
        step.id = FolderId{quint64(st.st_dev), quint64(st.st_ino)};
        // stat cannot tell a mount root, so every folder counts as a possible one.
        step.mountRoot = true;
    } else if (!nothingThere(err)) {
        // Any other error, such as no right to look, leaves the folder unknown.
        step.unknown = true;
    }
    return step;
}

PlacedFolder placeFolder(const QString& path) {
    PlacedFolder f;
    f.path = resolvedPath(path);
    QString p = f.path;
    PlacedFolder::Step step = folderStep(p);
    // For /a/b/c where only /a exists, this ends with missing = [b, c] and p = /a.
    while (step.id == FolderId{} && !step.unknown && p != QLatin1String("/") && !p.isEmpty()) {
        f.missing.prepend(lastPiece(p));
        p = parentPath(p);
        step = folderStep(p);
    }
    // Not even "/" answered, or a folder on the way did not tell what it is: never judged by text.
    if (step.id == FolderId{}) {
        f.unknown = true;
        return f;
    }
    // Every folder above is then read up to "/"; any that cannot be identified makes the whole
    // placement unknown.
    f.chain.push_back(step);
    while (p != QLatin1String("/") && !p.isEmpty()) {
        p = parentPath(p);
        f.chain.push_back(folderStep(p));
        f.unknown = f.unknown || f.chain.back().id == FolderId{};
    }
    return f;
}

bool isSameOrInside(const PlacedFolder& a, const PlacedFolder& b) {
    // Not knowing counts as possibly inside, the cautious answer.
    if (a.unknown || b.unknown)
        return true;
    // Where b exists, a lies in it when any folder in a's chain is b's deepest: this also matches
    // a second name reached through a bind mount.
    const FolderId& top = b.chain.front().id;
    if (b.missing.isEmpty())
        return std::any_of(a.chain.begin(), a.chain.end(), [&](const auto& s) { return s.id == top; });
    // A folder not made yet holds only what lies below the same folder by the same new names.
    return a.chain.front().id == top && a.missing.size() >= b.missing.size() &&
           std::equal(b.missing.begin(), b.missing.end(), a.missing.begin());
}

qint64 freeBytes(const QString& path) {
    QString at = path;
    struct statvfs v {};
    // On ENOENT it climbs to the parent until one exists; it gives up where the parent is the path
    // itself, or on any other error.
    while (::statvfs(enc(at).constData(), &v) != 0) {
        const QString up = QFileInfo(at).path();
        if (errno != ENOENT || up == at)
            return -1;
        at = up;
    }
    // Available blocks times the fragment size: the space left to a user without privilege, not
    // counting the reserved blocks.
    return qint64(v.f_bavail) * qint64(v.f_frsize);
}

} // namespace platform
