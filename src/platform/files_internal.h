#pragma once
// Small helpers shared by the file layer's sources (listing, identity, copying, the trash).
#include "platform/identity.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

// A path as the system calls take it.
inline QByteArray enc(const QString& p) {
    return QFile::encodeName(p);
}

// fileInfo of a path already encoded (relative to the folder `dfd`), without the fault hook.
inline FileInfo infoAt(const QByteArray& path, int dfd = AT_FDCWD) {
    FileInfo fi;
    struct stat st {};
    if (::fstatat(dfd, path.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return fi;
    fi.exists = true;
    fi.isLink = S_ISLNK(st.st_mode);
    if (fi.isLink && ::fstatat(dfd, path.constData(), &st, 0) != 0)
        return fi;
    fi.isFile = S_ISREG(st.st_mode);
    fi.isDir = S_ISDIR(st.st_mode);
    fi.size = st.st_size;
    fi.mtime = st.st_mtim.tv_sec;
    fi.mtimeNs = st.st_mtim.tv_nsec;
    fi.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    fi.device = st.st_dev;
    fi.inode = st.st_ino;
    return fi;
}

// The same file, unchanged: what tells a file from another put in its place or written to meanwhile.
inline bool sameFile(const FileInfo& a, const FileInfo& b) {
    if (!a.exists || !b.exists)
        return a.exists == b.exists;
    return a.isLink == b.isLink && a.isFile == b.isFile && a.size == b.size && a.mtime == b.mtime &&
           a.mtimeNs == b.mtimeNs && a.device == b.device && a.inode == b.inode;
}

} // namespace platform
