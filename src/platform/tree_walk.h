#pragma once
#include "platform/errors.h"
#include "platform/walk_guard.h"

#include <QString>
#include <QStringList>

namespace platform {

// The one walk down a folder tree: the start folder first, then depth first, each folder directly
// before the folders inside it, names sorted within a folder. Each folder is opened once, from its
// parent's handle, and its entries are read once; the walk holds a bounded number of handles, so no
// depth runs out of them. Links to folders are followed (unless asked not to), but a folder already
// on the path being walked is listed without being entered, so link loops end; a link or a mount
// leading back to the start or above it, or into a left-out folder, is neither listed nor entered.
// Folders are told by identity, read from each folder's own opening (or its own listing where the
// file system allows). FIFOs and other non-folders are never opened.
class TreeWalk {
  public:
    struct Options {
        bool subfolders = true;  // descend below the start folder
        bool followLinks = true; // false: links to folders are neither listed nor entered
        // Folders left out with everything inside them, whatever name the walk meets them by.
        QStringList leaveOut;
        // Not empty: each folder's reading also tells what a count of its files by it needs.
        QString filePattern;
        bool keepEntries = false; // with a pattern: what the reading told is handed on whole too
    };

    // What a walk tells the one walking. Exceptions thrown here end the walk and pass to its caller.
    class Visitor {
      public:
        virtual ~Visitor() = default;
        // Checked whenever a folder's listing begins: true lists the rest of the folders in
        // listings already begun, but descends no further.
        virtual bool cancelled() { return false; }
        // Before each entry of a folder is looked at: the place to yield to the event loop.
        virtual void between() {}
        // `name` in the folder being walked, at `path`, may be listed (asked before its identity).
        virtual bool take(const QString& /*name*/, const QString& /*path*/) { return true; }
        // A folder listed, in the walk's order.
        virtual void found(const QString& path) = 0;
        // A listed folder whose entries were read, with what a count of its files needs (only
        // with a file pattern), and its entries where they are to be kept.
        virtual void read(const QString& /*path*/, FolderFiles&& /*files*/) {}
        // A listed folder whose own listing failed (what lies below it is unknown, not gone), an
        // entry that may be a folder but whose status could not be read, and a folder that could
        // not be opened again where the walk's bound on its handles had closed it.
        virtual void unreadable(const QString& /*path*/, const RunError& /*error*/) {}
    };

    TreeWalk(const QString& start, const Options& options);
    ~TreeWalk();
    TreeWalk(const TreeWalk&) = delete;
    TreeWalk& operator=(const TreeWalk&) = delete;

    // Lists the start folder (in the form given), then, where `below`, walks what lies below it.
    void run(Visitor& visitor, bool below = true);

  private:
    class Descent;
    const QString start_;
    const Options options_;
};

} // namespace platform
