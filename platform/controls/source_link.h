// The data link over a TDataSource: what the grid and the navigator see of its table. Rows are
// read by their display position only when a control asks for them; the record of the last row
// asked for is kept until the table says something changed.
#pragma once

#include <QObject>
#include <optional>

#include "engine/table.h"
#include "platform/controls/data_link.h"

namespace tavrin::platform {

class TDataSource;
class TField;
class TTable;

class SourceLink : public DataLink {
public:
    explicit SourceLink(TDataSource& source);

    TDataSetState state() const override;
    int fieldCount() const override;
    QString fieldTitle(int field) const override;
    int fieldSize(int field) const override;
    QString fieldWidestText(int field) const override;
    bool fieldIsNumber(int field) const override;
    int rowCount() const override;
    int currentRow() const override;
    bool bof() const override;
    bool eof() const override;
    void moveTo(int row) override;
    QString displayText(int row, int field) const override;
    QString editText(int field) const override;
    void setEditText(int field, const QString& text) override;
    void first() override;
    void prior() override;
    void next() override;
    void last() override;
    void insert() override;
    void append() override;
    void deleteRow() override;
    void edit() override;
    void post() override;
    void cancel() override;
    void refresh() override;

private:
    TTable& table() const;  // throws when the source has no table
    TField& field(int index) const;

    TDataSource& source_;
    QObject context_;  // the connections to the source end with the link
    mutable std::optional<std::pair<int, engine::Record>> cached_;
};

}  // namespace tavrin::platform
