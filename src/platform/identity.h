#pragma once
// What a path is: the status of a file, the identity of a folder, and whether one folder lies in another.
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <vector>

namespace platform {

struct FileInfo {
    bool exists = false;
    bool isFile = false;
    bool isDir = false;
    bool isLink = false;
    qint64 size = 0;
    qint64 mtime = 0;
    // What tells a file from another put in its place or written to meanwhile.
    qint64 mtimeNs = 0; // the nanoseconds of mtime
    // When the entry itself was last put in place or changed (ctime), in nanoseconds since the
    // epoch: unlike mtime, no copy that keeps times can set it back.
    qint64 changedNs = 0;
    quint64 device = 0;
    quint64 inode = 0;
};

// Status of a path (links followed; isLink tells whether the path itself is a link).
FileInfo fileInfo(const QString& path);
// The same for the entry named as `path`'s last piece in the opened folder `folder` (fileInfo of
// `path` where `folder` is -1). The fault hook goes by `path`.
FileInfo fileInfoIn(int folder, const QString& path);
// Why the status of the entry fileInfoIn reads could not be read: an errno, or 0 when it was read
// or nothing is there. The fault hook goes by `path`.
int statusErrorIn(int folder, const QString& path);
bool fileExists(const QString& path);   // a regular file (or a link to one)
bool folderExists(const QString& path); // a folder (or a link to one)
qint64 fileTime(const QString& path);   // throws 53 when missing
qint64 fileSize(const QString& path);   // throws 53 when missing

// Identity of a folder on disk (links followed), so folder walks can refuse to enter a folder
// that is already on the path being walked. {0, 0} when it cannot be read.
struct FolderId {
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FolderId&) const = default;
};
FolderId folderId(const QString& path);

// A folder known by what it is, not by how it was written: its resolved path (resolvedPath) and
// the identity of the deepest part of it that exists and of each folder above that, up to "/".
// The pieces not made yet follow as text. Comparing identities sees a second name for one folder
// (a bind mount, a letter-case file system) where comparing paths would not.
struct PlacedFolder {
    struct Step {
        FolderId id;
        bool mountRoot = false; // where a bind mount could give it a second name
        bool unknown = false;   // it may be there, but the system did not tell what it is
    };
    QString path;
    std::vector<Step> chain; // [0] the deepest folder that exists, then each one above it
    QStringList missing;     // the pieces below chain[0] that do not exist yet
    bool unknown = false;    // a folder on the way did not tell what it is: it may be any folder
    bool exists() const { return missing.isEmpty() && !chain.empty(); }
};
PlacedFolder placeFolder(const QString& path);
// `a` is `b` or lies inside it. Where either is unknown, it may be: true.
bool isSameOrInside(const PlacedFolder& a, const PlacedFolder& b);
// The identity of an existing folder (links followed) and whether it is the root of a mount;
// {0, 0} when there is nothing at `path`. Read with statx, or with stat where statx does not
// answer (then every folder counts as a possible mount root); where neither answers, unknown.
// Honours standInIdentity, and the fault hook for stat.
PlacedFolder::Step folderStep(const QString& path);
// Tests: `alias` is taken for a second name of `folder` (as a bind mount of it would be), where
// the test may not mount one. An empty alias removes every stand-in.
void standInIdentity(const QString& alias, const QString& folder);
// Tests: statx fails with `err` (0: it answers again), as under a C library that lacks it.
void failStatx(int err);

// The bytes an unprivileged writer may still put on the disk that holds `path` (or its nearest
// existing parent); -1 when that cannot be told.
qint64 freeBytes(const QString& path);

} // namespace platform
