/*
 * Reads and writes small files in a folder held by an open handle rather than by path.
 * readSmallFileIn reads a plain file up to a size limit. writeSmallFileIn first clears leftovers
 * of its own temporaries, then writes a new temporary, syncs it and renames it over the target.
 * writeOwnFile opens the parent folder by path and hands on to writeSmallFileIn.
 */
#include "platform/small_files.h"

#include "platform/copy.h"
#include "platform/dir_entries.h"
#include "platform/errors.h"
#include "platform/paths.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

Fd openFolderAt(const QString& path) {
    if (faultFor(path))
        return Fd();
    return Fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

std::optional<QByteArray> readSmallFileIn(int folder, const QByteArray& name, qint64 limit) {
    // O_NONBLOCK keeps a FIFO from holding the open, and O_NOFOLLOW makes a link fail with ELOOP,
    // which then reads as no file.
    Fd fd(::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (fd.fd < 0) {
        if (errno == ENOENT || errno == ELOOP || errno == ENOTDIR)
            return std::nullopt;
        throwErrno(errno);
    }
    struct stat st {};
    if (::fstat(fd.fd, &st) != 0)
        throwErrno(errno);
    // A file of exactly `limit` bytes is still read.
    if (!S_ISREG(st.st_mode) || st.st_size > limit)
        return std::nullopt;
    QByteArray data(qsizetype(st.st_size), '\0');
    qsizetype got = 0;
    while (got < data.size()) {
        const ssize_t n = ::read(fd.fd, data.data() + got, size_t(data.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throwErrno(errno);
        // The file shrank after fstat, so the buffer is cut to what was read.
        if (n == 0)
            break;
        got += n;
    }
    data.truncate(got);
    return data;
}

namespace {
// "<digits>-<digits>" and nothing more.
bool numberPair(const char* n) {
    // "12-345" passes, while "-3", "12-" and "12-3x" do not.
    const char* p = n;
    while (*p >= '0' && *p <= '9')
        ++p;
    if (p == n || *p != '-')
        return false;
    const char* q = ++p;
    while (*p >= '0' && *p <= '9')
        ++p;
    return p != q && *p == 0;
}
} // namespace

void removeOwnTemporariesIn(int folder, const QString& stem, const QString& kind, const char* formerProbe,
                            int minAgeSeconds) {
    // As temporaryName cuts the stem: never half a character.
    const qsizetype keep = stem.size() > 40 && stem.at(39).isHighSurrogate() ? 39 : 40;
    const QByteArray begins =
        QFile::encodeName(QLatin1String(kTemporaryPrefix) + kind + stem.left(keep) + '.');
    const size_t former = formerProbe ? std::strlen(formerProbe) : 0;
    // A second handle on the same folder is opened for the listing. If it cannot be opened,
    // nothing is removed.
    const Fd d(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (d.fd < 0)
        return;
    struct Found {
        QByteArray name;
        bool probe;
    };
    // Names are gathered first and removed only after the listing is over, so no entry is unlinked
    // while the folder is being read.
    std::vector<Found> leftovers;
    readOpenFolder(d.fd, [&](int, unsigned char type, const char* n) {
        // DT_UNKNOWN is kept because some file systems give no type; the fstatat below settles
        // whether it is a plain file.
        if (type != DT_REG && type != DT_UNKNOWN)
            return;
        if (std::strncmp(n, begins.constData(), size_t(begins.size())) == 0)
            leftovers.push_back({n, false});
        else if (former && std::strncmp(n, formerProbe, former) == 0 && numberPair(n + former))
            leftovers.push_back({n, true});
    });
    for (const Found& f : leftovers) {
        bool refused = false;
        struct stat st {};
        // Links are skipped because fstatat does not follow them. A probe must also be empty.
        if ((!f.probe && (!isCopyTemporaryName(decodeName(f.name.constData(), refused)) || refused)) ||
            ::fstatat(folder, f.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            (f.probe && st.st_size != 0))
            continue;
        // With minAgeSeconds 60, a file changed 30 seconds ago is left.
        if (minAgeSeconds > 0 && st.st_mtime > ::time(nullptr) - minAgeSeconds)
            continue;
        ::unlinkat(folder, f.name.constData(), 0);
    }
}

void writeEmptyFileIn(int folder, const QByteArray& name) {
    const Fd fd(
        ::openat(folder, name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (fd.fd < 0)
        throwErrno(errno);
}

void writeSmallFileIn(int folder, const QByteArray& name, const QByteArray& data) {
    // With the defaults, every leftover for this name is removed, whatever its age.
    removeOwnTemporariesIn(folder, QFile::decodeName(name));
    // A temporary of the program's own kind: one a kill leaves is removed by the next mirror
    // without a word, never taken for a file of the backup.
    const QByteArray temporary = QFile::encodeName(temporaryName(QFile::decodeName(name)));
    Fd fd(
        ::openat(folder, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (fd.fd < 0)
        throwErrno(errno);
    // Removing the temporary before throwing leaves only the old file behind.
    auto fail = [&](int err) {
        ::unlinkat(folder, temporary.constData(), 0);
        throwErrno(err);
    };
    qsizetype put = 0;
    while (put < data.size()) {
        const ssize_t n = ::write(fd.fd, data.constData() + put, size_t(data.size() - put));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail(errno);
        put += n;
    }
    // EINVAL is passed over, since a file that cannot be synced is not a failed write.
    if (::fsync(fd.fd) != 0 && errno != EINVAL)
        fail(errno);
    // Both names are in the same folder, so the rename replaces the old file in one step.
    if (::renameat(folder, temporary.constData(), folder, name.constData()) != 0)
        fail(errno);
}

void writeOwnFile(const QString& path, const QByteArray& data) {
    checkFault(path);
    const QString folder = parentPath(path);
    // A path without a folder names a file in the current folder.
    const Fd fd = openFolderAt(folder.isEmpty() ? QStringLiteral(".") : folder);
    if (fd.fd < 0)
        throwErrno(errno);
    writeSmallFileIn(fd.fd, QFile::encodeName(lastPiece(path)), data);
}

} // namespace platform
