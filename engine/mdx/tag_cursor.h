// A walk of one index tag in key order, as the table hands it to the layers above.
#pragma once

#include <cstdint>

#include "engine/dbf/record.h"
#include "engine/value.h"

namespace tavrin::engine {

// Walks one tag in key order. Duplicate keys come in record-number order.
class TagCursor {
public:
    virtual ~TagCursor() = default;
    virtual bool first() = 0;  // false when the tag is empty
    virtual bool last() = 0;
    virtual bool next() = 0;   // false, and no position, after the last entry
    virtual bool prior() = 0;  // false, and no position, before the first entry
    // Stands on the first entry whose key is at or after the key of value; false if none.
    virtual bool seek(const Value& value) = 0;
    // Stands on the entry of record recno, whose key is that of the given record's values.
    virtual bool seekRecord(const Record& record, std::uint32_t recno) = 0;
    virtual std::uint32_t recno() const = 0;
};

}  // namespace tavrin::engine
