// The grid's table model over a data link: one column per field titled with its label, one row
// per row of the dataset, read from the link only when a view asks for a cell it draws. The
// vertical header is the row indicator: the current row, and whether it is edited or inserted.
#pragma once

#include <QAbstractTableModel>

namespace tavrin::platform {

class DataLink;

class DBGridModel : public QAbstractTableModel {
  public:
    explicit DBGridModel(QObject* parent) : QAbstractTableModel(parent) {}

    void setLink(DataLink* link);
    DataLink* link() const { return link_; }

    // The rows changed as a whole (opened, closed, posted, inserted, deleted, refreshed).
    void resetRows();
    // One row's values or its indicator changed.
    void rowChanged(int row);

    // The indicator texts of the current row.
    static QString indicator(bool current, bool editing, bool inserting);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    DataLink* link_ = nullptr;
};

}  // namespace tavrin::platform
