#pragma once
#include <QMap>
#include <QString>
#include <QStringList>

namespace platform {

// What file system a folder (links followed) lies on, as the system names it: "uuid <UUID> <root>"
// where its device carries a UUID (a FUSE disk on a block device too), else "enhet <major>:<minor>
// <source> <type> <root>" by its block device, else "källa <source> <type> <root>" by what was
// mounted (an encrypted FUSE vault, an overlay, a share), whose device number is new at each mount;
// <root> is the folder of the file system mounted. A file system in memory (tmpfs), whose numbers
// the next one reuses, is "minne" and no disk to remember. Empty when the folder cannot be looked
// at. The mount table and the UUIDs are read once for all.
QMap<QString, QString> diskIdentities(const QStringList& folders);
// Whether an identity names a disk worth remembering: not empty, not a file system in memory
// (also as an older memory file wrote one).
bool rememberedDisk(const QString& identity);
// Whether the remembered identity and the one now are the same disk; a remembered one of the
// older kind "enhet <number> <source> <type> <root>" of a device without a block device (an
// anonymous number, or "nät" for a share) is the disk now mounted from the same source.
bool sameDisk(const QString& remembered, const QString& now);

// The folders among `folders` that lie on another file system than the folder above them, whose
// text is the folder's text without its last piece (a mount point, a link to another disk). One
// status read a folder; what cannot be read is left out.
QStringList foldersOnAnotherDisk(const QStringList& folders);

} // namespace platform
