// TTable: a dBASE table of the engine as a dataset, the one thing data-aware controls and the
// program's rules work on. It owns its field components, keeps a current row and the dataset
// states (inactive, browse, edit, insert), walks the rows in the order of an index tag (ties by
// record number; deleted rows are never shown), writes rows through the engine, raises the
// dataset events and tells its data sources of every change.
//
// Rows by position: RecordCount, RecNo and RowRecord use a row map (the record numbers of the
// shown rows in index order, and back) built the first time they are asked for, by one walk of
// the tag that also reads each record's deletion mark; it is patched on Post and Delete and
// built again after Refresh or when the cursor meets a row others wrote. After that a grid over
// a million rows reads row i with one record read. Open, the moves and the feed sum's
// First/Next walk never build it: opening and standing on the last row reads only the index path
// and the records it lands on. A table of RowMapInStepsFrom() records or more gets at first only
// the ends of the map (its first and last rows, at the positions they will have, the count an
// estimate) and the rest is built from the event loop in steps of at most kRowMapStep; a
// question about a row the ends lack builds the rest at once. RowMapComplete() tells whether it
// is whole.
//
// A failing operation changes nothing: a refused or failed Post leaves the row in edit or insert
// as typed (with one exception, when the engine has already counted an appended row: see Post).
// A row stored without its index entry (the disk refused the undo) is put into the index as soon
// as the disk takes it: at once when it can, else when the row map is made again, on a move or on
// Refresh; until then the table stands on it, in browse, and the map lacks it.
//
// The states and their moves. The state changes in these functions only:
//
//   from               to          on                                function
//   dsInactive         dsBrowse    Open                              Open
//   dsBrowse           dsEdit      Edit on a row (its record lock)   Edit
//   dsBrowse           dsInsert    Insert, Append, Edit on no row    insertRow
//   dsEdit, dsInsert   dsBrowse    Post; a move, when modified       postRow (writes the row)
//   dsEdit, dsInsert   dsBrowse    Cancel; a move, when not          Cancel (drops the changes)
//   dsInsert           dsBrowse    Delete                            Cancel
//   dsEdit             dsBrowse    Delete                            Delete (marks it deleted)
//   any                dsInactive  Close; a failed Open; the end     unbind
//
// A move (First, Last, Next, Prior, MoveBy, FindNearest, SetRecNo, SetDisplayRecNo, Insert,
// Append, Refresh, Close) in dsEdit or dsInsert first ends the edit through postOrDrop, which
// posts or cancels as above; a post that fails keeps the state and stops the move. The table's
// own end drops a pending edit or insert, writing nothing.
#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/fs/file.h"
#include "engine/rows_ahead.h"
#include "engine/table.h"
#include "platform/data/data_set_state.h"
#include "platform/data/database_error.h"
#include "platform/data/field.h"

namespace tavrin::platform {

class TDataSource;
class RowMap;
class RowMapBuilder;

class TTable {
public:
    using Event = std::function<void(TTable& DataSet)>;

    TTable();  // on the operating system's file system
    explicit TTable(engine::FileSystem& fs);
    TTable(const TTable&) = delete;
    TTable& operator=(const TTable&) = delete;
    // Drops a pending edit or insert (nothing is written) and closes.
    ~TTable();

    // Settings; changed only while the table is closed (else EDatabaseError).
    const QString& DatabaseName() const { return databaseName_; }  // empty: current directory
    void SetDatabaseName(const QString& directory);
    const QString& TableName() const { return tableName_; }  // found whatever its case on disk
    void SetTableName(const QString& name);
    const QString& IndexName() const { return indexName_; }  // a tag; empty: record order
    void SetIndexName(const QString& tag);
    void SetFileSystem(engine::FileSystem& fs);
    // Opened for reading only: Edit, Insert, Append and Delete are refused.
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);

    // Persistent fields, in their order; added while closed and bound by name on Open.
    template <class F, class... Args>
    F& AddField(Args&&... args) {
        auto field = std::make_unique<F>(std::forward<Args>(args)...);
        F& result = *field;
        adoptField(std::move(field));
        return result;
    }
    const std::vector<TField*>& Fields() const { return fieldList_; }
    TField* FindField(const QString& fieldName) const;    // any case; nullptr when missing
    TField& FieldByName(const QString& fieldName) const;  // EDatabaseError when missing

    // Opens the file and the tag and binds the fields; errors name the directory, the file,
    // the tag or the field. Stands on the first row.
    void Open();
    // Ends a pending edit or insert as a move does (a failing post keeps the table open).
    void Close();
    bool Active() const { return state_ != TDataSetState::dsInactive; }
    void SetActive(bool active) { active ? Open() : Close(); }
    TDataSetState State() const { return state_; }

    // Moves. Each first ends a pending edit or insert (modified: Post; else dropped), and tells
    // the controls once, of where the move ends.
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);  // returns the rows actually moved, negative backwards
    // Stands on the first shown row whose key in the index is at or after value's (Eof when
    // there is none), ending a pending edit or insert first, as a move does.
    void FindNearest(const engine::Value& value);
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    bool IsEmpty() const { return Active() && !recno_ && state_ != TDataSetState::dsInsert; }

    // Rows by position in index order (builds the row map).
    int RecordCount();  // rows stored and not deleted; the row being inserted not counted
    bool RowMapComplete() const;
    std::uint32_t RowMapInStepsFrom() const { return rowMapInStepsFrom_; }
    void SetRowMapInStepsFrom(std::uint32_t records) { rowMapInStepsFrom_ = records; }
    static constexpr std::chrono::milliseconds kRowMapStep{20};
    // The rows the ends hold: the first row (where Open stands), made a screen or two when a row
    // about it is asked for (each may lie anywhere in the file: undated rows come first), and many
    // screens of the newest rows (where the window starts).
    static constexpr int kRowMapHeadAtOpen = 1;
    static constexpr int kRowMapHead = 32;
    static constexpr int kRowMapTail = 512;
    int RecNo();  // 1-based row of the current row (of the new row when inserting); 0: none
    void SetRecNo(int row);  // a move to that row of the stored rows
    // The rows as a grid shows them: the stored rows, with the row being inserted at its place.
    // While a big table's map is only its ends, the count is an estimate and DisplayRecNo, SetRecNo
    // and RowRecord count the newest rows back from it; RecordCount and RecNo are always exact.
    int DisplayRowCount();
    int DisplayRecNo();
    // A move to display row `row` (1-based, as DisplayRecNo counts): the row shown there is the
    // one the table stands on after, also when ending a pending edit or insert drops the new row
    // (the rows below it move up) or writes a row that then sorts elsewhere. On the row being
    // edited or inserted itself it does nothing.
    void SetDisplayRecNo(int row);
    // The record of display row `row` (1-based) without moving the cursor or raising events;
    // the current row comes from the edit buffer, so it shows what has been typed.
    engine::Record RowRecord(int row);
    // The current row's record (the edit buffer while editing), for readers that take many fields
    // of one row through TField::StoredText; nullptr when there is none. Valid until the table
    // moves or the row changes.
    const engine::Record* CurrentRecord() const {
        requireActive();
        return currentRecord();
    }
    // The record number of the current row (0 when there is none or it is a new row).
    std::uint32_t PhysicalRecNo() const { return state_ == TDataSetState::dsInsert ? 0 : recno_; }

    // Editing.
    void Edit();    // takes the record lock; on an empty table starts an insert
    void Insert();  // a blank row before the current one, then OnNewRecord
    void Append();  // a blank row after the last, then OnNewRecord
    // Asks the controls for pending text, raises BeforePost, writes the row and its index keys and
    // stands on the row at its place in index order. When a post fails after the row reached
    // the table file (an append counted, or a write the disk would not let be undone), the
    // dataset goes on as after a post (so the row is not written twice) and the error is thrown
    // all the same.
    void Post();
    void Cancel();   // drops the changes (an inserted row: back to the row that was current)
    void Delete();   // marks the row deleted, stands on the next row (or the new last)
    void Refresh();  // re-reads the file: rows others wrote
    bool Modified() const { return modified_; }

    void DisableControls();
    void EnableControls();  // at zero, the controls are told that the data changed
    bool ControlsDisabled() const { return disableCount_ > 0; }

    Event BeforePost;
    Event AfterPost;
    Event OnNewRecord;
    Event AfterScroll;
    Event AfterCancel;
    Event BeforeDelete;
    Event AfterDelete;

private:
    friend class TField;
    friend class TDataSource;

    void adoptField(std::unique_ptr<TField> field);
    void attach(TDataSource* source);
    void detach(TDataSource* source);

    void requireActive() const {
        if (state_ == TDataSetState::dsInactive) throwClosed();
    }
    [[noreturn]] static void throwClosed();
    void requireClosed() const;
    void requireEditing() const;
    void requireWritable() const;
    bool pending() const {  // a row being edited or inserted
        return state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert;
    }
    void checkBrowseMode() {  // ends a pending edit or insert
        if (pending()) endEditing();
    }
    // Ends a pending edit or insert, then the move, with the controls told once, at the end.
    template <class Then>
    void endPendingThen(Then&& then);
    void endEditing();
    void postOrDrop();  // ends a pending edit or insert whose controls gave their text
    void postRow();     // Post after the checks and the controls' pending text
    // Writes the row being edited or inserted and returns its record number; throws when nothing
    // was written. failure is set when the row is on disk all the same (see Post).
    std::uint32_t writeRow(std::optional<EDatabaseError>& failure);
    // After the row is on disk: browse on it as written (failed: as the disk holds it, read back),
    // out of the row map.
    void browseWritten(std::uint32_t recno, bool failed);
    // The cursor, and the row map, on the row written; when the index does not lead to it, the
    // table stands on a row it does lead to and the reason is returned.
    std::exception_ptr placeWritten(std::uint32_t recno, bool failed) noexcept;
    void insertRow(bool append);
    void forgetSetTexts();
    std::uint32_t appendedAnyway(std::uint32_t countBefore) noexcept;  // 0: not written
    bool mendIndex() noexcept;  // puts unindexed_ into the index; true when none is left
    void unbind() noexcept;
    void dropPending() noexcept;

    const engine::Record* currentRecord() const { return buffer_ ? &*buffer_ : nullptr; }
    void setFieldValue(TField& field, const engine::Value& value);

    // The cursor, moved on first over the rows a walk took from rows ahead, which are then
    // dropped: every use of the cursor but the walk's own goes through here.
    engine::TagCursor& cursor();
    void dropAhead();
    // Cursor steps over shown rows; false (and the cursor put back) when there is none.
    bool step(bool forward);
    // Forward from the rows ahead, with no call into the engine; false when they have none.
    bool stepAhead() {
        if (!buffer_ || recno_ == 0 || unindexed_ != 0) return false;
        const std::uint32_t recno = ahead_.takeShown(*buffer_, takenAhead_);
        if (recno == 0) return false;
        recno_ = recno;
        if (rowMap_) checkRowMapHolds(recno);
        return true;
    }
    bool stepForward() { return stepAhead() || step(true); }
    void nextStep();  // Next, for a row not taken from the rows ahead
    void checkRowMapHolds(std::uint32_t recno);  // drops a whole map that lacks recno
    bool land(bool fromFirst);                   // from the first or the last entry of the tag
    void standOn(std::uint32_t recno, engine::Record record);
    // Reads recno into the spare row buffer; true when it is a shown (not deleted) row.
    bool readSpare(std::uint32_t recno);
    void standOnSpare(std::uint32_t recno);  // the spare buffer becomes the current row
    void standNowhere();
    // On the current row's entry; stored: the row as the table holds it, read when not given.
    void repositionCursor(const engine::Record* stored = nullptr);
    void seekRow(const engine::Record& stored, std::uint32_t recno);  // the cursor on that row
    void moved(bool changed) {
        if (changed && disableCount_ == 0) notifyScroll();
        if (AfterScroll) AfterScroll(*this);
    }
    void ensureRowMap();           // the whole map
    bool ensureRowKnown(int row);  // at least the ends, knowing row (0-based; -1: any)
    // The row of recno (0-based), the ends' first rows made longer, or the whole map made, when
    // the map lacks it; -1 when it is no shown row.
    int knownRowOf(std::uint32_t recno);
    bool lengthenRowMapHead();  // of the ends, to kRowMapHead rows; false when they meet the last
    void dropRowMap();
    void rowMapWithout(std::uint32_t recno);  // a row written or deleted here
    void rowMapPlace(std::uint32_t recno, const engine::Record* stored);  // the row written
    void stepRowMap();
    void scheduleRowMapStep();
    std::string filePath() const;

    void notifyState();
    void notifyData();
    [[gnu::noinline]] void notifyScroll();  // out of the walk's way: Next stays small
    void notifyRecord(TField* field);
    void requestUpdateRecord();

    engine::FileSystem* fs_;
    QString databaseName_;
    QString tableName_;
    QString indexName_;
    bool readOnly_ = false;
    std::vector<std::unique_ptr<TField>> fields_;
    std::vector<TField*> fieldList_;
    std::vector<TDataSource*> sources_;

    std::unique_ptr<engine::Table> table_;
    // Stands on the current stored row, but for the rows taken from ahead_ since it was used.
    std::unique_ptr<engine::TagCursor> cursor_;
    engine::RowsAhead ahead_;
    std::size_t takenAhead_ = 0;
    std::unique_ptr<RowMap> rowMap_;                // null until asked for
    std::unique_ptr<RowMapBuilder> rowMapBuilder_;  // the rest of a map of the ends, in steps
    std::exception_ptr rowMapError_;                // what stopped the steps
    std::unique_ptr<QObject> rowMapSteps_;          // the steps' timers end with it
    std::uint32_t rowMapInStepsFrom_ = 20000;

    TDataSetState state_ = TDataSetState::dsInactive;
    std::uint32_t recno_ = 0;               // current stored row; 0: none
    std::optional<engine::Record> buffer_;  // current row, or the row being edited or inserted
    std::optional<engine::Record> saved_;   // the row as it was before Edit or Insert
    std::optional<engine::Record> spare_;   // reused by the moves, so a walk allocates no rows
    std::uint32_t savedRecno_ = 0;          // the row current before Insert/Append
    std::uint32_t unindexed_ = 0;  // a row posted here that the index lacks (the disk refused)
    bool appending_ = false;       // the new row shows after the last
    bool savedBof_ = false, savedEof_ = false;
    bool locked_ = false;  // the engine's record lock on recno_ is held
    bool modified_ = false;
    bool bof_ = true;
    bool eof_ = true;

    int disableCount_ = 0;
    bool stateChangedWhileDisabled_ = false;
};

}  // namespace tavrin::platform
