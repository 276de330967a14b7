// A feeding-log table on an in-memory disk for the dataset tests: d/for.dbf with its index tag
// DATO, made by the engine, a TTable over it with four of the log's fields, and verbs to write
// rows behind the table's back and to read what is on disk.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <string>
#include <vector>

#include "engine/dbf/dbf_file.h"
#include "engine/fs/memory_file_system.h"
#include "engine/mdx/mdx_create.h"
#include "platform/data/table.h"
#include "support/feed_log_columns.h"

namespace tavrin::platform::testing {

using support::feedLogColumns;

inline void createFeedLog(engine::FileSystem& fs, const std::string& dbf,
                          std::vector<engine::FieldInfo> columns = feedLogColumns()) {
    engine::DbfCreateOptions options;
    options.productionIndex = true;
    options.taggedFields = {"DATO"};
    engine::DbfFile::create(fs, dbf, std::move(columns), options);
    engine::createProductionIndex(fs, dbf, {{"DATO", "DATO"}});
}

// "yyyymmdd" to a date; "" is an empty date.
inline engine::Value dateValue(const std::string& ymd) {
    if (ymd.empty()) return engine::Empty{};
    return *engine::parseYyyymmdd(ymd);
}

inline TDateTime dateTime(const std::string& ymd) {
    return DateToDateTime(*engine::parseYyyymmdd(ymd));
}

class FeedTable : public ::testing::Test {
protected:
    FeedTable()
        : dato(table.AddField<TDateField>("DATO")),
          karnr(table.AddField<TStringField>("KARNR", 4)),
          formengde(table.AddField<TFloatField>("FORMENGDE")),
          fortype(table.AddField<TStringField>("FORTYPE", 8)) {
        SetFormatSettings(NorwegianFormatSettings());
        fs.createDirectories("d");
        createFeedLog(fs, kPath);
        table.SetDatabaseName("d");
        table.SetTableName("for.dbf");
        table.SetIndexName("DATO");
    }

    // Appends rows "yyyymmdd:karnr" through the engine, as another program would.
    void write(const std::vector<std::string>& rows) {
        auto other = engine::Table::open(fs, kPath);
        for (const auto& row : rows) {
            auto colon = row.find(':');
            engine::Record record = other->blankRecord();
            record.set(0, dateValue(row.substr(0, colon)));
            if (colon != std::string::npos) record.set(1, row.substr(colon + 1));
            other->append(record);
        }
    }

    // The rows on disk that are not deleted, in record order, as "yyyymmdd:karnr".
    std::vector<std::string> disk() {
        auto other = engine::Table::open(fs, kPath);
        std::vector<std::string> rows;
        for (std::uint32_t r = 1; r <= other->recordCount(); ++r) {
            engine::Record record = other->read(r);
            if (!record.deleted()) rows.push_back(describe(record));
        }
        return rows;
    }

    // The rows the table shows, walked with First and Next.
    std::vector<std::string> shown() {
        std::vector<std::string> rows;
        for (table.First(); !table.Eof(); table.Next()) rows.push_back(current());
        return rows;
    }

    // The current row as "yyyymmdd:karnr" ("-" when there is none).
    std::string current() {
        if (table.IsEmpty()) return "-";
        std::string ymd;
        if (!dato.IsNull()) ymd = engine::formatYyyymmdd(*DateTimeToDate(dato.AsDateTime()));
        return ymd + ":" + karnr.AsString().toStdString();
    }

    std::string describe(const engine::Record& record) {
        std::string ymd;
        engine::Value date = record.get(0);
        if (const auto* d = std::get_if<engine::Date>(&date)) ymd = engine::formatYyyymmdd(*d);
        auto text = record.get(1);
        return ymd + ":" + (engine::isEmpty(text) ? "" : std::get<std::string>(text));
    }

    static constexpr char kPath[] = "d/for.dbf";
    engine::MemoryFileSystem fs;
    TTable table{fs};
    TDateField& dato;
    TStringField& karnr;
    TFloatField& formengde;
    TStringField& fortype;
};

}  // namespace tavrin::platform::testing
