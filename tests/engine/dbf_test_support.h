// Small DBF images for tests, built byte by byte so that each test can shape the header it needs
// (version, language driver, descriptor size, odd lengths) and poke faults into it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "engine/dbf/dbf_format.h"
#include "engine/fs/little_endian.h"

namespace tavrin::engine::testing {

// The order of the members matters, because tests fill this as an aggregate: {"MENGDE", 'N', 6, 2}
// is name, type, length and decimals, and a field without decimals leaves the last one at 0.
struct FieldSpec {
    std::string name;
    char type;
    int length;
    int decimals = 0;
};

// Lengths and the record count are worked out from fields and records when bytes() runs, so a test
// sets the members first. To make a header disagree with its data, change the returned bytes
// afterwards.
struct DbfImage {
    std::uint8_t version = dbf::kVersion4;
    std::uint8_t languageDriver = dbf::kLanguageDriverWindows1252;
    std::uint8_t productionIndex = 0;
    std::vector<FieldSpec> fields;
    std::vector<std::string> records;  // each with its deletion flag, exactly recordLength bytes
    bool endOfFileByte = true;

    // The low three bits decide the layout: 0x04 and 0x8C both give 4 and take the longer
    // descriptors, while 0x8B gives 3 and does not.
    bool dbase7() const { return (version & 0x07) == 0x04; }
    std::size_t firstDescriptor() const {
        return dbase7() ? dbf::field7::kFirst : dbf::field::kFirst;
    }
    std::size_t descriptorBytes() const {
        return dbase7() ? dbf::field7::kBytes : dbf::field::kBytes;
    }
    // The 1 is the terminator, which bytes() puts at headerLength() - 1; the first record follows
    // it directly.
    std::size_t headerLength() const {
        return firstDescriptor() + descriptorBytes() * fields.size() + 1;
    }
    // Starts at 1 for the deletion flag, so two fields of 6 give 13.
    std::size_t recordLength() const {
        std::size_t n = 1;
        for (const auto& f : fields) n += static_cast<std::size_t>(f.length);
        return n;
    }

    std::vector<std::uint8_t> bytes() const {
        using namespace dbf;
        std::vector<std::uint8_t> b(headerLength(), 0);
        b[header::kVersion] = version;
        // The year is stored as years since 1900, so 124 is 2024.
        const std::uint8_t updated[] = {124, 8, 4};  // 4 August 2024
        std::copy(std::begin(updated), std::end(updated), b.begin() + header::kUpdated);
        put32(b, header::kRecordCount, static_cast<std::uint32_t>(records.size()));
        put16(b, header::kHeaderLength, static_cast<std::uint32_t>(headerLength()));
        put16(b, header::kRecordLength, static_cast<std::uint32_t>(recordLength()));
        b[header::kProductionIndex] = productionIndex;
        b[header::kLanguageDriver] = languageDriver;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            std::size_t at = firstDescriptor() + descriptorBytes() * i;
            const auto& f = fields[i];
            // The name gets no terminator of its own; the zero-filled buffer pads it. It must fit
            // its slot, or it runs into the bytes after it.
            std::copy(f.name.begin(), f.name.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
            b[at + (dbase7() ? field7::kType : field::kType)] = static_cast<std::uint8_t>(f.type);
            // One byte holds the length, so a field must stay within 255 for the descriptor to
            // agree with recordLength().
            b[at + (dbase7() ? field7::kLength : field::kLength)] =
                static_cast<std::uint8_t>(f.length);
            b[at + (dbase7() ? field7::kDecimals : field::kDecimals)] =
                static_cast<std::uint8_t>(f.decimals);
        }
        b[headerLength() - 1] = kHeaderTerminator;
        for (const auto& r : records) b.insert(b.end(), r.begin(), r.end());
        if (endOfFileByte) b.push_back(kEndOfFile);
        return b;
    }
};

}  // namespace tavrin::engine::testing
