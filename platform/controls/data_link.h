// What a data-aware control sees of the dataset behind its data source: the state, the fields,
// the rows by their position in the dataset's order, the current row, and the operations of the
// navigator. A link reads a row only when asked for it, so a control that asks for the rows it
// draws costs the same on a million rows as on ten. Controls are told of changes through Events.
#pragma once

#include <QString>
#include <functional>

#include "platform/data/data_set_state.h"

namespace tavrin::platform {

class DataLink {
public:
    struct Events {
        std::function<void()> rowsChanged;     // the set or the order of the rows changed
        std::function<void()> currentChanged;  // another row became current
        std::function<void()> recordChanged;   // a value of the current row changed
        std::function<void()> stateChanged;    // active, browse, edit, insert
        std::function<void()> updateRecord;    // put pending control text into the fields now
    };

    virtual ~DataLink() = default;

    void setEvents(Events events) { events_ = std::move(events); }

    virtual TDataSetState state() const = 0;
    bool active() const { return state() != TDataSetState::dsInactive; }
    bool editing() const {
        return state() == TDataSetState::dsEdit || state() == TDataSetState::dsInsert;
    }

    virtual int fieldCount() const = 0;
    virtual QString fieldTitle(int field) const = 0;
    virtual int fieldSize(int field) const = 0;  // characters a text field holds; 0 for others
    // The widest text a number or date field shows (all digits, with the separators); empty for
    // a text field, whose widest value is its size in capitals.
    virtual QString fieldWidestText(int field) const = 0;
    virtual bool fieldIsNumber(int field) const = 0;

    // Rows in the dataset's order, the row being inserted included.
    virtual int rowCount() const = 0;
    virtual int currentRow() const = 0;  // -1 when there is none
    virtual bool bof() const = 0;
    virtual bool eof() const = 0;
    // Moves to the row shown at `row`; a changed row being edited or inserted is written first,
    // an unchanged new row dropped, and the move lands on the row that was shown there.
    virtual void moveTo(int row) = 0;

    // A field's text as the grid shows it in the regional format, for any row.
    virtual QString displayText(int row, int field) const = 0;
    // The current row's field as an editor starts it, and the text typed back into it. A text
    // that does not convert to the field's kind throws, and the field keeps its value.
    virtual QString editText(int field) const = 0;
    virtual void setEditText(int field, const QString& text) = 0;

    virtual void first() = 0;
    virtual void prior() = 0;
    virtual void next() = 0;
    virtual void last() = 0;
    virtual void insert() = 0;
    virtual void append() = 0;
    virtual void deleteRow() = 0;
    virtual void edit() = 0;
    virtual void post() = 0;
    virtual void cancel() = 0;
    virtual void refresh() = 0;

protected:
    void notify(std::function<void()> Events::*which) const {
        if (events_.*which) (events_.*which)();
    }

private:
    Events events_;
};

}  // namespace tavrin::platform
