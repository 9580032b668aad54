#pragma once
// One mirror pass over a target root, shared by the files that make it up.
#include "core/system_log.h"
#include "platform/files.h"
#include "platform/presence.h"
#include "platform/source_cursor.h"
#include "run/mirror.h"
#include "run/own_folders.h"

#include <QHash>
#include <optional>

// One pass over a target root: the folders it found there, the ones held open on the way down to
// the folder it handles, and what it has learnt of the source folders they mirror. The folders are
// handled from the last listed to the root, each before the folder it lies in.
struct Mirror::Pass {
    Pass(Mirror& mirror, const MirrorJob& job, const platform::OwnTree& tree, const QString& targetRoot,
         bool simulate, bool toTrash);

    // From here until act(), what the pass would delete or say is planned, not done.
    void startPlan();
    // Lists the target folders; none when the root is not there or could not be read (said).
    void listFolders();
    // Handles the folders; true when the pass was cancelled.
    bool walk();
    // Says what the planning held back and deletes, in the order planned, what is still gone from
    // the source; true when cancelled.
    bool act();

    std::vector<Scanned> folders;
    // Of the plan: the files (and links) it would delete, the folders, and the files looked at.
    long plannedFiles = 0, plannedFolders = 0, seenFiles = 0;
    bool planned() const { return !plan.empty(); }
    bool deletes() const { return plan.size() > said.size(); } // more than what is to be said
    // A folder could not be listed or handled while the plan was made: the plan is not all there is.
    bool planFailed = false;
    // Says what the plan had to say (the folders it held, its errors) and drops the rest of it.
    void sayOnly();
    // The files in the folders the pass left for their source (a disk not mounted, a folder left
    // out), which it does not walk: read only when the bound needs them.
    long keptHeldFiles();

  private:
    // A step of the plan, in the order a pass that deletes at once would take it.
    struct Planned {
        enum class What : unsigned char { Say, File, Leftover, Link, Folder };
        What what;
        int folder;                     // the folder (or link) handled; for Say, the index into `said`
        platform::OwnTree::Entry entry; // File, Leftover
    };
    // Says it now, or, while planning, when the plan is acted on.
    void say(std::function<void()> what);
    void actOn(const Planned& p);
    // Folder `i` entered (for a link, the folder it stands in); null when it is gone or no folder of
    // the backup's any more. Throws where it cannot be opened.
    std::shared_ptr<const platform::OwnTree::Folder> enterFor(int i);
    void handleFolder(int i);
    // Whether the source of folder `i` is there; Unknown throws.
    platform::Presence folderSource(int i, QString& source);
    // Whether the source of the file `f` in folder `i` is gone: a file whose source became a folder is.
    bool sourceLacks(int i, const QString& source, const platform::OwnTree::Entry& f);
    // Below, `here` is the folder as opened, or null while a plan is made from what the scan read.
    // The link `i`, whose source is gone, removed as the link.
    void removeLink(int i, const platform::OwnTree::Folder* here);
    // The files of folder `i` that count for the bound (the program's own records aside).
    long countFiles(int i, const platform::OwnTree::Folder* here);
    // The files of folder `i` (open as `here`) whose source in `source` is gone removed.
    void compareFiles(int i, const platform::OwnTree::Folder* here, const QString& source);
    // The files and links of folder `i` that a pass compares: as the scan read them while the plan
    // is made, else read through `here`.
    std::vector<platform::OwnTree::Entry> filesOf(int i, const platform::OwnTree::Folder* here);
    // A file of folder `i` whose source is gone removed (or, simulated, listed); false when it did
    // not go.
    bool removeFile(int i, const platform::OwnTree::Folder* here, const platform::OwnTree::Entry& f);
    // Folder `i` (open as `here`), whose source is gone, removed with all it holds.
    void removeFolder(int i, const platform::OwnTree::Folder* here);
    // The folder holds a backup's record: it is another backup's, or the job's own root.
    bool carriesRecord(const platform::OwnTree::Folder& here) const;
    // An error in the folder or file being handled: counted and said, and the pass goes on.
    void handleError(const platform::RunError& e);
    void showProgress(int i, double files);

    bool holdsKept(const QString& folder) const;
    // Enters the folders from the root down to folder `i`.
    platform::OwnTree::Step openFolder(int i, QString& stoppedAt, int& error);
    // The deepest folder entered (the root when none below it is); null where it cannot be
    // opened again (`error`).
    std::shared_ptr<const platform::OwnTree::Folder> entered(platform::OwnTree::Step& step, int& error);
    platform::OwnTree::Removal removal();

    // On a disk that ignores letter case, the source path that `source` names but for letter case.
    QString sameButForCase(const QString& source) const;
    // The source folder a target folder mirrors, and whether it is there.
    QString sourceOf(const QString& targetFolder, platform::Presence& there) const;
    // Where the source folder `source` is absent on a disk that ignores letter case: the one named
    // so but for letter case, when there is one.
    QString otherCase(const QString& source, platform::Presence& there) const;
    // On a disk that ignores letter case, the job's folders whose paths differ only in letter case
    // (twins) are one folder there, which holds what either holds: by their folded paths, kept only
    // where the job has twins.
    QHash<QString, QStringList> twins;
    void findTwins();
    // The job's folders whose path equals `source`'s but for letter case, other than it.
    QStringList twinsOf(const QString& source) const;
    // A twin of the source folder `source` holds the file `name` (or another spelling of it).
    bool twinHolds(const QString& source, const QString& name) const;
    bool heldAt(int j, const QString& source);
    bool heldAbove(int i);

    Mirror& m;
    MirrorView& view;
    SystemLog& log;
    const MirrorJob& job;
    const platform::OwnTree& tree;
    const bool simulate;
    const bool toTrash;
    const QString mark;
    const QString fileGone, folderGone;
    const JobFiles::Job& typed;
    RunOwnFolders& own;
    const QString root;
    const QString top; // the source folder the root mirrors
    QString currentFolder, currentPath;
    QStringList kept;
    bool folds = false; // the backup disk ignores letter case
    bool cancelledNow = false;
    bool planning = false;
    std::vector<Planned> plan;
    std::vector<std::function<void()>> said;
    bool acting = false;
    // The source folders are opened one after another through one chain of handles.
    platform::SourceCursor sources;
    // The source folder whose files are looked at: its names read once while planning (each entry
    // is read again as it is deleted), looked in through its handle for the looks that delete.
    struct SourceFolder {
        int folder = -1;
        QString path;
        std::unique_ptr<platform::OpenedFolder> handle; // outlives the two below, which read through it
        std::optional<platform::FolderLookup> names;
        std::optional<platform::PresenceIn> opened;
    } src;
    // Opens `source` (folder `i`'s) for the looks of the pass's phase; planning reads its names.
    void openSource(int i, const QString& source);
    // The names of the source folder opened, as the run's first reading gave them where it is fresh.
    void readNames(const QString& source);
    // The root, and the folders below it down to the one handled (their indexes in `path`), entered.
    // Each folder is handled before the folder it lies in, so each is opened about once.
    std::shared_ptr<const platform::OwnTree::Folder> rootFolder;
    std::unique_ptr<platform::FolderChain> chain;
    std::vector<int> path;
    // A source folder that is there but nearly empty while its backup holds what it would lose is
    // taken for a disk not mounted at it: nothing below its copy is deleted. Asked only where
    // something would be deleted, once per folder.
    std::vector<signed char> emptied; // -1 not asked yet, 0 no, 1 held
};
