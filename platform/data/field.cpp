#include "platform/data/field.h"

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

engine::Value TField::currentRecordValue() const {
    if (table_ == nullptr || !table_->Active())
        throw EDatabaseError(QString::fromUtf8(kClosedMessage));
    const engine::Record* record = table_->currentRecord();
    return record ? ValueIn(*record) : engine::Value{};
}

engine::Value TField::Value() const { return currentRecordValue(); }

engine::Value TField::ValueIn(const engine::Record& record) const {
    if (!column_) return engine::Empty{};
    try {
        return record.get(*column_);
    } catch (const engine::EngineError& e) {
        throw EDatabaseError(e);
    }
}

void TField::write(const engine::Value& value) {
    if (table_ == nullptr) throw EDatabaseError(QString::fromUtf8(kClosedMessage));
    table_->setFieldValue(*this, value);
}

void TField::Clear() { write(engine::Empty{}); }
void TField::SetAsString(const QString& text) { write(FromString(text)); }
void TField::SetAsFloat(double value) { write(FromFloat(value)); }
void TField::SetAsDateTime(TDateTime value) { write(FromDateTime(value)); }
void TField::SetText(const QString& text) { write(FromText(text)); }

// Dates.

bool TDateField::AcceptsColumn(const engine::FieldInfo& column) const { return column.type == 'D'; }

QString TDateField::AsStringOf(const engine::Value& v) const {
    const auto* date = std::get_if<engine::Date>(&v);
    return date ? DateToStr(DateToDateTime(*date)) : QString();
}

TDateTime TDateField::AsDateTimeOf(const engine::Value& v) const {
    const auto* date = std::get_if<engine::Date>(&v);
    return date ? DateToDateTime(*date) : 0.0;
}

engine::Value TDateField::FromString(const QString& text) const {
    if (text.trimmed().isEmpty()) return engine::Empty{};
    return FromDateTime(StrToDateTime(text));
}

engine::Value TDateField::FromDateTime(TDateTime value) const {
    auto date = DateTimeToDate(value);
    if (!date) throw EConvertError(QStringLiteral("«%1» er ikke en gyldig dato.").arg(value));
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

engine::Value TFloatField::FromString(const QString& text) const {
    if (text.trimmed().isEmpty()) return engine::Empty{};
    return StrToFloat(text);
}

}  // namespace tavrin::platform
