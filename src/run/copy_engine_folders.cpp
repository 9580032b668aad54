// The current job's source folders as the copy takes them: the folder list, and each folder read
// by the folder loop, a few read ahead of it.
#include "run/copy_engine.h"

#include "core/program.h"
#include "platform/paths.h"

#include <algorithm>

FolderList& FolderList::operator=(const QStringList& folders) {
    head_ = folders;
    headSize_ = folders.size();
    tail_.clear();
    return *this;
}

FolderList::operator QStringList() const {
    if (tail_.isEmpty() && headSize_ == head_.size())
        return head_;
    QStringList all;
    all.reserve(size());
    all.append(head_.first(headSize_));
    for (qsizetype i = tail_.size() - 1; i >= 0; --i)
        all << tail_[i];
    return all;
}

void FolderList::clear() {
    // Not clear(): a list shared with the job keeps its room, and a copy of that room is made.
    head_ = QStringList();
    headSize_ = 0;
    tail_ = QStringList();
}

const QString& FolderList::at(qsizetype i) const {
    return i < headSize_ ? head_[i] : tail_[tail_.size() - 1 - (i - headSize_)];
}

QString& FolderList::operator[](qsizetype i) {
    return i < headSize_ ? head_[i] : tail_[tail_.size() - 1 - (i - headSize_)];
}

FolderList& FolderList::operator<<(const QString& folder) {
    join();
    head_.resize(headSize_);
    head_ << folder;
    ++headSize_;
    return *this;
}

void FolderList::join() {
    if (tail_.isEmpty())
        return;
    head_ = QStringList(*this);
    headSize_ = head_.size();
    tail_.clear();
}

void FolderList::removeAt(qsizetype i) {
    if (i < 0 || i >= size())
        return;
    if (i >= headSize_)
        join();
    // What follows i moves behind it once, instead of moving up at every removal.
    while (headSize_ > i + 1)
        tail_ << head_.at(--headSize_);
    --headSize_;
}

void BackupEngine::readAhead(bool on) {
    readAhead_.reset();
    if (!on)
        return;
    const bool simulated = progress_.simulated();
    const CurrentJobRecord& m = program().job();
    const QString backup = platform::withTrailingSeparator(m.txtbackupmapp);
    // Names are looked up one by one only where the disk tells one spelling from another.
    const bool look = !simulated && !foldsCase(backup);
    // A folder whose target the loop meets twice, or that lies in the backup folder where the copy
    // writes, is read when its turn comes: the copies before it may change it.
    // Sorted by a hash of each target, so that the targets are made once and not kept.
    std::vector<std::pair<size_t, int>> order;
    order.reserve(List3.size());
    for (int k = 0; k < int(List3.size()) && k < List2.size(); ++k)
        if (!List3[size_t(k)].filtered)
            order.emplace_back(qHash(List3[size_t(k)].target()), k);
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second > b.second;
    });
    std::vector<char> readThen(List3.size(), 1);
    for (size_t i = 0; i < order.size(); ++i) {
        const int k = order[i].second;
        bool twice = false;
        for (size_t j = i; !twice && j-- > 0 && order[j].first == order[i].first;)
            twice = List3[size_t(order[j].second)].target() == List3[size_t(k)].target();
        readThen[size_t(k)] = twice || platform::isSameOrBelow(List2.at(k), backup);
    }
    order = {};
    std::vector<FolderReadAhead::Item> items;
    for (int k = int(List3.size()) - 1; k >= 0; --k)
        if (!readThen[size_t(k)])
            items.push_back(FolderReadAhead::Item{k, look, List3[size_t(k)].made});
    // Asked as the folders are handed out: the loop takes out only the folders it has done.
    auto paths = [this](int k) {
        return k < List2.size() && k < int(List3.size()) ? std::pair(List2.at(k), List3[size_t(k)].target())
                                                         : std::pair(QString(), QString());
    };
    readAhead_ = std::make_unique<FolderReadAhead>(std::move(items), paths, m.txtpattern,
                                                   look ? backup : QString(), &keptListings_);
}

std::unique_ptr<FolderRead> BackupEngine::folderRead(int index) {
    if (readAhead_)
        if (auto r = readAhead_->take(index, [this] { progress_.yield(); }))
            return r;
    auto r = std::make_unique<FolderRead>();
    r->source = std::make_unique<platform::OpenedFolder>(List2.value(index));
    if (r->source->exists())
        r->readFiles(program().job().txtpattern, &keptListings_);
    r->source->close();
    return r;
}

void BackupEngine::file_copy(int index) {
    if (index < 0 || index >= int(List3.size()) || List3[index].filtered)
        return;
    file_copy(index, *folderRead(index));
}

void BackupEngine::refuseMain(const QString& main) {
    if (!refusedMains.contains(main))
        refusedMains << main;
    // Target folders made before the refusal are left out of the folder loop.
    for (qsizetype k = 0; k < List2.size() && k < qsizetype(List3.size()); ++k)
        if (platform::isSameOrBelow(List2.at(k), main))
            List3[size_t(k)].filtered = true;
}
