#include "platform/tree_walk.h"

#include "platform/dir_entries.h"
#include "platform/files.h"
#include "platform/paths.h"

#include <algorithm>
#include <vector>

namespace platform {

// One run of a walk: what it holds while it goes down.
class TreeWalk::Descent {
  public:
    Descent(const QString& start, const Options& o, Visitor& v)
        : opt_(o), v_(v), guard_({start}, o.leaveOut), device_(placeFolder(start)),
          base_(withTrailingSeparator(start).size()) {}

    void start(const QString& folder) {
        const WalkFolder opened(folder, &handles_);
        enter(folder, opened, opened.id(), false, nullptr);
    }

  private:
    using Verdict = WalkGuard::Verdict;
    using Entries = std::vector<WalkFolder::Entry>;

    bool counting() const { return !opt_.filePattern.isEmpty(); }

    // Reads the folders of `opened`, and what a count of its files needs when one is asked for.
    // `local`: the folder lies on the start folder's local disk, whose change times tell whether
    // its entries changed since they were read.
    Entries read(const WalkFolder& opened, UnreadableEntries* failed, FolderFiles* files,
                 bool local = false) const {
        if (!files)
            return opened.folders(failed);
        if (opt_.keepEntries) {
            files->listing = std::make_shared<KeptListing>();
            if (local)
                files->listing->readingNow();
        }
        Entries entries = opened.folders(failed, &opt_.filePattern, &files->files, files->listing.get());
        files->pattern = opt_.filePattern;
        files->ownInode = opened.ownInode();
        for (const WalkFolder::Entry& e : entries)
            if (e.isLink)
                files->links.emplace_back(e.name, e.target);
        return entries;
    }

    void tellRead(const QString& path, FolderFiles& files, const FolderId& id) {
        files.id = id;
        v_.read(path, std::move(files));
    }

    void tellFailed(const QString& base, const UnreadableEntries& failed) {
        for (const UnreadableEntry& u : failed)
            v_.unreadable(base + u.name, runErrorFromErrno(u.error));
    }

    bool onPath(const FolderId& id) const {
        return std::find(onPath_.begin(), onPath_.end(), id) != onPath_.end();
    }

    // Walks `folder`, opened as `opened`, whose identity `id` is on the path while it is walked.
    // `behindLink`: the way to it from the start folder passes through a link. `entries`: its
    // entries, when they were read already.
    void enter(const QString& folder, const WalkFolder& opened, const FolderId& id, bool behindLink,
               const Entries* entries) {
        const bool known = id != FolderId{};
        if (known)
            onPath_.push_back(id);
        walk(folder, opened, id, behindLink, entries);
        if (known)
            onPath_.pop_back();
    }

    void walk(const QString& folder, const WalkFolder& opened, const FolderId& id, bool behindLink,
              const Entries* read) {
        if (v_.cancelled())
            return;
        Entries listed;
        const QString base = withTrailingSeparator(folder);
        if (!read) {
            UnreadableEntries failed;
            FolderFiles files;
            try {
                // The folder's entry types tell its folders and links: no status is read but a link's.
                listed = this->read(opened, &failed, counting() ? &files : nullptr);
                if (counting())
                    tellRead(folder, files, id);
            } catch (const RunError& e) {
                // Gone since its parent was listed, or a name that is no text (said where it is
                // met as such): nothing there to read.
                if (!leadsNowhere(opened.error()))
                    v_.unreadable(folder, e);
                return; // what lies below it is not known
            }
            tellFailed(base, failed);
        }
        for (const WalkFolder::Entry& e : read ? *read : listed) {
            v_.between();
            const QString child = base + e.name;
            if (!v_.take(e.name, child))
                continue;
            if (e.isLink) {
                if (!opt_.followLinks)
                    continue;
                if (guard_.link(child, e.target) != Verdict::Walk)
                    continue; // a loop: never followed
                v_.found(child);
                if (!opt_.subfolders || onPath(e.target))
                    continue; // a link back to a folder being walked
                const WalkFolder sub(opened, e.name, child);
                enter(child, sub, e.target, true, nullptr);
                continue;
            }
            // A folder is known by its identity, so a second name for a left-out folder (or a
            // mount of a folder above the start) is seen for what it is. Where the file system
            // allows, its own listing, read to walk it, tells it; else its handle does.
            const WalkFolder sub(opened, e.name, child);
            Entries entries;
            bool entriesRead = false;
            FolderId childId;
            FolderFiles files;
            if (opt_.subfolders && !behindLink && sub.isOpen() &&
                device_.covers(QStringView(child).mid(base_))) {
                UnreadableEntries failed;
                try {
                    entries = this->read(sub, &failed, counting() ? &files : nullptr, true);
                    entriesRead = true;
                    if (sub.ownInode() != 0)
                        childId = FolderId{device_.device(), sub.ownInode()};
                } catch (const RunError&) {
                    // walked below, where it is reported
                }
                tellFailed(child + QLatin1Char('/'), failed);
            }
            if (childId == FolderId{})
                childId = sub.id();
            if (childId != FolderId{} && guard_.plain(childId) != Verdict::Walk)
                continue;
            v_.found(child);
            if (entriesRead && counting())
                tellRead(child, files, childId);
            if (opt_.subfolders && !(childId != FolderId{} && onPath(childId)))
                enter(child, sub, childId, behindLink, entriesRead ? &entries : nullptr);
        }
    }

    const Options& opt_;
    Visitor& v_;
    const WalkGuard guard_;
    const SameDevice device_;
    const qsizetype base_; // where a folder's pieces below the start folder begin
    WalkHandles handles_;
    std::vector<FolderId> onPath_; // the folders being walked, the start folder first
};

TreeWalk::TreeWalk(const QString& start, const Options& options) : start_(start), options_(options) {}

TreeWalk::~TreeWalk() = default;

void TreeWalk::run(Visitor& visitor, bool below) {
    visitor.found(start_);
    if (!below)
        return;
    Descent d(start_, options_, visitor);
    d.start(start_);
}

} // namespace platform
