// Fuzzes the DBF reader: any bytes as a table file, opened as the program opens a table (for
// shared use, read only), every record read and every value decoded. A malformed file may only
// give an EngineError; anything else (a crash, a read outside a buffer, undefined behaviour, a
// hang) is a fault, and so is a number field's own reader (kept with the record layout) that reads
// a stored text otherwise than the general reading does.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "engine/dbf/dbf_file.h"
#include "engine/dbf/record_codec.h"
#include "engine/error.h"
#include "engine/fs/memory_file_system.h"

using namespace tavrin::engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MemoryFileSystem fs;
    fs.put("t/for.dbf", std::vector<std::uint8_t>(data, data + size));
    try {
        DbfFile dbf(fs, "t/for.dbf", DbfOptions{.readOnly = true});
        const std::uint32_t rows = std::min<std::uint32_t>(dbf.recordCount(), 2000);
        for (std::uint32_t first = 1; first <= rows; first += 512) {
            RecordBlock block = dbf.readRecords(first, 512);
            for (std::uint32_t i = 0; i < block.size(); ++i) {
                Record record = block.record(i);
                (void)record.deleted();
                for (std::size_t f = 0; f < dbf.fields().size(); ++f) {
                    try {
                        (void)record.get(f);
                    } catch (const EngineError&) {
                    }
                    const FieldReader& reader = record.layout()->readers[f];
                    const StoredNumber general = parseStoredNumber(reader.bytes(record.bytes()));
                    const StoredNumber read = reader.number(record.bytes());
                    if (read.kind != general.kind ||
                        std::bit_cast<std::uint64_t>(read.value) !=
                            std::bit_cast<std::uint64_t>(general.value))
                        std::abort();
                }
            }
        }
        if (rows > 0) (void)dbf.readRecord(rows);
        dbf.refreshHeader();
    } catch (const EngineError&) {
    }
    return 0;
}
