// A feeding log on an in-memory disk, opened as the window opens it, with the record rules on
// its events, and verbs to add rows through fortable and to read what is on disk.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <string>

#include "engine/fs/memory_file_system.h"
#include "log/feed_log.h"
#include "log/feed_log_file.h"
#include "log/record_rules.h"
#include "platform/data/conversions.h"
#include "platform/data/format_settings.h"

namespace tavrin::log::testing {

class FeedLogTest : public ::testing::Test {
protected:
    FeedLogTest() {
        platform::SetFormatSettings(platform::NorwegianFormatSettings());
        fs.createDirectories("d");
        path = createFeedLogFile(fs, "d");
        log.setFixedDirectory("d");
        attachRecordRules(log.fortable);
    }

    void open() { log.open(); }

    struct Row {
        QString dato;  // as typed; empty: the date the new-record rule gave
        QString karnr;
        QString formengde;
        QString fortype;
    };

    // Inserts one row as the window does and returns its record number.
    std::uint32_t add(const Row& row) {
        log.fortable.Insert();
        if (!row.dato.isEmpty()) log.fortableDATO.SetText(row.dato);
        if (!row.karnr.isEmpty()) log.fortableKARNR.SetText(row.karnr);
        if (!row.formengde.isEmpty()) log.fortableFORMENGDE.SetText(row.formengde);
        if (!row.fortype.isEmpty()) log.fortableFORTYPE.SetText(row.fortype);
        log.fortable.Post();
        return log.fortable.PhysicalRecNo();
    }

    // Writes bytes into field `name` of record recno on disk, behind the log's back, as another
    // program or a damage would: over the start of the field, the rest left as it was, or (right)
    // as the whole field, bytes at its end with spaces before them.
    void overwriteOnDisk(std::uint32_t recno, const char* name, std::string bytes,
                         bool right = false) {
        auto table = engine::Table::open(fs, path);
        const auto& f = table->fields()[*table->fieldIndex(name)];
        ASSERT_LE(bytes.size(), static_cast<std::size_t>(f.length));
        if (right) bytes.insert(0, f.length - bytes.size(), ' ');
        std::vector<std::uint8_t> file = fs.contents(path);
        const std::size_t header = file[8] | (file[9] << 8);
        const std::size_t length = file[10] | (file[11] << 8);
        std::copy(bytes.begin(), bytes.end(),
                  file.begin() + header + (recno - 1) * length + f.offset);
        table.reset();
        fs.put(path, file);
    }

    // A record as another program sees it on disk.
    engine::Record onDisk(std::uint32_t recno) {
        return engine::Table::open(fs, path)->read(recno);
    }

    engine::MemoryFileSystem fs;
    std::string path;
    FeedLog log{fs};
};

}  // namespace tavrin::log::testing
