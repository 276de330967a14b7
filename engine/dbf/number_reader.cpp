#include "engine/dbf/number_reader.h"

namespace tavrin::engine {

namespace {
constexpr double kScales[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};
}

NumberReader::NumberReader(const FieldInfo& field) {
    const bool number = field.type == 'N' || field.type == 'F';
    if (!number || field.length < 8 || field.length > 16 || field.decimals < 0 ||
        field.decimals > 7)
        return;
    length_ = static_cast<std::size_t>(field.length);
    const unsigned headBytes = static_cast<unsigned>(field.length) - 8;
    head_ = headBytes == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * headBytes)) - 1;
    scale_ = kScales[field.decimals];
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
