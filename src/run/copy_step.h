#pragma once
#include "core/copy_times.h"
#include "platform/errors.h"
#include "platform/files.h"

#include <QString>
#include <functional>
#include <optional>

// The one step that puts a copy in place, for every copy the program makes: the backup run, the
// result windows of a simulation, the restore and the folder synchronisation. The copy is written
// under a temporary name of the program's own and takes the target's place only while the target
// is still the file it was decided on; what it holds in place (its time) is read back. What
// follows a copy (its time recorded, its length compared, what took a name) is done here too, so
// a caller only says and counts what came of it.
namespace copystep {

enum class Outcome {
    Copied,
    CopiedOnSecondTry, // the first try was refused (access), the second one made it
    TargetChanged,     // the target is no longer the file decided on: it stays as it is
    NameTaken,         // where no file was, one came (or another spelling a disk takes for it)
    SourceChanged,     // the source changed while it was copied: nothing put in place
    DiskFull,
    TrashRefused, // the old copy could not go to the trash: it stays, the new copy is dropped
    NotVersioned, // no version of the old copy could be made (said by keepVersion): it stays
    NameTooLong,  // the file system takes no such name
    Failed,       // any other error (Result::error)
    Stopped,      // `stop` said so: the temporary is gone, the target as it was
};

struct Policy {
    // The target's folder, opened and checked by the caller (-1: reached by the target's path).
    // The copy is written and put in place through it alone.
    int targetFolder = -1;
    // The source's folder, opened by the caller and open while the copy runs (-1: the source is
    // opened by its path). The source is opened through it by its name.
    int sourceFolder = -1;
    // The file replaced goes to the trash before the copy takes its name.
    bool trashReplaced = false;
    // Keeps a version of the file about to be replaced; false when none could be made (it says
    // why). Called once per copy, never on the second try.
    std::function<bool(const QString& target)> keepVersion;
    // A copy refused with an access error (70, 75) is tried once more.
    bool secondTry = false;
    // Runs before the second try (the tray shows idle meanwhile).
    std::function<void()> beforeSecondTry;
    // Asked between blocks of data (at least every few megabytes): true stops the copy.
    std::function<bool()> stop;
    std::function<void(qint64 done)> progress;

    // ---- what follows a copy (followUp)
    // The record the copy's time goes to (none: not recorded). Written at once where `flushTimes`
    // says so, else by its owner with its logs.
    CopyTimes* times = nullptr;
    bool flushTimes = false;
    // The source is itself a copy (a backup's): the time it stands for is the one the record holds.
    bool sourceIsCopy = false;
    // The lengths of a copy made are compared: the source's as the copy read it, or read again as
    // it is now (SourceNow).
    enum class SizeCheck { None, AsCopied, SourceNow };
    SizeCheck sizeCheck = SizeCheck::None;
    // Where a new copy found its name taken: what took it (Result::takenBy, Result::now).
    bool nameCheck = false;
};

struct Result {
    Outcome outcome = Outcome::Failed;
    platform::CopiedSizes sizes; // of the copy made: the lengths, and the time it holds
    platform::RunError error;    // what refused it (of the first try, where a second one failed)
    bool triedTwice = false;     // Failed on the second try too

    // The record of the copies' times could not be written (Policy::flushTimes).
    std::optional<platform::RunError> timesNotSaved;
    // Copied, and its length is not the source's (`sourceLength`, as Policy::sizeCheck read it).
    bool sizeDiffers = false;
    qint64 sourceLength = -1;
    // NameTaken (Policy::nameCheck): the other spelling in the target's folder that a disk ignoring
    // letter case took for the name, where the source's folder holds a file of that name too (two
    // source files that disk takes for one); empty otherwise. Then what stands at the target's name
    // now, and the errno where its status could not be read.
    QString takenBy;
    platform::FileInfo now;
    int nowError = 0;

    bool copied() const { return outcome == Outcome::Copied || outcome == Outcome::CopiedOnSecondTry; }
};

// A stop for a copy made on a window's thread: once the copy lasts, `yield` lets window messages
// run between its blocks; `stopped` is asked at every block.
std::function<bool()> yieldingStop(std::function<void()> yield, std::function<bool()> stopped);

// Copies `source` to `target`. `decidedOn` is the target as it was when the copy was decided on
// (platform::fileInfo; `exists` false where there was none): only that file is replaced.
// What follows is done (followUp).
Result copyFile(const QString& source, const QString& target, const platform::FileInfo& decidedOn,
                const Policy& policy = {});

// What follows a copy, as `policy` asks: the time of a copy made recorded, its length compared, and
// for a name taken, what took it. copyFile does it; a copy made on another thread has it done on
// the thread that owns the record.
void followUp(Result& r, const QString& source, const QString& target, const Policy& policy);

// The size check's error, in the logs of every copy.
inline const QString kSizeDiffers =
    QStringLiteral("filstorleken på den kopierade filen matchar inte originalfilen.");

} // namespace copystep
