#include "platform/controls/db_grid_model.h"

#include "platform/controls/application.h"
#include "platform/controls/data_link.h"

namespace tavrin::platform {

void DBGridModel::setLink(DataLink* link) {
    beginResetModel();
    link_ = link;
    endResetModel();
}

void DBGridModel::resetRows() {
    beginResetModel();
    readErrorShown_ = false;
    endResetModel();
}

template <class Read>
QVariant DBGridModel::guardedRead(Read&& read) const {
    try {
        return read();
    } catch (...) {
        reportReadError(std::current_exception());
        return {};
    }
}

void DBGridModel::reportReadError(std::exception_ptr error) const {
    if (readErrorShown_) return;
    readErrorShown_ = true;
    QMetaObject::invokeMethod(
        const_cast<DBGridModel*>(this),
        [error] {
            if (auto* app = TApplication::instance()) app->showException(error);
        },
        Qt::QueuedConnection);
}

QString DBGridModel::indicator(bool current, bool editing, bool inserting) {
    if (!current) return {};
    if (inserting) return QStringLiteral("*");
    if (editing) return QStringLiteral("I");
    return QStringLiteral("\u25B6");  // a right-pointing triangle
}

int DBGridModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || link_ == nullptr || !link_->active()) return 0;
    return guardedRead([this] { return QVariant(link_->rowCount()); }).toInt();
}

int DBGridModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid() || link_ == nullptr) return 0;
    return link_->fieldCount();
}

QVariant DBGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
            return guardedRead(
                [&] { return QVariant(link_->displayText(index.row(), index.column())); });
        case Qt::EditRole:
            return guardedRead([&] { return QVariant(link_->editText(index.column())); });
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(
                (link_->fieldIsNumber(index.column()) ? Qt::AlignRight : Qt::AlignLeft) |
                Qt::AlignVCenter));
        default:
            return {};
    }
}

QVariant DBGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || link_ == nullptr) return {};
    if (orientation == Qt::Horizontal) {
        return section < columnCount() ? QVariant(link_->fieldTitle(section)) : QVariant();
    }
    return guardedRead([&] {
        const TDataSetState state = link_->state();
        return QVariant(indicator(section == link_->currentRow(), state == TDataSetState::dsEdit,
                                  state == TDataSetState::dsInsert));
    });
}

Qt::ItemFlags DBGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

}  // namespace tavrin::platform
