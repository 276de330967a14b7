#include "platform/data/field.h"

#include <algorithm>
#include <cstring>

#include "platform/data/database_error.h"
#include "platform/data/table.h"

namespace tavrin::platform {

namespace {
QString textOf(const engine::Value& v) {
    if (const auto* s = std::get_if<std::string>(&v)) return QString::fromStdString(*s);
    return {};
}
}  // namespace

TField::TField(const QString& fieldName) : fieldName_(fieldName), displayLabel_(fieldName) {}

namespace {
[[noreturn, gnu::noinline]] void throwClosed() {
    throw EDatabaseError(QString::fromUtf8(kClosedMessage));
}
}  // namespace

inline const engine::Record* TField::currentRecordOrNull() const {
    if (table_ == nullptr || !table_->Active()) throwClosed();
    return table_->currentRecord();
}

engine::Value TField::currentRecordValue() const {
    const engine::Record* record = currentRecordOrNull();
    return record ? ValueIn(*record) : engine::Value{};
}

std::optional<QString> TField::MalformedText(const engine::Record* record) const {
    if (record == nullptr || !column_ || !record->malformed(*column_)) return std::nullopt;
    return QString::fromStdString(record->storedText(*column_));
}

QString TField::DisplayText() const {
    const engine::Record* record = currentRecordOrNull();
    if (auto raw = MalformedText(record)) return *raw;
    return DisplayTextOf(record ? ValueIn(*record) : engine::Value{});
}

QString TField::Text() const {
    if (setText_ && table_ != nullptr && table_->pending()) return *setText_;
    const engine::Record* record = currentRecordOrNull();
    if (auto raw = MalformedText(record)) return *raw;
    return TextOf(record ? ValueIn(*record) : engine::Value{});
}

QString TField::DisplayTextIn(const engine::Record& record) const {
    if (auto raw = MalformedText(&record)) return *raw;
    return DisplayTextOf(ValueIn(record));
}

// A walk reads these at every row: the row's read is all they do, and the case of no current
// row is out of line, so that they save and restore nothing.
double TField::AsFloat() const {
    if (const engine::Record* record = currentRecordOrNull()) return AsFloatIn(*record);
    return AsFloatOfNone();
}

TDateTime TField::AsDateTime() const {
    if (const engine::Record* record = currentRecordOrNull()) return AsDateTimeIn(*record);
    return AsDateTimeOfNone();
}

double TField::AsFloatOfNone() const { return AsFloatOf(engine::Value{}); }

TDateTime TField::AsDateTimeOfNone() const { return AsDateTimeOf(engine::Value{}); }

std::optional<std::string_view> TField::CurrentStoredText() const {
    const engine::Record* record = currentRecordOrNull();
    if (record == nullptr || !column_) return std::nullopt;
    return StoredText(*record);
}

engine::Value TField::Value() const { return currentRecordValue(); }

engine::Value TField::ValueIn(const engine::Record& record) const {
    if (!column_) return engine::Empty{};
    return engineCall([&] { return record.get(*column_); });
}

void TField::write(const engine::Value& value) {
    if (table_ == nullptr) throw EDatabaseError(QString::fromUtf8(kClosedMessage));
    table_->setFieldValue(*this, value);
}

void TField::keepSetText(const QString& text) {
    if (DataType() == TFieldType::ftString) setText_ = Size() > 0 ? text.left(Size()) : text;
}

QString TField::AsString() const {
    if (setText_ && table_ != nullptr && table_->pending()) return *setText_;
    return AsStringOf(currentRecordValue());
}

void TField::Clear() {
    write(engine::Empty{});
    setText_.reset();
}
void TField::SetAsString(const QString& text) {
    write(FromString(text));
    keepSetText(text);
}
void TField::SetAsFloat(double value) {
    write(FromFloat(value));
    setText_.reset();
}
void TField::SetAsDateTime(TDateTime value) {
    write(FromDateTime(value));
    setText_.reset();
}
void TField::SetText(const QString& text) {
    write(FromText(text));
    keepSetText(text);
}

// Dates.

bool TDateField::AcceptsColumn(const engine::FieldInfo& column) const { return column.type == 'D'; }

QString TDateField::WidestText() const { return DateToStr(DateToDateTime({2000, 12, 28})); }

QString TDateField::AsStringOf(const engine::Value& v) const {
    const auto* date = std::get_if<engine::Date>(&v);
    return date ? DateToStr(DateToDateTime(*date)) : QString();
}

TDateTime TDateField::AsDateTimeOf(const engine::Value& v) const {
    const auto* date = std::get_if<engine::Date>(&v);
    return date ? DateToDateTime(*date) : 0.0;
}

// The eight digits read straight from the record: the same day as ValueIn gives, without a
// Value made; anything but a date or a blank goes the general way.
TDateTime TDateField::AsDateTimeIn(const engine::Record& record) const {
    const std::string_view text = StoredText(record);
    if (hasLast_ && text.size() == sizeof lastText_) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data(), sizeof word);
        if (word == lastText_) return lastDay_;
    }
    return DecodedDateTime(record, text);
}

TDateTime TDateField::DecodedDateTime(const engine::Record& record, std::string_view text) const {
    const engine::FieldReader* reader = ColumnReader();
    if (reader == nullptr) return 0.0;
    const engine::StoredDate stored = reader->date(record.bytes());
    if (stored.kind == engine::StoredKind::Value) {
        lastDay_ = DateToDateTime(stored.date);
        hasLast_ = text.size() == sizeof lastText_;
        if (hasLast_) std::memcpy(&lastText_, text.data(), sizeof lastText_);
        return lastDay_;
    }
    if (stored.kind == engine::StoredKind::Blank) return 0.0;
    return AsDateTimeOf(ValueIn(record));
}

engine::Value TDateField::FromString(const QString& text) const {
    if (text.trimmed().isEmpty()) return engine::Empty{};
    return FromDateTime(StrToDateTime(text));
}

engine::Value TDateField::FromDateTime(TDateTime value) const {
    auto date = DateTimeToDate(value);
    if (!date) NotADate(QStringLiteral("%1").arg(value));
    return *date;
}

// Text.

bool TStringField::AcceptsColumn(const engine::FieldInfo& column) const {
    return column.type == 'C';
}

bool TStringField::IsNullValue(const engine::Value& v) const {
    return engine::isEmpty(v) || textOf(v).isEmpty();
}

QString TStringField::AsStringOf(const engine::Value& v) const { return textOf(v); }

double TStringField::AsFloatOf(const engine::Value& v) const { return StrToFloat(textOf(v)); }

TDateTime TStringField::AsDateTimeOf(const engine::Value& v) const {
    return StrToDateTime(textOf(v));
}

engine::Value TStringField::FromString(const QString& text) const {
    QString kept = size_ > 0 ? text.left(size_) : text;
    if (kept.isEmpty()) return engine::Empty{};
    return kept.toStdString();
}

engine::Value TStringField::FromFloat(double value) const { return FromString(FloatToStr(value)); }

engine::Value TStringField::FromDateTime(TDateTime value) const {
    return FromString(DateTimeToStr(value));
}

// Numbers.

QString TFloatField::WidestText() const {
    // The column's width holds the decimal separator too.
    const int width = BoundWidth() > 0 ? BoundWidth() : 10;
    const int digits = std::max(width - (Decimals() > 0 ? 1 : 0), 1);
    QString text(digits, u'9');
    if (Decimals() > 0 && Decimals() < digits)
        text.insert(digits - Decimals(), FormatSettings().DecimalSeparator);
    return text;
}

bool TFloatField::AcceptsColumn(const engine::FieldInfo& column) const {
    return column.type == 'N' || column.type == 'F';
}

QString TFloatField::AsStringOf(const engine::Value& v) const {
    const auto* number = std::get_if<double>(&v);
    return number ? FloatToStr(*number) : QString();
}

double TFloatField::AsFloatOf(const engine::Value& v) const {
    const auto* number = std::get_if<double>(&v);
    return number ? *number : 0.0;
}

// As TDateField::AsDateTimeIn, for numbers.
// A number in its column's declared form is read here and nothing else is done, so that a
// walk's read of it saves and restores nothing; any other text is read out of line.
double TFloatField::AsFloatIn(const engine::Record& record) const {
    const engine::FieldReader* reader = ColumnReader();
    if (reader != nullptr)
        if (const auto value = reader->declaredNumberValue(record.bytes())) return *value;
    return NumberOutOfForm(record);
}

double TFloatField::NumberOutOfForm(const engine::Record& record) const {
    const engine::FieldReader* reader = ColumnReader();
    if (reader == nullptr) return 0.0;
    const engine::StoredNumber stored = reader->number(record.bytes());
    if (stored.kind == engine::StoredKind::Value) return stored.value;
    return stored.kind == engine::StoredKind::Blank ? 0.0 : AsFloatOf(ValueIn(record));
}

engine::Value TFloatField::FromString(const QString& text) const {
    if (text.trimmed().isEmpty()) return engine::Empty{};
    return StrToFloat(text);
}

}  // namespace tavrin::platform
