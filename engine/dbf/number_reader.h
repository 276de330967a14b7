// A number field's stored text read with its declared width and decimals known beforehand. The
// form dBASE writes (padding, then digits with the point where the decimals put it, all in the
// field's last eight bytes) is read with masks made once for the field: one check of the bytes
// before the last word, the point taken out at its place, one check that what is left is
// padding and then digits. Anything else goes to parseStoredNumber, whose result this always is.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/dbf/record.h"
#include "engine/dbf/record_codec.h"
#include "engine/dbf/word_bytes.h"

namespace tavrin::engine {

class NumberReader {
public:
    NumberReader() = default;  // every text to parseStoredNumber
    explicit NumberReader(const FieldInfo& field);

    StoredNumber read(std::string_view text) const {
        if (double v; readDeclaredForm(text, v)) return {StoredKind::Value, v};
        return parseStoredNumber(text);
    }

private:
    bool readDeclaredForm(std::string_view text, double& value) const {
        namespace wb = word_bytes;
        if (text.size() != length_ || length_ == 0) return false;
        if ((wb::load8(text.data()) & wb::kPadsToZero & head_) != 0) return false;
        const std::uint64_t word = wb::load8(text.data() + length_ - 8);
        if ((word & pointByte_) != point_) return false;
        const std::uint64_t pads = wb::padBytes(word);
        const std::uint64_t figures = wb::digitBytes(word);
        if ((pads | figures | pointTop_) != wb::kTop || figures == 0 || !wb::leadingRun(pads))
            return false;
        // The digits before the point move up over it; the word's first byte becomes a NUL.
        const std::uint64_t digits = ((word & beforePoint_) << shift_) | (word & afterPoint_);
        value = static_cast<double>(wb::eightDigits(digits)) / scale_;
        return true;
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
