// A walk of one index tag in key order, as the table hands it to the layers above.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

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

    // For a walk that reads the rows ahead of it at once: the record numbers of the entries after
    // the current one that the cursor holds already, as many as fit in out, each checked as
    // next() checks it; the cursor stays where it is. skip(n) then stands on the nth of them, as
    // n calls of next() would. None where the cursor cannot tell them so cheaply; an entry that
    // fails a check is not among them, and next() reports it when the walk comes to it.
    virtual std::size_t ahead(std::span<std::uint32_t> out) {
        (void)out;
        return 0;
    }
    virtual void skip(std::size_t n) {
        for (; n > 0; --n) next();
    }
};

}  // namespace tavrin::engine
