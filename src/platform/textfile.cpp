#include "platform/textfile.h"

#include "platform/errors.h"
#include "platform/paths.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F.
const char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString decodeCp1252(QByteArrayView bytes) {
    QString out;
    out.resize(bytes.size());
    QChar* d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        d[i] = (c >= 0x80 && c < 0xA0) ? QChar(kCp1252High[c - 0x80]) : QChar(c);
    }
    return out;
}

// One line's bytes: UTF-8 where they are valid, else Windows-1252. Line ends are single bytes in
// both, so each line is judged on its own.
QString decodeLine(QByteArrayView line) {
    return line.isValidUtf8() ? QString::fromUtf8(line) : decodeCp1252(line);
}

int lastErrno(const QFileDevice& f) {
    switch (f.error()) {
    case QFileDevice::NoError:
        return 0;
    case QFileDevice::ResourceError:
        return errno == EDQUOT ? EDQUOT : ENOSPC;
    case QFileDevice::PermissionsError:
        return EACCES;
    default:
        return errno ? errno : EIO;
    }
}

// A file that cannot be opened because its folder is missing is "path not found", as the
// run-time reported it; a missing file in an existing folder is "file not found".
[[noreturn]] void failOpen(const QFileDevice& f) {
    const int e = errno;
    const QString folder = parentPath(f.fileName());
    if (!folder.isEmpty() && !QFileInfo(folder).isDir())
        throwError(76);
    if (f.error() == QFileDevice::OpenError && !QFileInfo::exists(f.fileName()) && (e == ENOENT || e == 0))
        throwError(53);
    const int le = lastErrno(f);
    throwErrno(e ? e : (le ? le : EIO));
}

[[noreturn]] void fail(const QFileDevice& f) {
    const int e = lastErrno(f);
    throwErrno(e ? e : EIO);
}

void openForRead(QFile& f) {
    openRegularFile(f, QIODevice::ReadOnly);
}

} // namespace

void openRegularFile(QFile& f, QIODevice::OpenMode mode) {
    checkFault(f.fileName());
    const QByteArray path = QFile::encodeName(f.fileName());
    const bool reads = mode & QIODevice::ReadOnly, writes = mode & QIODevice::WriteOnly;
    int flags = reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
    if (writes)
        flags |= O_CREAT;
    if (mode & QIODevice::Append)
        flags |= O_APPEND;
    if (mode & QIODevice::Truncate)
        flags |= O_TRUNC;
    // Opened without waiting, then looked at through the handle: a FIFO with nobody at its other
    // end would hold the program for ever, and what is looked at by the path may change before it
    // is opened.
    errno = 0;
    const int fd = ::open(path.constData(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == ENXIO || errno == ENODEV)
            throwError(kNotRegularFile); // a FIFO nobody reads, a device without its driver
        if (errno == ENOENT && !QFileInfo(parentPath(f.fileName())).isDir())
            throwError(76);
        throwErrno(errno);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int e = errno;
        ::close(fd);
        if (S_ISREG(st.st_mode))
            throwErrno(e);
        throwError(S_ISDIR(st.st_mode) ? 75 : kNotRegularFile); // a folder has no text
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!f.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        fail(f);
    }
}

namespace {
QString decode(QByteArrayView bytes, bool dropBom) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8.decode(bytes);
    if (utf8.hasError()) {
        s.clear();
        s.reserve(bytes.size());
        qsizetype start = 0;
        while (start < bytes.size()) {
            qsizetype end = start;
            while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
                ++end;
            while (end < bytes.size() && (bytes[end] == '\r' || bytes[end] == '\n'))
                ++end;
            const QByteArrayView line = bytes.sliced(start, end - start);
            s += decodeLine(line);
            start = end;
        }
    }
    if (dropBom && s.startsWith(QChar(0xFEFF)))
        s.remove(0, 1);
    return s;
}

// Lines from bytes fed in pieces, each line decoded alone, so that a long list is never held as one
// text. A line equal to the next unmatched one of `known` is that string, shared; while every line
// so far is, no list of its own is made, and a file that lists `known` as it is gives `known`.
class LineSplitter {
  public:
    explicit LineSplitter(const QStringList& known, const std::function<bool(QByteArrayView)>* skip = nullptr)
        : known_(known), skip_(skip) {}

    void feed(QByteArrayView bytes) {
        qsizetype start = 0;
        const qsizetype n = bytes.size();
        if (skipLineFeed_ && n > 0 && bytes[0] == '\n')
            start = 1;
        skipLineFeed_ = false;
        // The next CR and the next LF, each looked for again only once passed: a long list is
        // searched a machine word at a time, not a character at a time.
        const char* const data = bytes.data();
        auto next = [&](char c, qsizetype from) {
            const void* at = from < n ? std::memchr(data + from, c, size_t(n - from)) : nullptr;
            return at ? qsizetype(static_cast<const char*>(at) - data) : n;
        };
        qsizetype cr = next('\r', start), lf = next('\n', start);
        for (qsizetype i; (i = std::min(cr, lf)) < n;) {
            const char c = bytes[i];
            if (pending_.isEmpty()) {
                add(bytes.sliced(start, i - start));
            } else {
                pending_ += bytes.sliced(start, i - start);
                add(pending_);
                pending_.clear();
            }
            if (c == '\r') {
                if (i + 1 < n && bytes[i + 1] == '\n')
                    ++i;
                else if (i + 1 == n)
                    skipLineFeed_ = true; // its line feed may start the next piece
            }
            start = i + 1;
            if (cr < start)
                cr = next('\r', start);
            if (lf < start)
                lf = next('\n', start);
        }
        pending_ += bytes.sliced(start);
    }

    QStringList finish() {
        // A final line without a line end counts.
        if (!pending_.isEmpty())
            add(pending_);
        pending_.clear();
        if (!diverged_)
            return matched_ == known_.size() ? known_ : known_.first(matched_);
        if (lines_.capacity() > lines_.size() + lines_.size() / 8)
            lines_.squeeze(); // a job's folder list may hold a hundred thousand lines, kept for a run
        return lines_;
    }

  private:
    void add(QByteArrayView line) {
        if (skip_ && (*skip_)(line)) {
            first_ = false;
            return;
        }
        QString s = decodeLine(line);
        if (first_ && s.startsWith(QChar(0xFEFF)))
            s.remove(0, 1);
        first_ = false;
        if (next_ < known_.size() && known_.at(next_) == s) {
            if (diverged_)
                lines_.append(known_.at(next_));
            else
                ++matched_;
            ++next_;
            return;
        }
        if (!diverged_) {
            diverged_ = true;
            lines_ = known_.first(matched_);
        }
        // A changed line stands in for the one it replaced; a blank one for none.
        if (std::any_of(s.cbegin(), s.cend(), [](QChar c) { return !c.isSpace(); }))
            ++next_;
        if (s.capacity() > s.size())
            s.squeeze();
        lines_.append(std::move(s));
    }

    const QStringList& known_;
    const std::function<bool(QByteArrayView)>* skip_;
    QStringList lines_;
    QByteArray pending_;    // a line begun in one piece and not ended in it
    qsizetype next_ = 0;    // the first line of `known_` not met yet
    qsizetype matched_ = 0; // the lines, all `known_`'s, before any other
    bool diverged_ = false; // a line was not `known_`'s: the lines are in `lines_`
    bool first_ = true;
    bool skipLineFeed_ = false;
};

QStringList splitLines(QByteArrayView bytes) {
    const QStringList none;
    LineSplitter split(none);
    split.feed(bytes);
    return split.finish();
}
} // namespace

QString decodeText(const QByteArray& bytes) {
    return decode(bytes, true);
}

QByteArray encodeLines(const QStringList& lines) {
    QByteArray out;
    for (const QString& l : lines) {
        out += l.toUtf8();
        out += "\r\n";
    }
    return out;
}

namespace {
QStringList readSplit(const QString& path, LineSplitter& split) {
    QFile f(path);
    openForRead(f);
    // In pieces: a job's folder list is read again while the run holds it, so only what differs
    // from the list held, and no whole copy of the file, is kept beside it.
    constexpr qint64 kPiece = 64 * 1024;
    QByteArray piece(kPiece, Qt::Uninitialized);
    for (;;) {
        const qint64 got = f.read(piece.data(), kPiece);
        if (got < 0 || f.error() != QFileDevice::NoError)
            fail(f);
        if (got == 0)
            break;
        split.feed(QByteArrayView(piece.constData(), got));
    }
    return split.finish();
}
} // namespace

QStringList readLines(const QString& path, const QStringList& known) {
    LineSplitter split(known);
    return readSplit(path, split);
}

QStringList readLines(const QString& path, const std::function<bool(QByteArrayView)>& skip) {
    const QStringList none;
    LineSplitter split(none, &skip);
    return readSplit(path, split);
}

QString readText(const QString& path) {
    QFile f(path);
    openForRead(f);
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        fail(f);
    return decodeText(bytes);
}

QStringList readFirstLines(const QString& path, int count, qint64 maxBytes) {
    QFile f(path);
    openForRead(f);
    QByteArray bytes = f.read(maxBytes);
    if (f.error() != QFileDevice::NoError)
        fail(f);
    // Cut inside the file: a line that has not ended by then is not one of the first lines, and
    // its last character may be cut too.
    if (!f.atEnd()) {
        const qsizetype end = std::max(bytes.lastIndexOf('\n'), bytes.lastIndexOf('\r'));
        bytes.truncate(end + 1);
    }
    QStringList lines = splitLines(bytes);
    if (lines.size() > count)
        lines.resize(count);
    return lines;
}

QStringList readLastLines(const QString& path, int count) {
    QFile f(path);
    openForRead(f);
    const qint64 tail = std::min<qint64>(f.size(), 64 * 1024);
    if (!f.seek(f.size() - tail))
        fail(f);
    QByteArray bytes = f.read(tail);
    if (bytes.size() != tail)
        fail(f);
    // Started inside the file: the first line may be cut, and so may a character.
    if (tail < f.size()) {
        const qsizetype nl = bytes.indexOf('\n');
        bytes = nl < 0 ? QByteArray() : bytes.mid(nl + 1);
    }
    QStringList lines = splitLines(bytes);
    if (lines.size() > count)
        lines.remove(0, lines.size() - count);
    return lines;
}

TextReader::TextReader(const QString& path) : f_(path) {
    openForRead(f_);
}

QString TextReader::next(qsizetype bytes) {
    QByteArray buf = std::move(carry_);
    carry_.clear();
    qsizetype cut = 0;
    for (;;) {
        if (!eof_ && buf.size() < bytes) {
            const qsizetype had = buf.size();
            buf.resize(bytes);
            const qint64 got = f_.read(buf.data() + had, bytes - had);
            if (got < 0)
                fail(f_);
            buf.resize(had + got);
            eof_ = got == 0;
            continue;
        }
        if (eof_) {
            cut = buf.size();
            break;
        }
        // After the last line end; a CR at the very end may be the first half of a CR LF.
        qsizetype last = buf.size() - 1;
        if (buf[last] == '\r')
            --last;
        while (last >= 0 && buf[last] != '\n' && buf[last] != '\r')
            --last;
        if (last >= 0) {
            cut = last + 1;
            break;
        }
        // One line longer than the piece: cut it where no character is split.
        cut = buf.size();
        if (buf[cut - 1] == '\r')
            --cut;
        for (int back = 0; back < 3 && cut > 0 && (static_cast<unsigned char>(buf[cut - 1]) & 0xC0) == 0x80;
             ++back)
            --cut;
        if (cut > 0 && static_cast<unsigned char>(buf[cut - 1]) >= 0xC0)
            --cut;
        if (cut > 0)
            break;
        bytes = buf.size() + bytes; // nothing whole yet: read further
    }
    carry_ = buf.sliced(cut);
    buf.truncate(cut);
    const bool first = std::exchange(first_, false);
    return decode(buf, first);
}

namespace {
void writeWhole(const QString& path, const QByteArray& bytes) {
    checkFault(path);
    // A FIFO or device in the file's place is not the program's to replace.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode))
        throwError(S_ISDIR(st.st_mode) ? 75 : kNotRegularFile);
    QSaveFile f(path);
    errno = 0;
    if (!f.open(QIODevice::WriteOnly))
        failOpen(f);
    // The bytes are only buffered so far: a disk that is full says so when they are written out,
    // and the commit would put the empty file in place all the same.
    if (f.write(bytes) != bytes.size() || !f.flush())
        fail(f);
    // Test hook: the write fails after the new text went into the temporary file.
    if (const int e = faultFor(path + QStringLiteral("#write"))) {
        f.cancelWriting();
        throwErrno(e);
    }
    if (!f.commit())
        fail(f);
}
} // namespace

void writeText(const QString& path, const QString& text) {
    writeWhole(path, text.toUtf8());
}

void writeLines(const QString& path, const QStringList& lines) {
    writeWhole(path, encodeLines(lines));
}

void appendText(const QString& path, const QString& text) {
    QFile f(path);
    openRegularFile(f, QIODevice::WriteOnly | QIODevice::Append);
    const QByteArray bytes = text.toUtf8();
    if (f.write(bytes) != bytes.size())
        fail(f);
    if (!f.flush())
        fail(f);
}

void appendLines(const QString& path, const QStringList& lines) {
    QString text;
    for (const QString& l : lines)
        text += l + QStringLiteral("\r\n");
    appendText(path, text);
}

} // namespace platform
