// The feeding log: `fortable`, the table component on for.dbf ordered by its tag DATO, with a
// persistent field for each of the log's columns (log/feed_log_columns.h), which the grid shows,
// and the way the program opens it: the fixed directory on drive P: first; only when that
// directory or its table is not there, the current directory, whose error reaches the caller;
// then the newest row. The record rules hang on fortable's events (OnNewRecord, BeforePost),
// which the window wires.
#pragma once

#include <QString>

#include "engine/fs/file.h"
#include "platform/data/table.h"

namespace tavrin::log {

inline constexpr char kFixedDirectory[] = "p:\\trandiko\\farmer";
inline constexpr char kTableName[] = "for.dbf";
inline constexpr char kIndexName[] = "DATO";

class FeedLog {
public:
    explicit FeedLog(engine::FileSystem& fs = engine::realFileSystem());
    FeedLog(const FeedLog&) = delete;
    FeedLog& operator=(const FeedLog&) = delete;

    platform::TTable fortable;
    platform::TDateField& fortableDATO;
    platform::TStringField& fortableKARNR;
    platform::TFloatField& fortableFORMENGDE;
    platform::TStringField& fortableFORTYPE;
    platform::TFloatField& fortableUT_ANTALL;
    platform::TFloatField& fortableUT_VEKT;
    platform::TFloatField& fortableNR;

    // Opens the log as the window does when it is shown, and stands on the last row. Throws
    // the fixed directory's error unless it is platform::ETableNotFound, else the current one's;
    // when neither holds the log, the error says where it was looked for and what to do.
    void open();
    // Opens the log in `directory` (the empty text: the current one). An error names the log's
    // folder and says what to do (log/log_error_text.h); an ETableNotFound stays one.
    void openIn(const QString& directory);
    // A directory as the user knows it: as given, or the current one's path, as the system
    // writes paths.
    static QString shownFolder(const QString& directory);
    // Closes the log (a pending row ends as on any move).
    void close() { fortable.Close(); }

    // The directory tried first; tests put another in its place.
    const QString& fixedDirectory() const { return fixedDirectory_; }
    void setFixedDirectory(const QString& directory) { fixedDirectory_ = directory; }

private:
    QString fixedDirectory_ = QString::fromLatin1(kFixedDirectory);
};

}  // namespace tavrin::log
