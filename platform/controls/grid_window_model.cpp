#include "platform/controls/grid_window_model.h"

#include "platform/controls/db_grid_model.h"

namespace tavrin::platform {

// Rows the window gains are added at its end before it moves, and rows it loses are taken off
// its end after it moved, so that a persistent index on a row that is in the window before and
// after (an editor on the new last row) goes with its row.
void GridWindowModel::place(int top, int count) {
    if (columns_ != rows_.columnCount()) return reset(top, count);
    if (count > count_) resize(count);
    moveTop(top, count);
    resize(count);
}

void GridWindowModel::reset(int top, int count) {
    beginResetModel();
    top_ = top;
    count_ = count;
    columns_ = rows_.columnCount();
    endResetModel();
}

// A move of the window is a change of layout to the view: each persistent index goes with its
// row, or is dropped when the row is not among the window's first `count` rows at `top`.
void GridWindowModel::moveTop(int top, int count) {
    if (top == top_) return;
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before) {
        const int row = index.row() + top_ - top;
        after.append(row >= 0 && row < count ? createIndex(row, index.column()) : QModelIndex());
    }
    changePersistentIndexList(before, after);
    top_ = top;
    emit layoutChanged();
}

void GridWindowModel::resize(int count) {
    if (count > count_) {
        beginInsertRows({}, count_, count - 1);
        count_ = count;
        endInsertRows();
    } else if (count < count_) {
        beginRemoveRows({}, count, count_ - 1);
        count_ = count;
        endRemoveRows();
    }
}

void GridWindowModel::rowChanged(int row) {
    if (!shows(row) || columns_ == 0) return;
    const int at = row - top_;
    emit dataChanged(index(at, 0), index(at, columns_ - 1));
    emit headerDataChanged(Qt::Vertical, at, at);
}

void GridWindowModel::indicatorsChanged() {
    if (count_ > 0) emit headerDataChanged(Qt::Vertical, 0, count_ - 1);
}

int GridWindowModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count_;
}

int GridWindowModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns_;
}

QVariant GridWindowModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    return rows_.data(rows_.index(top_ + index.row(), index.column()), role);
}

QVariant GridWindowModel::headerData(int section, Qt::Orientation orientation, int role) const {
    return rows_.headerData(orientation == Qt::Vertical ? top_ + section : section, orientation,
                            role);
}

Qt::ItemFlags GridWindowModel::flags(const QModelIndex& index) const {
    return rows_.flags(index.isValid() ? rows_.index(top_ + index.row(), index.column())
                                       : QModelIndex());
}

}  // namespace tavrin::platform
