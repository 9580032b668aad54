#pragma once
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/held_folder.h"
#include "platform/own_tree.h"
#include "platform/parallel.h"
#include "platform/source_cursor.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

// A source folder as the copy takes it: opened, its files read with their status and, where it
// was asked, what stands at each file's name in its target folder.
struct FolderRead {
    std::unique_ptr<platform::OpenedFolder> source; // its handle let go; what the opening told kept
    // The folder's handle for the copies out of it, where one could be kept (else they go by path).
    std::shared_ptr<const platform::HeldFolder> held;
    std::vector<platform::FileEntry> files;
    platform::UnreadableEntries unreadable;
    std::optional<platform::RunError> error; // the files could not be read
    // What stands at files[i]'s name in the target folder, a link not followed; only where `looked`
    // and the target folder was not made by this run.
    bool looked = false;
    std::vector<std::pair<platform::FolderLookup::Kind, platform::FileEntry>> targets;
    std::chrono::steady_clock::time_point at; // when it was read

    // Reads `folder` (opened by the caller) now: its files matching `pattern`; where it has any, its
    // handle is kept for their copies. A fresh reading of it among `kept` is taken instead of
    // listing it again.
    void readFiles(const QString& pattern, const platform::KeptListings* kept);
};

// The source folders of a job's folder loop, read a little ahead of it on a few threads, each
// folder once, one piece of its path at a time from the folders read before it. The threads only
// read: what a folder's files are and what stands at their names in the target folder. The loop
// decides, writes and reports, in its order, and takes a read only while it is fresh: a folder read
// long before its turn (a big copy, a pause) is read again by the loop itself.
class FolderReadAhead {
  public:
    struct Item {
        int index = 0;     // in the job's folder list
        bool look = false; // its target's names are looked at
        bool made = false; // the target folder was made by this run: it holds nothing
    };
    // The source folder (as the loop opens it) and the target folder of the item at `index`.
    using Paths = std::function<std::pair<QString, QString>(int index)>;
    // `items` in the loop's order, by falling index; `backupFolder` the root the targets lie below.
    // `paths` is asked on the loop's thread, as the folders are handed out.
    FolderReadAhead(std::vector<Item> items, Paths paths, const QString& pattern, const QString& backupFolder,
                    const platform::KeptListings* kept);
    ~FolderReadAhead(); // waits for the reads under way
    FolderReadAhead(const FolderReadAhead&) = delete;
    FolderReadAhead& operator=(const FolderReadAhead&) = delete;

    // The read of the folder at `index` (the loop goes through the items in their order, passing
    // over some), waiting for it while `yield` runs; null when it was not read ahead or is stale.
    std::unique_ptr<FolderRead> take(int index, const std::function<void()>& yield);

  private:
    struct Stretch;
    // Hands out stretches up to the items ahead, and at least up to the item at `needed`.
    void handOut(size_t needed);
    // Looks at the names of `r`'s files in the target folder of `item`.
    static void look(FolderRead& r, const Item& item, const QString& target, platform::TreeCursor* targets);
    std::vector<Item> items_;
    Paths paths_;
    QString pattern_;
    const platform::KeptListings* kept_;
    std::unique_ptr<platform::OwnTree> tree_; // of the target folders; shared by the threads
    std::deque<std::shared_ptr<Stretch>> stretches_;
    size_t next_ = 0;                                   // the first item not handed out
    size_t taken_ = 0;                                  // the first item the loop has not passed
    std::atomic<qint64> held_{0};                       // files read ahead and not taken yet
    std::atomic<qint64> filesRead_{0}, foldersRead_{0}; // so far
    std::mutex cursorsLock_;
    std::vector<std::unique_ptr<platform::SourceCursor>> idleCursors_;
    std::unique_ptr<platform::TaskPool> pool_;
};
