#pragma once
#include <QMap>
#include <QString>
#include <QStringList>

namespace platform {

// What file system a folder (links followed) lies on, as the system names it: "uuid <UUID> <root>"
// where its device carries a UUID (a FUSE disk on a block device too), else "enhet <major>:<minor>
// <source> <type> <root>" (tmpfs, a share), <root> being the folder of the file system mounted.
// Empty when the folder cannot be looked at. The mount table and the UUIDs are read once for all.
QMap<QString, QString> diskIdentities(const QStringList& folders);

// The folders among `folders` that lie on another file system than the folder above them, whose
// text is the folder's text without its last piece (a mount point, a link to another disk). One
// status read a folder; what cannot be read is left out.
QStringList foldersOnAnotherDisk(const QStringList& folders);

} // namespace platform
