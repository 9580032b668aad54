#pragma once
#include "core/job_files.h"
#include "platform/own_tree.h"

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

// Whose the target root `root` below the opened backup folder `tree` is, for `job`.
struct Finding {
    enum class Owner {
        Missing,    // not there yet (or not a folder of the backup's own): made by the run
        Empty,      // there, holding no file
        ThisJob,    // its record names the job
        OtherJob,   // its record names another job (otherName)
        Unrecorded, // holds files and no record
        Unreadable, // could not be read: not known to be anybody's
    };
    Owner owner = Owner::Missing;
    QString otherName;
    // Unrecorded: the files looked at, how many of them are copies of the job's files by path and
    // size, and a few of their names (for the question).
    int sampled = 0;
    int copies = 0;
    QStringList examples;
    // Most of what it holds are the job's copies: it clearly is the job's backup.
    bool adoptable() const { return owner == Owner::Unrecorded && sampled > 0 && 2 * copies > sampled; }
};
// `skip`: folders that are not the root's content (the job's version folder). `version` judges a
// version folder, whose files are dated copies rather than copies of the source.
Finding judge(const platform::OwnTree& tree, const QString& root, const JobFiles::Job& job,
              const std::vector<platform::FolderId>& skip = {}, bool version = false);

// The record at `root` (below the opened tree) names the job `id`. False when it cannot be read.
bool names(const platform::OwnTree& tree, const QString& root, const QString& id, bool version = false);
// Writes the job's record at `root`, which must be there. Throws RunError.
void write(const platform::OwnTree& tree, const QString& root, const JobFiles::Job& job,
           bool version = false);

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
