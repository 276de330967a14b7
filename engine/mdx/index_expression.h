// The key expressions this engine can evaluate for a tag: a single field name, DTOS(field) of a
// date field (a character key YYYYMMDD) and UPPER(field) of a character field, upper-cased in the
// table's code page as other dBASE programs do it. Keys are made from a record's stored bytes, so
// a key always matches what the table file holds.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dbf/codepage.h"
#include "engine/dbf/record.h"
#include "engine/mdx/index_key.h"

namespace tavrin::engine {

// What an existing tag's keys show about details its writer chose.
struct KeyStyle {
    std::string emptyDtos = "        ";  // or "18991230", as TDbf writes an empty date
    int numericLengthBits = 0;
    NumericZero zero = NumericZero::Lowest;  // where a numeric tag sorts 0
};

class KeyExpression {
public:
    enum class Kind { Field, Dtos, Upper };

    // nullopt when text is none of the supported forms or names no suitable field.
    static std::optional<KeyExpression> parse(std::string_view text,
                                              const std::vector<FieldInfo>& fields,
                                              CodePage codePage);

    Kind kind() const { return kind_; }
    std::size_t field() const { return field_; }
    KeyType type() const { return type_; }
    int length() const { return length_; }
    // The decimals of a numeric field keyed as it stands; -1 for every other key.
    int decimals() const { return decimals_; }

    // The key of a record given as its stored bytes (deletion flag at byte 0).
    std::string evaluate(std::span<const std::uint8_t> record, const KeyStyle& style) const;
    // The key of one field's stored bytes.
    std::string keyOfField(std::span<const std::uint8_t> stored, const KeyStyle& style) const;

private:
    Kind kind_ = Kind::Field;
    std::size_t field_ = 0;
    int offset_ = 0;
    int width_ = 0;
    KeyType type_ = KeyType::Character;
    int length_ = 0;
    int decimals_ = -1;
    CodePage codePage_ = CodePage::Cp1252;  // of the table's text: UPPER()'s letters
};

// DTOS keys of an empty date: dBASE writes eight spaces, TDbf "18991230".
inline constexpr std::string_view kTdbfEmptyDtos = "18991230";
bool isEmptyDtosKey(std::string_view key);

}  // namespace tavrin::engine
