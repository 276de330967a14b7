// Small DBF images for tests, built byte by byte so that each test can shape the header it needs
// (version, language driver, descriptor size, odd lengths) and poke faults into it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavrin::engine::testing {

struct FieldSpec {
    std::string name;
    char type;
    int length;
    int decimals = 0;
};

struct DbfImage {
    std::uint8_t version = 0x03;
    std::uint8_t languageDriver = 0x57;
    std::uint8_t productionIndex = 0;
    std::vector<FieldSpec> fields;
    std::vector<std::string> records;  // each with its deletion flag, exactly recordLength bytes
    bool endOfFileByte = true;

    bool dbase7() const { return (version & 0x07) == 0x04; }
    std::size_t headerLength() const {
        return dbase7() ? 68 + 48 * fields.size() + 1 : 32 + 32 * fields.size() + 1;
    }
    std::size_t recordLength() const {
        std::size_t n = 1;
        for (const auto& f : fields) n += static_cast<std::size_t>(f.length);
        return n;
    }

    std::vector<std::uint8_t> bytes() const {
        std::vector<std::uint8_t> b(headerLength(), 0);
        b[0] = version;
        b[1] = 124;
        b[2] = 8;
        b[3] = 4;
        auto n = static_cast<std::uint32_t>(records.size());
        for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<std::uint8_t>(n >> (8 * i));
        b[8] = static_cast<std::uint8_t>(headerLength());
        b[9] = static_cast<std::uint8_t>(headerLength() >> 8);
        b[10] = static_cast<std::uint8_t>(recordLength());
        b[11] = static_cast<std::uint8_t>(recordLength() >> 8);
        b[28] = productionIndex;
        b[29] = languageDriver;
        const std::size_t first = dbase7() ? 68 : 32, size = dbase7() ? 48 : 32;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            std::size_t at = first + size * i;
            const auto& f = fields[i];
            std::copy(f.name.begin(), f.name.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
            b[at + (dbase7() ? 32 : 11)] = static_cast<std::uint8_t>(f.type);
            b[at + (dbase7() ? 33 : 16)] = static_cast<std::uint8_t>(f.length);
            b[at + (dbase7() ? 34 : 17)] = static_cast<std::uint8_t>(f.decimals);
        }
        b[headerLength() - 1] = 0x0D;
        for (const auto& r : records) b.insert(b.end(), r.begin(), r.end());
        if (endOfFileByte) b.push_back(0x1A);
        return b;
    }
};

}  // namespace tavrin::engine::testing
