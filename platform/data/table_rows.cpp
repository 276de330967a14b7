// TTable's rows by position: the row map, made whole at once or, for a big table, first its ends
// and then the rest in steps from the event loop; patched as this table writes and deletes rows.
#include <QTimer>
#include <algorithm>

#include "platform/data/record_order_cursor.h"
#include "platform/data/row_map.h"
#include "platform/data/table.h"

namespace tavrin::platform {

void TTable::checkRowMapHolds(std::uint32_t recno) {
    if (rowMap_ && rowMap_->complete() && rowMap_->rowOf(recno) < 0)
        dropRowMap();  // a row written by others
}

namespace {
std::unique_ptr<engine::TagCursor> probeCursor(engine::Table& table, const QString& indexName) {
    if (indexName.isEmpty()) return std::make_unique<RecordOrderCursor>(table);
    return table.cursor(indexName.toStdString());
}
}  // namespace

void TTable::dropRowMap() {
    rowMap_.reset();
    rowMapBuilder_.reset();
    rowMapError_ = nullptr;
}

// A row written or deleted here leaves the map; a map of the ends only is made again when asked
// for.
void TTable::rowMapWithout(std::uint32_t recno) {
    if (rowMap_ && !rowMap_->complete()) dropRowMap();
    if (rowMap_) rowMap_->remove(recno);
}

// The row just written, at its place in the map: after the nearest row before it in the index
// that the map holds. Leaves the cursor on the row (stored: the row as the table holds it, read
// when not given).
void TTable::rowMapPlace(std::uint32_t recno, const engine::Record* stored) {
    if (!rowMap_) return;
    int at = 0;
    engineCall([&] {
        while (cursor().prior()) {
            int row = rowMap_->rowOf(cursor().recno());
            if (row >= 0) {
                at = row + 1;
                break;
            }
        }
    });
    repositionCursor(stored);
    rowMap_->insertAt(at, recno);
}

void TTable::ensureRowMap() {
    if (!(rowMap_ && rowMap_->complete())) mendIndex();  // before the map is made
    if (rowMapError_) std::rethrow_exception(rowMapError_);
    if (rowMap_ && rowMap_->complete()) return;
    engineCall([&] {
        if (rowMapBuilder_) {
            // Asked for a row the ends lack: the rest at once.
            while (!rowMapBuilder_->step(std::chrono::hours(1))) {
            }
            rowMap_ = rowMapBuilder_->take();
            rowMapBuilder_.reset();
            return;
        }
        rowMap_ = RowMap::build(*table_, *probeCursor(*table_, indexName_));
    });
}

bool TTable::ensureRowKnown(int row) {
    if (!rowMap_) mendIndex();
    if (rowMapError_) std::rethrow_exception(rowMapError_);
    if (!rowMap_ && table_->recordCount() >= rowMapInStepsFrom_) {
        engineCall([&] {
            rowMap_ = RowMap::ends(*table_, *probeCursor(*table_, indexName_), kRowMapHeadAtOpen,
                                   kRowMapTail);
            if (rowMap_)
                rowMapBuilder_ =
                    std::make_unique<RowMapBuilder>(*table_, probeCursor(*table_, indexName_));
        });
        if (rowMapBuilder_) scheduleRowMapStep();
    }
    if (rowMap_ && row >= 0 && row < kRowMapHead && !rowMap_->knows(row)) lengthenRowMapHead();
    if (!rowMap_ || (row >= 0 && !rowMap_->knows(row))) ensureRowMap();
    return true;
}

bool TTable::lengthenRowMapHead() {
    if (!rowMap_ || rowMap_->complete() || rowMap_->headRows() >= kRowMapHead) return false;
    return engineCall([&] {
        return rowMap_->lengthenHead(*table_, *probeCursor(*table_, indexName_), kRowMapHead);
    });
}

int TTable::knownRowOf(std::uint32_t recno) {
    ensureRowKnown(-1);
    if (rowMap_->rowOf(recno) < 0 && lengthenRowMapHead() && rowMap_->rowOf(recno) >= 0)
        return rowMap_->rowOf(recno);
    if (rowMap_->rowOf(recno) < 0) ensureRowMap();
    return rowMap_->rowOf(recno);
}

void TTable::scheduleRowMapStep() {
    if (!rowMapSteps_) rowMapSteps_ = std::make_unique<QObject>();
    QTimer::singleShot(0, rowMapSteps_.get(), [this] { stepRowMap(); });
}

// From the event loop: one step of the rest of the map, and the next step asked for; when the
// map is whole the controls are told, so that a grid's scroll bar becomes exact.
void TTable::stepRowMap() {
    if (!rowMapBuilder_ || !Active()) return;
    try {
        if (!engineCall([&] { return rowMapBuilder_->step(kRowMapStep); })) {
            scheduleRowMapStep();
            return;
        }
        rowMap_ = rowMapBuilder_->take();
        rowMapBuilder_.reset();
    } catch (...) {
        // Shown by the next question about rows, as the controls ask on being told.
        rowMapBuilder_.reset();
        rowMapError_ = std::current_exception();
    }
    // In a turn of its own: the controls' answer to it (a grid's rows laid out again) is work too.
    QTimer::singleShot(0, rowMapSteps_.get(), [this] {
        if (Active()) notifyData();
    });
}

bool TTable::RowMapComplete() const { return rowMap_ && rowMap_->complete(); }

int TTable::RecordCount() {
    if (!Active()) return 0;
    ensureRowMap();
    return rowMap_->count();
}

int TTable::RecNo() {
    if (!Active()) return 0;
    ensureRowMap();
    return DisplayRecNo();
}

int TTable::DisplayRecNo() {
    if (!Active()) return 0;
    ensureRowKnown(-1);
    if (state_ == TDataSetState::dsInsert) {
        if (appending_ || savedRecno_ == 0) return rowMap_->count() + 1;
        return std::max(knownRowOf(savedRecno_), 0) + 1;
    }
    if (recno_ == 0) return 0;
    return knownRowOf(recno_) + 1;
}

int TTable::DisplayRowCount() {
    if (!Active()) return 0;
    ensureRowKnown(-1);
    return rowMap_->count() + (state_ == TDataSetState::dsInsert ? 1 : 0);
}

engine::Record TTable::RowRecord(int row) {
    requireActive();
    ensureRowKnown(-1);
    int stored = row;
    if (state_ == TDataSetState::dsInsert) {
        int at = DisplayRecNo();
        if (row == at) return *buffer_;
        if (row > at) --stored;
    }
    if (stored >= 1 && stored <= rowMap_->count()) ensureRowKnown(stored - 1);
    if (stored < 1 || stored > rowMap_->count())
        throw EDatabaseError(QStringLiteral("Post %1 finnes ikke.").arg(row));
    std::uint32_t recno = rowMap_->recnoAt(stored - 1);
    if (recno == recno_ && buffer_ && state_ != TDataSetState::dsInsert) return *buffer_;
    return engineCall([&] { return table_->read(recno); });
}

}  // namespace tavrin::platform
