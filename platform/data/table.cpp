#include "platform/data/table.h"

#include <QDir>
#include <QVarLengthArray>
#include <algorithm>

#include "engine/fs/path.h"
#include "platform/data/data_source.h"
#include "platform/data/record_order_cursor.h"
#include "platform/data/row_map.h"

namespace tavrin::platform {

namespace {

// Tells each data source attached now, also when one attaches or detaches another in answer; a
// walk tells at every step, so the list is taken without a heap copy.
template <class Tell>
void tellEach(const std::vector<TDataSource*>& sources, Tell tell) {
    const QVarLengthArray<TDataSource*, 8> now(sources.begin(), sources.end());
    for (TDataSource* source : now) tell(*source);
}

[[maybe_unused]] bool hasDriveLetter(const QString& directory) {
    return directory.size() >= 2 && directory[1] == u':' && directory[0].isLetter();
}

QString kindName(TFieldType type) {
    switch (type) {
        case TFieldType::ftDate:
            return QStringLiteral("dato");
        case TFieldType::ftString:
            return QStringLiteral("tekst");
        case TFieldType::ftFloat:
            return QStringLiteral("tall");
    }
    return {};
}

}  // namespace

TTable::TTable() : TTable(engine::realFileSystem()) {}

TTable::TTable(engine::FileSystem& fs) : fs_(&fs) {}

TTable::~TTable() {
    dropPending();
    unbind();
    for (TDataSource* source : sources_) source->table_ = nullptr;
}

// Settings.

void TTable::SetDatabaseName(const QString& directory) {
    requireClosed();
    databaseName_ = directory;
}

void TTable::SetTableName(const QString& name) {
    requireClosed();
    tableName_ = name;
}

void TTable::SetIndexName(const QString& tag) {
    requireClosed();
    indexName_ = tag;
}

void TTable::SetFileSystem(engine::FileSystem& fs) {
    requireClosed();
    fs_ = &fs;
}

void TTable::SetReadOnly(bool readOnly) {
    requireClosed();
    readOnly_ = readOnly;
}

void TTable::adoptField(std::unique_ptr<TField> field) {
    requireClosed();
    if (FindField(field->FieldName()))
        throw EDatabaseError(QStringLiteral("Feltet «%1» finnes fra før.").arg(field->FieldName()));
    field->table_ = this;
    field->index_ = static_cast<int>(fields_.size());
    fieldList_.push_back(field.get());
    fields_.push_back(std::move(field));
}

TField* TTable::FindField(const QString& fieldName) const {
    for (TField* field : fieldList_)
        if (field->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0) return field;
    return nullptr;
}

TField& TTable::FieldByName(const QString& fieldName) const {
    if (TField* field = FindField(fieldName)) return *field;
    throw EDatabaseError(QStringLiteral("Feltet «%1» finnes ikke.").arg(fieldName));
}

// Checks.

void TTable::throwClosed() { throw EDatabaseError(QString::fromUtf8(kClosedMessage)); }

void TTable::requireClosed() const {
    if (Active()) throw EDatabaseError(QString::fromUtf8(kOpenMessage));
}

void TTable::requireEditing() const {
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
        throw EDatabaseError(QString::fromUtf8(kNotEditingMessage));
}

void TTable::requireWritable() const {
    if (readOnly_) throw EDatabaseError(QString::fromUtf8(kReadOnlyMessage));
}

void TTable::endEditing() {
    // Text still in an open editor counts: it may be what makes the row changed.
    requestUpdateRecord();
    postOrDrop();
}

void TTable::postOrDrop() {
    if (modified_)
        postRow();
    else
        Cancel();
}

// Open and close.

std::string TTable::filePath() const { return table_ ? table_->path() : std::string(); }

void TTable::Open() {
    if (Active()) return;
    // (The current directory as the system writes it: with backslashes on Windows.)
    const QString shown =
        QDir::toNativeSeparators(databaseName_.isEmpty() ? QDir::currentPath() : databaseName_);
#ifndef _WIN32
    // Without drive letters, "p:\..." names no place on this system.
    if (hasDriveLetter(databaseName_))
        throw ETableNotFound(QStringLiteral("Mappen «%1» kan ikke nås.").arg(shown));
#endif
    const std::string directory = databaseName_.isEmpty() ? "." : databaseName_.toStdString();
    // The table under its own name first: on a shared drive every look is a round trip, and a
    // table found there answers every question about its folder. The folder is looked at only
    // when it is not, to say why.
    std::optional<std::string> path = engine::joinPath(directory, tableName_.toStdString());
    if (!fs_->exists(*path)) {
        // A file where the folder should be holds no table.
        if (fs_->exists(directory) && !fs_->isDirectory(directory))
            throw ETableNotFound(QStringLiteral("«%1» er en fil, ikke en mappe.").arg(shown));
        // Not "missing": the log may well be there. Reported, never a reason to look elsewhere.
        if (!fs_->mayLookInto(directory))
            throw EDatabaseError(QStringLiteral("Ingen tilgang til mappen «%1».").arg(shown));
        if (!fs_->isDirectory(directory))
            throw ETableNotFound(QStringLiteral("Mappen «%1» finnes ikke.").arg(shown));
        path =
            engineCall([&] { return fs_->findIgnoringCase(directory, tableName_.toStdString()); });
    }
    if (!path)
        throw ETableNotFound(
            QStringLiteral("Tabellen «%1» finnes ikke i mappen «%2».").arg(tableName_, shown));

    std::unique_ptr<engine::Table> table;
    try {
        // The tag the rows are shown in is the one the table's writes need.
        table = engine::Table::open(
            *fs_, *path,
            engine::TableOptions{.readOnly = readOnly_, .requiredTag = indexName_.toStdString()});
    } catch (const engine::EngineError& e) {
        if (e.kind() == engine::ErrorKind::NotFound && e.file() == *path)
            throw ETableNotFound(e);  // gone since it was found
        throw EDatabaseError(e);
    }
    std::vector<std::size_t> columns;
    for (TField* field : fieldList_) {
        auto column = table->fieldIndex(field->FieldName().toStdString());
        if (!column)
            throw EDatabaseError(QStringLiteral("Feltet «%1» finnes ikke i tabellen «%2».")
                                     .arg(field->FieldName(), tableName_));
        if (!field->AcceptsColumn(table->fields()[*column]))
            throw EDatabaseError(
                QStringLiteral("Feltet «%1» i tabellen «%2» er ikke av typen %3.")
                    .arg(field->FieldName(), tableName_, kindName(field->DataType())));
        columns.push_back(*column);
    }
    std::unique_ptr<engine::TagCursor> cursor;
    if (indexName_.isEmpty())
        cursor = std::make_unique<RecordOrderCursor>(*table);
    else
        cursor = engineCall([&] { return table->cursor(indexName_.toStdString()); });
    const std::shared_ptr<const engine::RecordLayout> layout = table->blankRecord().layout();

    table_ = std::move(table);
    cursor_ = std::move(cursor);
    for (std::size_t i = 0; i < fieldList_.size(); ++i) {
        fieldList_[i]->column_ = columns[i];
        fieldList_[i]->info_ = table_->fields()[columns[i]];
        fieldList_[i]->reader_ = {layout, &layout->readers[columns[i]]};
    }
    state_ = TDataSetState::dsBrowse;
    try {
        if (!land(true)) standNowhere();
    } catch (...) {
        unbind();
        throw;
    }
    bof_ = true;
    eof_ = recno_ == 0;
    notifyState();
    notifyData();
}

void TTable::Close() {
    if (!Active()) return;
    checkBrowseMode();
    unbind();
    notifyState();
    notifyData();
}

void TTable::dropPending() noexcept {
    if (locked_ && table_) {
        try {
            table_->unlockRecord(recno_);
        } catch (...) {
        }
    }
    locked_ = false;
}

void TTable::unbind() noexcept {
    dropPending();
    dropRowMap();
    ahead_.release();
    takenAhead_ = 0;
    cursor_.reset();
    table_.reset();
    spare_.reset();
    for (TField* field : fieldList_) {
        field->column_.reset();
        field->info_ = {};
        field->reader_.reset();
    }
    buffer_.reset();
    saved_.reset();
    recno_ = savedRecno_ = unindexed_ = 0;
    state_ = TDataSetState::dsInactive;
    modified_ = false;
    bof_ = eof_ = true;
}

// Standing on rows.

void TTable::standOn(std::uint32_t recno, engine::Record record) {
    recno_ = recno;
    buffer_ = std::move(record);
    if (rowMap_) checkRowMapHolds(recno);
}

bool TTable::readSpare(std::uint32_t recno) {
    if (!spare_) spare_ = table_->blankRecord();
    table_->readInto(recno, *spare_);
    return !spare_->deleted();
}

void TTable::standOnSpare(std::uint32_t recno) {
    if (buffer_) {
        buffer_->swap(*spare_);
    } else {
        buffer_ = std::move(spare_);
        spare_.reset();
    }
    recno_ = recno;
    if (rowMap_) checkRowMapHolds(recno);
}

void TTable::standNowhere() {
    recno_ = 0;
    buffer_.reset();
}

engine::TagCursor& TTable::cursor() {
    dropAhead();
    return *cursor_;
}

void TTable::dropAhead() {
    ahead_.clear();
    if (takenAhead_ == 0) return;
    const std::size_t taken = takenAhead_;
    takenAhead_ = 0;
    engineCall([&] { cursor_->skip(taken); });
}

// The first shown row from one end of the tag.
bool TTable::land(bool fromFirst) {
    mendIndex();
    return engineCall([&] {
        for (bool more = fromFirst ? cursor().first() : cursor().last(); more;
             more = fromFirst ? cursor().next() : cursor().prior()) {
            if (readSpare(cursor().recno())) {
                standOnSpare(cursor().recno());
                return true;
            }
        }
        return false;
    });
}

void TTable::repositionCursor(const engine::Record* stored) {
    if (recno_ == 0) return;
    std::optional<engine::Record> read;
    if (!stored) stored = &read.emplace(engineCall([&] { return table_->read(recno_); }));
    seekRow(*stored, recno_);
}

void TTable::seekRow(const engine::Record& stored, std::uint32_t recno) {
    if (!engineCall([&] { return cursor().seekRecord(stored, recno); }))
        throw EDatabaseError(QStringLiteral("Finner ikke posten i indeksen «%1».").arg(indexName_));
}

bool TTable::step(bool forward) {
    if (recno_ == 0) return false;
    mendIndex();
    try {
        bool found = engineCall([&] {
            engine::TagCursor& c = cursor();
            while (forward ? c.next() : c.prior()) {
                const std::uint32_t recno = c.recno();
                if (readSpare(recno)) {
                    standOnSpare(recno);
                    // The rest of the leaf at once, for the steps that follow.
                    if (forward) ahead_.fill(*table_, c);
                    return true;
                }
            }
            return false;
        });
        if (!found) repositionCursor();
        return found;
    } catch (...) {
        try {
            repositionCursor();
        } catch (...) {
        }
        throw;
    }
}

// Moves.

// The controls are told once, of where the move ends; not of the row written or dropped on the
// way. What is still typed in them is taken first: a text that does not convert stops the move
// before anything changed.
template <class Then>
void TTable::endPendingThen(Then&& then) {
    requestUpdateRecord();
    DisableControls();
    try {
        postOrDrop();
        then();
    } catch (...) {
        EnableControls();
        throw;
    }
    EnableControls();
}

void TTable::First() {
    requireActive();
    if (pending()) return endPendingThen([this] { First(); });
    std::uint32_t before = recno_;
    if (land(true)) {
        bof_ = true;
        eof_ = false;
    } else {
        standNowhere();
        bof_ = eof_ = true;
    }
    moved(before != recno_);
}

void TTable::Last() {
    requireActive();
    if (pending()) return endPendingThen([this] { Last(); });
    std::uint32_t before = recno_;
    if (land(false)) {
        bof_ = false;
        eof_ = true;
    } else {
        standNowhere();
        bof_ = eof_ = true;
    }
    moved(before != recno_);
}

void TTable::FindNearest(const engine::Value& value) {
    requireActive();
    if (pending()) return endPendingThen([&] { FindNearest(value); });
    const std::uint32_t before = recno_;
    const bool found = engineCall([&] {
        for (bool more = cursor().seek(value); more; more = cursor().next()) {
            if (readSpare(cursor().recno())) {
                standOnSpare(cursor().recno());
                return true;
            }
        }
        return false;
    });
    if (found) {
        bof_ = eof_ = false;
    } else {
        if (!land(false)) standNowhere();
        bof_ = recno_ == 0;
        eof_ = true;
    }
    moved(before != recno_);
}

// As MoveBy(1), in the fewest steps: a walk calls it for every row, and mostly takes the row
// from the rows ahead (nothing else to do then but what a step forward that moved does).
void TTable::Next() {
    if (state_ == TDataSetState::dsBrowse && stepAhead()) {
        bof_ = eof_ = false;
        return moved(true);
    }
    nextStep();
}

void TTable::nextStep() {
    requireActive();
    if (pending()) return endPendingThen([this] { Next(); });
    const bool done = stepForward();
    bof_ = bof_ && !done;
    eof_ = !done;
    if (recno_ == 0) bof_ = eof_ = true;
    moved(done);
}

void TTable::Prior() { MoveBy(-1); }

int TTable::MoveBy(int distance) {
    requireActive();
    if (pending()) {
        int done = 0;
        endPendingThen([&] { done = MoveBy(distance); });
        return done;
    }
    int done = 0;
    if (distance > 0) {
        while (done < distance && stepForward()) ++done;
        bof_ = bof_ && done == 0;
        eof_ = done < distance;
    } else if (distance < 0) {
        while (done > distance && step(false)) --done;
        eof_ = eof_ && done == 0;
        bof_ = done > distance;
    }
    if (recno_ == 0) bof_ = eof_ = true;
    moved(done != 0);
    return done;
}

// A move to a row by its position (the row map, table_rows.cpp).

void TTable::SetRecNo(int row) {
    requireActive();
    if (pending()) return endPendingThen([&] { SetRecNo(row); });
    ensureRowKnown(-1);
    row = std::clamp(row, 1, std::max(rowMap_->count(), 1));
    ensureRowKnown(row - 1);
    if (rowMap_->count() == 0) return;
    row = std::clamp(row, 1, rowMap_->count());
    std::uint32_t target = rowMap_->recnoAt(row - 1);
    if (target == recno_) return;
    engine::Record record = engineCall([&] { return table_->read(target); });
    seekRow(record, target);
    standOn(target, std::move(record));
    bof_ = eof_ = false;
    moved(true);
}

void TTable::SetDisplayRecNo(int row) {
    requireActive();
    if (!pending()) return SetRecNo(row);
    const int at = DisplayRecNo();
    if (row == at) return;
    // The stored row shown at `row`, taken before the edit ends and the rows move.
    ensureRowKnown(-1);
    int stored = state_ == TDataSetState::dsInsert && row > at ? row - 1 : row;
    stored = std::clamp(stored, 1, std::max(rowMap_->count(), 1));
    ensureRowKnown(stored - 1);
    const std::uint32_t target = rowMap_->count() > 0 ? rowMap_->recnoAt(stored - 1) : 0;
    endPendingThen([&] {
        if (target == 0) return;
        const int now = knownRowOf(target);
        // Gone meanwhile (deleted by another user): the row now at its place.
        SetRecNo(now >= 0 ? now + 1 : stored);
    });
}

// The index.

// A row stored without its index entry, put into the index now that the disk may take it: the row
// map is made again with it, and the cursor stands on it when the table does.
bool TTable::mendIndex() noexcept {
    if (unindexed_ == 0) return true;
    try {
        table_->indexStoredRecord(unindexed_);
    } catch (...) {
        return false;
    }
    unindexed_ = 0;
    dropRowMap();
    try {
        repositionCursor();
    } catch (...) {
    }
    return true;
}

// Editing.

void TTable::setFieldValue(TField& field, const engine::Value& value) {
    requireActive();
    requireEditing();
    engineCall([&] { buffer_->set(*field.column_, value); });
    modified_ = true;
    notifyRecord(&field);
}

void TTable::Edit() {
    requireActive();
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) return;
    requireWritable();
    if (recno_ == 0) {
        Insert();
        return;
    }
    dropAhead();  // what is read under the lock is read again
    engineCall([&] { table_->lockRecord(recno_); });
    locked_ = true;
    try {
        engine::Record fresh = engineCall([&] { return table_->read(recno_); });
        if (fresh.deleted())
            throw EDatabaseError(QStringLiteral("Posten er slettet av en annen bruker."));
        saved_ = fresh;
        buffer_ = std::move(fresh);
    } catch (...) {
        dropPending();
        throw;
    }
    forgetSetTexts();
    state_ = TDataSetState::dsEdit;
    modified_ = false;
    notifyState();
    notifyRecord(nullptr);
}

// A row that starts being edited or inserted holds what its record holds.
void TTable::forgetSetTexts() {
    for (TField* field : fieldList_) field->setText_.reset();
}

void TTable::Insert() { insertRow(false); }

void TTable::Append() { insertRow(true); }

void TTable::insertRow(bool append) {
    requireActive();
    requireWritable();
    if (pending()) return endPendingThen([&] { insertRow(append); });
    savedRecno_ = recno_;
    saved_ = buffer_;
    savedBof_ = bof_;
    savedEof_ = eof_;
    appending_ = append;
    buffer_ = engineCall([&] { return table_->blankRecord(); });
    forgetSetTexts();
    state_ = TDataSetState::dsInsert;
    modified_ = false;
    notifyState();
    try {
        if (OnNewRecord) OnNewRecord(*this);
    } catch (...) {
        Cancel();
        throw;
    }
    modified_ = false;
    notifyData();
    if (AfterScroll) AfterScroll(*this);
}

void TTable::Post() {
    requireActive();
    requireEditing();
    requestUpdateRecord();
    postRow();
}

void TTable::postRow() {
    if (BeforePost) BeforePost(*this);
    dropAhead();  // the cursor on its row before the index changes
    std::optional<EDatabaseError> failure;
    const std::uint32_t recno = writeRow(failure);
    // The row is on disk; what follows only brings the dataset in step with it.
    browseWritten(recno, failure.has_value());
    const std::exception_ptr misplaced = placeWritten(recno, failure.has_value());
    // The controls are told; a control that cannot read the rows now (the disk gone) fails, and
    // then the post's own error, which says where the row is, is the one reported.
    try {
        notifyState();
        notifyData();
    } catch (...) {
        if (!failure) throw;
    }
    if (failure) throw *failure;
    if (misplaced) std::rethrow_exception(misplaced);
    if (AfterPost) AfterPost(*this);
}

std::uint32_t TTable::writeRow(std::optional<EDatabaseError>& failure) {
    const bool inserting = state_ == TDataSetState::dsInsert;
    const std::uint32_t countBefore = table_->recordCount();
    try {
        if (!inserting) {
            table_->update(recno_, *buffer_);
            return recno_;
        }
        return table_->append(*buffer_);
    } catch (const engine::StoredWithoutIndexError& e) {
        // The disk refused to take the write back: the row (new or edited) is in the table, and
        // the dataset goes on as after a post, so that F3 again cannot store a new row twice; its
        // index entry is put right as soon as the disk takes it (mendIndex; durability rule U3).
        unindexed_ = e.recno();
        failure.emplace(e);
        return unindexed_;
    } catch (const engine::EngineError& e) {
        // An append can fail after its record is counted in the table file (the index write
        // came last). Then the row is there, and posting it again would write it twice: the
        // dataset goes on as after a post, and the error is still reported.
        const std::uint32_t recno = inserting ? appendedAnyway(countBefore) : 0;
        if (recno == 0) throw EDatabaseError(e);
        failure.emplace(e);
        return recno;
    }
}

void TTable::browseWritten(std::uint32_t recno, bool failed) {
    dropPending();
    state_ = TDataSetState::dsBrowse;
    modified_ = false;
    saved_.reset();
    // What a post that returned wrote is the buffer's bytes; only after a failure is the row
    // read again, as the disk holds it.
    engine::Record written = *buffer_;
    written.assign(buffer_->bytes(), recno);
    if (failed) {
        try {
            written = engineCall([&] { return table_->read(recno); });
        } catch (const EDatabaseError&) {
        }
    }
    rowMapWithout(recno);
    recno_ = recno;
    buffer_ = written;
    bof_ = eof_ = false;
}

std::exception_ptr TTable::placeWritten(std::uint32_t recno, bool failed) noexcept {
    if (!mendIndex()) {
        // The index cannot take the row yet: the table stands on it all the same, and the grid
        // shows it once the disk takes its index entry (the map is made again, and asks first).
        dropRowMap();
        return nullptr;
    }
    // The row as it was written, unless the post failed and it was read back as stored.
    const engine::Record* stored = failed ? nullptr : &*buffer_;
    try {
        repositionCursor(stored);
        rowMapPlace(recno, stored);
        return nullptr;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // The index does not lead to the row: stand on a row it does lead to.
        dropRowMap();
        try {
            if (!land(false)) standNowhere();
        } catch (...) {
            standNowhere();
        }
        return error;
    }
}

std::uint32_t TTable::appendedAnyway(std::uint32_t countBefore) noexcept {
    try {
        table_->refresh();
        const auto bytes = buffer_->bytes();
        for (std::uint32_t r = table_->recordCount(); r > countBefore; --r) {
            engine::Record stored = table_->read(r);
            if (std::equal(bytes.begin(), bytes.end(), stored.bytes().begin(),
                           stored.bytes().end()))
                return r;
        }
    } catch (...) {
    }
    return 0;
}

void TTable::Cancel() {
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) return;
    if (state_ == TDataSetState::dsInsert) {
        recno_ = savedRecno_;
        bof_ = savedBof_;
        eof_ = savedEof_;
    }
    dropPending();
    buffer_ = saved_;
    saved_.reset();
    state_ = TDataSetState::dsBrowse;
    modified_ = false;
    notifyState();
    notifyData();
    if (AfterCancel) AfterCancel(*this);
}

void TTable::Delete() {
    requireActive();
    if (state_ == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    requireWritable();
    if (recno_ == 0) throw EDatabaseError(QString::fromUtf8(kEmptyMessage));
    if (BeforeDelete) BeforeDelete(*this);
    const std::uint32_t gone = recno_;
    dropAhead();
    engineCall([&] { table_->markDeleted(gone); });
    const bool wasEditing = state_ == TDataSetState::dsEdit;
    dropPending();
    saved_.reset();
    state_ = TDataSetState::dsBrowse;
    modified_ = false;
    rowMapWithout(gone);
    bool found = stepForward() || step(false);
    if (!found) standNowhere();
    bof_ = eof_ = !found;
    if (wasEditing) notifyState();
    notifyData();
    if (AfterDelete) AfterDelete(*this);
    if (AfterScroll) AfterScroll(*this);
}

void TTable::Refresh() {
    requireActive();
    checkBrowseMode();
    dropAhead();
    engineCall([&] { table_->refresh(); });
    mendIndex();
    dropRowMap();
    if (recno_ != 0) {
        engine::Record fresh = engineCall([&] { return table_->read(recno_); });
        if (!fresh.deleted()) {
            buffer_ = fresh;
            repositionCursor();
        } else {
            // Deleted by another user: on to the next row, as after Delete.
            repositionCursor();
            if (!(step(true) || step(false))) {
                standNowhere();
                bof_ = eof_ = true;
            }
        }
    } else if (land(true)) {
        bof_ = true;
        eof_ = false;
    }
    notifyData();
}

// Controls.

void TTable::DisableControls() { ++disableCount_; }

void TTable::EnableControls() {
    if (disableCount_ == 0) return;
    if (--disableCount_ > 0) return;
    if (stateChangedWhileDisabled_) {
        stateChangedWhileDisabled_ = false;
        notifyState();
    }
    notifyData();
}

void TTable::attach(TDataSource* source) {
    if (std::find(sources_.begin(), sources_.end(), source) == sources_.end())
        sources_.push_back(source);
}

void TTable::detach(TDataSource* source) { std::erase(sources_, source); }

void TTable::notifyState() {
    if (disableCount_ > 0) {
        stateChangedWhileDisabled_ = true;
        return;
    }
    tellEach(sources_, [](TDataSource& source) { emit source.stateChanged(); });
}

void TTable::notifyData() {
    if (disableCount_ > 0) return;
    tellEach(sources_, [](TDataSource& source) { emit source.dataChanged(); });
}

void TTable::notifyScroll() {
    if (disableCount_ > 0) return;
    tellEach(sources_, [](TDataSource& source) { emit source.scrolled(); });
}

void TTable::notifyRecord(TField* field) {
    if (disableCount_ > 0) return;
    tellEach(sources_, [field](TDataSource& source) { emit source.recordChanged(field); });
}

void TTable::requestUpdateRecord() {
    tellEach(sources_, [](TDataSource& source) { emit source.updateRecordRequested(); });
}

}  // namespace tavrin::platform
