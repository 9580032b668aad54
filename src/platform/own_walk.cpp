// The one walk below a backup folder, and the removal and the check that walk it.
#include "platform/errors.h"
#include "platform/own_tree.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

using Entry = OwnTree::Entry;
using Folder = OwnTree::Folder;
using Step = OwnTree::Step;
using Kind = Entry::Kind;
using Here = OwnTree::Here;

// The folder a walk is in: the start, or the deepest folder entered, opened again only when asked.
class WalkHere final : public OwnTree::Here {
  public:
    WalkHere(FolderChain& chain, const Folder& start) : chain_(chain), start_(start) {}
    const Folder* folder(Step* step, int* error) override {
        if (chain_.depth() == 0)
            return &start_;
        if (!held_) {
            Step failed = Step::Failed;
            held_ = chain_.folder(&failed);
            if (!held_) {
                if (step)
                    *step = failed;
                if (error)
                    *error = errno;
                return nullptr;
            }
        }
        return held_.get();
    }
    // The walk went into another folder.
    void moved() { held_.reset(); }

  private:
    FolderChain& chain_;
    const Folder& start_;
    // Kept while the walk is in the folder: one let go by the chain stays open for what is done in it.
    std::shared_ptr<const Folder> held_;
};

} // namespace

void OwnTree::walk(const Folder& start, Visitor& visitor) const {
    std::vector<Entry> first;
    // From the first entry: the root's handles share one position with the tree's own.
    int err = ::lseek(start.fd(), 0, SEEK_SET) < 0 ? errno : readEntries(start.fd(), first);
    if (err != 0) {
        visitor.unreadable(start, nullptr, err);
        return;
    }
    if (!visitor.read(start, nullptr, first))
        return;
    struct Level {
        std::vector<Entry> entries;
        size_t next = 0;
    };
    std::vector<Level> levels;
    levels.push_back({std::move(first), 0});
    FolderChain chain(*this, start.fd(), start.path());
    WalkHere here(chain, start);
    while (!levels.empty()) {
        if (levels.back().next == levels.back().entries.size()) {
            levels.pop_back();
            if (levels.empty())
                return; // the start is not left
            const QString path = chain.path(chain.depth());
            chain.leave();
            here.moved();
            const Level& above = levels.back();
            visitor.left(here, above.entries[above.next - 1], path);
            continue;
        }
        if (visitor.stopped())
            return;
        Level& level = levels.back();
        const Entry& e = level.entries[level.next++];
        const QString path = chain.path(chain.depth()) + QLatin1Char('/') + e.name;
        if (!visitor.entry(here, e, path))
            continue;
        Step step = Step::Failed;
        int error = 0;
        const Folder* in = here.folder(&step, &error);
        Fd fd;
        FolderId id;
        if (in)
            step = openChild(in->fd(), e.raw, path, fd, &error, &id);
        if (step != Step::Ok) {
            visitor.unopened(here, e, path, step, error);
            continue;
        }
        Folder child(std::move(fd), path, id);
        if (!visitor.take(e, child))
            continue;
        // Opened just now: read from its first entry without a seek.
        std::vector<Entry> entries;
        if ((err = readEntries(child.fd(), entries)) != 0) {
            visitor.unreadable(child, &e, err);
            continue;
        }
        if (!visitor.read(child, &e, entries))
            continue;
        chain.enter(e.raw, std::make_shared<const Folder>(std::move(child)));
        here.moved();
        levels.push_back({std::move(entries), 0}); // `level` and `e` are not used after this
    }
}

namespace {

// Removes what a walk comes to: each file and link as it is come to, each folder when it is left,
// through the handle of the folder it lies in. A folder of another mount, and the folders it lies
// in, stay.
class Remover final : public OwnTree::Visitor {
  public:
    explicit Remover(const OwnTree::Removal& removal) : removal_(removal) {}

    // The entry `name` of the folder `parent`, unless it is a folder: true when it is gone (or was
    // not there), false when it is a folder.
    bool removeFile(int parent, const QByteArray& name, const QString& path) const {
        struct stat st {};
        if (::fstatat(parent, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                return true;
            throwErrno(errno);
        }
        if (S_ISDIR(st.st_mode))
            return false;
        if (::unlinkat(parent, name.constData(), 0) != 0) {
            if (errno == ENOENT)
                return true;
            throwErrno(errno);
        }
        if (removal_.removed)
            removal_.removed(path, qint64(st.st_size));
        return true;
    }
    // Everything the walk came to is gone.
    bool whole() const { return !cancelled_ && whole_.size() == 1 && whole_.front(); }

    bool stopped() override { return cancelled_ = removal_.cancelled && removal_.cancelled(); }
    bool read(const Folder&, const Entry*, std::vector<Entry>&) override {
        whole_.push_back(true);
        return true;
    }
    bool entry(Here& in, const Entry& e, const QString& path) override {
        checkFault(path);
        return e.kind == Kind::Folder || !removeFile(handle(in), e.raw, path);
    }
    void unopened(Here& in, const Entry& e, const QString& path, Step step, int error) override {
        switch (step) {
        case Step::Ok:
        case Step::Missing:
            return;
        case Step::Link: // became a link since it was read: removed as a link, never followed
        case Step::NotFolder:
            if (!removeFile(handle(in), e.raw, path))
                whole_.back() = false; // a folder again: left for the next time
            return;
        case Step::OtherMount:
            if (removal_.otherMount)
                removal_.otherMount(path);
            whole_.back() = false;
            return;
        case Step::Failed:
            throwErrno(error ? error : EIO);
        }
    }
    void unreadable(const Folder&, const Entry*, int error) override { throwErrno(error); }
    void left(Here& in, const Entry& e, const QString&) override {
        const bool whole = whole_.back();
        whole_.pop_back();
        if (!whole) {
            whole_.back() = false;
            return;
        }
        if (::unlinkat(handle(in), e.raw.constData(), AT_REMOVEDIR) != 0 && errno != ENOENT)
            throwErrno(errno);
    }

  private:
    static int handle(Here& in) {
        int error = 0;
        const Folder* folder = in.folder(nullptr, &error);
        if (!folder)
            throwErrno(error ? error : ESTALE);
        return folder->fd();
    }

    const OwnTree::Removal& removal_;
    std::vector<bool> whole_; // of each folder the walk is in: nothing in it was kept
    bool cancelled_ = false;
};

// Whether all below a folder lies on the tree's mount: names each folder of another mount.
class Checker final : public OwnTree::Visitor {
  public:
    explicit Checker(const std::function<void(const QString&)>& otherMount) : otherMount_(otherMount) {}
    Step result() const { return results_.empty() ? Step::Failed : results_.front(); }

    bool read(const Folder&, const Entry*, std::vector<Entry>& entries) override {
        std::erase_if(entries, [](const Entry& e) { return e.kind != Kind::Folder; });
        results_.push_back(Step::Ok);
        return true;
    }
    void unopened(Here&, const Entry&, const QString& path, Step step, int) override {
        if (step == Step::OtherMount) {
            if (otherMount_)
                otherMount_(path);
            results_.back() = Step::OtherMount;
        } else if (step == Step::Failed) {
            failed(results_.back());
        }
    }
    void unreadable(const Folder&, const Entry* e, int) override {
        if (e)
            failed(results_.back());
    }
    void left(Here&, const Entry&, const QString&) override {
        const Step inner = results_.back();
        results_.pop_back();
        if (inner != Step::Ok && results_.back() == Step::Ok)
            results_.back() = inner;
    }

  private:
    static void failed(Step& result) {
        if (result == Step::Ok)
            result = Step::Failed;
    }

    const std::function<void(const QString&)>& otherMount_;
    std::vector<Step> results_; // of each folder the walk is in; the first is the start's
};

} // namespace

bool OwnTree::removeAt(int parent, const QByteArray& name, const QString& path,
                       const Removal& removal) const {
    Remover remover(removal);
    for (;;) {
        checkFault(path);
        if (remover.removeFile(parent, name, path))
            return true;
        Folder folder;
        int error = 0;
        const Step step = [&] {
            Fd fd;
            FolderId id;
            const Step s = openChild(parent, name, path, fd, &error, &id);
            if (s == Step::Ok)
                folder = Folder(std::move(fd), path, id);
            return s;
        }();
        switch (step) {
        case Step::Ok:
            break;
        case Step::Missing:
            return true;
        case Step::Link: // became a link since the look above: removed as a link, never followed
        case Step::NotFolder:
            continue;
        case Step::OtherMount:
            if (removal.otherMount)
                removal.otherMount(path);
            return false;
        case Step::Failed:
            throwErrno(error ? error : EIO);
        }
        walk(folder, remover);
        if (!remover.whole())
            return false;
        if (::unlinkat(parent, name.constData(), AT_REMOVEDIR) != 0 && errno != ENOENT)
            throwErrno(errno);
        return true;
    }
}

OwnTree::Step OwnTree::checkIn(const Folder& folder,
                               const std::function<void(const QString&)>& otherMount) const {
    Checker checker(otherMount);
    walk(folder, checker);
    return checker.result();
}

} // namespace platform
