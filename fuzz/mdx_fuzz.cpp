// Fuzzes the MDX reader and writer: any bytes as the production index of a small feeding log,
// opened with the table, every tag walked forwards and backwards and sought, the whole file
// checked as `tavrin-tool check` does, then opened for writing (which may build the index again)
// and written to. A malformed index may only give an EngineError; anything else (a crash, a read
// outside a buffer, undefined behaviour, a walk without end, a write that makes a sound index
// unsound) is a fault.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/dbf/dbf_file.h"
#include "engine/error.h"
#include "engine/fs/memory_file_system.h"
#include "engine/maintenance.h"
#include "engine/table.h"
#include "tests/support/feed_log_columns.h"

using namespace tavrin::engine;

namespace {

constexpr std::uint32_t kRows = 300;  // record pointers in the seeds go up to this
constexpr int kMaxSteps = 5000;       // a walk longer than the file could hold is a fault

// A feeding log of kRows rows with the production-index flag set, built once.
const std::vector<std::uint8_t>& table() {
    static const std::vector<std::uint8_t> bytes = [] {
        MemoryFileSystem fs;
        fs.createDirectories("t");
        DbfCreateOptions create;
        create.productionIndex = true;
        create.taggedFields = {"DATO"};
        DbfFile::create(fs, "t/for.dbf", tavrin::support::feedLogColumns(), create);
        DbfFile dbf(fs, "t/for.dbf");
        for (int i = 1; i <= static_cast<int>(kRows); ++i) {
            Record r = dbf.blankRecord();
            if (i % 50 != 0) r.set(0, Date{1990 + i % 30, 1 + i % 12, 1 + i % 28});
            r.set(1, std::string(i % 3 == 0 ? "B1" : "12"));
            r.set(2, static_cast<double>(i) / 4);
            r.set(3, std::string("SILD"));
            dbf.append(r);
        }
        return fs.contents("t/for.dbf");
    }();
    return bytes;
}

void walk(TagCursor& cursor, bool backward) {
    int steps = 0;
    for (bool ok = backward ? cursor.last() : cursor.first(); ok;
         ok = backward ? cursor.prior() : cursor.next())
        if (++steps > kMaxSteps) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MemoryFileSystem fs;
    fs.put("t/for.dbf", table());
    fs.put("t/for.mdx", std::vector<std::uint8_t>(data, data + size));
    try {
        auto t = Table::open(fs, "t/for.dbf", TableOptions{.readOnly = true, .checkIndex = false});
        for (const auto& name : t->tagNames()) {
            for (bool backward : {false, true}) {
                try {
                    auto cursor = t->cursor(name);
                    walk(*cursor, backward);
                } catch (const EngineError&) {
                }
            }
            try {
                auto cursor = t->cursor(name);
                (void)cursor->seek(Date{2005, 6, 1});
                (void)cursor->seek(std::string("12"));
                (void)cursor->seekRecord(t->read(kRows / 2), kRows / 2);
            } catch (const EngineError&) {
            }
        }
    } catch (const EngineError&) {
    }
    const bool sound = checkTable(fs, "t/for.dbf").faults.empty();
    // Writing through the index must refuse, or leave it as sound as it was.
    try {
        auto t = Table::open(fs, "t/for.dbf");
        Record r = t->read(7);
        r.set(0, Date{2031, 1, 1});
        t->update(7, r);
        t->append(r);
        t->markDeleted(3);
        if (sound && !checkTable(fs, "t/for.dbf").faults.empty()) __builtin_trap();
    } catch (const EngineError&) {
    }
    return 0;
}
