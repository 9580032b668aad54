#pragma once
#include <QString>

struct CurrentJobRecord;
namespace jobrules {
class JobSet;
enum class Purpose;
} // namespace jobrules

// The empty file written and deleted in every backup folder before a run.
QString testFileName();
// Writes and deletes the test file in `folder`; false when it could not be written, `error` (when
// given) then telling why as an errno (ENOENT for a folder that is not there). Nothing is written
// below a volume that is not present, nor into an empty or relative folder name.
bool writeTestFile(const QString& folder, int* error = nullptr);
// Why the run must not run the loaded job, or an empty text when it may: its files could not be
// read whole, or the rule book refuses it for `purpose` given every job in `all` (a mirror deletes
// in its backup folder what the source lacks).
QString runRefusal(const CurrentJobRecord& job, const jobrules::JobSet& all, jobrules::Purpose purpose);
// An entry of the missing-drive list names `drive` (a volume, or a whole network path).
bool entryNamesDrive(const QString& entry, const QString& drive);
