#pragma once
#include "core/job_files.h"
#include "platform/own_tree.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The record a job leaves in its backup: a small file at each target root (and one in its version
// folder) naming the job's identity, and its name for people. Whatever deletes in a backup
// deletes only below a root whose record names the job; a folder that holds files and no record
// is taken for the job's backup only when it clearly is one.
namespace backuprecord {

// ".tamrel-backup-jobb" at a target root, ".tamrel-backup-versioner" in a version folder.
QString fileName(bool version = false);
// A name the copy never copies and the mirror never deletes.
bool isRecordName(const QString& name);
// The same in any letter case: a source entry of such a name would take the record's place on a
// disk that ignores case.
bool isRecordNameAnyCase(const QString& name);

struct Record {
    QString id;
    QString name;
};
QByteArray text(const Record& r, bool version = false);
// Nullopt for a text that is not a record of the kind.
std::optional<Record> parse(const QByteArray& text, bool version = false);

// The record in an opened folder; nullopt when there is none. A file of the name that is not a
// record reads as a record of no job (an empty id), which names no job. Throws RunError.
std::optional<Record> readIn(int folder, bool version = false);
void writeIn(int folder, const Record& r, bool version = false);

// The identities of the jobs of a program folder's four groups, each with its job's name: a record
// naming one of them is that job's. A job whose identity cannot be read is left out.
using JobIds = QHash<QString, QString>;
JobIds knownJobs(const QString& programFolder);

// What a look at the files of a target root found, each file compared with the job's source by its
// path below the root. Drawn from the whole tree: every file of a root that is small enough, else
// files picked at random in folders at any depth, within a bounded time and count.
struct Sample {
    int sampled = 0;    // files looked at
    int equal = 0;      // the source's file of the path, by size and time (a version folder: dated copies)
    int replaced = 0;   // the source has the path with another size or time: the copy would replace it
    int absent = 0;     // the source has no file at the path: a mirror would delete it
    int later = 0;      // put there after the job's last complete run ended
    int newerThere = 0; // replaced, though newer than the source's: another's later edit
    QStringList replacedExamples, absentExamples; // a few, as paths below the root
    bool whole = false;                           // every file of the root was looked at
};
// `skip`: folders that are not the root's content (the job's version folder). `version` looks at a
// version folder, whose files are dated copies rather than copies of the source. Throws RunError
// when the root cannot be read.
// `lastRunNs`: when the job's last complete run ended (nanoseconds since the epoch), 0 for none.
// `untilOwn` stops at the first file that is the job's copy or was there before that run.
Sample sample(const platform::OwnTree& tree, const platform::OwnTree::Folder& root, const JobFiles::Job& job,
              const std::vector<platform::FolderId>& skip, bool version, qint64 lastRunNs,
              bool untilOwn = false);

// Whose the target root `root` below the opened backup folder `tree` is, for `job`.
struct Finding {
    enum class Owner {
        Missing,    // not there yet (or not a folder of the backup's own): made by the run
        Empty,      // there, holding no file (a record naming no job of the program folder may be there)
        ThisJob,    // its record names the job, and it still holds the job's copies
        OtherJob,   // its record names another job of the program folder (otherName)
        Unrecorded, // holds files, and no record that tells it is the job's backup
        Unreadable, // could not be read: not known to be anybody's
    };
    Owner owner = Owner::Missing;
    QString otherName;
    // Unrecorded: the name its record carries, where there is one (a job made again, a record
    // whose job is gone); `stale` when the record names this job but what the root holds are no
    // copies of the job's files, all put there after its last run (emptied and filled with others).
    QString recordName;
    bool recorded = false;
    bool stale = false;
    bool version = false; // a version folder's
    Sample found;
    // Plainly the job's old backup, to be taken without asking: nearly all of the sample equal to
    // the source, and nearly nothing in it that the source lacks.
    bool adoptable() const;
};
// What the judgement knows beyond the folder: the program folder's jobs (knownJobs), and when the
// job's last complete run ended (lastRunOf; 0 for none).
struct Known {
    JobIds jobs;
    qint64 lastRunNs = 0;
};
// When the job `name` of the group folder `group` last ended a complete run: the time its last-run
// file was written, in nanoseconds since the epoch; 0 when it has none.
qint64 lastRunOf(const QString& group, const QString& name);
Finding judge(const platform::OwnTree& tree, const QString& root, const JobFiles::Job& job,
              const Known& known, const std::vector<platform::FolderId>& skip = {}, bool version = false);

// The record at `root` (below the opened tree) names the job `id`. False when it cannot be read.
bool names(const platform::OwnTree& tree, const QString& root, const QString& id, bool version = false);
// Writes the job's record at `root`, which must be there. Throws RunError.
void write(const platform::OwnTree& tree, const QString& root, const JobFiles::Job& job,
           bool version = false);

// The file `path` (anywhere: a source file) is a record the program wrote, under its exact name.
bool isRecordFileAt(const QString& path);
// `folder`, a folder anywhere (a source folder), holds a backup record naming `id`.
bool folderNames(const QString& folder, const QString& id);

// The target root of `job` that `path` (in the backup) lies at or below, and whose record names
// the job; empty when there is none. What a list saved earlier may delete is checked by this, at
// the moment of deletion.
QString recordedRootOf(const JobFiles::Job& job, const QString& path);

// The target roots of every job of the program folder's four groups, with the identity each
// belongs to: what a list saved earlier may delete in, looked at again at the moment of deletion.
class RecordedRoots {
  public:
    explicit RecordedRoots(const QString& programFolder);
    // Why `entry` (a file, or a folder ending in '/') may not be deleted now: the nearest folder
    // above it, up to its backup folder among `backupFolders`, that carries a record must be a
    // target root of the job the record names. Empty when it may.
    QString problem(const QString& entry, const QStringList& backupFolders) const;

  private:
    std::vector<std::pair<QString, QString>> roots_; // root without a trailing '/', identity
};

} // namespace backuprecord
