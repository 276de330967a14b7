// A field value as the engine hands it out: empty (blank on disk), text (UTF-8, trailing padding
// dropped), a number, a date or a logical. Empty is distinct from zero and from the empty string.
#pragma once

#include <string>
#include <variant>

#include "engine/date.h"

namespace tavrin::engine {

struct Empty {
    bool operator==(const Empty&) const = default;
};

using Value = std::variant<Empty, std::string, double, Date, bool>;

inline bool isEmpty(const Value& v) { return std::holds_alternative<Empty>(v); }

}  // namespace tavrin::engine
