/*
 * Runs platform::TreeWalk with a visitor that turns its events into the callbacks of
 * FolderScan::Options: it refuses system folders, counts and reports found folders, forwards read
 * and unreadable folders, and yields to the event loop between steps. run copies the walk settings
 * from the options and returns the visitor's count. list and starta_sökning_mappsync are built on
 * run.
 */
#include "editor/folder_scan.h"

#include "core/module1.h"
#include "platform/errors.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/tree_walk.h"

#include <QElapsedTimer>

namespace {

// The scan as a visitor of the one walk: system folders left out, folders counted, and a yield to
// the event loop at most every 20 ms.
class ScanVisitor : public platform::TreeWalk::Visitor {
  public:
    // Keeps a reference to the options, so the visitor must not outlive the run call that owns
    // them.
    explicit ScanVisitor(const FolderScan::Options& o) : opt_(o) {}

    int count = 0;

    bool cancelled() override { return opt_.cancelled && opt_.cancelled(); }

    // The first yield comes at once, so a request made just before the scan is seen at its start.
    void between() override {
        // Later calls within 20 ms of the last yield return without reporting progress or running
        // events.
        if (clock_.isValid() && clock_.elapsed() < 20)
            return;
        if (opt_.progress)
            opt_.progress(count);
        platform::doEvents();
        clock_.start();
    }

    // A child is refused only when its name is a system-folder name and it also lies at the top of
    // its volume, so a lost+found deeper down is still walked.
    bool take(const QString& name, const QString& path) override {
        return !(FolderScan::isSystemFolderName(name) && FolderScan::isSystemFolder(path));
    }

    void found(const QString& path) override {
        ++count;
        if (opt_.found)
            opt_.found(path, count);
    }

    void read(const QString& path, platform::FolderFiles&& files) override {
        opt_.read(path, std::move(files));
    }

    void unreadable(const QString& path, const platform::RunError& e) override {
        if (opt_.unreadable)
            opt_.unreadable(path, e);
    }

  private:
    const FolderScan::Options& opt_;
    QElapsedTimer clock_;
};

} // namespace

// Example: with root "/mnt/d", "/mnt/d/lost+found/a" leaves "lost+found/a" and tests its first
// part, "lost+found". A path outside its reported root is never a system folder.
bool FolderScan::isSystemFolder(const QString& path) {
    const QString root = platform::volumeRoot(path);
    if (!platform::isSameOrBelow(path, root))
        return false;
    QString rest = path.mid(root.length());
    while (rest.startsWith(QLatin1Char('/')))
        rest.remove(0, 1);
    return isSystemFolderName(rest.section(QLatin1Char('/'), 0, 0));
}

bool FolderScan::isSystemFolderName(const QString& name) {
    if (name == QLatin1String("RECYCLER") || name == QLatin1String("System Volume Information"))
        return true;
    // The same folders of a Linux disk: its trash and what a file system check recovered.
    return name == QLatin1String(".Trash") || name.startsWith(QLatin1String(".Trash-")) ||
           name == QLatin1String("lost+found");
}

int FolderScan::run(const QString& start, const Options& options) {
    if (start.isEmpty() || !platform::folderExists(start))
        return 0;
    platform::TreeWalk::Options walk;
    walk.subfolders = options.subfolders;
    walk.followLinks = options.followLinks;
    walk.leaveOut = options.leaveOut;
    // Pattern and entry keeping only matter to the read callback, so without one they stay at the
    // walk's defaults.
    if (options.read) {
        walk.filePattern = options.filePattern;
        walk.keepEntries = options.keepEntries;
    }
    ScanVisitor visitor(options);
    // Nothing below a system folder is listed, so it is not walked at all.
    platform::TreeWalk(start, walk).run(visitor, !isSystemFolder(start));
    // The final call lets callers flush their last batch and show the end count.
    if (options.progress)
        options.progress(visitor.count);
    return visitor.count;
}

QStringList FolderScan::list(const QString& start, bool subfolders, const std::function<bool()>& cancelled) {
    QStringList out;
    Options o;
    o.subfolders = subfolders;
    o.cancelled = cancelled;
    o.found = [&out](const QString& p, int) { out << p; };
    run(start, o);
    return out;
}

// A cancel already requested leaves both lists untouched and returns false; a cancel during the
// scan still returns true, with partial lists.
bool starta_sökning_mappsync(
    const QString& mapp1, const QString& mapp2, QStringList& List1, QStringList& List2,
    const std::function<bool()>& cancelled, const std::function<void(int pass, int count)>& showCount,
    const std::function<void(int pass, const QString& path, const platform::RunError& error)>& unreadable,
    const QString& filePattern, const std::function<void(const QString& path, long files)>& filesRead) {
    if (cancelled && cancelled())
        return false;
    List1.clear();
    List2.clear();
    try {
        // folders[2 - pass] is the other folder: mapp2 in pass 1, mapp1 in pass 2.
        const QString folders[2] = {mapp1, mapp2};
        QStringList* lists[2] = {&List1, &List2};
        for (int pass = 1; pass <= 2; ++pass) {
            QStringList& target = *lists[pass - 1];
            FolderScan::Options o;
            o.cancelled = cancelled;
            o.followLinks = false;
            // A mount of the other folder inside this one is not copied into itself.
            o.leaveOut = {folders[2 - pass]};
            o.found = [&target](const QString& p, int) { target << p; };
            o.progress = [&showCount, pass](int n) {
                if (showCount)
                    showCount(pass, n);
            };
            if (unreadable)
                o.unreadable = [&unreadable, pass](const QString& p, const platform::RunError& e) {
                    unreadable(pass, p, e);
                };
            if (filesRead) {
                o.filePattern = filePattern;
                o.read = [&filesRead](const QString& p, platform::FolderFiles&& seen) {
                    filesRead(p, seen.files);
                };
            }
            FolderScan::run(folders[pass - 1], o);
        }
    } catch (const platform::RunError& e) {
        // An error in pass 1 skips pass 2; the result is still true.
        Module1::logga_meddelande(e, -1, QStringLiteral("Ett fel uppstod."),
                                  QStringLiteral("Mappsynkronisering, starta sökning"));
    }
    return true;
}
