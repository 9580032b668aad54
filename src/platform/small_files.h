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
// Temporaries a kill left of it are removed first.
void writeSmallFileIn(int folder, const QByteArray& name, const QByteArray& data);
// Makes the plain file `name` in the opened folder `folder`, or empties it; a link of that name is
// refused, never written through. Throws RunError.
void writeEmptyFileIn(int folder, const QByteArray& name);
// The same for the file at `path`, its folder opened by its path: a file of the program's own
// kept among the user's (a record in a backup or synchronised folder), whose temporary the
// mirror, the copy and the synchronisation know for the program's. Throws RunError.
void writeOwnFile(const QString& path, const QByteArray& data);
// Removes, without a word, the plain files in the opened folder `folder` that temporaryName gave
// for `stem` (with `kind`): what a killed write of the program's own left there. `formerProbe`,
// when given, also names the empty probe files an earlier version made: formerProbe followed by
// "<process>-<number>". With `minAgeSeconds`, a younger one is left (another process's, at work
// now). Failures are passed over; the next time tries again.
void removeOwnTemporariesIn(int folder, const QString& stem, const QString& kind = {},
                            const char* formerProbe = nullptr, int minAgeSeconds = 0);

} // namespace platform
