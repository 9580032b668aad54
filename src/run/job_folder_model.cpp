#include "run/job_folder_model.h"

#include "run/copy_engine.h"

#include <algorithm>

void JobFolderModel::show(const FolderList* folders) {
    beginResetModel();
    folders_ = folders;
    rows_ = folders ? int(folders->size()) : 0;
    leaving_.clear();
    endResetModel();
}

void JobFolderModel::textsChanged(int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, rows_ - 1);
    if (first <= last)
        emit dataChanged(index(first), index(last), {Qt::DisplayRole});
}

void JobFolderModel::leaving(int row) {
    if (!folders_ || row < 0 || row >= folders_->size())
        return;
    if (!leaving_.empty() && row >= leaving_.back().first)
        takeLeft();
    if (row < rows_)
        leaving_.emplace_back(row, folders_->at(row));
}

void JobFolderModel::takeLeft() {
    // From the highest rows down, so the rows still waiting keep their numbers.
    while (!leaving_.empty()) {
        const int high = leaving_.front().first;
        size_t n = 1;
        while (n < leaving_.size() && leaving_[n].first == high - int(n))
            ++n;
        const int low = high - int(n) + 1;
        beginRemoveRows(QModelIndex(), low, high);
        leaving_.erase(leaving_.begin(), leaving_.begin() + std::ptrdiff_t(n));
        rows_ -= int(n);
        endRemoveRows();
    }
}

int JobFolderModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

QVariant JobFolderModel::data(const QModelIndex& index, int role) const {
    if (!folders_ || !index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const int row = index.row();
    // The rows below `row` that have left the list already: the first with a number not above it.
    const auto below = std::lower_bound(leaving_.begin(), leaving_.end(), row,
                                        [](const std::pair<int, QString>& l, int r) { return l.first > r; });
    if (below != leaving_.end() && below->first == row)
        return below->second;
    // Between a change of the list and its telling, a row may have no folder: it reads empty.
    return folders_->value(row - qsizetype(leaving_.end() - below));
}
