#pragma once
// Removing files and folders, for good or to the trash, and renaming.
#include "platform/identity.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace platform {

// Deletes a file (a link is removed as a link); with `folder`, the entry of that opened folder
// named as `path`'s last piece.
void removeFile(const QString& path, int folder = -1);
// Deletes an empty folder.
void removeFolder(const QString& path);
// Deletes a folder with everything inside; links inside are removed as links, never followed.
void removeFolderRecursively(const QString& path);
// Deletes a file, a link or a whole folder for good.
void deleteForGood(const QString& path);
// Moves a file or folder to the freedesktop trash; a link goes as the link. Returns where it went.
// (The path's folder is opened as the path leads, and the item moved as moveToTrashAt moves it.)
// Throws when that failed (the path is then left where it was): a name the trash cannot record
// (kTrashNameMax), or a move that did not end inside the trash meant (the home trash, or the trash
// at the top of the item's own disk) is refused and moved back. With `expected`, what went must be
// that file (fileInfo): anything else (a save landing meanwhile) is put back and
// RunError{kTargetChanged, ...} thrown.
QString moveToTrash(const QString& path, const FileInfo* expected = nullptr);
// The same for the entry `raw` (its name's bytes) of the opened folder `folder`, named `path`:
// what is there now goes, a link as the link, whatever `path` leads to meanwhile. It is renamed
// into the trash of its own file system (the home trash where it lies on the user's data folder's
// mount, else the trash at the top of its mount), never copied: a trash elsewhere refuses it.
QString moveToTrashAt(int folder, const QByteArray& raw, const QString& path,
                      const FileInfo* expected = nullptr);
// The longest name, in bytes, the trash takes: its record adds ".trashinfo" and, where the trash
// holds that name already, a number.
inline constexpr int kTrashNameMax = 240;
// Tests: moves `path` as the trash would and tells where it went (false: refused). An empty
// function gives the trash back to the system.
void setTrashMoveHook(std::function<bool(const QString& path, QString* inTrash)> hook);
// Renames (moves within one file system).
void renamePath(const QString& from, const QString& to);

} // namespace platform
