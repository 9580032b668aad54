#pragma once
#include "core/job_files.h"
#include "platform/identity.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

// The rule book of a job's folders: what may be the backup and version folders of a job, given
// every job of the four job groups. The editor's save, search and replace, the run, the saved
// mirror lists, the leftover window and the restore all ask it, so each refuses what the others do.
// It refuses only where a job's copies, mirror or version pruning would reach what is not its own.
namespace jobrules {

enum class Purpose { Save, Replace, RunByHand, Scheduled, CommandLine, SavedList, Restore };

struct Problem {
    enum class Kind {
        None,
        AbsolutePath,  // an absolute job whose folders do not all lie in its one main folder
        BackupFolder,  // the backup folder may not be one
        VersionFolder, // the folder of saved file versions may not be one
        SharedTarget,  // its copies land where another job's do
        NoAnswer,      // a folder of the job did not answer in time: nothing can be judged
    };
    Kind kind = Kind::None;
    // The end of a sentence ("backupmappen innehåller källmappen … för jobbet ''Foton''"), or empty.
    QString why;
    bool refused() const { return kind != Kind::None; }
};

// Every job of the groups Listor .. Listor4 of a program folder, read once. Folders are looked at
// on disk only where their texts leave a doubt, each once, on a thread of its own and waited for
// no longer than lookUpWait(): a disk that does not answer holds up only the job that uses it.
class JobSet {
  public:
    // Of each job only what the rules ask of another job: its main, backup and version folders
    // and the folders of its list outside its main folders (JobFiles::readOutline); the job judged
    // is handed to jobProblem whole.
    explicit JobSet(const QString& programFolder);
    ~JobSet();
    JobSet(JobSet&&) noexcept;
    JobSet& operator=(JobSet&&) noexcept;

    // The job of the same group and name as it will be written (replaced, or added when new).
    void put(const JobFiles::Job& job);
    const QString& programFolder() const { return programFolder_; }

    struct Known; // a job with the texts of its folders
    const std::vector<std::unique_ptr<Known>>& jobs() const { return jobs_; }

    struct LookUps; // what the disks told of the folders looked at
    LookUps& lookUps() const { return *lookUps_; }

  private:
    QString programFolder_;
    std::vector<std::unique_ptr<Known>> jobs_;
    std::unique_ptr<LookUps> lookUps_;
};

// What is wrong with `job` for `purpose`, given every other job of `all` (a job of the same group
// and name in `all` is taken for this one, as it was before).
Problem jobProblem(const JobFiles::Job& job, Purpose purpose, const JobSet& all);

// The backup folders of every job the rule book lets a saved mirror list delete in, without a
// trailing '/' (of a backup folder that holds another job's source, only where the job's copies
// go): a list or window that deletes trusts nothing else.
QStringList trustedBackupFolders(const QString& programFolder);

// The identity of the folder at `path` (links followed, {} where there is none), looked at as the
// rule book looks at a folder: on a thread of its own, waited for no longer than lookUpWait(), and
// not at all while an earlier look at it still waits. Empty when it did not answer; the rule book
// then refuses the job whose folder it is.
std::optional<platform::FolderId> answeredFolderId(const QString& path);

// How long a folder's look-up is waited for before it counts as not answering.
std::chrono::milliseconds lookUpWait();
// Tests: a shorter wait; zero restores the default.
void setLookUpWait(std::chrono::milliseconds wait);

} // namespace jobrules
