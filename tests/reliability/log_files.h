// Verbs for the tests that break the feeding log on purpose: a log with rows on any file system,
// the rows as the DATO tag shows them (the state a user sees), and the faults `check` reports.
#pragma once

#include <string>
#include <vector>

#include "engine/fs/memory_file_system.h"
#include "engine/maintenance.h"
#include "engine/table.h"
#include "log/feed_log.h"
#include "log/feed_log_file.h"
#include "support/temp_directory.h"

namespace tavrin::reliability {

using support::TempDirectory;

// Where the tests on the in-memory file system keep their log.
inline const std::string kDirectory = "farm";
inline const std::string kTable = "farm/for.dbf";
inline const std::string kIndex = "farm/for.mdx";

// Row i of a test log: a date that spreads the rows over the DATO tag, and i in NR.
inline engine::Record feedingRow(engine::Table& table, int i, engine::Date date) {
    engine::Record r = table.blankRecord();
    r.set(*table.fieldIndex("DATO"), date);
    r.set(*table.fieldIndex("KARNR"), std::string("K") + std::to_string(i % 7));
    r.set(*table.fieldIndex("FORMENGDE"), 10.0 + i);
    r.set(*table.fieldIndex("FORTYPE"), std::string("SILD"));
    r.set(*table.fieldIndex("NR"), static_cast<double>(i));
    return r;
}

inline engine::Date spreadDate(int i) {
    return {2000 + i % 20, 1 + (i * 7) % 12, 1 + (i * 13) % 28};
}

// directory/for.dbf with its index and `rows` rows; returns the table's path.
inline std::string createLogWithRows(engine::FileSystem& fs, const std::string& directory,
                                     int rows) {
    fs.createDirectories(directory);
    std::string path = log::createFeedLogFile(fs, directory);
    auto table = engine::Table::open(fs, path);
    for (int i = 1; i <= rows; ++i) table->append(feedingRow(*table, i, spreadDate(i)));
    return path;
}

// The bytes of a log's two files, to load the same log again and again.
struct LogBytes {
    std::vector<std::uint8_t> dbf, mdx;
};

// A log of `rows` rows made on a file system of its own, as bytes.
inline LogBytes logWithRows(int rows) {
    engine::MemoryFileSystem fs;
    createLogWithRows(fs, kDirectory, rows);
    return {fs.contents(kTable), fs.contents(kIndex)};
}

inline void load(engine::MemoryFileSystem& fs, const LogBytes& files) {
    fs.put(kTable, files.dbf);
    fs.put(kIndex, files.mdx);
}

// The window's log on fs, opened as the window opens it.
struct Window {
    explicit Window(engine::FileSystem& fs) : log(fs) {
        log.setFixedDirectory(QString::fromStdString(kDirectory));
        log.open();
    }
    log::FeedLog log;
};

// The rows the DATO tag leads to, deleted ones left out, each as its stored bytes.
inline std::vector<std::string> shownRows(engine::Table& table) {
    std::vector<std::string> rows;
    auto cursor = table.cursor("DATO");
    for (bool ok = cursor->first(); ok; ok = cursor->next()) {
        engine::Record r = table.read(cursor->recno());
        if (r.deleted()) continue;
        rows.emplace_back(r.bytes().begin(), r.bytes().end());
    }
    return rows;
}

// The values of NR of the rows shown, in DATO order.
inline std::vector<int> shownNumbers(engine::Table& table) {
    std::vector<int> numbers;
    auto cursor = table.cursor("DATO");
    const std::size_t nr = *table.fieldIndex("NR");
    for (bool ok = cursor->first(); ok; ok = cursor->next()) {
        engine::Record r = table.read(cursor->recno());
        if (!r.deleted()) numbers.push_back(static_cast<int>(std::get<double>(r.get(nr))));
    }
    return numbers;
}

// `check`'s faults, one per line, for failure messages.
inline std::string faultText(const engine::CheckReport& report) {
    std::string text;
    for (const auto& f : report.faults) text += f + "\n";
    return text;
}

// True when every fault is one a stale index shows: rows the tag does not hold yet.
inline bool onlyStaleIndex(const engine::CheckReport& report) {
    for (const auto& f : report.faults)
        if (f.find("mangler i taggen") == std::string::npos) return false;
    return true;
}

}  // namespace tavrin::reliability
