#include "engine/dbf/number_reader.h"

namespace tavrin::engine {

NumberReader::NumberReader(const FieldInfo& field) {
    const bool number = field.type == 'N' || field.type == 'F';
    if (!number || field.length < 8 || field.length > 16 || field.decimals < 0 ||
        field.decimals > 7)
        return;
    length_ = static_cast<std::size_t>(field.length);
    const unsigned headBytes = static_cast<unsigned>(field.length) - 8;
    head_ = headBytes == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * headBytes)) - 1;
    scale_ = kPowersOfTen[field.decimals];
    if (field.decimals == 0) return;
    const unsigned at = 8 * (7 - static_cast<unsigned>(field.decimals));  // the point's bit
    pointByte_ = std::uint64_t{0xFF} << at;
    point_ = std::uint64_t{'.'} << at;
    pointTop_ = std::uint64_t{0x80} << at;
    beforePoint_ = (std::uint64_t{1} << at) - 1;
    afterPoint_ = ~((std::uint64_t{1} << (at + 8)) - 1);
    shift_ = 8;
}

}  // namespace tavrin::engine
