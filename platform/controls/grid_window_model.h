// The rows the grid's table view shows: a window of consecutive rows of the grid's model of all
// rows, about one screen of them. The view and its headers know only these rows, so that what
// they keep per row (a header section each) and do again on every change costs a screen, not the
// dataset. Moving the window keeps the view's persistent indexes (the current cell, an open
// editor) on their rows while those stay in the window, its first and its last row included.
#pragma once

#include <QAbstractTableModel>

namespace tavrin::platform {

class DBGridModel;

class GridWindowModel : public QAbstractTableModel {
public:
    GridWindowModel(const DBGridModel& rows, QObject* parent)
        : QAbstractTableModel(parent), rows_(rows) {}

    int top() const { return top_; }  // the row of the grid's model shown first
    bool shows(int row) const { return row >= top_ && row < top_ + count_; }

    // Shows `count` rows from `top`; the rows themselves did not change.
    void place(int top, int count);
    // The rows changed as a whole: shows `count` rows from `top` anew.
    void reset(int top, int count);
    // One row of the grid's model changed its values or its indicator.
    void rowChanged(int row);
    // The indicators of the rows in sight may all differ (another row became current).
    void indicatorsChanged();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void moveTop(int top, int count);
    void resize(int count);

    const DBGridModel& rows_;
    int top_ = 0;
    int count_ = 0;
    int columns_ = 0;
};

}  // namespace tavrin::platform
