#include "platform/copy.h"

#include "platform/dir_entries.h"
#include "platform/errors.h"
#include "platform/files_internal.h"
#include "platform/listing.h"
#include "platform/paths.h"
#include "platform/trash.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace platform {

namespace {

// Sizes each block so that copying it takes about a quarter of a second on the disk at hand: the
// stop, pause and close requests are looked for between blocks, and must be seen within a second
// even on a disk writing a third of a MB a second. It starts small, halves or shrinks to the rate
// measured after a slow block and doubles after a quick one.
class BlockPacer {
  public:
    size_t next(size_t left) {
        started_ = std::chrono::steady_clock::now();
        return size_t(qMin<qint64>(qint64(size_), qint64(left)));
    }
    void took(ssize_t bytes) {
        const auto spent = std::chrono::steady_clock::now() - started_;
        if (spent > kTarget) {
            const double rate = double(bytes) / std::chrono::duration<double>(spent).count();
            size_ = std::clamp(size_t(rate * std::chrono::duration<double>(kTarget).count()), kLeast,
                               size_ / 2 > kLeast ? size_ / 2 : kLeast);
        } else if (spent < kTarget / 4 && size_t(bytes) == size_) {
            size_ = qMin(size_ * 2, kMost);
        }
    }

  private:
    static constexpr size_t kLeast = 64u << 10;
    static constexpr size_t kMost = 1u << 20;
    static constexpr auto kTarget = std::chrono::milliseconds(250);
    size_t size_ = 128u << 10;
    std::chrono::steady_clock::time_point started_;
};

bool rangeNotOffered(int err) {
    return err == EXDEV || err == ENOSYS || err == EINVAL || err == EOPNOTSUPP || err == EBADF ||
           err == ETXTBSY || err == EPERM;
}

// Copies the bytes [from, to) of `in` to the same place in `out`. Returns 0 or an errno.
int copyRange(int in, int out, off_t from, off_t to, bool& useRange, BlockPacer& pacer, qint64& done,
              const std::function<bool()>& cancelled, const std::function<void(qint64)>& progress,
              bool& wasCancelled) {
    thread_local std::vector<char> buffer(1u << 20);
    while (from < to) {
        ssize_t r = -1;
        const size_t block = pacer.next(size_t(qMin<off_t>(off_t(buffer.size()), to - from)));
        if (useRange) {
            off_t inAt = from, outAt = from;
            r = ::copy_file_range(in, &inAt, out, &outAt, block, 0);
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0 && !rangeNotOffered(errno))
                return errno;
            if (r <= 0) {
                useRange = false;
                continue;
            }
        } else {
            r = ::pread(in, buffer.data(), block, from);
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0)
                return errno;
            if (r == 0)
                return 0; // shorter than it was: the caller notices the change
            for (ssize_t off = 0; off < r;) {
                const ssize_t w = ::pwrite(out, buffer.data() + off, size_t(r - off), from + off);
                if (w < 0 && errno == EINTR)
                    continue;
                if (w < 0)
                    return errno;
                off += w;
            }
        }
        pacer.took(r);
        from += r;
        done = from;
        if (progress)
            progress(done);
        if (cancelled && cancelled()) {
            wasCancelled = true;
            return 0;
        }
    }
    return 0;
}

// A file with holes (a disk image) is copied by its data only, the holes left unwritten, so the
// copy takes no more room than the original. Returns -1 where the file system cannot tell the
// holes (nothing written yet), else 0 or an errno.
int copyHoles(int in, int out, qint64 size, const std::function<bool()>& cancelled,
              const std::function<void(qint64)>& progress, bool& wasCancelled, qint64& done) {
    bool useRange = true;
    BlockPacer pacer;
    // A hole passed over counts as copied, and a stop is looked for as after any piece.
    const auto passHole = [&](off_t to) {
        done = to;
        if (progress)
            progress(done);
        wasCancelled = cancelled && cancelled();
        return wasCancelled;
    };
    for (off_t at = 0; at < size;) {
        off_t data = ::lseek(in, at, SEEK_DATA);
        if (data < 0 && errno == ENXIO)
            data = size; // a hole to the end
        else if (data < 0)
            return at == 0 && (errno == EINVAL || errno == EOPNOTSUPP) ? -1 : errno;
        if (data > at && passHole(qMin<off_t>(data, size)))
            return 0;
        if (data >= size)
            break;
        const off_t hole = ::lseek(in, data, SEEK_HOLE);
        if (hole < 0)
            return errno;
        const off_t end = qMin<off_t>(hole, size);
        if (const int e =
                copyRange(in, out, data, end, useRange, pacer, done, cancelled, progress, wasCancelled))
            return e;
        if (wasCancelled || done < end)
            return 0; // stopped, or shorter than it was
        at = end;
    }
    if (::ftruncate(out, size) != 0)
        return errno;
    done = size;
    return 0;
}

// A disk driven by a program of its own (FUSE) may take a write past the end of a file without
// zeroing what it skips, or refuse it: a file with holes is written out whole there.
bool keepsHoles(int out) {
    constexpr long kFuse = 0x65735546;
    struct statfs fs {};
    return ::fstatfs(out, &fs) == 0 && long(fs.f_type) != kFuse;
}

// A disk that cannot keep a hole refuses to write past the end of a file or to lengthen it.
bool holeRefused(int err) {
    return err == EPERM || err == EACCES || err == EOPNOTSUPP || err == EINVAL;
}

// Copies `in` to `out` with copy_file_range (reflinks or in-kernel copies where the
// file system can), falling back to read/write where it cannot. `holes`: the source takes less
// room than its size, and its holes are kept. Returns 0 or an errno.
int copyData(int in, int out, qint64 size, bool holes, const std::function<bool()>& cancelled,
             const std::function<void(qint64)>& progress, bool& wasCancelled, qint64& done) {
    done = 0;
    if (holes && size > 0 && keepsHoles(out)) {
        const int e = copyHoles(in, out, size, cancelled, progress, wasCancelled, done);
        // Where a hole was refused, what was written goes and the file is written out whole.
        if (e >= 0 && !(holeRefused(e) && ::ftruncate(out, 0) == 0))
            return e;
        done = 0;
    }
    // No more than the size read at the start: a file that keeps growing (a log being written)
    // must not keep the copy going; the caller notices the change.
    const bool bounded = size > 0;
    thread_local std::vector<char> buffer(1u << 20);
    BlockPacer pacer;
    auto want = [&] {
        return pacer.next(bounded ? size_t(qMin<qint64>(qint64(buffer.size()), size - done)) : buffer.size());
    };
    // What follows each piece copied: the pace, the progress, and a cancel (false).
    auto advance = [&](ssize_t r) {
        pacer.took(r);
        done += r;
        if (progress)
            progress(done);
        wasCancelled = cancelled && cancelled();
        return !wasCancelled;
    };
    bool useRange = bounded;
    while (useRange && done < size) {
        const ssize_t r = ::copy_file_range(in, nullptr, out, nullptr, want(), 0);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            if (rangeNotOffered(errno))
                break; // not offered here: go on with read/write from the same offsets
            return errno;
        }
        if (r == 0)
            break; // end of file, or a file system that copies nothing this way: read/write tells
        if (!advance(r))
            return 0;
    }
    for (;;) {
        if (bounded && done >= size)
            return 0;
        const ssize_t r = ::read(in, buffer.data(), want());
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (r == 0)
            return 0;
        ssize_t off = 0;
        while (off < r) {
            const ssize_t w = ::write(out, buffer.data() + off, size_t(r - off));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            off += w;
        }
        if (!advance(r))
            return 0;
    }
}

std::function<void(const QString&, const QString&)>& copyHook() {
    static std::function<void(const QString&, const QString&)> hook;
    return hook;
}

std::function<void(const QString&, const QString&)>& swapHook() {
    static std::function<void(const QString&, const QString&)> hook;
    return hook;
}

// The entry of `target`'s folder that a letter-case-folding disk would take for `target`
// (standInCaseFolding); `target` itself where the folder does not fold or holds no other spelling.
// With `inFolder`, the entry's name alone, as it is reached through the folder's handle.
QByteArray foldedTarget(const QString& target, bool inFolder = false) {
    const QString folder = parentPath(target);
    const QString other =
        foldsCaseByStandIn(folder) ? FolderLookup(folder).otherSpelling(lastPiece(target)) : QString();
    if (other.isEmpty())
        return enc(inFolder ? lastPiece(target) : target);
    return enc(inFolder ? other : joinPath(folder, other));
}

bool exchangeUnsupported(int err) {
    return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == ENOTSUP;
}

bool sameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

constexpr qsizetype kRandomLength = 6;
constexpr qsizetype kCheckLength = 6;

// Six letters or digits computed from the rest of a temporary name.
QString temporaryCheck(QStringView stem) {
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData("tamrel-backup temporary file\n");
    h.addData(stem.toUtf8());
    const QByteArray digest = h.result();
    QString check;
    for (qsizetype i = 0; i < kCheckLength; ++i)
        check += QLatin1Char("abcdefghijklmnopqrstuvwxyz0123456789"[quint8(digest.at(i)) % 36]);
    return check;
}

bool isAlnum(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}
} // namespace

QString temporaryName(const QString& targetName, const QString& kind) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Never half a character: the name on disk must read back as the name the check was made of.
    const qsizetype keep = targetName.size() > 40 && targetName.at(39).isHighSurrogate() ? 39 : 40;
    QString stem = QLatin1String(kTemporaryPrefix) + kind + targetName.left(keep) + QLatin1Char('.');
    for (qsizetype i = 0; i < kRandomLength; ++i)
        stem += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))]);
    return stem + temporaryCheck(stem);
}

bool isCopyTemporaryName(const QString& name) {
    const qsizetype prefix = qsizetype(sizeof kTemporaryPrefix - 1);
    const qsizetype tail = kRandomLength + kCheckLength;
    if (!name.startsWith(QLatin1String(kTemporaryPrefix)) || name.size() < prefix + 2 + tail ||
        name.at(name.size() - tail - 1) != QLatin1Char('.'))
        return false;
    for (qsizetype i = name.size() - tail; i < name.size(); ++i)
        if (!isAlnum(name.at(i).unicode()))
            return false;
    const QStringView stem = QStringView(name).left(name.size() - kCheckLength);
    return temporaryCheck(stem) == QStringView(name).right(kCheckLength);
}

void removeLeftoverTemporaries(const QString& folder, const QStringList& names,
                               const std::function<bool(const QString&)>& keep,
                               const std::function<bool(const QString&)>& isLeftover, int folderFd) {
    for (const QString& name : names) {
        if (!isLeftover(name) || (keep && keep(name)))
            continue;
        const QString path = joinPath(folder, name);
        const FileInfo fi = fileInfoIn(folderFd, path);
        if (!fi.isFile || fi.isLink)
            continue;
        try {
            removeFile(path, folderFd);
        } catch (const RunError&) {
        }
    }
}

void setCopyHook(std::function<void(const QString& source, const QString& target)> hook) {
    copyHook() = std::move(hook);
}

void setSwapHook(std::function<void(const QString& source, const QString& target)> hook) {
    swapHook() = std::move(hook);
}

bool timeWithinGrain(qint64 copyTime, qint64 sourceTime) {
    const qint64 d = copyTime - sourceTime;
    return d >= -1 && d <= 2;
}

namespace {
// The device (plus one) of a disk that made an unnamed file but refused to name it (a FUSE disk
// may): its copies get named temporaries from then on.
std::atomic<quint64> unnamedRefusedOn{0};

bool canNameUnnamedFiles(int dfd, const QByteArray& folder) {
    static const bool can = ::access("/proc/self/fd", X_OK) == 0;
    if (!can)
        return false;
    const quint64 refused = unnamedRefusedOn.load(std::memory_order_relaxed);
    if (refused == 0)
        return true;
    struct stat st {};
    return ::fstatat(dfd, folder.constData(), &st, 0) == 0 && quint64(st.st_dev) + 1 != refused;
}

// Errors of naming an unnamed file that say the disk does not do it, not that this name failed.
bool namingUnsupported(int err) {
    return err == EPERM || err == EOPNOTSUPP || err == ENOSYS || err == EXDEV || err == EINVAL ||
           err == EMLINK;
}

// An unnamed file is named through its entry in /proc.
QByteArray procFdPath(int fd) {
    return QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fd);
}

void copyInto(const QString& source, const QString& target, const std::function<bool()>& cancelled,
              const std::function<void(qint64)>& progress, CopiedSizes* sizes, const FileInfo* expectedTarget,
              int targetFolder, int sourceFolder, bool unnamedAllowed) {
    checkFault(source);
    checkFault(target);
    Fd in;
    // O_NONBLOCK: opening a FIFO must not hang; it is refused below. A link at the name is followed,
    // as the path would follow it.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
    in.fd = sourceFolder >= 0 ? ::openat(sourceFolder, enc(lastPiece(source)).constData(), flags)
                              : ::open(enc(source).constData(), flags);
    if (in.fd < 0)
        throwErrno(errno);
    struct stat st {};
    if (::fstat(in.fd, &st) != 0)
        throwErrno(errno);
    if (!S_ISREG(st.st_mode))
        throwError(75);
    ::fcntl(in.fd, F_SETFL, 0); // clears O_NONBLOCK, the only status flag opened with
    // A small file is read whole by the default read-ahead.
    if (st.st_size > (1 << 20))
        ::posix_fadvise(in.fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    // Through the target folder's handle, the copy goes into the folder that was checked, whatever
    // its path leads to meanwhile.
    const bool inFolder = targetFolder >= 0;
    const int dfd = inFolder ? targetFolder : AT_FDCWD;
    const QString folder =
        inFolder
            ? QString()
            : withTrailingSeparator(parentPath(target).isEmpty() ? QStringLiteral(".") : parentPath(target));
    QByteArray tmpPath;
    Fd out;
    checkCreateFault(target);
    // A new file is written without a name and given its name once whole: one change of the
    // folder instead of two, so copies into one folder queue less on its lock, and a copy cut off
    // leaves nothing behind. A file system that cannot (FAT) gets a named temporary.
    const QByteArray here = inFolder ? QByteArrayLiteral(".") : enc(folder);
    if (unnamedAllowed && expectedTarget && !expectedTarget->exists && canNameUnnamedFiles(dfd, here))
        out.fd = ::openat(dfd, here.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    for (int attempt = 0; out.fd < 0; ++attempt) {
        tmpPath = enc(folder + temporaryName(lastPiece(target)));
        out.fd = ::openat(dfd, tmpPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (out.fd < 0 && (errno != EEXIST || attempt == 100)) {
            const int e = errno;
            throwCreationError(e == ENOENT ? ENOTDIR : e); // the target's folder is missing: path not found
        }
    }
    auto discard = [&] {
        if (out.fd >= 0) {
            ::close(out.fd);
            out.fd = -1;
        }
        if (!tmpPath.isEmpty())
            ::unlinkat(dfd, tmpPath.constData(), 0);
    };
    auto failWith = [&](int err) {
        discard();
        throwErrno(err ? err : EIO);
    };

    bool wasCancelled = false;
    qint64 written = 0;
    const bool holes = qint64(st.st_blocks) * 512 < qint64(st.st_size);
    if (const int e = copyData(in.fd, out.fd, st.st_size, holes, cancelled, progress, wasCancelled, written))
        failWith(e);
    if (wasCancelled) {
        discard();
        throw RunError{0, QStringLiteral("Avbruten")};
    }
    if (copyHook())
        copyHook()(source, target);
    struct stat after {};
    if (::fstat(in.fd, &after) != 0)
        failWith(errno);
    if (after.st_size != st.st_size || !sameTime(after.st_mtim, st.st_mtim)) {
        discard();
        throw RunError{kSourceChanged, QStringLiteral("Källfilen ändrades medan den kopierades")};
    }
    if (const int fault = faultFor(target, u"#write"))
        failWith(fault);
    // Permission bits and times are kept where the target's file system can hold them (a FAT
    // stick cannot keep permission bits, and that must not stop the backup); what time the copy
    // really got is read once it is in place.
    ::fchmod(out.fd, st.st_mode & 07777);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    const int timeFault = faultFor(target, u"#time");
    const bool timeSet = timeFault ? (errno = timeFault, false) : ::futimens(out.fd, times) == 0;
    if (!timeSet && errno != EPERM && errno != EOPNOTSUPP)
        failWith(errno);
    // Closing the copy reports what a network disk could not write. Where the copy takes a
    // target's place in a step that can be taken back (the exchange, or a name where there was
    // none), it stays open across that step, is looked at through its handle once in place, and a
    // close that fails takes the step back. Elsewhere it is closed first, and looked at by name.
    struct stat placed {};
    bool read = false;
    const auto closeCopy = [&] {
        const int closed = ::close(out.fd);
        out.fd = -1;
        if (closed != 0)
            failWith(errno);
    };
    const auto settle = [&](const std::function<void()>& undo) {
        read = sizes && ::fstat(out.fd, &placed) == 0;
        const int closed = ::close(out.fd);
        out.fd = -1;
        if (closed != 0) {
            const int e = errno;
            undo();
            failWith(e);
        }
    };
    const auto targetChanged = [&](bool nameTaken) {
        discard();
        if (sizes)
            sizes->nameTaken = nameTaken;
        throw RunError{kTargetChanged,
                       QStringLiteral("Målfilen ändrades under kopieringen och ersattes inte")};
    };
    const QByteArray targetPath = foldedTarget(target, inFolder);
    const auto renameOver = [&] {
        closeCopy();
        if (::renameat(dfd, tmpPath.constData(), dfd, targetPath.constData()) != 0) {
            const int e = errno;
            discard();
            throwCreationError(e); // the part of a long name the temporary did not carry
        }
        read = sizes && ::fstatat(dfd, targetPath.constData(), &placed, AT_SYMLINK_NOFOLLOW) == 0;
    };
    // Where neither the exchange nor the refusal to replace is offered (a FUSE disk): a look, then
    // the rename. Something found where there was nothing is a name taken there, as above.
    const auto lookThenRename = [&] {
        if (!sameFile(*expectedTarget, fileInfoIn(targetFolder, target)))
            targetChanged(!expectedTarget->exists);
        renameOver();
    };
    const auto exchange = [&] {
        return ::renameat2(dfd, tmpPath.constData(), dfd, targetPath.constData(), RENAME_EXCHANGE);
    };
    if (swapHook())
        swapHook()(source, target);
    if (!expectedTarget) {
        renameOver();
    } else if (!expectedTarget->exists && tmpPath.isEmpty()) {
        const int linkFault = faultFor(target, u"#link");
        if (linkFault == 0 && ::linkat(AT_FDCWD, procFdPath(out.fd).constData(), dfd, targetPath.constData(),
                                       AT_SYMLINK_FOLLOW) == 0) {
            settle([&] { ::unlinkat(dfd, targetPath.constData(), 0); });
        } else {
            const int e = linkFault ? linkFault : errno;
            if (e == EEXIST)
                targetChanged(true);
            struct stat disk {};
            const bool unsupported = namingUnsupported(e) && ::fstat(out.fd, &disk) == 0;
            discard();
            if (unsupported) {
                // Copied again, through a named temporary.
                unnamedRefusedOn = quint64(disk.st_dev) + 1;
                return copyInto(source, target, cancelled, progress, sizes, expectedTarget, targetFolder,
                                sourceFolder, false);
            }
            throwCreationError(e == ENOENT ? ENOTDIR : e);
        }
    } else if (!expectedTarget->exists) {
        if (::renameat2(dfd, tmpPath.constData(), dfd, targetPath.constData(), RENAME_NOREPLACE) == 0) {
            settle([&] { ::renameat(dfd, targetPath.constData(), dfd, tmpPath.constData()); });
        } else {
            if (errno == EEXIST)
                targetChanged(true);
            if (!exchangeUnsupported(errno))
                failWith(errno);
            lookThenRename();
        }
    } else if (exchange() == 0) {
        // What came out stood at the target's name: the file decided on, or one saved since.
        if (!sameFile(*expectedTarget, infoAt(tmpPath, dfd))) {
            if (exchange() != 0 && ::renameat(dfd, tmpPath.constData(), dfd, targetPath.constData()) != 0)
                throwErrno(errno); // the saved file is still there, under the temporary name
            targetChanged(false);
        }
        settle([&] { exchange(); });
        ::unlinkat(dfd, tmpPath.constData(), 0); // the old target; should this fail, a later copy removes it
    } else if (errno == ENOENT) {
        targetChanged(false); // gone meanwhile
    } else if (exchangeUnsupported(errno)) {
        lookThenRename();
    } else {
        failWith(errno);
    }
    if (sizes) {
        // Not read: what setting the time said.
        *sizes = CopiedSizes{after.st_size, written, st.st_mtim.tv_sec,
                             read      ? qint64(placed.st_mtim.tv_sec)
                             : timeSet ? qint64(st.st_mtim.tv_sec)
                                       : -1};
        sizes->timeKept = timeWithinGrain(sizes->targetTime, sizes->sourceTime);
    }
}
} // namespace

void copyKeepTime(const QString& source, const QString& target, const std::function<bool()>& cancelled,
                  const std::function<void(qint64)>& progress, CopiedSizes* sizes,
                  const FileInfo* expectedTarget, int targetFolder, int sourceFolder) {
    copyInto(source, target, cancelled, progress, sizes, expectedTarget, targetFolder, sourceFolder, true);
}

void placeCopy(const QString& from, const QString& target, CopiedSizes& sizes, const FileInfo& expectedTarget,
               int targetFolder) {
    checkFault(from);
    checkFault(target);
    const bool inFolder = targetFolder >= 0;
    const int dfd = inFolder ? targetFolder : AT_FDCWD;
    const QByteArray fromPath = enc(inFolder ? lastPiece(from) : from);
    const QByteArray targetPath = foldedTarget(target, inFolder);
    const auto changed = [&](bool nameTaken) {
        sizes.nameTaken = nameTaken;
        throw RunError{kTargetChanged,
                       QStringLiteral("Målfilen ändrades under kopieringen och ersattes inte")};
    };
    const auto lookThenRename = [&] {
        if (!sameFile(expectedTarget, fileInfoIn(targetFolder, target)))
            changed(!expectedTarget.exists);
        if (::renameat(dfd, fromPath.constData(), dfd, targetPath.constData()) != 0)
            throwCreationError(errno);
    };
    if (swapHook())
        swapHook()(from, target);
    if (!expectedTarget.exists) {
        if (::renameat2(dfd, fromPath.constData(), dfd, targetPath.constData(), RENAME_NOREPLACE) != 0) {
            if (errno == EEXIST)
                changed(true);
            if (!exchangeUnsupported(errno))
                throwCreationError(errno);
            lookThenRename();
        }
    } else if (::renameat2(dfd, fromPath.constData(), dfd, targetPath.constData(), RENAME_EXCHANGE) == 0) {
        if (!sameFile(expectedTarget, infoAt(fromPath, dfd))) {
            if (::renameat2(dfd, fromPath.constData(), dfd, targetPath.constData(), RENAME_EXCHANGE) != 0)
                throwErrno(errno); // the saved file is still there, under the copy's name
            changed(false);
        }
        ::unlinkat(dfd, fromPath.constData(), 0); // the old target; should this fail, a later copy removes it
    } else if (const int e = errno; e == ENOENT && infoAt(fromPath, dfd).exists) {
        changed(false); // gone meanwhile
    } else if (exchangeUnsupported(e)) {
        lookThenRename();
    } else {
        throwErrno(e);
    }
    if (faultFor(target, u"#time"))
        ::utimensat(dfd, targetPath.constData(), nullptr, AT_SYMLINK_NOFOLLOW);
    struct stat placed {};
    const bool read =
        ::fstatat(dfd, targetPath.constData(), &placed, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(placed.st_mode);
    sizes.targetTime = read ? qint64(placed.st_mtim.tv_sec) : qint64(-1);
    sizes.timeKept = read && timeWithinGrain(sizes.targetTime, sizes.sourceTime);
}

int folderWriteError(const QString& folder) {
    const QString dir = withoutTrailingSeparator(folder);
    if (const int fault = faultFor(dir, u"#write"))
        return fault;
    const QByteArray probe = enc(withTrailingSeparator(dir) + temporaryName(QStringLiteral("skrivprov")));
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    ::close(fd);
    ::unlink(probe.constData());
    return 0;
}

bool keepsTimes(const QString& folder) {
    const QString dir = withoutTrailingSeparator(folder);
    if (faultFor(dir, u"#time"))
        return false;
    const QByteArray probe = enc(withTrailingSeparator(dir) + temporaryName(QStringLiteral("tidsprov")));
    const QByteArray placed = enc(withTrailingSeparator(dir) + temporaryName(QStringLiteral("tidsprov")));
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return true;
    constexpr time_t kPast = 1'000'000'000; // 2001, never the time of a write
    const struct timespec times[2] = {{kPast, 0}, {kPast, 0}};
    const bool wrote = ::write(fd, "t", 1) == 1;
    const bool set = wrote && ::futimens(fd, times) == 0;
    ::close(fd);
    struct stat st {};
    const bool renamed = ::rename(probe.constData(), placed.constData()) == 0;
    const bool read = ::stat((renamed ? placed : probe).constData(), &st) == 0;
    ::unlink((renamed ? placed : probe).constData());
    if (!wrote || !read)
        return true; // nothing to tell by
    return set && timeWithinGrain(st.st_mtim.tv_sec, kPast);
}

bool sameContent(const QString& a, const QString& b) {
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    while (!fa.atEnd()) {
        const QByteArray x = fa.read(1 << 20);
        if (x.isEmpty() || x != fb.read(1 << 20))
            return false;
    }
    return true;
}

} // namespace platform
