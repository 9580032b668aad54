#pragma once
#include "platform/dir_entries.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Small files of the program's own kept inside a folder it has opened (a backup's record): read
// and written through the folder's handle, never through a link.
namespace platform {

// The folder at `path` (links followed), opened to read what is in it; a handle below 0 when it
// cannot be opened.
Fd openFolderAt(const QString& path);
// The content of the plain file `name` in the opened folder `folder`, at most `limit` bytes;
// nullopt when there is no such plain file (a link is none) or it is longer. Throws RunError when
// it cannot be read.
std::optional<QByteArray> readSmallFileIn(int folder, const QByteArray& name, qint64 limit = 4096);
// Writes `data` as the file `name` in the opened folder `folder`, whole: through a temporary
// beside it, synced and then renamed over the old one. Throws RunError; a failure leaves the old.
void writeSmallFileIn(int folder, const QByteArray& name, const QByteArray& data);

} // namespace platform
