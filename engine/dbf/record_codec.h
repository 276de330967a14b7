// The stored form of one field value: how C, D, N, F and L bytes read as a Value and how a Value
// becomes those bytes. Other kinds of field (M and the rest) read as their raw text and cannot
// be written here, so their bytes are never changed.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/dbf/codepage.h"
#include "engine/dbf/field_info.h"
#include "engine/error.h"
#include "engine/value.h"

namespace tavrin::engine {

// Where a stored value lies, for the error that names it: the table file and the record number
// (0 for a record not yet in the table).
struct FieldSite {
    const std::string& file;
    std::uint32_t recno = 0;
};

// Throws malformedValueError for an N, F or D field whose stored text is neither blank nor a
// value; blank fields read as Empty.
Value decodeField(const FieldInfo& field, std::span<const std::uint8_t> stored, CodePage page,
                  const FieldSite& site);

// The stored text of an N or F field, and of a D field, read as what it holds: nothing (blank), a
// value, or text that is none. decodeField reads those fields through these two, so code that
// reads a record's bytes itself gets exactly the values (and the same judgement of what is not
// a value) that decodeField gives; on Malformed it throws malformedValueError.
enum class StoredKind { Blank, Value, Malformed };
struct StoredNumber {
    StoredKind kind = StoredKind::Blank;
    double value = 0;
};
struct StoredDate {
    StoredKind kind = StoredKind::Blank;
    Date date{};
};
// 10^0 to 10^22, each exactly a double.
inline constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
// Whether a number field keeps value as it is at its decimals (2.5 in a field without decimals it
// does not: such a value is refused, never rounded).
bool holdsExactly(const FieldInfo& field, double value);
// Exact: the double nearest to the decimal text, as std::from_chars gives it, by integer
// arithmetic when the digits allow.
StoredNumber parseStoredNumber(std::string_view text);
StoredDate parseStoredDate(std::string_view text);

// Whether field's stored bytes are neither blank nor a value of its kind (N, F and D only).
bool isMalformed(const FieldInfo& field, std::span<const std::uint8_t> stored);

// The stored bytes as text, in the code page, without the spaces around them and each control
// byte (a NUL among them) as '?': what the grid shows of a value that is not one.
std::string storedText(std::span<const std::uint8_t> stored, CodePage page);

// "Post 5: feltet FORMENGDE har «12a.5», som ikke er et tall." (a date: "... en dato."), as a
// Corrupt error of the table file.
EngineError malformedValueError(const FieldInfo& field, std::span<const std::uint8_t> stored,
                                CodePage page, const FieldSite& site);

// Exactly field.length bytes. Throws EngineError(InvalidValue, file, ...) when the value does not
// fit: a number too wide, text too long or outside the code page, a value of the wrong kind.
std::string encodeField(const FieldInfo& field, const Value& value, CodePage page,
                        const std::string& file);

}  // namespace tavrin::engine
