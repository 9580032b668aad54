#include "platform/trash.h"

#include "platform/copy.h"
#include "platform/dir_entries.h"
#include "platform/errors.h"
#include "platform/files_internal.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

void removeFile(const QString& path, int folder) {
    checkFault(path);
    const int done = folder < 0 ? ::unlink(enc(path).constData())
                                : ::unlinkat(folder, enc(lastPiece(path)).constData(), 0);
    if (done != 0)
        throwErrno(errno);
}

void removeFolder(const QString& path) {
    checkFault(path);
    if (::rmdir(enc(path).constData()) != 0)
        throwErrno(errno);
}

namespace {
// Works on the raw bytes of names, so that names that are not valid UTF-8 go too.
void removeTree(const QByteArray& path) {
    struct stat lst {};
    if (::lstat(path.constData(), &lst) != 0)
        throwErrno(errno);
    if (!S_ISDIR(lst.st_mode)) {
        if (::unlink(path.constData()) != 0)
            throwErrno(errno);
        return;
    }
    DIR* d = ::opendir(path.constData());
    if (!d)
        throwErrno(errno);
    std::vector<QByteArray> children;
    while (dirent* e = ::readdir(d))
        if (!isDotOrDotDot(e->d_name))
            children.emplace_back(e->d_name);
    ::closedir(d);
    for (const QByteArray& c : children)
        removeTree(path + '/' + c);
    if (::rmdir(path.constData()) != 0)
        throwErrno(errno);
}
} // namespace

void removeFolderRecursively(const QString& path) {
    checkFault(path);
    removeTree(enc(withoutTrailingSeparator(path)));
}

void deleteForGood(const QString& path) {
    removeFolderRecursively(path);
}

namespace {
std::function<bool(const QString&, QString*)>& trashMoveHook() {
    static std::function<bool(const QString&, QString*)> hook;
    return hook;
}

// The trash folder `inTrash` went into is the one meant: the home trash, or a trash at the top of
// the disk the item lay on (".Trash-UID", or "UID" in ".Trash"), never a folder Qt falls back to.
bool insideTrashMeant(const QString& inTrash, quint64 device) {
    const QString files = parentPath(inTrash);
    if (lastPiece(files) != QLatin1String("files"))
        return false;
    const QString trash = parentPath(files);
    const FolderId at = folderId(trash);
    if (at.inode == 0)
        return false;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!data.isEmpty() && folderId(joinPath(data, QStringLiteral("Trash"))) == at)
        return true;
    if (at.device != device)
        return false;
    const QString uid = QString::number(::getuid());
    QString top;
    if (lastPiece(trash) == QStringLiteral(".Trash-") + uid)
        top = parentPath(trash);
    else if (lastPiece(trash) == uid && lastPiece(parentPath(trash)) == QLatin1String(".Trash"))
        top = parentPath(parentPath(trash));
    else
        return false;
    return top == QLatin1String("/") || folderStep(top).mountRoot;
}

// Takes back a move to the trash: the item to its place (never over anything), its record away;
// with `noTrash`, the folders made for a trash that was none too, when nothing else is in them.
void putBack(const QString& inTrash, const QString& path, bool noTrash) {
    const QString trash = parentPath(parentPath(inTrash));
    if (::renameat2(AT_FDCWD, enc(inTrash).constData(), AT_FDCWD, enc(path).constData(), RENAME_NOREPLACE) !=
        0)
        throwErrno(errno);
    const QString info =
        joinPath(joinPath(trash, QStringLiteral("info")), lastPiece(inTrash) + QStringLiteral(".trashinfo"));
    ::unlink(enc(info).constData());
    if (!noTrash)
        return;
    ::rmdir(enc(joinPath(trash, QStringLiteral("info"))).constData());
    ::rmdir(enc(joinPath(trash, QStringLiteral("files"))).constData());
}
} // namespace

void setTrashMoveHook(std::function<bool(const QString& path, QString* inTrash)> hook) {
    trashMoveHook() = std::move(hook);
}

QString moveToTrash(const QString& path, const FileInfo* expected) {
    checkFault(path);
    const QString p = withoutTrailingSeparator(path);
    struct stat lst {};
    if (::lstat(enc(p).constData(), &lst) != 0)
        throwErrno(errno);
    // Qt would look for a free record name for ever.
    if (enc(lastPiece(p)).size() > kTrashNameMax)
        throw RunError{75, QStringLiteral("Namnet är för långt för papperskorgen")};
    // Without the user's data folder Qt cannot make the home trash and moves the item into
    // "files/" of the current folder instead, where nobody would look for it.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!data.isEmpty())
        QDir().mkpath(data);
    QString inTrash;
    if (!(trashMoveHook() ? trashMoveHook()(p, &inTrash) : QFile::moveToTrash(p, &inTrash)))
        throwError(75);
    if (inTrash.isEmpty() || !infoAt(enc(inTrash)).exists)
        throwError(75);
    if (!insideTrashMeant(inTrash, quint64(lst.st_dev))) {
        putBack(inTrash, p, true);
        throw RunError{75, QStringLiteral("Papperskorgen kunde inte användas")};
    }
    if (expected && !sameFile(*expected, infoAt(enc(inTrash)))) {
        putBack(inTrash, p, false);
        throw RunError{kTargetChanged,
                       QStringLiteral("Målfilen ändrades under kopieringen och ersattes inte")};
    }
    // The result is checked: the path must really be gone. A file saved there meanwhile, after
    // the old one went, is the user's: it stays, and the copy is not put in its place.
    if (::lstat(enc(p).constData(), &lst) == 0) {
        if (expected)
            throw RunError{kTargetChanged,
                           QStringLiteral("Målfilen ändrades under kopieringen och ersattes inte")};
        throwError(75);
    }
    return inTrash;
}

void renamePath(const QString& from, const QString& to) {
    checkFault(from);
    checkFault(to);
    if (::rename(enc(from).constData(), enc(to).constData()) != 0)
        throwErrno(errno);
}

} // namespace platform
