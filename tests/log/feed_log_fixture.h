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

    // A record as another program sees it on disk.
    engine::Record onDisk(std::uint32_t recno) {
        return engine::Table::open(fs, path)->read(recno);
    }

    engine::MemoryFileSystem fs;
    std::string path;
    FeedLog log{fs};
};

}  // namespace tavrin::log::testing
