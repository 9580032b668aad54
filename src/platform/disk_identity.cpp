#include "platform/disk_identity.h"

#include "platform/mounts.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <vector>

namespace platform {

namespace {

bool atOrBelow(const QString& path, const QString& point) {
    return point == QLatin1String("/") || path == point || path.startsWith(point + QLatin1Char('/'));
}

// The UUID of each block device that has one.
QHash<dev_t, QString> uuids() {
    QHash<dev_t, QString> out;
    const QString dir = QStringLiteral("/dev/disk/by-uuid");
    for (const QString& name : QDir(dir).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        struct stat st {};
        if (::stat(QFile::encodeName(dir + QLatin1Char('/') + name).constData(), &st) == 0 &&
            S_ISBLK(st.st_mode))
            out.insert(st.st_rdev, name);
    }
    return out;
}

const QString kInMemory = QStringLiteral("minne");

// A file system in memory: gone with its mount, its device number reused by the next one.
bool inMemory(const QString& type) {
    return type == QLatin1String("tmpfs") || type == QLatin1String("ramfs");
}

} // namespace

QMap<QString, QString> diskIdentities(const QStringList& folders) {
    QMap<QString, QString> out;
    if (folders.isEmpty())
        return out;
    const std::vector<MountEntry> table = mountTable();
    std::optional<QHash<dev_t, QString>> ids; // read at the first disk on a block device
    for (const QString& folder : folders) {
        struct stat st {};
        if (::stat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            out.insert(folder, QString());
            continue;
        }
        // The mount the kernel finds the folder on: the last one over the deepest point above it.
        const QString resolved = withoutTrailingSeparator(resolvedPath(folder));
        const MountEntry* found = nullptr;
        for (const MountEntry& m : table)
            if (atOrBelow(resolved, m.point) && (!found || m.point.size() >= found->point.size()))
                found = &m;
        if (!found) {
            out.insert(folder, QString()); // a device number alone names no disk
            continue;
        }
        // The mount's own number: a subvolume shows the folder another one than its disk's.
        const QStringList numbers = found->device.split(QLatin1Char(':'));
        const dev_t mounted = makedev(numbers.value(0).toUInt(), numbers.value(1).toUInt());
        std::vector<dev_t> devices{mounted};
        if (found->source.startsWith(QLatin1String("/dev/"))) {
            struct stat source {};
            if (::stat(QFile::encodeName(found->source).constData(), &source) == 0 && S_ISBLK(source.st_mode))
                devices.push_back(source.st_rdev);
        }
        QString uuid;
        if (major(mounted) != 0 || devices.size() > 1) {
            if (!ids)
                ids = uuids();
            for (dev_t d : devices)
                if (ids->contains(d))
                    uuid = ids->value(d);
        }
        if (!uuid.isEmpty()) {
            out.insert(folder, QStringLiteral("uuid %1 %2").arg(uuid, found->root));
            continue;
        }
        // Without a UUID: a block device by its own number; anything else by what was mounted, as
        // its device number is given anew at each mount (and a tmpfs's reused by the next one).
        if (devices.size() > 1 || major(mounted) != 0) {
            const dev_t block = devices.back();
            out.insert(folder, QStringLiteral("enhet %1:%2 %3 %4 %5")
                                   .arg(major(block))
                                   .arg(minor(block))
                                   .arg(found->source, found->type, found->root));
        } else if (inMemory(found->type)) {
            out.insert(folder, kInMemory);
        } else {
            out.insert(folder, QStringLiteral("källa %1 %2 %3").arg(found->source, found->type, found->root));
        }
    }
    return out;
}

bool rememberedDisk(const QString& identity) {
    if (identity.isEmpty() || identity == kInMemory)
        return false;
    // An older memory's tmpfs: "enhet 0:<n> <source> tmpfs <root>".
    const QStringList parts = identity.split(QLatin1Char(' '));
    return !(parts.value(0) == QLatin1String("enhet") && parts.value(1).startsWith(QLatin1String("0:")) &&
             inMemory(parts.value(3)));
}

bool sameDisk(const QString& remembered, const QString& now) {
    if (remembered == now)
        return true;
    // Of the older kind: "enhet 0:<n> ..." or "enhet nät ...", then source, type and root.
    const QString older = QStringLiteral("enhet ");
    if (!remembered.startsWith(older) || !now.startsWith(QStringLiteral("källa ")))
        return false;
    const qsizetype gap = remembered.indexOf(QLatin1Char(' '), older.size());
    const QString number = remembered.mid(older.size(), gap - older.size());
    if (gap < 0 || !(number.startsWith(QLatin1String("0:")) || number == QStringLiteral("nät")))
        return false;
    return remembered.mid(gap + 1) == now.mid(QStringLiteral("källa ").size());
}

QStringList foldersOnAnotherDisk(const QStringList& folders) {
    QHash<QString, dev_t> devices;
    auto deviceOf = [&](const QString& folder, bool& ok) -> dev_t {
        const auto it = devices.constFind(folder);
        if (it != devices.constEnd()) {
            ok = true;
            return *it;
        }
        struct stat st {};
        ok = ::stat(QFile::encodeName(folder).constData(), &st) == 0;
        if (ok)
            devices.insert(folder, st.st_dev);
        return st.st_dev;
    };
    QStringList out;
    for (const QString& folder : folders) {
        const QString f = withoutTrailingSeparator(folder);
        const qsizetype cut = f.lastIndexOf(QLatin1Char('/'));
        if (!f.startsWith(QLatin1Char('/')) || cut < 0 || f.size() < 2)
            continue;
        bool ok = false, parentOk = false;
        const dev_t own = deviceOf(f, ok);
        const dev_t parent = deviceOf(cut == 0 ? QStringLiteral("/") : f.left(cut), parentOk);
        if (ok && parentOk && own != parent)
            out << folder;
    }
    return out;
}

} // namespace platform
