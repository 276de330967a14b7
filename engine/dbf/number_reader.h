// A number field's stored text read with its declared width and decimals known beforehand. The
// form dBASE writes (padding, then digits with the point where the decimals put it, all in the
// field's last eight bytes) is read with masks made once for the field: one check that the bytes
// before the last word are padding, one that the last word is padding and then digits with the
// point at its place, which is then taken out. Anything else goes to parseStoredNumber, whose
// result this always is.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/dbf/field_info.h"
#include "engine/dbf/record_codec.h"
#include "engine/dbf/word_bytes.h"

namespace tavrin::engine {

class NumberReader {
public:
    NumberReader() = default;  // every text to parseStoredNumber
    explicit NumberReader(const FieldInfo& field);

    StoredNumber read(std::string_view text) const {
        if (const auto value = declaredValue(text)) return {StoredKind::Value, *value};
        return parseStoredNumber(text);
    }

    // The value of a text in the declared form; nullopt for any other text (blank too), which
    // read() then reads: for readers whose common case is that form and nothing else.
    std::optional<double> declaredValue(std::string_view text) const {
        std::uint64_t word = 0, pads = 0;
        if (!declaredForm(text, word, pads)) return std::nullopt;
        // The digits before the point move up over it; the word's first byte becomes a NUL.
        const std::uint64_t digits = ((word & beforePoint_) << shift_) | (word & afterPoint_);
        return static_cast<double>(word_bytes::eightDigits(digits)) / scale_;
    }

    // The text in the declared form without its padding, an empty text for padding only, or
    // nullopt for any other text: for writers that copy such text as it stands.
    std::optional<std::string_view> declaredText(std::string_view text) const {
        namespace wb = word_bytes;
        std::uint64_t word = 0, pads = 0;
        if (declaredForm(text, word, pads))
            return text.substr(length_ - 8 +
                               static_cast<unsigned>(std::countr_zero(~pads & wb::kTop)) / 8);
        if (length_ != 0 && text.size() == length_ &&
            (wb::load8(text.data()) & wb::kPadsToZero & head_) == 0 &&
            (wb::load8(text.data() + length_ - 8) & wb::kPadsToZero) == 0)
            return std::string_view();
        return std::nullopt;
    }

private:
    // Whether text is in the declared form: padding, then digits (one at least) with the point
    // where the decimals put it, all in the last word; that word and the top bits of its padding
    // bytes with it.
    bool declaredForm(std::string_view text, std::uint64_t& word, std::uint64_t& pads) const {
        namespace wb = word_bytes;
        if (text.size() != length_ || length_ == 0) return false;
        if ((wb::load8(text.data()) & wb::kPadsToZero & head_) != 0) return false;
        word = wb::load8(text.data() + length_ - 8);
        if ((word & pointByte_) != point_) return false;
        pads = wb::padBytes(word);
        const std::uint64_t figures = wb::digitBytes(word);
        return (pads | figures | pointTop_) == wb::kTop && figures != 0 && wb::leadingRun(pads);
    }

    std::size_t length_ = 0;         // 0: no declared form to read
    std::uint64_t head_ = 0;         // the bytes of the first word that lie before the last word
    std::uint64_t pointByte_ = 0;    // the point's byte in the last word (none without decimals)
    std::uint64_t point_ = 0;        // '.' in that byte
    std::uint64_t pointTop_ = 0;     // and its top bit
    std::uint64_t beforePoint_ = 0;  // the bytes of the last word before the point
    std::uint64_t afterPoint_ = ~std::uint64_t{0};  // and after it
    unsigned shift_ = 0;                            // 8 with a point, 0 without
    double scale_ = 1;                              // 10 to the decimals
};

}  // namespace tavrin::engine
