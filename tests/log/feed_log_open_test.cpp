// Opening the feeding log as the window does: the fixed directory first, the current directory
// when the fixed one or its log is not there, the error of the second attempt to the caller; a
// log in the fixed directory that cannot be opened is reported, never passed over; then the
// newest row. Runs on the real file system in temporary directories, with the current directory
// moved there, and on the in-memory one for logs that others hold.
#include <gtest/gtest.h>

#include <QDir>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "engine/dbf/dbf_file.h"
#include "engine/dbf/dbf_format.h"
#include "engine/fs/memory_file_system.h"
#include "engine/table.h"
#include "log/feed_log.h"
#include "log/feed_log_file.h"
#include "platform/data/database_error.h"
#include "platform/data/format_settings.h"
#include "support/temp_directory.h"

namespace tavrin::log {
namespace {

namespace fs = std::filesystem;

// Puts the current directory back when it goes.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const fs::path& to) : before_(fs::current_path()) {
        fs::current_path(to);
    }
    ~CurrentDirectory() { fs::current_path(before_); }

private:
    fs::path before_;
};

// A log in directory with one row per given tank number, dated 1, 2, ... January 1998.
void makeLog(const fs::path& directory, std::vector<std::string> tanks) {
    fs::create_directories(directory);
    std::string path = createFeedLogFile(engine::realFileSystem(), directory.string());
    auto table = engine::Table::open(engine::realFileSystem(), path);
    int day = 1;
    for (const auto& tank : tanks) {
        engine::Record record = table->blankRecord();
        record.set(0, engine::Date{1998, 1, day++});
        record.set(1, tank);
        table->append(record);
    }
}

enum class Place { None, Empty, Good, Broken };  // Empty: the directory without a log
enum class From { Fixed, Current };

struct OpenCase {
    const char* name;
    Place fixed;
    Place current;
    const char* opened;          // the tank of the row it stands on; nullptr: the open fails
    From error = From::Current;  // whose error the failure is
};

class Opening : public ::testing::TestWithParam<OpenCase> {
protected:
    void SetUp() override {
        platform::SetFormatSettings(platform::NorwegianFormatSettings());
        fs::create_directories(root / "cwd");
    }
    void make(Place place, const fs::path& directory, const std::string& tank) {
        if (place == Place::Empty) fs::create_directories(directory);
        if (place == Place::Good) makeLog(directory, {"old", tank});
        if (place == Place::Broken) {  // a table without the field NR
            fs::create_directories(directory);
            auto columns = feedLogColumns();
            columns.pop_back();
            engine::DbfFile::create(engine::realFileSystem(), (directory / "for.dbf").string(),
                                    columns);
        }
    }

    support::TempDirectory temp{"tavrin-open"};
    const fs::path root = temp.path();
};

TEST_P(Opening, FixedDirectoryFirstThenTheCurrentOne) {
    const OpenCase& c = GetParam();
    make(c.fixed, root / "fixed", "fix");
    make(c.current, root / "cwd", "cwd");
    CurrentDirectory cwd(root / "cwd");
    FeedLog log;
    log.setFixedDirectory(QString::fromStdString((root / "fixed").string()));
    if (c.opened) {
        log.open();
        EXPECT_TRUE(log.fortable.Active());
        EXPECT_EQ(log.fortableKARNR.AsString().toStdString(), c.opened);
        EXPECT_TRUE(log.fortable.Eof());  // on the last row
        EXPECT_EQ(log.fortable.RecNo(), 2);
        log.close();
        EXPECT_FALSE(log.fortable.Active());
        return;
    }
    try {
        log.open();
        ADD_FAILURE() << "opened";
    } catch (const platform::EDatabaseError& e) {
        const Place place = c.error == From::Fixed ? c.fixed : c.current;
        EXPECT_EQ(log.fortable.DatabaseName().isEmpty(), c.error == From::Current);
        if (place == Place::None)  // where the log was looked for, and what to do
            EXPECT_EQ(e.Message(),
                      QStringLiteral("Fant ikke loggen for.dbf, verken i %1 eller i mappen "
                                     "programmet er startet i («%2»). Koble til fellesdisken, "
                                     "eller start programmet i mappen der loggen ligger.")
                          .arg(QDir::toNativeSeparators(log.fixedDirectory()),
                               QDir::toNativeSeparators(QDir::currentPath())));
        else
            EXPECT_TRUE(e.Message().contains("«NR»")) << e.what();
    }
    EXPECT_FALSE(log.fortable.Active());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Opening,
    ::testing::Values(OpenCase{"OnlyCurrent", Place::None, Place::Good, "cwd"},
                      OpenCase{"Both", Place::Good, Place::Good, "fix"},
                      OpenCase{"OnlyFixed", Place::Good, Place::None, "fix"},
                      OpenCase{"FixedWithoutLog", Place::Empty, Place::Good, "cwd"},
                      OpenCase{"BrokenFixedIsReported", Place::Broken, Place::Good, nullptr,
                               From::Fixed},
                      OpenCase{"Neither", Place::None, Place::None, nullptr},
                      OpenCase{"BrokenCurrent", Place::None, Place::Broken, nullptr}),
    [](const ::testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

TEST_F(Opening, TheDriveLetterDirectoryIsNeverReachedWithoutDriveLetters) {
#ifdef _WIN32
    GTEST_SKIP() << "drive letters exist here";
#else
    // Even a directory of that very name under the current directory is not the fixed one.
    makeLog(root / "cwd" / "p:\\trandiko\\farmer", {"fix"});
    makeLog(root / "cwd", {"cwd"});
    CurrentDirectory cwd(root / "cwd");
    FeedLog log;
    EXPECT_EQ(log.fixedDirectory(), "p:\\trandiko\\farmer");
    log.open();
    EXPECT_EQ(log.fortableKARNR.AsString(), "cwd");
#endif
}

// A log in the fixed directory that is there but cannot be opened, or a fixed directory this user
// may not look into, beside a good log in the current directory: the error reaches the user, and
// no other log is opened in its place.
TEST(OpeningFixedLog, ALogThatIsThereButCannotBeOpenedIsReportedNotPassedOver) {
    platform::SetFormatSettings(platform::NorwegianFormatSettings());
    enum class Fault { StaleWhileOthersHaveIt, DamagedIndex, FolderWithoutAccess };
    for (Fault fault :
         {Fault::StaleWhileOthersHaveIt, Fault::DamagedIndex, Fault::FolderWithoutAccess}) {
        SCOPED_TRACE(static_cast<int>(fault));
        engine::MemoryFileSystem mem;
        const std::string table = createFeedLogFile(mem, "fixed");
        createFeedLogFile(mem, ".");
        std::unique_ptr<engine::File> other;  // another user of the fixed log
        if (fault == Fault::StaleWhileOthersHaveIt) {
            engine::DbfFile dbf(mem, table);  // rows the index never got, more than the newest
            dbf.append(dbf.blankRecord());
            dbf.append(dbf.blankRecord());
            other = mem.open(table, engine::OpenMode::ReadWrite);
            ASSERT_TRUE(other->tryLock(engine::dbf::kOpenLock.offset, 1, engine::LockKind::Shared));
        } else if (fault == Fault::DamagedIndex) {
            mem.put("fixed/for.mdx", std::vector<std::uint8_t>(600, 0xFF));
        } else {
            mem.denyAccess("fixed");
        }
        FeedLog log(mem);
        log.setFixedDirectory("fixed");
        try {
            log.open();
            ADD_FAILURE() << "opened " << log.fortable.DatabaseName().toStdString();
        } catch (const platform::ETableNotFound& e) {
            ADD_FAILURE() << e.what();
        } catch (const platform::EDatabaseError& e) {
            EXPECT_EQ(log.fortable.DatabaseName(), "fixed");
            if (fault == Fault::FolderWithoutAccess)
                EXPECT_EQ(e.Message(), "Ingen tilgang til mappen «fixed».");
            else
                EXPECT_TRUE(e.Message().contains("for.mdx")) << e.what();
            if (fault == Fault::StaleWhileOthersHaveIt) {
                EXPECT_EQ(e.EngineKind(), engine::ErrorKind::Locked);
                EXPECT_TRUE(e.Message().contains("Lukk programmet på de andre maskinene"))
                    << e.what();
            }
        }
        EXPECT_FALSE(log.fortable.Active());
    }
}

// A log in the fixed directory that is damaged, without its index, or behind its index while
// another program has it open:
// the message names the file by its path in that folder and says what to do, with the folder in
// the command it names; the engine's kind of the error goes with it.
TEST(OpeningFixedLog, AFailureNamesTheFileInItsFolderAndWhatToDo) {
    platform::SetFormatSettings(platform::NorwegianFormatSettings());
    const QString dbf = QDir::toNativeSeparators(QStringLiteral("fast/for.dbf"));
    const QString mdx = QDir::toNativeSeparators(QStringLiteral("fast/for.mdx"));
    enum class Harm { TableHeader, Index, NoIndex, StaleWhileOthersHaveIt };
    struct Case {
        Harm harm;
        engine::ErrorKind kind;
        QString starts;
        QString ends;
    };
    const Case cases[] = {
        {Harm::TableHeader, engine::ErrorKind::Corrupt, dbf + ": Filen er kortere enn filhodet",
         QStringLiteral("Kjør «tavrin-tool check fast» for å se hva som er galt.")},
        {Harm::Index, engine::ErrorKind::Corrupt, mdx + ": Indeksen er skadet",
         QStringLiteral("Kjør «tavrin-tool reindex fast» for å bygge indeksen opp igjen.")},
        {Harm::NoIndex, engine::ErrorKind::NotFound, mdx + ": ",
         QStringLiteral("Kjør «tavrin-tool reindex fast» for å lage den.")},
        {Harm::StaleWhileOthersHaveIt, engine::ErrorKind::Locked, mdx + ": ",
         QStringLiteral("eller kjør «tavrin-tool reindex fast».")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.harm));
        engine::MemoryFileSystem mem;
        const std::string table = createFeedLogFile(mem, "fast");
        createFeedLogFile(mem, ".");
        std::unique_ptr<engine::File> other;  // another program on the log
        if (c.harm == Harm::TableHeader) {
            std::vector<std::uint8_t> bytes = mem.contents(table);
            bytes[8] = bytes[9] = 0xFF;  // the header's length
            mem.put(table, bytes);
        } else if (c.harm == Harm::Index) {
            mem.put("fast/for.mdx", std::vector<std::uint8_t>(600, 0xFF));
        } else if (c.harm == Harm::NoIndex) {
            mem.remove("fast/for.mdx");
        } else {
            engine::DbfFile dbf(mem, table);  // rows the index never got, more than the newest
            dbf.append(dbf.blankRecord());
            dbf.append(dbf.blankRecord());
            other = mem.open(table, engine::OpenMode::ReadWrite);
            ASSERT_TRUE(other->tryLock(engine::dbf::kOpenLock.offset, 1, engine::LockKind::Shared));
        }
        FeedLog log(mem);
        log.setFixedDirectory("fast");
        try {
            log.open();
            ADD_FAILURE() << "opened " << log.fortable.DatabaseName().toStdString();
        } catch (const platform::EDatabaseError& e) {
            EXPECT_TRUE(e.Message().startsWith(c.starts)) << e.what();
            EXPECT_TRUE(e.Message().endsWith(c.ends)) << e.what();
            EXPECT_EQ(e.EngineKind(), c.kind) << e.what();
        }
        EXPECT_FALSE(log.fortable.Active());
    }
}

TEST_F(Opening, NamesInAnyCase) {
    makeLog(root / "cwd", {"a"});
    fs::rename(root / "cwd" / "for.dbf", root / "cwd" / "FOR.DBF");
    fs::rename(root / "cwd" / "for.mdx", root / "cwd" / "For.Mdx");
    CurrentDirectory cwd(root / "cwd");
    FeedLog log;
    log.setFixedDirectory(QString::fromStdString((root / "nowhere").string()));
    log.open();
    EXPECT_EQ(log.fortableKARNR.AsString(), "a");
}

TEST_F(Opening, EmptyLogOpensWithNoCurrentRow) {
    makeLog(root / "cwd", {});
    CurrentDirectory cwd(root / "cwd");
    FeedLog log;
    log.setFixedDirectory(QString::fromStdString((root / "nowhere").string()));
    log.open();
    EXPECT_TRUE(log.fortable.IsEmpty());
    EXPECT_EQ(log.fortable.RecNo(), 0);
    EXPECT_TRUE(log.fortableDATO.IsNull());
}

TEST_F(Opening, LogWhoseFieldListEndsWithLineFeedIsShownButNotWritten) {
    makeLog(root / "cwd", {"a", "b"});
    const fs::path dbf = root / "cwd" / "for.dbf";
    const std::size_t terminator = 32 + 32 * feedLogColumns().size();
    {
        std::fstream file(dbf, std::ios::in | std::ios::out | std::ios::binary);
        file.seekg(static_cast<std::streamoff>(terminator));
        ASSERT_EQ(file.get(), 0x0D);
        file.seekp(static_cast<std::streamoff>(terminator));
        file.put(0x0A);  // as some older programs end the field list
    }
    auto bytes = [&] {
        std::ifstream in(dbf, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = bytes();
    CurrentDirectory cwd(root / "cwd");
    FeedLog log;
    log.setFixedDirectory(QString::fromStdString((root / "nowhere").string()));
    log.open();
    EXPECT_EQ(log.fortableKARNR.AsString(), "b");
    log.fortable.Insert();
    log.fortableKARNR.SetAsString("c");
    try {
        log.fortable.Post();
        ADD_FAILURE() << "posted";
    } catch (const platform::EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains("0x0A")) << e.Message().toStdString();
    }
    log.fortable.Cancel();
    log.close();
    EXPECT_EQ(bytes(), before);
}

TEST(FeedLogFields, SevenFieldsInOrderWithTheirLabels) {
    FeedLog log;
    std::vector<std::pair<std::string, std::string>> fields;
    for (const auto* field : log.fortable.Fields())
        fields.emplace_back(field->FieldName().toStdString(), field->DisplayLabel().toStdString());
    EXPECT_EQ(fields, (std::vector<std::pair<std::string, std::string>>{{"DATO", "dato"},
                                                                        {"KARNR", "kar nr."},
                                                                        {"FORMENGDE", "for mengde"},
                                                                        {"FORTYPE", "for type"},
                                                                        {"UT_ANTALL", "død antall"},
                                                                        {"UT_VEKT", "død vekt"},
                                                                        {"NR", "nr"}}));
    EXPECT_EQ(log.fortableKARNR.Size(), 4);
    EXPECT_EQ(log.fortableFORTYPE.Size(), 8);
    EXPECT_EQ(log.fortable.TableName(), "for.dbf");
    EXPECT_EQ(log.fortable.IndexName(), "DATO");
    EXPECT_EQ(log.fortable.DatabaseName(), "");
    EXPECT_FALSE(log.fortable.Active());
}

}  // namespace
}  // namespace tavrin::log
