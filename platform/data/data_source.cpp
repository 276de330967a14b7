#include "platform/data/data_source.h"

namespace tavrin::platform {

TDataSource::TDataSource(QObject* parent) : QObject(parent) {}

TDataSource::~TDataSource() {
    if (table_) table_->detach(this);
}

void TDataSource::SetDataSet(TTable* table) {
    if (table == table_) return;
    if (table_) table_->detach(this);
    table_ = table;
    if (table_) table_->attach(this);
    emit dataSetChanged();
    emit stateChanged();
    emit dataChanged();
}

TDataSetState TDataSource::State() const {
    return table_ ? table_->State() : TDataSetState::dsInactive;
}

}  // namespace tavrin::platform
