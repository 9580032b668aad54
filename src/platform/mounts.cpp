/*
 * Reads this process's mount table from /proc/self/mountinfo into MountEntry records and derives
 * lists of mount points from it. The path fields are unescaped. Each call reads the file anew, and
 * a file that cannot be opened gives an empty table and empty lists.
 */
#include "platform/mounts.h"

#include <QByteArray>
#include <QFile>

namespace platform {

namespace {

// The mount table writes blanks, tabs, line breaks and backslashes as three octal digits after a
// backslash.
QString unescaped(const QByteArray& field) {
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // Only a backslash followed by three more characters is read as an escape: \040 gives
        // octal 40, a blank. A backslash whose three characters are not octal is kept as it
        // stands.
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

} // namespace

std::vector<MountEntry> mountTable() {
    std::vector<MountEntry> out;
    QFile f(QStringLiteral("/proc/self/mountinfo"));
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& line : f.readAll().split('\n')) {
        // The file system's type and source follow the " - " that ends the optional fields.
        const QList<QByteArray> fields = line.split(' ');
        // Fields 2 to 4 are major:minor, root and mount point. A line is skipped when it has no
        // lone "-" at index 5 or later, or fewer than two fields after it. This includes the empty
        // piece after the last line break.
        const qsizetype dash = fields.indexOf("-");
        if (fields.size() < 5 || dash < 5 || dash + 2 >= fields.size())
            continue;
        out.push_back({QString::fromLatin1(fields[2]), unescaped(fields[3]), unescaped(fields[4]),
                       QString::fromLatin1(fields[dash + 1]), unescaped(fields[dash + 2])});
    }
    return out;
}

QStringList mountPoints() {
    QStringList out;
    for (const MountEntry& m : mountTable())
        out << m.point;
    return out;
}

QStringList remoteMountPoints() {
    static const QStringList remote = {"fuse",   "fuseblk", "nfs",   "nfs4", "cifs",  "smb3",
                                       "smbfs",  "9p",      "ceph",  "afs",  "davfs", "glusterfs",
                                       "lustre", "sshfs",   "ncpfs", "coda"};
    QStringList out;
    for (const MountEntry& m : mountTable())
        if (remote.contains(m.type) || remote.contains(m.type.section(QLatin1Char('.'), 0, 0)))
            out << m.point;
    return out;
}

} // namespace platform
