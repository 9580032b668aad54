#include "run/folder_reads.h"

#include "platform/paths.h"
#include "platform/source_cursor.h"

#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>

namespace {
using Clock = std::chrono::steady_clock;
// Folders a thread reads in one go, and the folders read ahead of the loop at most.
constexpr size_t kStretch = 16;
constexpr size_t kAhead = 96;
// Folders of many files are read fewer at a time and fewer ahead: about this many files a stretch.
constexpr qint64 kStretchFiles = 1024;
// Files held read ahead at most, beyond the folder the loop waits for.
constexpr qint64 kHeldFiles = 4096;
} // namespace

void FolderRead::readFiles(const QString& pattern, const platform::KeptListings* kept) {
    try {
        files =
            source->files(pattern, &unreadable, kept ? kept->fresh(source->path(), source->fd()) : nullptr);
        if (!files.empty())
            held = platform::HeldFolder::of(source->fd(), source->held());
    } catch (const platform::RunError& e) {
        error = e;
    }
    at = Clock::now();
}

struct FolderReadAhead::Stretch {
    size_t from = 0, to = 0;                        // the items it reads
    std::vector<std::pair<QString, QString>> paths; // theirs
    std::vector<std::unique_ptr<FolderRead>> reads;
    std::promise<void> finished;
    std::shared_future<void> done;
};

FolderReadAhead::FolderReadAhead(std::vector<Item> items, Paths paths, const QString& pattern,
                                 const QString& backupFolder, const platform::KeptListings* kept)
    : items_(std::move(items)), paths_(std::move(paths)), pattern_(pattern), kept_(kept) {
    if (!backupFolder.isEmpty())
        tree_ = std::make_unique<platform::OwnTree>(platform::withoutTrailingSeparator(backupFolder));
    const int threads = platform::fileSystemThreads();
    pool_ = std::make_unique<platform::TaskPool>(threads, int(kAhead / kStretch) + 2);
    handOut(0);
}

FolderReadAhead::~FolderReadAhead() {
    pool_.reset();
}

void FolderReadAhead::handOut(size_t needed) {
    const qint64 folders = foldersRead_;
    const qint64 perFolder = folders > 0 ? std::max<qint64>(1, filesRead_ / folders) : 1;
    const size_t stretch = size_t(std::clamp<qint64>(kStretchFiles / perFolder, 1, kStretch));
    // Until a folder has been read, one stretch ahead.
    const size_t ahead =
        folders > 0 ? std::max(stretch, size_t(std::clamp<qint64>(kHeldFiles / perFolder, 1, kAhead)))
                    : stretch;
    while (next_ < items_.size() && (next_ <= needed || (next_ < taken_ + ahead && held_ < kHeldFiles))) {
        auto s = std::make_shared<Stretch>();
        s->from = next_;
        s->to = std::min(items_.size(), next_ + stretch);
        s->reads.resize(s->to - s->from);
        s->paths.reserve(s->to - s->from);
        for (size_t i = s->from; i < s->to; ++i)
            s->paths.push_back(paths_(items_[i].index));
        s->done = s->finished.get_future().share();
        next_ = s->to;
        stretches_.push_back(s);
        // The thread reads and looks, nothing more: the items, the pattern and the tree outlive it.
        pool_->submit([s, this] {
            // A cursor of a stretch before goes on from the folders near it.
            std::unique_ptr<platform::SourceCursor> cursor;
            {
                std::lock_guard<std::mutex> lock(cursorsLock_);
                if (!idleCursors_.empty()) {
                    cursor = std::move(idleCursors_.back());
                    idleCursors_.pop_back();
                }
            }
            if (!cursor)
                cursor = std::make_unique<platform::SourceCursor>();
            platform::SourceCursor& sources = *cursor;
            std::optional<platform::TreeCursor> targets;
            if (tree_ && tree_->isOpen())
                targets.emplace(*tree_, platform::TreeCursor::Links::Refuse);
            for (size_t i = s->from; i < s->to; ++i) {
                const Item& item = items_[i];
                const auto& [source, target] = s->paths[i - s->from];
                if (source.isEmpty())
                    continue; // read by the loop itself
                try {
                    auto r = std::make_unique<FolderRead>();
                    r->source = sources.open(source);
                    // A folder not there, or not read, is left to the loop, which opens it by its
                    // path and says what it finds: here it may only have been short of handles.
                    if (!r->source->exists())
                        continue;
                    r->readFiles(pattern_, kept_);
                    r->source->close();
                    if (r->error)
                        continue;
                    if (item.look && !r->files.empty())
                        look(*r, item, target, targets ? &*targets : nullptr);
                    r->at = Clock::now();
                    held_ += qint64(r->files.size());
                    filesRead_ += qint64(r->files.size());
                    ++foldersRead_;
                    s->reads[i - s->from] = std::move(r);
                } catch (...) {
                    // Read by the loop itself, which says what went wrong.
                }
            }
            {
                std::lock_guard<std::mutex> lock(cursorsLock_);
                idleCursors_.push_back(std::move(cursor));
            }
            s->finished.set_value();
        });
    }
}

void FolderReadAhead::look(FolderRead& r, const Item& item, const QString& target,
                           platform::TreeCursor* targets) {
    using Kind = platform::FolderLookup::Kind;
    if (item.made) {
        r.looked = true; // nothing there: no name to look at
        return;
    }
    if (!targets)
        return;
    platform::OwnTree::Step step = platform::OwnTree::Step::Failed;
    const auto folder = targets->open(target, false, step);
    if (!folder)
        return; // the loop opens it, and says why it cannot
    r.targets.reserve(r.files.size());
    for (const platform::FileEntry& f : r.files) {
        platform::FileEntry t;
        const Kind kind = platform::lookIn(folder->fd(), f.name, t);
        r.targets.emplace_back(kind, std::move(t));
    }
    r.looked = true;
}

std::unique_ptr<FolderRead> FolderReadAhead::take(int index, const std::function<void()>& yield) {
    while (taken_ < items_.size() && items_[taken_].index > index)
        ++taken_;
    if (taken_ == items_.size() || items_[taken_].index != index)
        return nullptr;
    const size_t at = taken_++;
    // Stretches the loop has passed go, with what the loop passed over in them.
    while (!stretches_.empty() && stretches_.front()->to <= at) {
        Stretch& s = *stretches_.front();
        s.done.wait();
        for (const auto& r : s.reads)
            if (r)
                held_ -= qint64(r->files.size());
        stretches_.pop_front();
    }
    handOut(at);
    Stretch& s = *stretches_.front();
    while (s.done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
        yield();
    std::unique_ptr<FolderRead> r = std::move(s.reads[at - s.from]);
    if (!r)
        return nullptr;
    held_ -= qint64(r->files.size());
    // Older than this when its turn comes, it is read again: what the copy decides on is as the
    // folder is now, give or take a moment.
    if (Clock::now() - r->at > platform::kFreshReading)
        return nullptr;
    return r;
}
