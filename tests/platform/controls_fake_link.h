// A dataset of a few text rows behind the data link, for the grid and navigator tests: it keeps
// its rows in memory, behaves like a dataset in its states (a move writes a changed row, a post
// first asks the controls for their pending text) and refuses a number that does not convert.
#pragma once

#include <QStringList>
#include <stdexcept>
#include <vector>

#include "platform/controls/data_link.h"

namespace tavrin::platform::testing {

class FakeLink : public DataLink {
public:
    // Column 0 is text of at most 4 characters, column 1 a number.
    explicit FakeLink(std::vector<QStringList> rows) : rows_(std::move(rows)) {}

    void open() { set(TDataSetState::dsBrowse, rows_.empty() ? -1 : int(rows_.size()) - 1); }
    void close() { set(TDataSetState::dsInactive, -1); }
    const std::vector<QStringList>& rows() const { return rows_; }
    int displayReads = 0;

    TDataSetState state() const override { return state_; }
    int fieldCount() const override { return 2; }
    QString fieldTitle(int field) const override { return field == 0 ? "kar nr." : "for mengde"; }
    int fieldSize(int field) const override { return field == 0 ? 4 : 0; }
    QString fieldWidestText(int field) const override { return field == 0 ? "" : "999999,99"; }
    bool fieldIsNumber(int field) const override { return field == 1; }
    int rowCount() const override { return int(rows_.size()); }
    int currentRow() const override { return current_; }
    bool bof() const override { return current_ <= 0; }
    bool eof() const override { return current_ < 0 || current_ == int(rows_.size()) - 1; }
    // As a dataset does: to the row shown at `row` before the pending row ended.
    void moveTo(int row) override {
        if (row == current_) return;
        const int at = current_;
        if (endEdit() && row > at) --row;
        current_ = std::clamp(row, 0, int(rows_.size()) - 1);
        notify(&Events::currentChanged);
    }
    QString displayText(int row, int field) const override {
        ++const_cast<FakeLink*>(this)->displayReads;
        return row == current_ && editing() ? buffer_[field] : rows_.at(row).at(field);
    }
    QString editText(int field) const override {
        return editing() ? buffer_[field] : rows_.at(current_).at(field);
    }
    void setEditText(int field, const QString& text) override {
        if (!editing()) throw std::logic_error("Tabellen er ikke i redigeringsmodus.");
        bool ok = true;
        if (field == 1 && !text.isEmpty()) text.toDouble(&ok);
        if (!ok)
            throw std::invalid_argument(("'" + text + "' er ikke et gyldig tall.").toStdString());
        buffer_[field] = text;
        modified_ = true;
        notify(&Events::recordChanged);
    }
    void first() override { moveTo(0); }
    void prior() override { moveTo(current_ - 1); }
    void next() override { moveTo(current_ + 1); }
    void last() override { moveTo(int(rows_.size()) - 1); }
    void insert() override { startInsert(std::max(0, current_)); }
    void append() override { startInsert(int(rows_.size())); }
    void deleteRow() override {
        if (state_ == TDataSetState::dsInsert) return cancel();
        rows_.erase(rows_.begin() + current_);
        set(TDataSetState::dsBrowse, std::min(current_, int(rows_.size()) - 1));
        notify(&Events::rowsChanged);
    }
    void edit() override {
        checkActive();
        if (editing()) return;
        buffer_ = rows_.at(current_);
        modified_ = false;
        set(TDataSetState::dsEdit, current_);
    }
    void post() override {
        if (!editing()) throw std::logic_error("Tabellen er ikke i redigeringsmodus.");
        notify(&Events::updateRecord);
        rows_.at(current_) = buffer_;
        set(TDataSetState::dsBrowse, current_);
        notify(&Events::rowsChanged);
    }
    void cancel() override {
        if (state_ == TDataSetState::dsInsert) {
            rows_.erase(rows_.begin() + current_);
            set(TDataSetState::dsBrowse, std::min(current_, int(rows_.size()) - 1));
            notify(&Events::rowsChanged);
        } else if (state_ == TDataSetState::dsEdit) {
            set(TDataSetState::dsBrowse, current_);
            notify(&Events::recordChanged);
        }
    }
    void refresh() override {
        checkActive();
        notify(&Events::rowsChanged);
    }

private:
    void checkActive() const {
        if (state_ == TDataSetState::dsInactive) throw std::logic_error("Tabellen er ikke åpen.");
    }
    // True when it dropped a new row.
    bool endEdit() {
        if (!editing()) return false;
        notify(&Events::updateRecord);
        const bool dropped = state_ == TDataSetState::dsInsert && !modified_;
        if (modified_)
            post();
        else
            cancel();
        return dropped;
    }
    void startInsert(int at) {
        checkActive();
        endEdit();
        rows_.insert(rows_.begin() + at, QStringList{"", ""});
        buffer_ = rows_.at(at);
        modified_ = false;
        set(TDataSetState::dsInsert, at);
        notify(&Events::rowsChanged);
    }
    void set(TDataSetState state, int current) {
        state_ = state;
        current_ = current;
        notify(&Events::stateChanged);
    }

    std::vector<QStringList> rows_;
    QStringList buffer_;
    bool modified_ = false;
    TDataSetState state_ = TDataSetState::dsInactive;
    int current_ = -1;
};

}  // namespace tavrin::platform::testing
