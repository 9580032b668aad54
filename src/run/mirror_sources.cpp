// The mirror pass's looks at the source folders its target folders mirror.
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "run/mirror_pass.h"

using platform::OwnTree;
using platform::Presence;

QString Mirror::Pass::sameButForCase(const QString& source) const {
    // A backup folder whose name equals a source folder's but for letter case is that folder's copy
    // (a folder renamed from Bilder to bilder), never a leftover. A file of that name is the file
    // it is: the folder's copies are no copies of it.
    QString at = platform::withoutTrailingSeparator(top);
    for (const QString& piece : source.mid(top.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        QString next = platform::joinPath(at, piece);
        if (!platform::folderExists(next)) {
            const QString other = platform::FolderLookup(at).otherSpelling(piece);
            if (other.isEmpty())
                return QString();
            next = platform::joinPath(at, other);
            if (!platform::folderExists(next))
                return QString();
        }
        at = next;
    }
    return at;
}

QString Mirror::Pass::sourceOf(const QString& targetFolder, Presence& there) const {
    const QString source = typed.sourceOf(targetFolder);
    there = platform::presence(source);
    return otherCase(source, there);
}

void Mirror::Pass::findTwins() {
    twins.clear();
    if (!folds)
        return;
    bool any = false;
    // Only the folders this pass's root mirrors.
    const QString below = platform::withTrailingSeparator(top);
    const QString topFolder = platform::withoutTrailingSeparator(top);
    for (const QString& f : typed.folders) {
        if (!f.startsWith(below) && f != topFolder)
            continue;
        const QString folder = platform::withoutTrailingSeparator(f);
        QStringList& same = twins[folder.toCaseFolded()];
        if (!same.contains(folder))
            same << folder;
        any = any || same.size() > 1;
    }
    if (!any)
        twins.clear();
}

QStringList Mirror::Pass::twinsOf(const QString& source) const {
    if (twins.isEmpty())
        return {};
    const QString folder = platform::withoutTrailingSeparator(source);
    QStringList out = twins.value(folder.toCaseFolded());
    out.removeAll(folder);
    return out;
}

bool Mirror::Pass::twinHolds(const QString& source, const QString& name) const {
    for (const QString& twin : twinsOf(source)) {
        const platform::FolderLookup names(twin);
        const QString other = names.otherSpelling(name);
        for (const QString& n : {name, other}) {
            const QString path = platform::joinPath(twin, n);
            if (!n.isEmpty() && platform::presenceNoFollow(path) == Presence::Present &&
                !platform::folderExists(path))
                return true;
        }
    }
    return false;
}

QString Mirror::Pass::otherCase(const QString& source, Presence& there) const {
    if (there == Presence::Absent && folds) {
        // A twin's folder is this one on the backup disk.
        for (const QString& twin : twinsOf(source)) {
            if (platform::folderExists(twin)) {
                there = Presence::Present;
                return platform::withTrailingSeparator(twin);
            }
        }
        const QString same = sameButForCase(source);
        if (!same.isEmpty()) {
            there = Presence::Present;
            return platform::withTrailingSeparator(same);
        }
    }
    return source;
}

void Mirror::Pass::readNames(const QString& source) {
    const int fd = src.handle->fd();
    src.names.emplace(fd, source, job.kept ? job.kept->fresh(source, fd) : nullptr);
}

void Mirror::Pass::openSource(int i, const QString& source) {
    src.names.reset();
    src.opened.reset();
    src.handle = sources.open(source);
    src.folder = i;
    src.path = source;
    // A folder the chain could not open (-1) is opened by its path, which tells why.
    if (acting)
        src.opened.emplace(src.handle->fd(), source);
    else
        readNames(source);
}

Presence Mirror::Pass::folderSource(int i, QString& source) {
    Presence there = Presence::Unknown;
    if (acting) {
        source = sourceOf(folders[size_t(i)].path, there);
    } else {
        // Its names, read for its files, tell without a look of its own whether it is there.
        source = typed.sourceOf(folders[size_t(i)].path);
        openSource(i, source);
        there = platform::volumePresent(source) ? src.names->presence() : Presence::Unknown;
        source = otherCase(source, there);
    }
    // A copy of the backup folder or the version folder is no copy of the source.
    if (there == Presence::Present && i != 0 && own.contains(source))
        there = Presence::Absent;
    if (there == Presence::Unknown)
        platform::throwError(70);
    return there;
}

bool Mirror::Pass::sourceLacks(int i, const QString& source, const OwnTree::Entry& f) {
    if (src.folder != i || src.path != source)
        openSource(i, source);
    // No path is made per file: only an error names it.
    bool isFolder = false;
    Presence sf = Presence::Unknown;
    if (acting)
        sf = src.opened->of(f.name, isFolder);
    else if (platform::faultFor(src.path, f.name)) // a fault of its own (tests)
        sf = platform::presenceNoFollow(src.path + f.name);
    else
        sf = src.names->presenceOf(f.raw, isFolder); // the copy's name is the source's
    if (sf == Presence::Unknown) {
        currentPath = src.path + f.name;
        platform::throwError(70);
    }
    // A file whose source became a folder is a leftover like a file that is gone.
    if (sf == Presence::Present && isFolder)
        sf = Presence::Absent;
    if (sf == Presence::Absent && folds) {
        if (!src.names)
            readNames(source);
        const QString other = src.names->otherSpelling(f.name);
        if (!other.isEmpty() && !platform::folderExists(platform::withTrailingSeparator(source) + other))
            sf = Presence::Present;
        else if (twinHolds(source, f.name))
            sf = Presence::Present;
    }
    return sf == Presence::Absent;
}
