#pragma once
#include <QAbstractListModel>
#include <QString>
#include <deque>
#include <utility>

class FolderList;

// The backup window's rows of the current job's folders, read from the engine's own list: no row
// object and no second copy of the paths, which at tens of thousands of folders weigh more than
// the rest of the window. The engine takes a done folder out at once; its row stays, with its
// text, until the window's next refresh takes the rows left by then out together.
class JobFolderModel : public QAbstractListModel {
  public:
    explicit JobFolderModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    // The rows become `folders` as they are now (none for nullptr); they follow the list's
    // changes as they are told below.
    void show(const FolderList* folders);
    // Rows' texts changed in the list, the count not: rows first to last are drawn anew.
    void textsChanged(int first, int last);
    // Row `row` is about to be taken out of the list. Rows leave in falling order; one above a
    // row still waiting takes those out first.
    void leaving(int row);
    // The rows waiting to leave are taken out, neighbours in one removal.
    void takeLeft();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  private:
    const FolderList* folders_ = nullptr;
    int rows_ = 0; // as the views were last told
    // Rows taken out of the list but still shown, falling, with their texts. Each one's number
    // is also its row in the list before any of them left.
    std::deque<std::pair<int, QString>> leaving_;
};
