#include "platform/small_files.h"

#include "platform/copy.h"
#include "platform/dir_entries.h"
#include "platform/errors.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

Fd openFolderAt(const QString& path) {
    if (faultFor(path))
        return Fd();
    return Fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

std::optional<QByteArray> readSmallFileIn(int folder, const QByteArray& name, qint64 limit) {
    Fd fd(::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (fd.fd < 0) {
        if (errno == ENOENT || errno == ELOOP || errno == ENOTDIR)
            return std::nullopt;
        throwErrno(errno);
    }
    struct stat st {};
    if (::fstat(fd.fd, &st) != 0)
        throwErrno(errno);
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
        if (n == 0)
            break;
        got += n;
    }
    data.truncate(got);
    return data;
}

void writeSmallFileIn(int folder, const QByteArray& name, const QByteArray& data) {
    // A temporary of the program's own kind: one a kill leaves is removed by the next mirror
    // without a word, never taken for a file of the backup.
    const QByteArray temporary = QFile::encodeName(temporaryName(QFile::decodeName(name)));
    Fd fd(
        ::openat(folder, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (fd.fd < 0)
        throwErrno(errno);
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
    if (::fsync(fd.fd) != 0 && errno != EINVAL)
        fail(errno);
    if (::renameat(folder, temporary.constData(), folder, name.constData()) != 0)
        fail(errno);
}

} // namespace platform
