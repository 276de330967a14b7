// Field components: one column of a table's current row, bound by name when the table opens.
// A field reads and writes the row buffer of its table and converts between the stored value
// and dates, numbers and text in the regional formats. TDateField binds to a date column,
// TStringField to a character column (and keeps at most Size characters), TFloatField to a
// numeric column. Every reader also has a form that takes any row's record, for grids.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "engine/table.h"
#include "engine/value.h"
#include "platform/data/conversions.h"

namespace tavrin::platform {

class TTable;

enum class TFieldType { ftDate, ftString, ftFloat };

class TField {
public:
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;
    virtual ~TField() = default;

    const QString& FieldName() const { return fieldName_; }
    const QString& DisplayLabel() const { return displayLabel_; }
    void SetDisplayLabel(const QString& label) { displayLabel_ = label; }
    virtual int Size() const { return 0; }  // characters of a text field; 0 for the others
    // The widest text a number or date field shows: a number with as many digits as its column
    // holds and its decimal separator, a date in the short date format. Empty for a text field,
    // whose widest value is its size in capital letters.
    virtual QString WidestText() const { return {}; }
    // The decimals of the column the field is bound to (0 while the table is closed).
    int Decimals() const { return info_.decimals; }
    virtual TFieldType DataType() const = 0;
    TTable* DataSet() const { return table_; }
    int Index() const { return index_; }  // position among the table's fields

    // The current row. Reading a closed table throws EDatabaseError; a table without a current
    // row reads as empty. Writing needs the edit or insert state.
    engine::Value Value() const;
    bool IsNull() const { return IsNullValue(currentRecordValue()); }
    void Clear();
    // A text field reads, in the row being edited or inserted, the text last set in it as it was
    // set (trailing spaces too, which the record pads over); every other read is of the record.
    QString AsString() const;
    void SetAsString(const QString& text);
    double AsFloat() const;
    void SetAsFloat(double value);
    TDateTime AsDateTime() const;
    void SetAsDateTime(TDateTime value);
    // A stored number or date that is none (a damaged file) shows, and starts an editor, as its
    // stored text, so that the user sees it and can type a value over it; every other reader
    // of it throws the engine's error naming the record, the field and the text.
    QString DisplayText() const;
    QString Text() const;               // as an editor starts (a text field: as AsString)
    void SetText(const QString& text);  // as typed; may throw

    // The current row's stored bytes of the bound column, as they lie in the file, for readers
    // that take a value straight from them; nullopt when there is no current row.
    std::optional<std::string_view> CurrentStoredText() const;
    // The same of any row's record (of the table the field is bound in; empty while closed).
    std::string_view StoredText(const engine::Record& record) const {
        return reader_ ? reader_->bytes(record.bytes()) : std::string_view();
    }
    // The reader of the bound column's stored bytes, the table's own (kept with its record
    // layout), for readers of many rows that take values straight from them; nullptr while the
    // table is closed.
    const engine::FieldReader* ColumnReader() const { return reader_.get(); }

    // Any row's record (from TTable::RowRecord), read without the table's cursor.
    engine::Value ValueIn(const engine::Record& record) const;
    QString DisplayTextIn(const engine::Record& record) const;
    bool IsNullIn(const engine::Record& record) const { return IsNullValue(ValueIn(record)); }

    // Whether a column of this dBASE type can hold this field.
    virtual bool AcceptsColumn(const engine::FieldInfo& column) const = 0;

protected:
    explicit TField(const QString& fieldName);
    int BoundWidth() const { return info_.length; }  // of the column bound; 0 while closed

    virtual bool IsNullValue(const engine::Value& v) const { return engine::isEmpty(v); }
    virtual QString AsStringOf(const engine::Value& v) const = 0;
    virtual double AsFloatOf(const engine::Value& v) const = 0;
    virtual TDateTime AsDateTimeOf(const engine::Value& v) const = 0;
    virtual QString DisplayTextOf(const engine::Value& v) const { return AsStringOf(v); }
    virtual QString TextOf(const engine::Value& v) const { return DisplayTextOf(v); }
    virtual engine::Value FromString(const QString& text) const = 0;
    virtual engine::Value FromFloat(double value) const = 0;
    virtual engine::Value FromDateTime(TDateTime value) const = 0;
    virtual engine::Value FromText(const QString& text) const { return FromString(text); }
    // The same for a record, read straight from its bytes where the field's kind allows; the
    // default goes through ValueIn.
    virtual double AsFloatIn(const engine::Record& record) const {
        return AsFloatOf(ValueIn(record));
    }
    virtual TDateTime AsDateTimeIn(const engine::Record& record) const {
        return AsDateTimeOf(ValueIn(record));
    }

private:
    friend class TTable;
    engine::Value currentRecordValue() const;
    [[gnu::noinline]] double AsFloatOfNone() const;  // a table without a current row
    [[gnu::noinline]] TDateTime AsDateTimeOfNone() const;
    const engine::Record* currentRecordOrNull() const;  // throws while the table is closed
    // The stored text when the field's value in record is malformed.
    std::optional<QString> MalformedText(const engine::Record* record) const;
    void write(const engine::Value& value);
    void keepSetText(const QString& text);  // after a write of text: what AsString gives back

    std::optional<QString> setText_;  // the text last set in the row being edited, as it was set

    QString fieldName_;
    QString displayLabel_;
    TTable* table_ = nullptr;
    int index_ = -1;
    std::optional<std::size_t> column_;                  // column in the open table's records
    engine::FieldInfo info_;                             // that column
    std::shared_ptr<const engine::FieldReader> reader_;  // of that column, with its layout
};

class TDateField final : public TField {
public:
    explicit TDateField(const QString& fieldName) : TField(fieldName) {}
    TFieldType DataType() const override { return TFieldType::ftDate; }
    QString WidestText() const override;
    bool AcceptsColumn(const engine::FieldInfo& column) const override;

protected:
    QString AsStringOf(const engine::Value& v) const override;
    double AsFloatOf(const engine::Value& v) const override { return AsDateTimeOf(v); }
    TDateTime AsDateTimeOf(const engine::Value& v) const override;  // empty: 0
    engine::Value FromString(const QString& text) const override;   // empty text: empty
    engine::Value FromFloat(double value) const override { return FromDateTime(value); }
    engine::Value FromDateTime(TDateTime value) const override;  // the whole day
    double AsFloatIn(const engine::Record& record) const override { return AsDateTimeIn(record); }
    TDateTime AsDateTimeIn(const engine::Record& record) const override;

private:
    // A date not read last: decoded, and kept as the one read last.
    [[gnu::noinline]] TDateTime DecodedDateTime(const engine::Record& record,
                                                std::string_view text) const;
    // The text read last and its day: a walk in date order meets each date many times over.
    mutable bool hasLast_ = false;
    mutable std::uint64_t lastText_ = 0;  // its eight bytes
    mutable TDateTime lastDay_ = 0;
};

class TStringField final : public TField {
public:
    TStringField(const QString& fieldName, int size) : TField(fieldName), size_(size) {}
    int Size() const override { return size_; }
    TFieldType DataType() const override { return TFieldType::ftString; }
    bool AcceptsColumn(const engine::FieldInfo& column) const override;

protected:
    bool IsNullValue(const engine::Value& v) const override;  // empty text included
    QString AsStringOf(const engine::Value& v) const override;
    double AsFloatOf(const engine::Value& v) const override;        // StrToFloat of the text
    TDateTime AsDateTimeOf(const engine::Value& v) const override;  // StrToDateTime of the text
    engine::Value FromString(const QString& text) const override;   // cut to Size
    engine::Value FromFloat(double value) const override;
    engine::Value FromDateTime(TDateTime value) const override;

private:
    int size_;
};

class TFloatField final : public TField {
public:
    explicit TFloatField(const QString& fieldName) : TField(fieldName) {}
    TFieldType DataType() const override { return TFieldType::ftFloat; }
    QString WidestText() const override;  // of ten digits while the table is closed
    bool AcceptsColumn(const engine::FieldInfo& column) const override;

protected:
    QString AsStringOf(const engine::Value& v) const override;  // general format; empty: ""
    double AsFloatOf(const engine::Value& v) const override;    // empty: 0
    TDateTime AsDateTimeOf(const engine::Value& v) const override { return AsFloatOf(v); }
    engine::Value FromString(const QString& text) const override;  // blank text: empty
    engine::Value FromFloat(double value) const override { return value; }
    engine::Value FromDateTime(TDateTime value) const override { return value; }
    double AsFloatIn(const engine::Record& record) const override;
    TDateTime AsDateTimeIn(const engine::Record& record) const override {
        return AsFloatIn(record);
    }

private:
    // Any text not in the column's declared form: blank, another form, or none.
    [[gnu::noinline]] double NumberOutOfForm(const engine::Record& record) const;
};

}  // namespace tavrin::platform
