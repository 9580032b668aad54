#pragma once
#include "core/copy_times.h"
#include "core/job_files.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/parallel.h"
#include "platform/real_folders.h"
#include "platform/vb.h"
#include "platform/walk_guard.h"
#include "run/copy_step.h"
#include "run/folder_reads.h"
#include "run/run_log.h"
#include "run/target_folders.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

// The backup run's engine: test write, file count, target folders, the copy rule and
// versioning. It keeps the run's working data and counters; the backup window shows them and
// answers the questions below through RunProgress, so the engine runs without the window.
//
// A run drives it so: resetRun(); provskriv_tillbackupmapp(); räknaallajobbfiler(); then per
// job startJob(), List2 = frmmain.listmappar, skapamappar(), and for each folder index k from
// the last down, unless List3[k].filtered, file_copy(k). Every procedure writes its log lines
// before it returns; a RunError escaping one means a run log could not be written.

// A folder of the current job and where its files go. A folder the run copies keeps only its path
// as the job lists it, shared with the job's own list, and the job's rule for target folders; its
// two paths are made when asked for, so that a job of many folders holds each path once.
class FolderPair {
  public:
    FolderPair() = default;
    // Paths as given: a folder left out (no target), or a pair made by hand.
    FolderPair(QString source, QString target, bool filtered = false, bool made = false)
        : filtered(filtered), made(made), source_(std::move(source)), target_(std::move(target)) {}
    // A folder of the job, copied where the job's rule puts it.
    FolderPair(QString folder, std::shared_ptr<const JobFiles::Job> rule)
        : source_(std::move(folder)), rule_(std::move(rule)) {}
    QString source() const; // ends in '/', but a folder left out is as listed
    QString target() const; // ends in '/'; empty for a folder left out
    // The pair with both paths made, for work that asks for them often.
    FolderPair withPaths() const { return FolderPair(source(), target(), filtered, made); }

    // Not copied: removed by a folder filter, or its target is taken by a file that could not
    // be put aside.
    bool filtered = false;
    // The target was made by skapamappar of this run: it holds only what this run put there.
    bool made = false;

  private:
    QString source_;
    QString target_;
    std::shared_ptr<const JobFiles::Job> rule_;
};

// The current job's folders (List2), read and changed like a QStringList. The folder loop takes
// folders out from the end of the list towards its start while the missing folders after them
// stay listed; each folder that stays is then moved once, not once for every folder taken out
// before it, so a job naming 100,000 folders costs the same whatever is missing. Taking folders
// out leaves the list it was given whole, which is usually the job's own list, shared, not copied.
class FolderList {
  public:
    FolderList() = default;
    FolderList(const QStringList& folders) // NOLINT: used as a QStringList
        : head_(folders), headSize_(folders.size()) {}
    FolderList& operator=(const QStringList& folders);
    operator QStringList() const; // NOLINT
    qsizetype size() const { return headSize_ + tail_.size(); }
    bool isEmpty() const { return size() == 0; }
    void clear();
    const QString& at(qsizetype i) const;
    const QString& operator[](qsizetype i) const { return at(i); }
    QString& operator[](qsizetype i); // a copy of the shared list is made to change it
    QString value(qsizetype i) const { return i >= 0 && i < size() ? at(i) : QString(); }
    FolderList& operator<<(const QString& folder);
    void removeAt(qsizetype i);

  private:
    void join();
    QStringList head_; // its first headSize_ folders are the list's first ones
    qsizetype headSize_ = 0;
    QStringList tail_; // the folders after those, the last one first
};

// What the engine needs from the backup window. Defaults do nothing, so tests implement only
// what they look at.
class RunProgress {
  public:
    virtual ~RunProgress() = default;

    // ---- run state
    virtual bool simulated() const { return false; }     // chkbackupsimulera ticked
    virtual bool windowVisible() const { return false; } // the backup window is shown
    virtual bool mirroring() const { return false; }     // the run's plan mirrors
    // The run was stopped (RunStop): by the user, the program's ending or the scheduler switched off.
    virtual bool cancelled() const { return false; }
    // Stops the run for a full disk.
    virtual void stopRun() {}
    // Lets window messages run (throttled); the cancel flags are tested right after.
    virtual void yield();

    // ---- job list List1 and the current-job record
    virtual int jobCount() const { return 0; }
    virtual QString jobText(int) const { return {}; }
    virtual bool jobSelected(int) const { return false; }
    virtual void setJobSelected(int, bool) {}
    // Makes entry i current in List1 and loads job i into frmmain's current-job record.
    virtual void selectJob(int) {}
    // The text of List1's current entry: the job being run.
    virtual QString jobName() const { return {}; }

    // ---- display
    virtual void clearWindowLog() {}
    // A window-log line: the window adds a line break and the time "hh:mm:ss"; `text` begins
    // with a blank.
    virtual void windowLog(const QString&) {}
    virtual void status(const QString&) {}   // frmmain.lblschema_statuspågår
    virtual void showFile(const QString&) {} // txtfil
    // txtfil for file k of n: fileDisplayText of the values. A window that shows it only now and
    // then may keep the values and make the text when it shows it.
    virtual void showFileOf(int k, int n, const QString& fileName, qint64 bytes);
    virtual void showTargetFolder(const QString&) {} // txtbackup
    // lbl2, lblantalfel, lblantalfelrätt and imgerr from the engine's counters.
    virtual void countersChanged() {}
    // lblprocent1: `steps` of `files` steps of the folder bar; files 0 means the full bar.
    virtual void folderBar(int /*steps*/, int /*files*/) {}
    // lblprocent3 (width, and caption percentText) and frmmain.lblprocent.
    virtual void totalBar(long /*done*/, long /*total*/) {}
    // The tray icon's busy (true) or idle picture.
    virtual void busy(bool) {}
    // The message reporter's line and dialog for an error that stops the run. The backup window
    // writes the line now and keeps the dialog until the run has let go of its files.
    virtual void message(int number, const QString& text, const QString& place);
    // A job the test write refuses ("FEL! Jobbet ..."): the line and the dialog now. The backup
    // window keeps the dialog of a run by hand until the run has let go of its files.
    virtual void refusal(const QString& text, const QString& place);
};

// ---- deciding and formatting, without files ------------------------------------------------

enum class CopyDecision { New, Replace, Unchanged };
// Newer wins (the restore, the synchronisation): a target is replaced only when the source is
// later by two seconds or more.
CopyDecision decideCopy(bool targetExists, qint64 sourceTime, qint64 targetTime);
// The backup's rule for an existing target: it is replaced when its size is not the source's or
// its time is two seconds or more from the source's, either way. `recordedSourceTime` is the
// source's time the record holds for a copy whose time the disk did not keep (CopyTimes): such a
// copy stands for that time.
CopyDecision decideCopy(qint64 sourceTime, qint64 sourceSize, qint64 targetTime, qint64 targetSize,
                        std::optional<qint64> recordedSourceTime);

// A full disk: which backup folder, what the disk has left (`freeBytes` -1: unknown) and what to
// do. Without "FEL! ", which the message reporter's line adds.
QString diskFullText(const QString& backupFolder, qint64 freeBytes);
// Size in MB: bytes / 1000 / 1000.
double megabytes(qint64 bytes);
using platform::localeNumber;
// Size filter: maxMb not empty, size not 0 and larger than the limit. Throws 13 for a bad limit.
bool excludedBySize(qint64 bytes, const QString& maxMb);
// Type filter on "*.tmp;*.bak": the extension is the text after the last '.' of the whole path.
bool excludedByType(const QString& sourcePath, const QString& excludedTypes);
// Name filter: the file name occurs in the filter text, letter case ignored.
bool excludedByName(const QString& fileName, const QString& excludedNames);
// "k/n name", or "k/n (12,34 MB) name" for files over 5 MB.
QString fileDisplayText(int k, int n, const QString& fileName, qint64 bytes);
// The total bar's caption: done / total in per cent, "0.0" and "%".
QString percentText(long done, long total);
// A temporary file that a copy into a target folder leaves behind when it is killed: the
// temporary file of the copy itself, or a replaced file's new copy waiting for its name.
bool isLeftoverCopyName(const QString& name);

// ---- the engine ------------------------------------------------------------------------------

class BackupEngine {
  public:
    explicit BackupEngine(RunProgress& progress);
    ~BackupEngine();
    BackupEngine(const BackupEngine&) = delete;
    BackupEngine& operator=(const BackupEngine&) = delete;

    // Run totals (reset by resetRun).
    long kopierade_totalt = 0;
    long genomsökta_totalt = 0;
    long nya_totalt = 0;
    long ändrade_totalt = 0;
    long skyddade_totalt = 0;
    long exkluderade_totalt = 0;
    long misslyckade_totalt = 0;
    long fel_filstorlek_totalt = 0;
    double mb_kopierat = 0;
    long versioner_totalt = 0;
    bool versionshantering_använd = false;
    // Job counters (reset by startJob).
    long kopierade_jobb = 0;
    long fel_jobb = 0;
    long versioner_jobb = 0;
    bool fel_i_jobbet = false;
    // lblantalfel's number and imgerr's visibility.
    long antalfel = 0;
    bool imgerr = false;
    // The run's file total (lblprocent3's tag), at least 1.
    long filtotal = 1;

    // The current job's folders and their pairs, at the same index. The per-job pass fills
    // List2 from frmmain.listmappar; skapamappar fills List3 and marks filtered folders in List2
    // with "EXKLUDERAD: ".
    FolderList List2;
    std::vector<FolderPair> List3;
    // Missing drives and backup folders of the run (listsaknadenhet).
    QStringList listsaknadenhet;
    // Why each job the test write left out could not be written to, naming the job and its folder.
    QStringList unwritableJobs;
    // Jobs the test write left out because they must not run at all (runRefusal).
    int refusedJobs = 0;
    // Per job (its row), the backup folder the test write approved: what the job's mirror may
    // delete in, however the folder's text is reached later in the run.
    std::map<int, platform::FolderId> approvedBackupFolders;
    // Per job (its row), the folder list its structure refresh found but could not save: the run
    // copies these all the same.
    std::map<int, QStringList> unsavedRefreshes;
    // Job `row` was just loaded into the current-job record: an unsaved refresh takes the place of
    // the folder list its files hold.
    void jobLoaded(int row);
    // The folders of another mount below the backup folder named in the current job (as
    // platform::otherMountText words them), each named and counted once.
    QSet<QString> otherMountsNamed;
    // Missing folders of the run (the backup window's hidden listerror shows them at the run end).
    MissingFolderList listerror;
    // Simulation result lists: sources and targets, "+ " before new files.
    QStringList simKällor;
    QStringList simMål;
    // The backup folders of the simulated jobs, one entry per job.
    QStringList simBackupFolders;
    // Of the current job, from the check of its backup's records: the main folders that are
    // neither copied nor mirrored (their target root is not the job's), the target roots that are
    // the job's backup, and those still to get the job's record once made.
    QStringList refusedMains;
    QStringList ownRoots;
    QStringList rootsToRecord;
    // Refuses a main folder of the current job: nothing is copied into its backup, also where its
    // target folders are already made.
    void refuseMain(const QString& main);

    // Zeroes the run totals, job counters and error count; empties the lists. The run start.
    void resetRun();
    // Zeroes the job counters. Every job start.
    void startJob();
    // Counting an error: fel_i_jobbet, lblantalfel + 1, fel_jobb + 1, and imgerr when asked.
    void countError(bool showImage = true);
    // Takes counted errors back (lblantalfel - n, fel_jobb - n).
    void takeBackError(int n = 1);

    // Writes and deletes the test file in every selected job's backup folder; deselects the
    // jobs that fail and notes why in listsaknadenhet.
    void provskriv_tillbackupmapp();
    // Counts the files of every selected job into filtotal.
    void räknaallajobbfiler();
    // Folder filters and target folders of the current job: fills List3 from List2.
    void skapamappar();
    // The copy rule for the folder List2[index] / List3[index], read as the folder loop reads it
    // (folderRead).
    void file_copy(int index);
    // The same, with the folder as `read` found it (folderRead).
    void file_copy(int index, FolderRead& read);
    // The folder loop's folders of the current job read ahead of it, from the last to the first
    // (off: no longer).
    void readAhead(bool on);
    // The source folder List2[index] opened and read, as read ahead or now; its opening tells
    // whether it is there.
    std::unique_ptr<FolderRead> folderRead(int index);
    // An entry of a source that could not be read (a folder that cannot be listed, a file whose
    // status cannot be read, one the structure refresh could not list): a "FEL" block naming it
    // (`target` the "Till:" line, when there is one), an error of the job. Each entry once a run.
    void reportUnreadable(const platform::RunError& e, const QString& source, const QString& target = {});
    // Keeps the old target aside before it is replaced. Returns false when no version could be
    // made (the error is reported): the target must then stay in place.
    bool versionshantering(const QString& targetPath, int index);
    // The same, for a file whose source lay in `sourceFolder`.
    bool keepVersion(const QString& targetPath, const QString& sourceFolder);
    // Reads the names of the version folder `folder` into the cache, unless they are there.
    void loadVersionNames(const QString& folder, bool simulated);

    // Log lines are gathered and appended in one go; every procedure above flushes before it
    // returns. Throws RunError when a log cannot be written.
    void flushLogs();
    // While held, file_copy leaves its lines gathered for the next call, writing them once they
    // are a second old or many; releasing writes them. The folder loop holds them over a job's
    // folders, so a folder of one file costs no log write of its own. Whoever writes the same
    // logs directly meanwhile flushes first.
    void holdLogs(bool hold);
    // Waits for the copies still going on and does what follows them; whoever goes on with the
    // run without file_copy calls this first and then looks whether the run was stopped.
    void finishCopies() { bookCopies(0); }
    // The batches of new-file copies still in memory, of every engine: none is left once the
    // engines are gone, however many files they copied.
    static qsizetype copyBatchesAlive();

    // What the run's structure refresh read of a source folder: the count takes it for the folder
    // (by its text and pattern) instead of reading the folder again. Forgotten when the count ends.
    void keepRefreshRead(const QString& folder, platform::FolderFiles&& seen);
    // What was kept of `folder` by `pattern`, or nullptr.
    const platform::FolderFiles* refreshRead(const QString& folder, const QString& pattern) const;
    // What the count read of the run's source folders, for the mirror and the copy after it;
    // forgotten when the run ends.
    const platform::KeptListings& keptListings() const { return keptListings_; }
    void forgetKeptListings() { keptListings_.clear(); }

  private:
    void logLine(const QString& file, const QString& line);
    void systemLog(const QString& text, bool error);
    void reportSizeError(const QString& head, const QString& source, qint64 sourceLen, const QString& target,
                         qint64 targetLen);
    void progressUpdate();
    // Puts one copy in place through the copy step; `decidedOn` is the target decided on.
    copystep::Result copyOne(const QString& source, const QString& target, qint64 bytes,
                             const platform::FileInfo& decidedOn, int index);
    // Counts and says what came of a copy of `f` (`replaced`: over an older copy).
    void booked(const copystep::Result& r, const platform::FileEntry& f, const QString& source,
                const QString& target, int index, bool replaced, bool again);
    // The copy rule for one file that passed the filters, given what its target is (`t` for a
    // file). `again`: the target was looked at anew after another file took its name.
    void copyByRule(const platform::FileEntry& f, const QString& source, const QString& target, int index,
                    platform::FolderLookup::Kind kind, const platform::FileEntry& t, bool again = false);
    // A new file's copy found its name taken (`r` tells by what): by another source file on a disk
    // that ignores letter case (an error, nothing written over), or by a file that came meanwhile
    // (decided on anew).
    void nameTaken(const copystep::Result& r, const platform::FileEntry& f, const QString& source,
                   const QString& target, int index, bool again);
    // What the copy step does after a copy of `source` into the target folder at hand: the record of
    // the time it holds, the size check where the user asked for it, and a name taken looked at.
    void followUpPolicy(copystep::Policy& policy, const QString& source);
    // A copy whose time is not the source's: an error, said.
    void timeNotKept(const QString& source, const QString& target, const platform::CopiedSizes& sizes);
    CopyTimes& copyTimes();
    // `triedTwice`: the error of a copy that failed on its second try too.
    void handleCopyError(const platform::RunError& e, const QString& source, const QString& target,
                         bool triedTwice = false);
    void countCopied(const QString& mark, const QString& target, qint64 bytes);
    // A file or folder that failed: the error counted, its "FEL" block and lines.
    void failure(const platform::RunError& e, const QString& source, const QString& target);
    // Its lines only, for an error already counted.
    void logFailure(const platform::RunError& e, const QString& source, const QString& target);
    QSet<QString> unreadableNamed_; // the sources reportUnreadable named this run
    QHash<QString, platform::FolderFiles> refreshRead_;
    // The count's reading of the run's source folders, for the passes after it.
    platform::KeptListings keptListings_;
    // Clears the way for a target folder below the backup folder where a file of that name (or
    // of a folder above it) lies, left from a run when the source was a file. False when the file
    // could not be put aside (reported).
    bool putAsideFileInTheWay(const QString& target, const QString& backupFolder, const QString& source);
    // Removes what killed copies left in the target folder, found among the names it read.
    void removeLeftoverCopies(const QString& targetFolder, const platform::FolderLookup& targets,
                              const std::vector<platform::FileEntry>& sources);
    // The record of the times a disk did not keep could not be written: an error of the run.
    void recordNotSaved(const platform::RunError& e, const QString& record);

    RunProgress& progress_;
    runlog::PendingLines pendingLogs_;
    CopyTimes copyTimes_; // read at the run's first look at it
    QSet<QString> recordsNotSaved_;
    int folderSteps_ = 0;
    int folderFiles_ = 0;
    // Version names per version folder, kept for one copy call so a folder is listed once.
    QString versionFolderCached_;
    // The version folder of a source folder spelled as its disk spells the folders there, for
    // the source folder asked for last.
    QString versionFolderFor(const QString& source, bool simulated);
    QString spelledFor_, spelled_;
    std::set<QString> versionNames_;
    bool versionCacheValid_ = false;
    // Whether the current job's version folder is recorded as the job's, where old versions may
    // be deleted; looked at once per job.
    std::optional<bool> versionFolderOwn_;
    bool versionPruneRefused_ = false;
    bool versionFolderIsOwn();
    // The current job's backup folder, whose folders are made and entered never through a link.
    platform::RealFolders backupFolders_;
    platform::RealFolders& backupFolders();
    // The target folders as the copy reaches them: through handles from the backup folder, so a
    // copy goes into the folder that was checked, whatever its path leads to meanwhile.
    platform::RootedCursor targetFolders_{platform::TreeCursor::Links::Replace};
    platform::RootedCursor versionFolders_{platform::TreeCursor::Links::Replace};
    std::shared_ptr<const platform::OwnTree::Folder> targetFolder_; // of the copy dealt with now
    int targetFd() const { return targetFolder_ ? targetFolder_->fd() : -1; }
    // The source folder of the copy dealt with now, where its handle is held (else -1: by path).
    std::shared_ptr<const platform::HeldFolder> sourceFolder_;
    int sourceFd() const { return sourceFolder_ ? sourceFolder_->fd() : -1; }
    // The folder file_copy deals with and its source files. Its target folder is opened at the
    // first write into it where what stands there was looked at already, and what killed copies
    // left there goes at the first write.
    const FolderPair* copyPair_ = nullptr;
    const std::vector<platform::FileEntry>* sourceFiles_ = nullptr;
    bool targetUnopened_ = false;
    bool leftoversDue_ = false;
    bool targetFailed_ = false; // it could not be opened: the folder's other files are left
    // The target folder of file_copy, open to be written into; false when it cannot be (said).
    bool writableTarget();
    // Makes `pair` the folder file_copy deals with and opens its target folder now, unless that
    // waits for the first write; `lookup` is set where names are looked up in the folder's listing.
    // False when the target folder cannot be opened (said).
    bool beginTarget(const FolderPair& pair, const FolderRead& read, bool simulated,
                     std::optional<platform::FolderLookup>& lookup);
    // Says what of `read` could not be read, after the copies before it; false when none of its
    // files is copied (the folder could not be read, or the run was stopped).
    bool readErrorsSaid(const FolderPair& pair, const FolderRead& read);
    // Leaves out of `read` the backup records and the temporary files of killed copies.
    void leaveOutOwnFiles(const FolderPair& pair, FolderRead& read);
    // A source file whose copy would take the name of a file of the program's own.
    void ownNameTaken(const QString& source, const QString& target);
    // A file whose name was refused as it was read (not valid text, or a control character in
    // it): an error of the job, and nothing copied.
    void refusedName(const QString& source, const QString& job);
    // A source file or folder named as the backup's record, in any letter case: never copied, and
    // said (as an error unless it is a record the program wrote, copied back by hand).
    void recordNamedEntry(const QString& source);
    // Left out by the size, type or name filter (said in the exclusions log unless hidden), or the
    // filter failed (said as the file's error): true when the file is done with.
    bool filteredOut(const platform::FileEntry& f, const QString& source, const QString& target,
                     bool hideFiltered);
    // Whether the backup disk takes two spellings of a name for one (FAT, exFAT): looking a name up
    // then needs the folder's names. Asked of the backup folder once per job.
    std::optional<bool> rootFoldsCase_;
    bool foldsCase(const QString& targetFolder);
    // On such a disk, the job's folders whose paths differ only in letter case (twins) are one
    // folder: the one whose spelling the disk holds is copied, each other twin is left out with all
    // below it, by its source path, with the name the first has there. Found once per job.
    std::optional<QHash<QString, QString>> twinFolders_;
    void findTwinFolders();
    // The folder is a twin left out, or lies in one; the twin itself is said and counted.
    bool leftOutAsTwin(const FolderPair& pair);
    std::unique_ptr<FolderReadAhead> readAhead_;
    // A drive or bind mount met below the backup folder, named once per run.
    void otherMountFound(const QString& text);
    // The pair's target folder opened (made where it went missing, a link in its place replaced);
    // null when it cannot be, said and counted.
    std::shared_ptr<const platform::OwnTree::Folder> openTargetFolder(const FolderPair& pair);
    bool inCopy_ = false; // inside file_copy: logs are flushed once at its end
    bool logsHeld_ = false;
    QElapsedTimer lastFlush_;
    void flushUnlessHeld();

    // While the logs are held (the folder loop), the copy of a new file runs on another thread
    // and the engine goes on with the next files; what follows a copy (counters, log line, size
    // check, error) is done in the files' order, before anything else the engine does.
    struct CopyBatch;
    struct PendingCopy;
    std::deque<PendingCopy> copies_;
    std::shared_ptr<CopyBatch> openBatch_; // the last copies, not handed to a thread yet
    void handOutBatch();
    std::unique_ptr<platform::TaskPool> copyPool_;
    bool booking_ = false;
    qint64 bytesAhead_ = 0;      // the sizes of the copies in copies_
    int foldersAhead_ = 0;       // the target folders the copies in copies_ hold open
    bool copiesStopped_ = false; // the disk filled up: the copies after that file are undone
    // The run was stopped: the copying threads stop within the file they copy.
    std::shared_ptr<std::atomic<bool>> stopCopies_ = std::make_shared<std::atomic<bool>>(false);
    bool bigCopyWithDialog(qint64 bytes) const;
    // Left out by the size, type or name filter, or not known without an error.
    bool excludedQuietly(const platform::FileEntry& f, const QString& source) const;
    void copyNew(const QString& source, const QString& target, const platform::FileEntry& f, int index);
    // Does what follows the copies that are done, in their order, waiting for them while more
    // than `leave` are left.
    void bookCopies(qsizetype leave = 0);
};
