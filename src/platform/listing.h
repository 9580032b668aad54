#pragma once
// Reading folders: listings of files and folders, counts, lookups by name, name order and file patterns.
#include "platform/identity.h"
#include "platform/presence.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

// A reading of a folder older than this is no reading of the folder as it is now: it is read again.
constexpr auto kFreshReading = std::chrono::seconds(1);

// What one reading of a folder told: its entries' names and the types the folder gave them, the
// folder's identity, and when it was read (made just before the reading).
struct KeptListing {
    QByteArray entries; // each a type byte, then the name and its NUL
    FolderId id;
    std::chrono::steady_clock::time_point at = std::chrono::steady_clock::now();
    // Where the folder's change time tells whether its entries changed since (a local disk), the
    // system clock just before the reading; else unset, and the reading is good for a moment only.
    std::optional<std::chrono::system_clock::time_point> since;

    // Marks a reading about to be made of a folder on a local disk.
    void readingNow() { since = std::chrono::system_clock::now(); }

    void add(unsigned char type, const char* name) {
        entries.append(char(type));
        entries.append(name, qsizetype(std::strlen(name)) + 1);
    }
    // Hands each entry to `each(fd, type, name)`, as reading the folder `fd` would.
    template <typename F> void replay(int fd, F&& each) const {
        for (const char *p = entries.constData(), *end = p + entries.size(); p < end;) {
            const auto type = static_cast<unsigned char>(*p++);
            each(fd, type, p);
            p += std::strlen(p) + 1;
        }
    }
};

// The readings of a run's source folders by its first pass (the count, or the structure refresh
// before it), kept so that what reads a folder after it within a moment (the mirror, the copy)
// need not list it again. The count's are bounded, and kept only for a job whose folders all fit:
// of a bigger job only the first few would be, sparing few listings at the cost of a lookup for
// every folder. The structure refresh's are all kept: it holds a reading of every folder for the
// count anyway. Filled by one thread; looked in from several once filled.
class KeptListings {
  public:
    // About what a kept folder costs beside its entries.
    static constexpr qsizetype kFolderCost = 256;
    static constexpr qsizetype kBudget = 1536 * 1024;

    // Whether the count keeps its readings of a job of `folders` folders at all.
    static bool worthKeeping(qsizetype folders) { return folders <= kBudget / kFolderCost; }

    // A reading made now may still be kept.
    bool hasRoom() const { return spent_ < kBudget; }
    // Takes what keeping `listing` costs from the budget; false once it is spent. Safe from the
    // threads that read.
    bool claim(const KeptListing& listing);
    // Keeps a claimed `listing` of `folder`; one of no known identity is not kept.
    void keep(const QString& folder, KeptListing&& listing);
    // The reading of `folder`, when the folder opened as `fd` is still the folder read and has not
    // changed since: read less than a moment ago, or, where its change time tells, not changed
    // since a while before it was read; null else.
    const KeptListing* fresh(const QString& folder, int fd) const;
    void clear();

  private:
    QHash<QString, KeptListing> kept_;
    std::atomic<qsizetype> spent_{0};
};

struct FileEntry {
    QString name;         // name within the folder
    qint64 size = 0;      // bytes
    qint64 mtime = 0;     // modification time, whole seconds since the epoch (UTC)
    bool refused = false; // the name on disk is not valid UTF-8 or holds a control character;
                          // `name` then shows '?' in their place and cannot be opened
};

// An entry a listing saw but could not read (its status, or its opening), with the errno: never
// taken for an entry that is not there. An entry that only leads nowhere (a dangling link, one gone
// since the listing) is no such entry.
struct UnreadableEntry {
    QString name; // within the folder
    int error = 0;
};
using UnreadableEntries = std::vector<UnreadableEntry>;

// Case-insensitive Swedish order of names (å, ä, ö after z); names equal but for case keep a
// fixed order.
void sortNames(QStringList& names);
bool lessName(const QString& a, const QString& b);

// The regular files of a folder (and links to regular files), sorted; never FIFOs, sockets or
// devices. Hidden names are listed; only "." and ".." are skipped. The status is read of the
// files only (and of links), not of the folders and other entries beside them.
std::vector<FileEntry> listFiles(const QString& folder);
// The same, only the files whose names match `pattern` (see matchesPattern). An entry of such a
// name whose status cannot be read goes to `unreadable`; without it, the listing throws for it.
// Fault hook: injectFault(folder + "#enter", err) makes every entry's status and opening fail with
// `err`, as in a folder that can be listed but not entered (mode 644).
std::vector<FileEntry> listFiles(const QString& folder, const QString& pattern,
                                 UnreadableEntries* unreadable = nullptr);
QStringList listFileNames(const QString& folder);
// How many files listFiles(folder, pattern) would list, leaving out a killed copy's temporary
// files (not links of such a name). Cheaper: nothing is sorted, and only entries whose type the
// folder does not tell (links, some file systems) have their status read.
long countFiles(const QString& folder, const QString& pattern);

// A folder opened to be listed. Opening it tells whether it is there (links followed) as
// folderExists would, so a caller that lists what it finds reads no status first.
class ChainFolder;

class OpenedFolder {
  public:
    explicit OpenedFolder(const QString& folder);
    // `folder` opened by the caller as `fd` (SourceCursor), which keeps it open while this is used.
    OpenedFolder(const QString& folder, int fd);
    // `folder` as a descent holds it: open while this, or whoever takes held(), keeps it.
    OpenedFolder(const QString& folder, std::shared_ptr<const ChainFolder> held);
    ~OpenedFolder();
    OpenedFolder(const OpenedFolder&) = delete;
    OpenedFolder& operator=(const OpenedFolder&) = delete;
    // folderExists(folder), from the opening; a folder that is there but cannot be read counts.
    bool exists() const { return exists_; }
    // The path is longer than the system lets a program open; whether it exists cannot be told.
    bool pathTooLong() const { return error_ == ENAMETOOLONG; }
    // No right to pass a folder above it: whether it exists cannot be told.
    bool unreachable() const { return !exists_ && (error_ == EACCES || error_ == EPERM); }
    // The errno of the opening, 0 when it was opened.
    int error() const { return error_; }
    const QString& path() const { return folder_; }
    // listFiles(folder, pattern, unreadable), read from the handle (once), or from `kept` when given
    // (a reading of this folder); throws as listFiles does.
    std::vector<FileEntry> files(const QString& pattern, UnreadableEntries* unreadable = nullptr,
                                 const KeptListing* kept = nullptr) const;
    // Lets go of the handle; what the opening told stays.
    void close();
    // The handle, -1 once closed or where the folder could not be opened.
    int fd() const { return fd_; }
    // The descent's own hold on the folder, where it came from one: kept, it keeps the handle open.
    const std::shared_ptr<const ChainFolder>& held() const { return held_; }

  private:
    QString folder_;
    int fd_ = -1;
    std::shared_ptr<const ChainFolder> held_;
    bool owned_ = true;
    int error_ = 0; // of the opening
    bool exists_ = false;
};

// Looks up files of one folder by name. The names are read once, without status or sorting;
// the status of a found name is read when asked, so a file that changed since is seen as it is
// now. A folder that is missing or cannot be listed holds nothing; error() tells the second.
class FolderLookup {
  public:
    explicit FolderLookup(const QString& folder);
    // The same for `folder` opened by the caller (`folderFd`): read, and looked in, through it
    // (it must stay open while the lookup is used, and is not read by anything else meanwhile).
    // With `kept` (a reading of this folder), its names are taken from it.
    FolderLookup(int folderFd, const QString& folder, const KeptListing* kept = nullptr);
    ~FolderLookup();
    FolderLookup(const FolderLookup&) = delete;
    FolderLookup& operator=(const FolderLookup&) = delete;
    // The regular file (or link to one) `name`; false when the folder holds none by that name.
    bool find(const QString& name, FileEntry& out) const;
    // What the entry `name` is itself, a link not followed: a regular file (`out` filled), a link
    // (whatever it leads to, if anything), or none of these. The folder's listing tells a link
    // without a status read.
    enum class Kind { None, File, Link };
    Kind look(const QString& name, FileEntry& out) const;
    // A name the folder held when it was read that differs from `name` only in letter case; empty
    // when there is none.
    QString otherSpelling(const QString& name) const;
    // Whether the folder itself is there, as its opening told: present when it was opened, absent
    // when it or a folder on its way is not there, unknown for any other failure.
    Presence presence() const {
        return fd_ >= 0 ? Presence::Present : error_ == 0 ? Presence::Absent : Presence::Unknown;
    }
    // Whether the entry of the name `raw` (its bytes on disk) is there, a link not followed, as the
    // folder's names tell it: Absent when it held no such name when it was read, Unknown when it
    // could not be read. `isFolder` tells a folder or a link that leads to one; only a link, or an
    // entry of a type the folder does not tell, has its status read.
    Presence presenceOf(const QByteArray& raw, bool& isFolder) const;
    // The names that begin with kTemporaryPrefix, read with the others.
    const QStringList& temporaryCandidates() const { return temporary_; }
    // The errno of a folder that is there but could not be opened or read; 0 when it was read or
    // is not there at all.
    int error() const { return error_; }

  private:
    struct Name {
        QByteArrayView name; // into names_
        unsigned char type;  // as the folder told it (DT_UNKNOWN where it tells none)
        bool operator<(const Name& o) const { return name < o.name; }
    };
    const Name* entry(const QByteArray& raw) const;
    int fd_ = -1;
    bool owned_ = true; // closed with the lookup
    int error_ = 0;
    QByteArray names_;        // the names read, one after the other
    std::vector<Name> index_; // sorted by name
    QStringList temporary_;
};
// What FolderLookup::look tells of `name`, asked of the opened folder `folderFd` with one status read
// instead of a reading of its names. Where the folder's file system ignores letter case another
// spelling answers too: a caller there reads the names (FolderLookup).
FolderLookup::Kind lookIn(int folderFd, const QString& name, FileEntry& out);
// The folders of a folder (and links to folders), sorted. Only links and entries of a type the
// folder does not tell have their status read.
QStringList listFolders(const QString& folder);
struct FolderEntry {
    QString name;
    bool isLink = false; // a link to a folder
};
// The same, telling the links apart. An entry that may be a folder but whose status cannot be read
// goes to `unreadable`; without it, the listing throws for it.
std::vector<FolderEntry> listFolderEntries(const QString& folder, UnreadableEntries* unreadable = nullptr);

// Whether the entry at `path` is one whose name on disk is not text (not UTF-8, or a control
// character in it): listings show such a name with '?' in place, and that path leads nowhere.
bool isRefusedName(const QString& path);

// A file pattern as the user types it, or several separated by ";": "*.*" and "*" match every
// name, also names without a dot; "*.doc" matches case-insensitively; "?" is one character;
// "name.*" also matches "name". An empty pattern matches nothing.
bool matchesPattern(const QString& name, const QString& pattern);

} // namespace platform
