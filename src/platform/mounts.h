#pragma once
#include <QString>
#include <QStringList>
#include <vector>

namespace platform {

// One line of this process's mount table (/proc/self/mountinfo), its names unescaped.
struct MountEntry {
    QString device; // major:minor
    QString root;   // the folder of the file system mounted
    QString point;
    QString type;
    QString source;
};
// The mount table as the kernel has it now, in its order (a later mount over an earlier one).
std::vector<MountEntry> mountTable();

// Every mount point of this process, as the kernel names it.
QStringList mountPoints();
// The mount points of file systems served over a network or by a program (FUSE): a look at them
// may wait as long as the server does not answer.
QStringList remoteMountPoints();

} // namespace platform
