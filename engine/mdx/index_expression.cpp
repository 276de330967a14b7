#include "engine/mdx/index_expression.h"

#include "engine/fs/ascii.h"

namespace tavrin::engine {

namespace {

std::string trimUpper(std::string_view s) {
    std::string r;
    for (char c : s)
        if (c != ' ' && c != '\t') r += asciiUpper(c);
    return r;
}

// "NAME(ARG)" -> ARG when the function is name.
std::optional<std::string> argumentOf(const std::string& text, std::string_view function) {
    if (text.size() <= function.size() + 2 || text.compare(0, function.size(), function) != 0 ||
        text[function.size()] != '(' || text.back() != ')')
        return std::nullopt;
    return text.substr(function.size() + 1, text.size() - function.size() - 2);
}

std::optional<Date> storedDate(std::span<const std::uint8_t> stored) {
    std::string_view text(reinterpret_cast<const char*>(stored.data()), stored.size());
    return parseYyyymmdd(text);
}

}  // namespace

bool isEmptyDtosKey(std::string_view key) { return key == "        " || key == kTdbfEmptyDtos; }

std::optional<KeyExpression> KeyExpression::parse(std::string_view text,
                                                  const std::vector<FieldInfo>& fields,
                                                  CodePage codePage) {
    std::string t = trimUpper(text);
    KeyExpression e;
    e.codePage_ = codePage;
    std::string name = t;
    if (auto arg = argumentOf(t, "DTOS")) {
        e.kind_ = Kind::Dtos;
        name = *arg;
    } else if (auto arg2 = argumentOf(t, "UPPER")) {
        e.kind_ = Kind::Upper;
        name = *arg2;
    }
    std::size_t i = 0;
    while (i < fields.size() && fields[i].name != name) ++i;
    if (i == fields.size()) return std::nullopt;
    const FieldInfo& f = fields[i];
    e.field_ = i;
    e.offset_ = f.offset;
    e.width_ = f.length;
    switch (e.kind_) {
        case Kind::Field:
            if (f.type == 'C') {
                if (f.length > kMaxCharacterKeyLength) return std::nullopt;
                e.type_ = KeyType::Character;
                e.length_ = f.length;
            } else if (f.type == 'N' || f.type == 'F') {
                e.type_ = KeyType::Numeric;
                e.length_ = kNumericKeyLength;
                e.decimals_ = f.decimals;
            } else if (f.type == 'D') {
                e.type_ = KeyType::Date;
                e.length_ = kDateKeyLength;
            } else {
                return std::nullopt;
            }
            break;
        case Kind::Dtos:
            if (f.type != 'D') return std::nullopt;
            e.type_ = KeyType::Character;
            e.length_ = 8;
            break;
        case Kind::Upper:
            if (f.type != 'C' || f.length > kMaxCharacterKeyLength) return std::nullopt;
            e.type_ = KeyType::Character;
            e.length_ = f.length;
            break;
    }
    return e;
}

std::string KeyExpression::evaluate(std::span<const std::uint8_t> record,
                                    const KeyStyle& style) const {
    auto stored =
        record.subspan(static_cast<std::size_t>(offset_), static_cast<std::size_t>(width_));
    return keyOfField(stored, style);
}

std::string KeyExpression::keyOfField(std::span<const std::uint8_t> stored,
                                      const KeyStyle& style) const {
    std::string_view text(reinterpret_cast<const char*>(stored.data()), stored.size());
    switch (kind_) {
        case Kind::Dtos: {
            auto d = storedDate(stored);
            return d ? formatYyyymmdd(*d) : style.emptyDtos;
        }
        case Kind::Upper:
            return upperInCodePage(characterKey(text, length_), codePage_);
        case Kind::Field:
            break;
    }
    switch (type_) {
        case KeyType::Date:
            return dateKey(storedDate(stored));
        case KeyType::Numeric: {
            auto key = numericKey(text, style.numericLengthBits);
            return key ? *key : *numericKey("", style.numericLengthBits);
        }
        case KeyType::Character:
            break;
    }
    return characterKey(text, length_);
}

}  // namespace tavrin::engine
