/*
 * Sorts a path into Present, Absent or Unknown, where only ENOENT or ENOTDIR count as Absent, so a
 * path that merely cannot be read is never taken for gone. presence and presenceNoFollow both go
 * through check, which asks faultFor and volumePresent before any stat. PresenceIn opens its
 * folder once, or borrows the caller's handle, and looks at each entry with fstatat relative to
 * it. Where that handle is missing or a fault is set, it falls back to presenceNoFollow on the
 * joined path.
 */
#include "platform/presence.h"

#include "platform/errors.h"
#include "platform/identity.h"
#include "platform/paths.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {
Presence fromErrno(int e) {
    return (e == ENOENT || e == ENOTDIR) ? Presence::Absent : Presence::Unknown;
}

Presence check(const QString& path, bool follow) {
    // A nonzero code from faultFor is classified exactly as a real errno would be.
    if (const int f = faultFor(path))
        return fromErrno(f);
    if (!volumePresent(path))
        return Presence::Unknown;
    struct stat st {};
    const QByteArray p = QFile::encodeName(path);
    const int r = follow ? ::stat(p.constData(), &st) : ::lstat(p.constData(), &st);
    return r == 0 ? Presence::Present : fromErrno(errno);
}
} // namespace

Presence presence(const QString& path) {
    return check(path, true);
}

Presence presenceNoFollow(const QString& path) {
    return check(path, false);
}

bool isLink(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

PresenceIn::PresenceIn(const QString& folder) : PresenceIn(-1, folder) {}

PresenceIn::PresenceIn(int folderFd, const QString& folder) : folder_(withTrailingSeparator(folder)) {
    if (faultFor(folder_))
        return;
    // Only a handle opened here is closed by the destructor. After the early return above, fd_
    // stays -1 and `of` answers per path.
    owned_ = folderFd < 0;
    fd_ = owned_ ? ::open(QFile::encodeName(folder_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                 : folderFd;
}

PresenceIn::~PresenceIn() {
    if (fd_ >= 0 && owned_)
        ::close(fd_);
}

Presence PresenceIn::of(const QString& name, bool& isFolder) const {
    isFolder = false;
    // Where the folder could not be opened, each path tells for itself why.
    if (fd_ < 0 || faultFor(folder_, name)) {
        const QString path = folder_ + name;
        const Presence p = presenceNoFollow(path);
        isFolder = p == Presence::Present && folderExists(path);
        return p;
    }
    struct stat st {};
    const QByteArray raw = QFile::encodeName(name);
    if (::fstatat(fd_, raw.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return fromErrno(errno);
    // The second fstatat follows the link and overwrites st, so a broken link is Present but not a
    // folder.
    isFolder = S_ISDIR(st.st_mode) ||
               (S_ISLNK(st.st_mode) && ::fstatat(fd_, raw.constData(), &st, 0) == 0 && S_ISDIR(st.st_mode));
    return Presence::Present;
}

} // namespace platform
