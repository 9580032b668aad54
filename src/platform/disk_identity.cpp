#include "platform/disk_identity.h"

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

// /proc/self/mountinfo escapes blanks, tabs, line breaks and backslashes as three octal digits.
QString unescaped(const QByteArray& field) {
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int c = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out += char(c);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return QFile::decodeName(out);
}

struct Mount {
    QString device; // major:minor
    QString root;   // the folder of the file system mounted
    QString point;
    QString type;
    QString source;
};

std::vector<Mount> mountTable() {
    std::vector<Mount> out;
    QFile f(QStringLiteral("/proc/self/mountinfo"));
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-");
        if (fields.size() < 5 || dash < 5 || dash + 2 >= fields.size())
            continue;
        out.push_back({QString::fromLatin1(fields[2]), unescaped(fields[3]), unescaped(fields[4]),
                       QString::fromLatin1(fields[dash + 1]), unescaped(fields[dash + 2])});
    }
    return out;
}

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

} // namespace

QMap<QString, QString> diskIdentities(const QStringList& folders) {
    QMap<QString, QString> out;
    if (folders.isEmpty())
        return out;
    const std::vector<Mount> table = mountTable();
    std::optional<QHash<dev_t, QString>> ids; // read at the first disk on a block device
    for (const QString& folder : folders) {
        struct stat st {};
        if (::stat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            out.insert(folder, QString());
            continue;
        }
        // The mount the kernel finds the folder on: the last one over the deepest point above it.
        const QString resolved = withoutTrailingSeparator(resolvedPath(folder));
        const QString device = QStringLiteral("%1:%2").arg(major(st.st_dev)).arg(minor(st.st_dev));
        const Mount* found = nullptr;
        for (const Mount& m : table)
            if (atOrBelow(resolved, m.point) && (!found || m.point.size() >= found->point.size()))
                found = &m;
        if (!found || found->device != device) {
            // Not found as written (a file system that shows another device than its mount's).
            out.insert(folder, QStringLiteral("enhet ") + device);
            continue;
        }
        std::vector<dev_t> devices{st.st_dev};
        if (found->source.startsWith(QLatin1String("/dev/"))) {
            struct stat source {};
            if (::stat(QFile::encodeName(found->source).constData(), &source) == 0 && S_ISBLK(source.st_mode))
                devices.push_back(source.st_rdev);
        }
        QString uuid;
        if (major(st.st_dev) != 0 || devices.size() > 1) {
            if (!ids)
                ids = uuids();
            for (dev_t d : devices)
                if (ids->contains(d))
                    uuid = ids->value(d);
        }
        out.insert(
            folder,
            uuid.isEmpty()
                ? QStringLiteral("enhet %1 %2 %3 %4").arg(device, found->source, found->type, found->root)
                : QStringLiteral("uuid %1 %2").arg(uuid, found->root));
    }
    return out;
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
