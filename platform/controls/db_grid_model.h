// The grid's model of all rows over a data link: one column per field titled with its label, one
// row per row of the dataset, read from the link only when asked for a cell. The vertical header
// is the row indicator: the current row, and whether it is edited or inserted. No view is set on
// it (the grid's view shows a window of it, GridWindowModel), so telling it the rows changed costs
// nothing whatever their number.
#pragma once

#include <QAbstractTableModel>
#include <exception>

namespace tavrin::platform {

class DataLink;

class DBGridModel : public QAbstractTableModel {
public:
    explicit DBGridModel(QObject* parent) : QAbstractTableModel(parent) {}

    void setLink(DataLink* link);
    DataLink* link() const { return link_; }

    // The rows changed as a whole (opened, closed, posted, inserted, deleted, refreshed).
    void resetRows();

    // The indicator texts of the current row.
    static QString indicator(bool current, bool editing, bool inserting);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // Reads for a view happen while it paints, where nothing may throw: a read that fails shows
    // an empty cell, and its error goes to the error report once, after the paint.
    template <class Read>
    QVariant guardedRead(Read&& read) const;
    void reportReadError(std::exception_ptr error) const;

    DataLink* link_ = nullptr;
    mutable bool readErrorShown_ = false;
};

}  // namespace tavrin::platform
