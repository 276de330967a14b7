#include "platform/controls/source_link.h"

#include "platform/data/data_source.h"
#include "platform/data/database_error.h"

namespace tavrin::platform {

SourceLink::SourceLink(TDataSource& source) : source_(source) {
    auto forget = [this] { cached_.reset(); };
    QObject::connect(&source_, &TDataSource::dataSetChanged, &context_, [this, forget] {
        forget();
        notify(&Events::rowsChanged);
        notify(&Events::stateChanged);
    });
    QObject::connect(&source_, &TDataSource::stateChanged, &context_, [this, forget] {
        forget();
        notify(&Events::stateChanged);
    });
    QObject::connect(&source_, &TDataSource::dataChanged, &context_, [this, forget] {
        forget();
        notify(&Events::rowsChanged);
    });
    QObject::connect(&source_, &TDataSource::scrolled, &context_, [this, forget] {
        forget();
        notify(&Events::currentChanged);
    });
    QObject::connect(&source_, &TDataSource::recordChanged, &context_, [this, forget](TField*) {
        forget();
        notify(&Events::recordChanged);
    });
    QObject::connect(&source_, &TDataSource::updateRecordRequested, &context_,
                     [this] { notify(&Events::updateRecord); });
}

TTable& SourceLink::table() const {
    TTable* t = source_.DataSet();
    if (t == nullptr) throw EDatabaseError(QString::fromUtf8(kClosedMessage));
    return *t;
}

TField& SourceLink::field(int index) const { return *table().Fields().at(std::size_t(index)); }

TDataSetState SourceLink::state() const { return source_.State(); }

int SourceLink::fieldCount() const {
    return source_.DataSet() != nullptr ? int(source_.DataSet()->Fields().size()) : 0;
}

QString SourceLink::fieldTitle(int index) const {
    const TField& f = field(index);
    return f.DisplayLabel().isEmpty() ? f.FieldName() : f.DisplayLabel();
}

int SourceLink::fieldSize(int index) const { return field(index).Size(); }

QString SourceLink::fieldWidestText(int index) const { return field(index).WidestText(); }

bool SourceLink::fieldIsNumber(int index) const {
    return field(index).DataType() == TFieldType::ftFloat;
}

int SourceLink::rowCount() const { return active() ? table().DisplayRowCount() : 0; }

int SourceLink::currentRow() const { return active() ? table().DisplayRecNo() - 1 : -1; }

bool SourceLink::bof() const {
    if (!active()) return true;
    return table().Bof() || currentRow() <= 0;
}

bool SourceLink::eof() const {
    if (!active()) return true;
    return table().Eof() || currentRow() >= rowCount() - 1;
}

// A row being edited or inserted is ended by the move, which may drop the new row or reorder the
// rows: the table lands on the row that was shown at `row` all the same.
void SourceLink::moveTo(int row) { table().SetDisplayRecNo(row + 1); }

QString SourceLink::displayText(int row, int index) const {
    if (!cached_ || cached_->first != row) {
        cached_.reset();
        cached_.emplace(row, table().RowRecord(row + 1));
    }
    return field(index).DisplayTextIn(cached_->second);
}

QString SourceLink::editText(int index) const { return field(index).Text(); }

void SourceLink::setEditText(int index, const QString& text) { field(index).SetText(text); }

void SourceLink::first() { table().First(); }
// From a row being edited or inserted, to the row shown above or below it (see moveTo).
void SourceLink::prior() {
    if (editing()) return moveTo(std::max(currentRow() - 1, 0));
    table().Prior();
}
void SourceLink::next() {
    if (editing()) return moveTo(std::min(currentRow() + 1, rowCount() - 1));
    table().Next();
}
void SourceLink::last() { table().Last(); }
void SourceLink::insert() { table().Insert(); }
void SourceLink::append() { table().Append(); }
void SourceLink::deleteRow() { table().Delete(); }
void SourceLink::edit() { table().Edit(); }
void SourceLink::post() { table().Post(); }
void SourceLink::cancel() { table().Cancel(); }
void SourceLink::refresh() { table().Refresh(); }

}  // namespace tavrin::platform
