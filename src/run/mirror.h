#pragma once
#include "core/job_files.h"
#include "platform/files.h"
#include "platform/identity.h"
#include "platform/own_tree.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// Mirroring: after a pass the backup folder holds no folder and no file that the job's source no
// longer has. Simulated, it only counts and lists what it would delete.

// The job that is mirrored, as the job file set reads it, and what the run learnt of it so far.
struct MirrorJob {
    JobFiles::Job job;
    // The folders that were the root of a disk of their own at the job's last complete run.
    QStringList mountRoots;
    // The backup folder the run's check approved when the run started; {} takes it as it is.
    platform::FolderId approved;
    // The target roots the run found to be this job's backup (its record, or adopted by a
    // simulated run, which writes nothing). Only these are mirrored.
    QStringList ownRoots;
    // The main folders the run's check refused: neither copied nor mirrored.
    QStringList refusedMains;
    // The run's first reading of its source folders, taken where it is fresh.
    const platform::KeptListings* kept = nullptr;
    // The target roots whose mirror the bound held at an earlier run and no person has let through
    // since (the job's memory): held again until a run by hand agrees.
    QStringList heldRoots;
};

// What the backup window shows of a pass; the engine keeps the data, the view only shows it.
class MirrorView {
  public:
    virtual ~MirrorView() = default;
    virtual void windowLog(const QString& text) = 0;         // a window-log line; text begins with a blank
    virtual void appendToWindowLog(const QString& text) = 0; // appended to the last window-log line
    virtual void runLog(const QString& line) = 0;            // a line of log.txt
    virtual void errorLog(const QStringList& lines) = 0;     // a block of log_err.txt
    virtual void countError() = 0; // one more error of the run and of the job, marker shown
    virtual bool cancelled() = 0;  // the mirroring or the run was cancelled
    virtual void yield() {}        // let pending window events run
    virtual void showPanel(bool) {}
    virtual void setMainFolderCaption(const QString&) {}
    virtual void setStatus(const QString&) {}
    virtual void setCurrentName(const QString&) {}
    virtual void setFoldersLeft(int) {}
    virtual void setDeletedCounts(long folders, long files, const QString& mark) {
        Q_UNUSED(folders);
        Q_UNUSED(files);
        Q_UNUSED(mark);
    }
    virtual void setProgress(double folders, double files) {
        Q_UNUSED(folders);
        Q_UNUSED(files);
    }
    virtual void setWorking(bool) {}
    virtual void setSchedulerStatus(const QString&) {}
    // A mirror would delete more than its bound allows (the question says what): true only when a
    // person running the job by hand agrees; "Nej" is the default. An unattended run never asks.
    virtual bool confirmLargeDeletion(const QString& question) {
        Q_UNUSED(question);
        return false;
    }
};

// The job's backup folder and version folder, and all below them, are never a source: a run
// neither copies them nor keeps their copies when mirroring. A folder of a main folder that lies
// inside one of them (a source kept in the backup folder) is a source all the same.
bool isRunOwnFolder(const QString& folder, const QStringList& mainFolders, const QString& backupFolder,
                    const QString& versionFolder);
// A source folder as the copy pass finds it: it exists and its volume is there (an unplugged
// disk leaves an empty mount folder behind, which is not the disk's content).
bool sourceFolderPresent(const QString& folder);
// The same for a folder the caller has opened.
bool sourceFolderPresent(const QString& folder, const platform::OpenedFolder& opened);
// A source folder that holds nothing but hidden entries and lost+found (what a new file system or a
// desktop leaves on a disk or a bare mount point): where its backup holds files, more likely a disk
// not mounted or replaced than a folder emptied.
// Throws RunError when it cannot be read.
bool nearlyEmptyFolder(const QString& folder);

// What a mirror may delete in a main folder's target root, or in a folder below it, and why not.
struct MirrorVerdict {
    enum class Kind {
        Mirror,           // what the source no longer has goes
        NotMirrored,      // the job's option: its backups are never mirrored
        NotApproved,      // the backup folder is no longer the folder the run's check approved
        Refused,          // the run's check refused the main folder, and said so
        NoCopy,           // no copy at the target root, or a link there (it leads out of the backup)
        OtherMount,       // a drive or bind mount at the target root or on its way
        InVersionFolder,  // the copy lies in the version folder, which holds versions
        DiskMissing,      // the main folder's disk is not there: the copy pass says so
        SourceMissing,    // the main folder is not on this computer
        SourceUnreadable, // the main folder cannot be read: not known to be gone
        FoldersMissing,   // folders of it that the copy pass cannot find make all below it uncertain
        SourceEmptied,    // the main folder is nearly empty but its backup holds files
        FolderEmptied,    // the same of a folder below it
        NotTheJobs,       // its backup holds no record of the job
        NoLongerTheJobs,  // its backup was the job's when the run's check looked, and is no longer
        LeftOut,          // the run left the folder out (another disk than the job knows), and said so
        UnmountedRoot,    // a disk root at the job's last run, not mounted now
        OverBound,        // the plan deletes more than half of what the backup holds
        HeldBefore,       // the bound held it at an earlier run and no person has agreed since
    };
    MirrorVerdict() = default;
    MirrorVerdict(Kind kind, QString main, QString at, QString folder)
        : kind(kind), main(std::move(main)), at(std::move(at)), folder(std::move(folder)) {}

    Kind kind = Kind::Mirror;
    QString main;   // the main folder
    QString at;     // the target folder judged, without a trailing '/'
    QString folder; // the source folder, the other mount or the backup folder the words name
    QString counts; // OverBound, HeldBefore: what the plan deletes, of how many files
    // Before a pass: the folders below `at` it leaves alone (a disk root not mounted, a folder left
    // out), each said before the verdict on the root.
    std::vector<MirrorVerdict> below;
    // On a plan: the bound's hold of an earlier run is let go (a person agreed, or nothing is left
    // to delete).
    bool releasesHold = false;

    bool mirrored() const { return kind == Kind::Mirror; }
    // Held by the bound: a run by hand asks, and the hold is remembered until a person agrees.
    bool byBound() const { return kind == Kind::OverBound || kind == Kind::HeldBefore; }
    // The backup is not the job's: the copy leaves it out too.
    bool refusesCopy() const { return kind == Kind::NotTheJobs || kind == Kind::NoLongerTheJobs; }
};

class Mirror;
// What the job remembers after a complete run: its folders that are the root of a disk of their
// own now, and the remembered ones that are not so now, unless the mirror released them.
QStringList mountRootsToRemember(const MirrorJob& job, const Mirror& mirror);

class Mirror {
    struct Pass; // one pass's walk over a target root

  public:
    explicit Mirror(MirrorView& view) : view_(&view) {}

    // Run totals, kept over every job of a run.
    long raderade_mappar = 0;
    long raderade_mappfiler = 0;
    long raderade_enstaka_filer = 0;
    double mb_raderat = 0;
    bool ej_speglat_jobb = false;
    // Job level.
    long raderade_filer_jobb = 0;
    bool fel_i_jobbet = false;
    // What a simulated pass would delete: files as full paths, folders ending in '/'.
    QStringList leftovers;
    // The folders of another mount named in the current job (as otherMountText words them): each
    // is named and counted once, also when the target folders named it first.
    QSet<QString> namedMounts;
    // Of the current job: the verdict on each main folder (its plan's, where the plan was held),
    // which the run acts on too: a backup that is not the job's is not copied into either, and the
    // bound's holds are remembered, or let go, with the job.
    std::vector<MirrorVerdict> verdicts;
    // Of the current job: the remembered disk roots not mounted now whose backup holds nothing the
    // mirror could delete (no longer worth remembering).
    QStringList releasedMountRoots;

    void resetRun();
    // The folders of the current job that the copy pass will report as missing; set by the
    // per-job pass before the job is mirrored. Their main folders are not mirrored.
    void setMissingFolders(const QStringList& folders) { missingFolders_ = folders; }
    // The folders of the current job left out of it (another disk than the job knows): neither
    // they nor their backups are touched; the run has named them.
    void setLeftOut(const QStringList& folders) { leftOut_ = folders; }

    // The mirroring of one job: the verdict on each main folder, said, or a pass over its copy.
    void sync_förbered(const MirrorJob& job, bool mirror, bool simulate, bool toTrash);
    // One pass over the target root of `main` in the backup folder `tree`. A simulation lists what
    // it finds as it goes; a mirror first plans what it would delete, judges the plan (the bound,
    // the record), and only then deletes from the plan, each entry looked at once more as it goes.
    // The verdict on the plan (a mirror's; Mirror for a simulation).
    MirrorVerdict sync(const MirrorJob& job, const platform::OwnTree& tree, const QString& main,
                       const QString& targetRoot, bool simulate, bool toTrash);

    // What is asked of a verdict: the job as a whole (no backup folder, or no main folder, yet),
    // the target root of a main folder before its pass, or the pass's plan before it is acted on.
    struct Question {
        explicit Question(const MirrorJob& job, const platform::OwnTree* tree = nullptr, QString main = {},
                          bool simulate = false, Pass* plan = nullptr, bool agreed = false)
            : job(job), tree(tree), main(std::move(main)), simulate(simulate), plan(plan), agreed(agreed) {}
        const MirrorJob& job;
        const platform::OwnTree* tree;
        QString main;
        bool simulate;
        Pass* plan;
        bool agreed; // a person agreed to what the bound held
    };
    // The one decision on what a mirror may delete, and why not, from the guards' looks. Before a
    // pass, the folders it finds held below the root are kept from the pass at once, and the
    // remembered disk roots no longer worth remembering released.
    MirrorVerdict judge(const Question& q);
    // Says a verdict in the words of its kind (a mirrored one says nothing).
    void say(const MirrorVerdict& v);
    // The question a run by hand asks of a verdict the bound gave.
    static QString boundQuestion(const MirrorVerdict& v, const QString& jobName);

    // One mirror deletes at most half of what a target root holds, or up to this many files; more
    // is far more often a disk swapped, emptied or not mounted than the user's wish.
    static constexpr long kBoundFiles = 10;

    // The files below the folder `path` of the backup `tree` (the program's records aside), on its
    // own mount, leaving out the folders below it that `skip` names; what cannot be read is not
    // counted.
    static long backupFiles(const platform::OwnTree& tree, const QString& path,
                            const std::function<bool(const platform::FolderId&)>& skip = {});

  private:
    // A folder of the pass: its path, its name on disk and the folder it lies in (-1: the root).
    struct Scanned {
        QString path;
        QByteArray raw;
        int parent = -1;
        bool unread = false; // its listing failed
        bool link = false;   // a link to a folder: never entered, removed as the link
        // Its files and links (not those to folders) as the scan read them, while a bound on what
        // a scan keeps allows; the plan takes them, so the folder is not read twice.
        std::vector<platform::OwnTree::Entry> files;
        bool filesRead = false;
        platform::RunError unreadWhy; // why its listing failed, where that was told
    };
    // What a pass compares by name and deletes as a file: files and links (a link is removed as
    // the link, whatever it leads to or whether it leads anywhere; one to a folder goes as a folder
    // does).
    static bool fileLike(const platform::OwnTree::Entry& e);
    // What a pass walks as a folder of `in`: a folder, or a link that leads to one (never entered).
    static bool folderLike(const platform::OwnTree& tree, const platform::OwnTree::Folder& in,
                           const platform::OwnTree::Entry& e);
    // A temporary file of the program's own that a killed copy left (a link is never one): no copy
    // of a source, so it goes without a word, uncounted, never into the trash.
    static bool ownLeftover(const platform::OwnTree::Entry& e);
    // Removes one; what fails is tried again at the next pass.
    static void removeQuietly(const platform::OwnTree& tree, const platform::OwnTree::Folder& folder,
                              const platform::OwnTree::Entry& e, const QString& path);
    // Removes the program's own leftovers in `folder` before the folder goes as a whole.
    static void removeOwnLeftovers(const platform::OwnTree& tree, const platform::OwnTree::Folder& folder,
                                   const QString& path);
    // A line of the mirror's FEL kind: window log, program log and log.txt, counted.
    void reportError(const QString& text);
    // A folder of another mount, left alone: named and counted once per job.
    void nameOtherMount(const QString& path);
    // The target root holds a file that a pass could delete (links and kept folders aside).
    bool holdsDeletableFile(const platform::OwnTree& tree, const QString& root) const;
    // The folder of the backup `tree` that holds the copies of `folder` (without a trailing '/'),
    // as opened in `opened`; empty when the backup holds no such folder.
    static QString backupOf(const platform::OwnTree& tree, const MirrorJob& job, const QString& folder,
                            platform::OwnTree::Folder& opened);
    // A folder below the target root held for its source: what it holds is kept from the pass, and
    // counts for the bound.
    void keepHeld(const platform::FolderId& id);
    // A folder of the job's own that mirroring never touches: the version folder, or a main
    // folder kept inside the backup folder. Known by what it is, however it is written.
    bool keptFolder(const platform::FolderId& id) const;
    // Lists the target folders below `root`, each before the folders inside it; a kept folder is
    // left out and put into `kept`, a folder of another mount left out and named. `withFiles`: each
    // folder's files kept as read, for a plan.
    std::vector<Scanned> scan(const platform::OwnTree& tree, platform::OwnTree::Folder root,
                              QStringList& kept, bool withFiles);
    // Sends a file or folder to the trash when it lies whole on the backup folder's mount. True
    // when it went.
    bool toTrash(const platform::OwnTree& tree, const QString& path);

    // The bound's look at a plan: whether it deletes more than the bound allows, with what it
    // deletes of how many files.
    static bool overBound(Pass& pass, QString& counts);

    MirrorView* view_;
    long labelFolders_ = 0;
    long labelFiles_ = 0;
    QStringList missingFolders_;
    QStringList leftOut_;
    // The version folder, placed once per job: a copy inside it is never mirrored.
    std::optional<platform::PlacedFolder> versionPlaced_;
    std::vector<platform::FolderId> keptIds_; // the current job's kept folders
    // Of those, the backups held for their source (a disk not mounted, a folder left out): what
    // they hold is the backup's and counts for the bound.
    std::vector<platform::FolderId> heldIds_;
    // While a pass plans: what it would report is handed here, to be said when the plan is acted on.
    std::function<void(std::function<void()>)> defer_;
};
