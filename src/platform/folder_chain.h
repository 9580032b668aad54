#pragma once
// The one descent into a folder tree: the folders entered from a root, each opened from the one
// above it through its handle, never by its whole path again.
#include "platform/dir_entries.h"
#include "platform/identity.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

namespace platform {

// A folder a descent opened: its handle, its whole path, and its identity where the opening read it.
class ChainFolder {
  public:
    ChainFolder() = default;
    ChainFolder(Fd fd, QString path, const FolderId& id)
        : fd_(std::move(fd)), path_(std::move(path)), id_(id) {}
    int fd() const { return fd_.fd; }
    const QString& path() const { return path_; }
    // What the folder is: the run's own folders are told by it, not by their text.
    FolderId id() const { return id_; }

  private:
    Fd fd_;
    QString path_;
    FolderId id_;
};

// The folders a descent has entered below a base folder, each inside the one before. Only the
// nearest few hold a handle (folderHandlesToHold): one let go is opened again, piece by piece
// from the nearest one held above it, when the descent comes back to it, and must still be the
// folder it was. A folder the system refuses for want of handles (EMFILE) makes the chain let go
// of the one highest above and try again. So a tree deeper than the limit of open files is walked
// whole, and whatever is done in a folder is done in the one that was entered. Used from one
// thread; a folder handed out stays open as long as its holder keeps it.
class FolderChain {
  public:
    enum class Step {
        Ok,
        Missing,    // a piece is not there
        Link,       // a piece is a link: never followed
        OtherMount, // a piece lies on another file system or mount: never entered
        NotFolder,  // a piece is a file or something else
        Failed,     // a piece could not be read (errno in `error`)
    };
    // How one piece is opened: what it does with links and mounts.
    class Opener {
      public:
        virtual ~Opener() = default;
        // Opens the folder `name` inside the opened folder `parent`; `path` names it. `id`, when
        // given, receives its identity.
        virtual Step openPiece(int parent, const QByteArray& name, const QString& path, Fd& out, int* error,
                               FolderId* id) const = 0;
        // Its opening reads the identity anyway: the chain keeps it from the start. Otherwise the
        // identity is read only when a folder is let go, to check it when it is opened again.
        virtual bool readsIdentity() const { return true; }
    };
    // Follows a link where it stands and crosses mounts, as the folder's path would: a source
    // folder.
    static const Opener& followingLinks();

    // `base` (borrowed: its holder keeps it open while the chain is used) is the folder the
    // descent starts in; `basePath` names it.
    FolderChain(const Opener& opener, int base, QString basePath, size_t held = folderHandlesToHold());
    FolderChain(const FolderChain&) = delete;
    FolderChain& operator=(const FolderChain&) = delete;

    // The folders entered (the base not counted).
    size_t depth() const { return levels_.size(); }
    // The path of the folder at `level` (0: the base, depth(): the deepest entered).
    const QString& path(size_t level) const { return level == 0 ? basePath_ : levels_[level - 1].path; }
    // The base, and the first `levels` folders below it, stay entered.
    void keep(size_t levels);
    void leave() { keep(levels_.empty() ? 0 : levels_.size() - 1); }
    // The levels to keep for `path`: those it is or lies in.
    size_t sharedWith(const QString& path) const;

    // Enters the folder `name` of the deepest one, whose whole path is `path`.
    Step enter(const QByteArray& name, const QString& path, int* error = nullptr);
    // Enters a folder the caller opened inside the deepest one.
    void enter(const QByteArray& name, std::shared_ptr<const ChainFolder> opened);

    // The handle of the deepest folder (the base when none is entered), opened again where it was
    // let go; -1 (errno set, `failed` telling why) when it cannot be, or is no longer the folder
    // entered (Failed, ESTALE).
    int handle(Step* failed = nullptr);
    // The identity of the deepest folder: as its opening read it, or from its handle.
    FolderId id();
    // The deepest folder entered, as handle() opens it; null at the base or where it cannot be.
    std::shared_ptr<const ChainFolder> folder(Step* failed = nullptr);

  private:
    struct Level {
        QByteArray name;
        QString path;
        FolderId id;                               // as first opened; {0, 0} where not read
        std::shared_ptr<const ChainFolder> folder; // null: let go for the bound
    };
    Step openLevel(int parent, Level& level, int* error, bool check);
    // Lets go of the handle held highest above the deepest folder; false when none is left.
    bool letGoOne();
    // Lets go of a level's handle, keeping what it takes to know the folder again.
    static void letGo(Level& level);

    const Opener& opener_;
    int base_;
    QString basePath_;
    std::vector<Level> levels_;
    size_t held_;
};

} // namespace platform
