// The stored form of one field value: how C, D, N, F and L bytes read as a Value and how a Value
// becomes those bytes. Other kinds of field (M and the rest) read as their raw text and cannot
// be written here, so their bytes are never changed.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "engine/dbf/codepage.h"
#include "engine/dbf/record.h"
#include "engine/value.h"

namespace tavrin::engine {

Value decodeField(const FieldInfo& field, std::span<const std::uint8_t> stored, CodePage page);

// Exactly field.length bytes. Throws EngineError(InvalidValue, file, ...) when the value does not
// fit: a number too wide, text too long or outside the code page, a value of the wrong kind.
std::string encodeField(const FieldInfo& field, const Value& value, CodePage page,
                        const std::string& file);

}  // namespace tavrin::engine
