#include "platform/listing.h"

#include "platform/folder_chain.h"

#include "platform/copy.h"
#include "platform/dir_entries.h"
#include "platform/errors.h"
#include "platform/files_internal.h"
#include "platform/identity.h"
#include "platform/paths.h"

#include <QCollator>
#include <QLocale>
#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

// Decodes a name read from disk. A name that is not valid UTF-8 or holds a control character gets
// '?' in place of the offending characters and is marked refused.
QString decodeName(const char* raw, bool& refused) {
    refused = false;
    const auto* p = reinterpret_cast<const unsigned char*>(raw);
    bool ascii = true;
    qsizetype len = 0;
    for (; p[len]; ++len) {
        if (p[len] >= 0x80)
            ascii = false;
        else if (p[len] < 0x20 || p[len] == 0x7F)
            refused = true;
    }
    QString name;
    if (ascii) {
        name = QString::fromLatin1(raw, len);
    } else {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        name = utf8.decode(QByteArrayView(raw, len));
        if (utf8.hasError()) {
            refused = true;
            name.replace(QChar(QChar::ReplacementCharacter), QLatin1Char('?'));
        }
    }
    if (refused) {
        for (QChar& c : name)
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                c = QLatin1Char('?');
    }
    return name;
}

int entryFault(const QString& folder) {
    return faultsSet() ? faultFor(withoutTrailingSeparator(folder), u"#enter") : 0;
}

int passFault(const QString& path) {
    if (!faultsSet())
        return 0;
    for (QString p = parentPath(withoutTrailingSeparator(path)); !p.isEmpty(); p = parentPath(p)) {
        if (const int e = entryFault(p))
            return e;
        if (p == QLatin1String("/"))
            break;
    }
    return 0;
}

namespace {
// Hands the unreadable entries of a listing to the caller, or throws the first one's errno where
// the caller took none.
void passUnreadable(UnreadableEntries&& found, UnreadableEntries* unreadable) {
    if (unreadable)
        std::move(found.begin(), found.end(), std::back_inserter(*unreadable));
    else if (!found.empty())
        throwErrno(found.front().error);
}
} // namespace

const QCollator& nameCollator() {
    static const QCollator c = [] {
        QCollator c(QLocale(QLocale::Swedish, QLocale::Sweden));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setNumericMode(false);
        c.setIgnorePunctuation(false);
        return c;
    }();
    return c;
}

namespace {

// Opens a folder for reading its entries: one call, no status read.
int openFolder(const QByteArray& path) {
    return ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
}

// The entries of the open folder `fd` as readOpenFolder reads them, or as `kept` kept them.
template <typename F> int entriesOf(int fd, const KeptListing* kept, F&& each) {
    if (!kept)
        return readOpenFolder(fd, each);
    kept->replay(fd, each);
    return 0;
}

// Reads a folder's entries as readOpenFolder does; throws when the folder cannot be read.
int openFolderOrThrow(const QString& folder);
template <typename F> void readEntries(const QString& folder, F&& each) {
    Fd d;
    d.fd = openFolderOrThrow(folder);
    if (const int err = readOpenFolder(d.fd, each))
        throwErrno(err);
}

// The regular files (and links to them) of an open folder whose names `wanted` accepts. Only
// entries that may be such a file have their status read; the folder's entry types tell the rest.
// An entry whose status cannot be read goes to `unreadable` (`fault` as statEntry takes it).
// With `kept`, the entries are those it kept of the folder, not read again.
template <typename W>
std::vector<FileEntry> regularFilesOf(int fd, W&& wanted, int fault, UnreadableEntries* unreadable,
                                      const KeptListing* kept = nullptr) {
    std::vector<FileEntry> out;
    UnreadableEntries failed;
    const int err = entriesOf(fd, kept, [&](int dfd, unsigned char type, const char* n) {
        if (type != DT_REG && type != DT_LNK && type != DT_UNKNOWN)
            return;
        bool refused = false;
        QString name = decodeName(n, refused);
        if (!wanted(name))
            return;
        // Only the entry's status is read: a FIFO or device is never opened.
        struct stat st {};
        if (const int e = statEntry(dfd, n, st, 0, fault)) {
            if (!leadsNowhere(e))
                failed.push_back(UnreadableEntry{std::move(name), e});
            return;
        }
        if (!S_ISREG(st.st_mode))
            return; // a link to something else
        out.push_back(FileEntry{std::move(name), st.st_size, st.st_mtim.tv_sec, refused});
    });
    if (err != 0)
        throwErrno(err);
    sortEntries(out);
    sortEntries(failed);
    passUnreadable(std::move(failed), unreadable);
    return out;
}

// Opens a folder to be read; throws when it cannot be.
int openFolderOrThrow(const QString& folder) {
    checkFault(folder);
    if (const int e = passFault(folder))
        throwErrno(e);
    const int fd = openFolder(enc(withTrailingSeparator(folder)));
    if (fd < 0) {
        const int e = errno;
        throwErrno(e == ENOENT ? ENOTDIR : e); // a missing folder is "path not found"
    }
    return fd;
}

template <typename W>
std::vector<FileEntry> regularFiles(const QString& folder, W&& wanted,
                                    UnreadableEntries* unreadable = nullptr) {
    Fd d;
    d.fd = openFolderOrThrow(folder);
    return regularFilesOf(d.fd, wanted, entryFault(folder), unreadable);
}

// --- patterns ------------------------------------------------------------------------------

bool globMatch(const QChar* n, qsizetype nl, const QChar* p, qsizetype pl) {
    qsizetype ni = 0, pi = 0, starP = -1, starN = 0;
    while (ni < nl) {
        if (pi < pl && (p[pi] == '?' || p[pi] == n[ni])) {
            ++ni;
            ++pi;
        } else if (pi < pl && p[pi] == '*') {
            starP = pi++;
            starN = ni;
        } else if (starP >= 0) {
            pi = starP + 1;
            ni = ++starN;
        } else {
            return false;
        }
    }
    while (pi < pl && p[pi] == '*')
        ++pi;
    return pi == pl;
}

struct CompiledPattern {
    QString source;
    bool all = false;
    QStringList globs; // case-folded
};

const CompiledPattern& compiled(const QString& pattern) {
    // A few patterns alternate in a run (included types, version types...): keep the last ones,
    // per thread (the run's count lists folders on several).
    thread_local std::array<CompiledPattern, 8> cache;
    thread_local size_t used = 0, next = 0;
    for (size_t i = 0; i < used; ++i)
        if (cache[i].source == pattern)
            return cache[i];
    CompiledPattern c;
    c.source = pattern;
    for (const QString& piece : pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString g = piece.trimmed().toCaseFolded();
        if (g.isEmpty())
            continue;
        if (g == QLatin1String("*.*") || g == QLatin1String("*"))
            c.all = true;
        c.globs << g;
        // "name.*" matches "name" too, as the file list box did.
        if (g.endsWith(QLatin1String(".*")) && g.size() > 2)
            c.globs << g.left(g.size() - 2);
    }
    const size_t slot = next;
    next = (next + 1) % cache.size();
    used = std::max(used, slot + 1);
    cache[slot] = std::move(c);
    return cache[slot];
}

} // namespace

bool lessName(const QString& a, const QString& b) {
    const int c = nameCollator().compare(a, b);
    return c != 0 ? c < 0 : a < b;
}

void sortNames(QStringList& names) {
    if (names.size() < 64) {
        std::sort(names.begin(), names.end(), lessName);
        return;
    }
    std::vector<FileEntry> v;
    v.reserve(names.size());
    for (const QString& n : names)
        v.push_back(FileEntry{n, 0, 0, false});
    sortEntries(v);
    for (qsizetype i = 0; i < names.size(); ++i)
        names[i] = std::move(v[size_t(i)].name);
}

std::vector<FileEntry> listFiles(const QString& folder) {
    return regularFiles(folder, [](const QString&) { return true; });
}

std::vector<FileEntry> listFiles(const QString& folder, const QString& pattern,
                                 UnreadableEntries* unreadable) {
    return regularFiles(
        folder, [&](const QString& name) { return matchesPattern(name, pattern); }, unreadable);
}

QStringList listFileNames(const QString& folder) {
    QStringList names;
    for (const FileEntry& e : listFiles(folder))
        names << e.name;
    return names;
}

bool countedFileName(unsigned char type, const char* n, const QString& pattern) {
    if (!compiled(pattern).all) {
        bool refused = false;
        if (!matchesPattern(decodeName(n, refused), pattern))
            return false;
    }
    // A killed copy's temporary file is never copied, so it is not counted either.
    if (type != DT_LNK && std::strncmp(n, kTemporaryPrefix, sizeof kTemporaryPrefix - 1) == 0) {
        bool refused = false;
        if (isCopyTemporaryName(decodeName(n, refused)))
            return false;
    }
    return true;
}

int countOpenFolder(int fd, const QString& pattern, long& count,
                    const std::function<void(const QString&, const FolderId&)>& folderLink, quint64* own,
                    KeptListing* keep) {
    count = 0;
    return readOpenFolder(
        fd,
        [&](int dfd, unsigned char type, const char* n) {
            if (keep)
                keep->add(type, n);
            if (type != DT_REG) {
                // A link may lead to a file or a folder; an unknown type must be asked for.
                if (type != DT_LNK && type != DT_UNKNOWN)
                    return;
                struct stat st {};
                if (::fstatat(dfd, n, &st, 0) != 0)
                    return;
                if (S_ISDIR(st.st_mode)) {
                    if (!folderLink)
                        return;
                    struct stat self {};
                    if (type == DT_LNK ||
                        (::fstatat(dfd, n, &self, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(self.st_mode))) {
                        bool refused = false;
                        folderLink(decodeName(n, refused), FolderId{quint64(st.st_dev), quint64(st.st_ino)});
                    }
                    return;
                }
                if (!S_ISREG(st.st_mode))
                    return;
            }
            if (countedFileName(type, n, pattern))
                ++count;
        },
        own);
}

long countFiles(const QString& folder, const QString& pattern) {
    Fd d;
    d.fd = openFolderOrThrow(folder);
    long count = 0;
    if (const int err = countOpenFolder(d.fd, pattern, count))
        throwErrno(err);
    return count;
}

OpenedFolder::OpenedFolder(const QString& folder) : folder_(folder) {
    if (const int fault = faultFor(folder)) {
        error_ = fault;
        return;
    }
    if (const int fault = passFault(folder)) {
        error_ = fault; // nor could its status be read
        return;
    }
    fd_ = openFolder(enc(withTrailingSeparator(folder)));
    if (fd_ >= 0) {
        exists_ = true;
        return;
    }
    error_ = errno;
    // Nothing there, or no folder. Otherwise it may be there all the same (no right to read
    // it, no handle left): its status tells.
    if (error_ != ENOENT && error_ != ENOTDIR)
        exists_ = folderExists(folder);
}

OpenedFolder::OpenedFolder(const QString& folder, int fd)
    : folder_(folder), fd_(fd), owned_(false), exists_(true) {}

OpenedFolder::OpenedFolder(const QString& folder, std::shared_ptr<const ChainFolder> held)
    : folder_(folder), fd_(held->fd()), held_(std::move(held)), owned_(false), exists_(true) {}

OpenedFolder::~OpenedFolder() {
    close();
}

void OpenedFolder::close() {
    if (fd_ >= 0 && owned_)
        ::close(fd_);
    fd_ = -1;
    held_.reset();
}

std::vector<FileEntry> OpenedFolder::files(const QString& pattern, UnreadableEntries* unreadable,
                                           const KeptListing* kept) const {
    checkFault(folder_);
    if (fd_ < 0)
        throwErrno(error_ == ENOENT ? ENOTDIR : error_); // as listFiles reports it
    return regularFilesOf(
        fd_, [&](const QString& name) { return matchesPattern(name, pattern); }, entryFault(folder_),
        unreadable, kept);
}

bool KeptListings::claim(const KeptListing& listing) {
    const qsizetype cost = kFolderCost + listing.entries.size();
    return spent_.fetch_add(cost) + cost <= kBudget;
}

void KeptListings::keep(const QString& folder, KeptListing&& listing) {
    if (listing.id != FolderId{})
        kept_.insert(withoutTrailingSeparator(folder), std::move(listing));
}

const KeptListing* KeptListings::fresh(const QString& folder, int fd) const {
    if (kept_.isEmpty() || fd < 0)
        return nullptr;
    const auto it = kept_.constFind(withoutTrailingSeparator(folder));
    if (it == kept_.constEnd())
        return nullptr;
    const bool moment = std::chrono::steady_clock::now() - it->at <= kFreshReading;
    if (!moment && !it->since)
        return nullptr;
    // The same path may lead to another folder by now.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || FolderId{quint64(st.st_dev), quint64(st.st_ino)} != it->id)
        return nullptr;
    if (moment)
        return &*it;
    // A name added, removed or renamed in it since sets its change time to then: to the clock a
    // tick behind at most. One changed just before the reading is taken as changed after it.
    const auto changed =
        std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(st.st_ctim.tv_sec) + std::chrono::nanoseconds(st.st_ctim.tv_nsec)));
    return changed < *it->since - kFreshReading ? &*it : nullptr;
}

void KeptListings::clear() {
    kept_ = {};
    spent_ = 0;
}

FolderLookup::FolderLookup(const QString& folder) : FolderLookup(-1, folder) {}

FolderLookup::FolderLookup(int folderFd, const QString& folder, const KeptListing* kept) {
    if (const int fault = faultFor(folder)) {
        error_ = fault;
        return;
    }
    // The caller's handle is read from the start; nothing else reads entries through it, and a
    // name looked up or opened through it does not depend on where its reading stands.
    owned_ = folderFd < 0;
    fd_ = owned_ ? openFolder(enc(withTrailingSeparator(folder)))
                 : (kept || ::lseek(folderFd, 0, SEEK_SET) == 0 ? folderFd : -1);
    if (fd_ < 0) {
        error_ = errno == ENOENT || errno == ENOTDIR ? 0 : errno;
        return;
    }
    // Names are kept so that a name the folder lacks costs no lookup on disk, which on a folder
    // being filled is the common case. They lie in one block, looked up by binary search.
    struct Span {
        qsizetype at, length;
        unsigned char type;
    };
    std::vector<Span> spans;
    const int err = entriesOf(fd_, kept, [&](int, unsigned char type, const char* n) {
        const qsizetype length = qsizetype(std::strlen(n));
        spans.push_back(Span{names_.size(), length, type});
        names_.append(n, length);
        if (std::strncmp(n, kTemporaryPrefix, sizeof kTemporaryPrefix - 1) == 0) {
            bool refused = false;
            const QString name = decodeName(n, refused);
            if (!refused)
                temporary_ << name;
        }
    });
    if (err != 0) {
        if (owned_)
            ::close(fd_);
        fd_ = -1;
        error_ = err;
        names_.clear();
        temporary_.clear();
        return;
    }
    index_.reserve(spans.size());
    for (const Span& sp : spans)
        index_.push_back(Name{QByteArrayView(names_.constData() + sp.at, sp.length), sp.type});
    std::sort(index_.begin(), index_.end());
}

FolderLookup::~FolderLookup() {
    if (fd_ >= 0 && owned_)
        ::close(fd_);
}

const FolderLookup::Name* FolderLookup::entry(const QByteArray& raw) const {
    if (fd_ < 0)
        return nullptr;
    const Name key{QByteArrayView(raw), DT_UNKNOWN};
    const auto it = std::lower_bound(index_.begin(), index_.end(), key);
    return it != index_.end() && it->name == QByteArrayView(raw) ? &*it : nullptr;
}

bool FolderLookup::find(const QString& name, FileEntry& out) const {
    if (name.isEmpty())
        return false;
    const QByteArray raw = enc(name);
    struct stat st {};
    if (!entry(raw) || ::fstatat(fd_, raw.constData(), &st, 0) != 0 || !S_ISREG(st.st_mode))
        return false;
    out = FileEntry{name, st.st_size, st.st_mtim.tv_sec, false};
    return true;
}

FolderLookup::Kind FolderLookup::look(const QString& name, FileEntry& out) const {
    if (name.isEmpty())
        return Kind::None;
    const Name* e = entry(enc(name));
    if (!e)
        return Kind::None;
    if (e->type == DT_LNK)
        return Kind::Link;
    if (e->type != DT_REG && e->type != DT_UNKNOWN)
        return Kind::None;
    // Read now: a file replaced by a link since the folder was read is a link.
    return lookIn(fd_, name, out);
}

FolderLookup::Kind lookIn(int folderFd, const QString& name, FileEntry& out) {
    if (name.isEmpty())
        return FolderLookup::Kind::None;
    // Not followed: a file replaced by a link is a link.
    struct stat st {};
    if (::fstatat(folderFd, enc(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return FolderLookup::Kind::None;
    if (S_ISLNK(st.st_mode))
        return FolderLookup::Kind::Link;
    if (!S_ISREG(st.st_mode))
        return FolderLookup::Kind::None;
    out = FileEntry{name, st.st_size, st.st_mtim.tv_sec, false};
    return FolderLookup::Kind::File;
}

Presence FolderLookup::presenceOf(const QByteArray& raw, bool& isFolder) const {
    isFolder = false;
    if (error_)
        return Presence::Unknown;
    const Name* e = entry(raw);
    if (!e)
        return Presence::Absent;
    struct stat st {};
    isFolder = e->type == DT_DIR || ((e->type == DT_LNK || e->type == DT_UNKNOWN) &&
                                     ::fstatat(fd_, raw.constData(), &st, 0) == 0 && S_ISDIR(st.st_mode));
    return Presence::Present;
}

QString FolderLookup::otherSpelling(const QString& name) const {
    const QString folded = name.toCaseFolded();
    for (const Name& e : index_) {
        bool refused = false;
        const QString other = decodeName(QByteArray(e.name.data(), e.name.size()).constData(), refused);
        if (!refused && other != name && other.toCaseFolded() == folded)
            return other;
    }
    return QString();
}

std::vector<FolderEntry> listFolderEntries(const QString& folder, UnreadableEntries* unreadable) {
    std::vector<FolderEntry> out;
    UnreadableEntries failed;
    const int fault = entryFault(folder);
    readEntries(folder, [&](int dfd, unsigned char type, const char* n) {
        bool link = false;
        struct stat st {};
        int err = 0;
        bool refused = false;
        if (isFolderOrLinkToOne(dfd, type, n, link, st, err, fault))
            out.push_back(FolderEntry{decodeName(n, refused), link});
        else if (err)
            failed.push_back(UnreadableEntry{decodeName(n, refused), err});
    });
    sortEntries(out);
    sortEntries(failed);
    passUnreadable(std::move(failed), unreadable);
    return out;
}

QStringList listFolders(const QString& folder) {
    QStringList out;
    for (FolderEntry& e : listFolderEntries(folder))
        out << std::move(e.name);
    return out;
}

bool isRefusedName(const QString& path) {
    const QString p = withoutTrailingSeparator(path);
    const QString name = lastPiece(p);
    if (!name.contains(QLatin1Char('?')) || faultFor(p))
        return false;
    struct stat st {};
    if (::lstat(enc(p).constData(), &st) == 0)
        return false; // '?' is an ordinary character of a name that is there as written
    Fd d;
    d.fd = openFolder(enc(withTrailingSeparator(parentPath(p))));
    if (d.fd < 0)
        return false;
    bool found = false;
    readOpenFolder(d.fd, [&](int, unsigned char, const char* n) {
        bool refused = false;
        if (!found && decodeName(n, refused) == name && refused)
            found = true;
    });
    return found;
}

bool matchesPattern(const QString& name, const QString& pattern) {
    const CompiledPattern& c = compiled(pattern);
    if (c.all)
        return true;
    if (c.globs.isEmpty())
        return false;
    const QString n = name.toCaseFolded();
    for (const QString& g : c.globs)
        if (globMatch(n.constData(), n.size(), g.constData(), g.size()))
            return true;
    return false;
}

} // namespace platform
