#pragma once
// Copying a file into place the safe way, the temporary files that takes, and what a disk keeps of a copy.
#include "platform/identity.h"

#include <QString>
#include <functional>

namespace platform {

// Copies `source` over `target`: writes a temporary file in the target's folder, gives it the
// source's modification time and permission bits, then renames it over the target. On any
// failure (or when `cancelled` returns true between blocks) the temporary file is removed and the
// old target is untouched. `progress` receives bytes copied so far. A cancel throws
// RunError{0, "Avbruten"} (see isCancel). Fault hooks: injectFault(target + "#write", err) makes
// the write fail after the data went into the temporary file; injectFault(target + "#time", err)
// makes setting the time fail as on a disk that does not take it (EPERM: the copy goes on).
//
// A source that changes while it is copied (its size or modification time differ from those
// read when it was opened) is not put in place either: the copy could be cut short or mixed, and
// under the source's earlier time no later run would copy it again. That throws
// RunError{kSourceChanged, ...}.
//
// `sizes`, when given, receives the source's length when the copy ended and the length written:
// what reading both files' lengths right after the copy would tell, without reading them. It
// also tells the time the copy holds once in place, read from the copy after its rename (a FUSE
// FAT driver sets it again there; NFS with root_squash refuses to set it at all).
//
// `expectedTarget`, when given, is the target as it was when the copy was decided on (fileInfo).
// A target that is no longer that file when the copy is to take its place (another time, size or
// file, or one where there was none) is the user's newer work: it is kept, the copy dropped, and
// RunError{kTargetChanged, ...} thrown. Where there was a target, the copy and it trade places in
// one step (RENAME_EXCHANGE) and what came out is compared with the expected target, so a save
// landing at the last moment is put back; file systems without that step get a look just before
// the rename. Where there was none, the rename refuses to replace anything (RENAME_NOREPLACE),
// which also catches a second name that a letter-case-folding disk takes for an existing one.
//
// `targetFolder`, when given, is the target's folder opened (and checked) by the caller: the copy
// is written and put in place through that handle only, never through the target's path, so a
// folder swapped for a link meanwhile is not written through. (placeCopy: `from` lies there too.)
//
// `sourceFolder`, when given, is the source's folder opened by the caller (kept open while the
// copy runs): the source is opened through it by its name, not by its whole path.
struct CopiedSizes {
    qint64 source = -1;
    qint64 target = -1;
    qint64 sourceTime = 0; // the source's modification time, whole seconds
    // The whole seconds the copy holds in place, and whether that is the source's time within
    // the two-second grain of a FAT disk (timeWithinGrain).
    qint64 targetTime = 0;
    bool timeKept = true;
    // Set with kTargetChanged when an entry stood at the target's name where expectedTarget said
    // there was none: made meanwhile, or another spelling that the disk takes for the same name.
    bool nameTaken = false;
};
// `copyTime` stands for `sourceTime` on a disk that keeps times in steps of two seconds, rounding
// down or up.
bool timeWithinGrain(qint64 copyTime, qint64 sourceTime);
void copyKeepTime(const QString& source, const QString& target, const std::function<bool()>& cancelled = {},
                  const std::function<void(qint64)>& progress = {}, CopiedSizes* sizes = nullptr,
                  const FileInfo* expectedTarget = nullptr, int targetFolder = -1, int sourceFolder = -1);
// Renames a complete copy made by copyKeepTime over `target` and reads again the time it holds
// there (`sizes` as copyKeepTime filled it, its times brought up to date; fault hook:
// injectFault(target + "#time", err) makes the rename reset the time, as a FUSE FAT driver's does).
// It must find at `target` exactly `expectedTarget`, as copyKeepTime puts its own copy in place: traded in
// one step where there was a file (a save landing at the last moment is put back), refusing to replace
// anything where there was none; a look just before the rename where the file system offers neither. Throws
// RunError{kTargetChanged, ...} (with sizes.nameTaken where a name came) and leaves `from` as it was.
void placeCopy(const QString& from, const QString& target, CopiedSizes& sizes, const FileInfo& expectedTarget,
               int targetFolder = -1);
// Every temporary file the program writes beside a target begins so.
inline constexpr char kTemporaryPrefix[] = ".tamrel-";
// A name for a temporary file of the program's own beside the target named `targetName`:
// kTemporaryPrefix, `kind`, up to 40 characters of the target's name, a dot, six random letters or
// digits and six more that check all before them. A user's file that only looks alike fails the
// check, so it is never taken for one of the program's.
QString temporaryName(const QString& targetName, const QString& kind = {});
// A name temporaryName gives (its check holds): a file the program wrote and a killed copy left.
bool isCopyTemporaryName(const QString& name);
// Removes the leftovers of killed copies among `names` in `folder`: regular files (not links) whose
// name `isLeftover` takes for a temporary name, unless `keep` says the other side has a file of
// that name (then it is the user's own). Failures are passed over; the next copy tries again.
// `folderFd`, when given, is `folder` opened: the files are removed through it.
void removeLeftoverTemporaries(const QString& folder, const QStringList& names,
                               const std::function<bool(const QString&)>& keep = {},
                               const std::function<bool(const QString&)>& isLeftover = isCopyTemporaryName,
                               int folderFd = -1);
// The error number of a source that changed while it was copied.
inline constexpr int kSourceChanged = 513;
// The error number of a target that changed while the copy was made (copyKeepTime's expectedTarget).
inline constexpr int kTargetChanged = 514;
// Test hook: runs in copyKeepTime once the data is copied, before the source and the target are
// checked for changes and the copy is put in place. An empty function removes it.
void setCopyHook(std::function<void(const QString& source, const QString& target)> hook);
// Test hook: runs in copyKeepTime right before the copy takes the target's place: a save landing
// after the last look (on a disk without the exchange, just before that look). An empty function
// removes it.
void setSwapHook(std::function<void(const QString& source, const QString& target)> hook);

// Whether a file can be made in `folder`: 0 when it can, else the errno that refused it. Tries a
// file of its own (a temporary name, removed again), since the access bits do not stop root and
// do not tell a read-only disk. Fault hook: injectFault(folder + "#write", err).
int folderWriteError(const QString& folder);
// Whether a file copied into `folder` the program's way (a temporary, its time set, renamed) keeps
// its time there; false on a disk that gives it the time of the write (NFS with root_squash, a
// FUSE FAT driver's rename). A folder nothing can be written to is taken to keep times. Fault
// hook: injectFault(folder + "#time", err).
bool keepsTimes(const QString& folder);
// Whether the two files hold the same bytes (false when either cannot be read).
bool sameContent(const QString& a, const QString& b);

} // namespace platform
