// Editing through the dataset: the controls' pending text taken in by Post, posts that fail and
// leave the row as typed with nothing written, the record lock of Edit, the notifications and
// their suspension by DisableControls, and the binding of the fields on Open.
#include <QDir>

#include "data_feed_table.h"
#include "platform/data/data_source.h"
#include "platform/data/database_error.h"

namespace tavrin::platform::testing {
namespace {

using Rows = std::vector<std::string>;

TEST_F(FeedTable, PostTakesInTheTextOfAnOpenEditor) {
    write({"19980101:a"});
    TDataSource source;
    source.SetDataSet(&table);
    QString editorText = "ed";
    QObject::connect(&source, &TDataSource::updateRecordRequested,
                     [&] { karnr.SetText(editorText); });
    std::vector<std::string> seen;
    table.BeforePost = [&](TTable&) { seen.push_back("before " + current()); };
    table.AfterPost = [&](TTable&) { seen.push_back("after " + current()); };
    table.Open();
    table.Edit();
    table.Post();
    EXPECT_EQ(disk(), Rows{"19980101:ed"});
    EXPECT_EQ(seen, (Rows{"before 19980101:ed", "after 19980101:ed"}));
}

TEST_F(FeedTable, MoveTakesInTheTextOfAnOpenEditorBeforeItDecides) {
    write({"19980101:a", "19980201:b"});
    TDataSource source;
    source.SetDataSet(&table);
    QString editorText;  // empty: no editor open
    QObject::connect(&source, &TDataSource::updateRecordRequested, [&] {
        if (!editorText.isEmpty()) karnr.SetText(std::exchange(editorText, QString()));
    });
    table.Open();
    table.Edit();
    editorText = "ed";  // typed, not yet in the field
    EXPECT_FALSE(table.Modified());
    table.Next();
    EXPECT_EQ(disk(), (Rows{"19980101:ed", "19980201:b"}));
    table.Edit();
    table.Prior();  // nothing typed: dropped
    EXPECT_EQ(disk(), (Rows{"19980101:ed", "19980201:b"}));
}

TEST_F(FeedTable, EditorTextThatDoesNotConvertStopsThePost) {
    write({"19980101:a"});
    TDataSource source;
    source.SetDataSet(&table);
    QObject::connect(&source, &TDataSource::updateRecordRequested,
                     [&] { dato.SetText("32.01.98"); });
    table.Open();
    table.Edit();
    karnr.SetAsString("k");
    try {
        table.Post();
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "«32.01.98» er ikke en gyldig dato.");
    }
    EXPECT_EQ(table.State(), TDataSetState::dsEdit);
    EXPECT_EQ(current(), "19980101:k");
    EXPECT_EQ(disk(), Rows{"19980101:a"});
}

TEST_F(FeedTable, RefusedBeforePostWritesNothing) {
    write({"19980101:a"});
    table.BeforePost = [](TTable&) { throw EDatabaseError("nei"); };
    table.Open();
    table.Append();
    karnr.SetAsString("n");
    EXPECT_THROW(table.Post(), EDatabaseError);
    EXPECT_EQ(table.State(), TDataSetState::dsInsert);
    EXPECT_EQ(karnr.AsString(), "n");
    EXPECT_EQ(disk(), Rows{"19980101:a"});
}

TEST_F(FeedTable, ValueThatDoesNotFitIsRefusedWhenSet) {
    write({"19980101:a"});
    table.Open();
    table.Edit();
    formengde.SetAsFloat(12.5);
    EXPECT_THROW(formengde.SetAsFloat(1e12), EDatabaseError);  // N10.2
    EXPECT_EQ(formengde.AsFloat(), 12.5);
    EXPECT_THROW(formengde.SetText("12x"), EConvertError);
    EXPECT_EQ(formengde.AsFloat(), 12.5);
    karnr.SetAsString("123456");  // kept to the field's four characters
    EXPECT_EQ(karnr.AsString(), "1234");
    table.Post();
    EXPECT_EQ(disk(), Rows{"19980101:1234"});
}

// Whichever disk call fails during Post, the row typed is neither lost nor written twice: either
// the files hold what they held and the row stays in insert state as typed, so that a second
// Post writes it, or the row did reach the table file and the dataset stands on it in browse.
TEST_F(FeedTable, PostFailingAtAnyDiskCallNeitherLosesNorDoublesTheRow) {
    for (std::uint64_t n = 1;; ++n) {
        SCOPED_TRACE(n);
        ASSERT_LT(n, 200u);
        engine::MemoryFileSystem disk2;
        disk2.createDirectories("d");
        createFeedLog(disk2, kPath);
        TTable t(disk2);
        auto& k = t.AddField<TStringField>("KARNR", 4);
        auto& d = t.AddField<TDateField>("DATO");
        t.SetDatabaseName("d");
        t.SetTableName("for.dbf");
        t.SetIndexName("DATO");
        t.Open();
        t.Insert();
        d.SetAsDateTime(dateTime("19980101"));
        k.SetAsString("f");
        disk2.failOnCall(n);
        bool failed = false;
        try {
            t.Post();
        } catch (const EDatabaseError&) {
            failed = true;
        }
        disk2.failOnCall(0);
        auto countOnDisk = [&] { return engine::Table::open(disk2, kPath)->recordCount(); };
        if (!failed) {
            EXPECT_EQ(countOnDisk(), 1u);
            break;
        }
        if (t.State() == TDataSetState::dsInsert) {
            EXPECT_EQ(k.AsString(), "f");
            EXPECT_EQ(countOnDisk(), 0u);
            t.Post();
        }
        EXPECT_EQ(t.State(), TDataSetState::dsBrowse);
        EXPECT_EQ(countOnDisk(), 1u);
    }
}

TEST_F(FeedTable, EditHoldsTheRecordLockUntilPostOrCancel) {
    write({"19980101:a"});
    TTable other(fs);
    auto& otherKarnr = other.AddField<TStringField>("KARNR", 4);
    other.SetDatabaseName("d");
    other.SetTableName("for.dbf");
    other.SetIndexName("DATO");
    table.Open();
    other.Open();
    table.Edit();
    try {
        other.Edit();
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().endsWith("Posten er låst av en annen bruker.")) << e.what();
    }
    EXPECT_EQ(other.State(), TDataSetState::dsBrowse);
    table.Cancel();
    other.Edit();  // the lock was let go
    otherKarnr.SetAsString("o");
    other.Post();
    table.Edit();  // and is let go on Post; Edit reads the row afresh
    EXPECT_EQ(karnr.AsString(), "o");
    table.Cancel();
}

struct Counts {
    int state = 0, data = 0, scroll = 0, record = 0;
    bool operator==(const Counts&) const = default;
};

void PrintTo(const Counts& c, std::ostream* os) {
    *os << "{state " << c.state << ", data " << c.data << ", scroll " << c.scroll << ", record "
        << c.record << "}";
}

class Listened : public FeedTable {
protected:
    Listened() {
        source.SetDataSet(&table);
        QObject::connect(&source, &TDataSource::stateChanged, [this] { ++counts.state; });
        QObject::connect(&source, &TDataSource::dataChanged, [this] { ++counts.data; });
        QObject::connect(&source, &TDataSource::scrolled, [this] { ++counts.scroll; });
        QObject::connect(&source, &TDataSource::recordChanged,
                         [this](TField*) { ++counts.record; });
        write({"19980101:a", "19980201:b"});
    }
    Counts take() { return std::exchange(counts, Counts{}); }

    TDataSource source;
    Counts counts;
};

TEST_F(Listened, ControlsAreToldOfEachChange) {
    table.Open();
    EXPECT_EQ(take(), (Counts{.state = 1, .data = 1}));
    table.Next();
    EXPECT_EQ(take(), (Counts{.scroll = 1}));
    table.Next();  // at the end: no move
    EXPECT_EQ(take(), Counts{});
    table.Edit();
    karnr.SetAsString("x");
    EXPECT_EQ(take(), (Counts{.state = 1, .record = 2}));
    table.Post();
    EXPECT_EQ(take(), (Counts{.state = 1, .data = 1}));
    table.Close();
    EXPECT_EQ(take(), (Counts{.state = 1, .data = 1}));
}

TEST_F(Listened, DisableControlsNestsAndEndsWithDataChanged) {
    table.Open();
    take();
    table.DisableControls();
    table.DisableControls();
    for (table.First(); !table.Eof(); table.Next()) {
    }
    table.Edit();
    karnr.SetAsString("x");
    table.Post();
    table.EnableControls();
    EXPECT_EQ(take(), Counts{});
    EXPECT_TRUE(table.ControlsDisabled());
    table.EnableControls();
    EXPECT_FALSE(table.ControlsDisabled());
    EXPECT_EQ(take(), (Counts{.state = 1, .data = 1}));
    table.EnableControls();  // one too many: nothing
    EXPECT_EQ(take(), Counts{});
    table.DisableControls();
    table.EnableControls();
    EXPECT_EQ(take(), (Counts{.data = 1}));
}

TEST_F(Listened, UpdateRecordIsAskedForEvenWhileControlsAreDisabled) {
    int asked = 0;
    QObject::connect(&source, &TDataSource::updateRecordRequested, [&] { ++asked; });
    table.Open();
    table.DisableControls();
    table.Edit();
    karnr.SetAsString("x");
    table.Next();  // posts
    table.EnableControls();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(disk(), (Rows{"19980101:x", "19980201:b"}));
}

TEST_F(Listened, SourceLeftByItsTableOrTableLeftByItsSource) {
    {
        TTable shortLived(fs);
        source.SetDataSet(&shortLived);
    }
    EXPECT_EQ(source.DataSet(), nullptr);
    EXPECT_EQ(source.State(), TDataSetState::dsInactive);
    {
        TDataSource second;
        second.SetDataSet(&table);
    }
    table.Open();  // notifies only the sources still there
    EXPECT_TRUE(table.Active());
}

struct BindingCase {
    const char* name;
    std::vector<engine::FieldInfo> columns;
    QString index;
    QString error;
};

class Binding : public ::testing::TestWithParam<BindingCase> {};

TEST_P(Binding, OpenNamesWhatIsWrong) {
    const BindingCase& c = GetParam();
    engine::MemoryFileSystem fs;
    fs.createDirectories("d");
    createFeedLog(fs, "d/FOR.DBF", c.columns);
    TTable t(fs);
    t.AddField<TDateField>("DATO");
    t.AddField<TStringField>("KARNR", 4);
    t.AddField<TFloatField>("FORMENGDE");
    t.SetDatabaseName("d");
    t.SetTableName("for.dbf");
    t.SetIndexName(c.index);
    if (c.error.isEmpty()) {
        t.Open();
        EXPECT_TRUE(t.Active());
        return;
    }
    try {
        t.Open();
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains(c.error)) << e.what();
    }
    EXPECT_FALSE(t.Active());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Binding,
    ::testing::Values(BindingCase{"AllThere", feedLogColumns(), "DATO", ""},
                      BindingCase{"ColumnsInAnotherOrder",
                                  {{"FORMENGDE", 'N', 12, 3}, {"KARNR", 'C', 4}, {"DATO", 'D', 8}},
                                  "dato",
                                  ""},
                      BindingCase{"MissingField",
                                  {{"DATO", 'D', 8}, {"FORMENGDE", 'N', 10, 2}},
                                  "DATO",
                                  "«KARNR»"},
                      BindingCase{"FieldOfAnotherKind",
                                  {{"DATO", 'D', 8}, {"KARNR", 'N', 4}, {"FORMENGDE", 'N', 10, 2}},
                                  "DATO",
                                  "Feltet «KARNR» i tabellen «for.dbf» er ikke av typen tekst."},
                      BindingCase{"MissingTag", feedLogColumns(), "NR", "«NR»"}),
    [](const ::testing::TestParamInfo<BindingCase>& info) { return std::string(info.param.name); });

TEST(TableOpen, MissingDirectoryAndFileAreNamed) {
    engine::MemoryFileSystem fs;
    TTable t(fs);
    t.SetTableName("for.dbf");
    t.SetDatabaseName("nowhere");
    try {
        t.Open();
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Mappen «nowhere» finnes ikke.");
    }
    fs.createDirectories("nowhere");
    try {
        t.Open();
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Tabellen «for.dbf» finnes ikke i mappen «nowhere».");
    }
    t.SetDatabaseName("p:\\trandiko\\farmer");
    fs.createDirectories("p:\\trandiko\\farmer");
    createFeedLog(fs, "p:\\trandiko\\farmer/for.dbf");
#ifndef _WIN32
    EXPECT_THROW(t.Open(), EDatabaseError);  // no drive letters here
#endif
}

// Not "finnes ikke": the table may well be there. A folder on the way without access says the same.
TEST(TableOpen, AFolderWithoutAccessSaysSo) {
    engine::MemoryFileSystem fs;
    fs.createDirectories("farm/log");
    createFeedLog(fs, "farm/log/for.dbf");
    fs.denyAccess("farm");
    TTable t(fs);
    t.SetTableName("for.dbf");
    for (const char* dir : {"farm", "farm/log"}) {
        t.SetDatabaseName(dir);
        try {
            t.Open();
            ADD_FAILURE() << dir << ": opened";
        } catch (const ETableNotFound& e) {
            ADD_FAILURE() << e.what();
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Ingen tilgang til mappen «%1».")
                                       .arg(QDir::toNativeSeparators(dir)));
        }
        EXPECT_FALSE(t.Active());
    }
}

TEST(TableOpen, SettingsAndFieldsChangeOnlyWhileClosed) {
    engine::MemoryFileSystem fs;
    fs.createDirectories("d");
    createFeedLog(fs, "d/for.dbf");
    TTable t(fs);
    t.SetDatabaseName("d");
    t.SetTableName("for.dbf");
    t.Open();  // no index: record order
    EXPECT_THROW(t.SetDatabaseName("e"), EDatabaseError);
    EXPECT_THROW(t.AddField<TDateField>("DATO"), EDatabaseError);
    EXPECT_THROW(t.FieldByName("DATO"), EDatabaseError);
    t.Close();
    t.AddField<TDateField>("DATO");
    EXPECT_EQ(t.FieldByName("dato").FieldName(), "DATO");
}

TEST_F(FeedTable, ReadOnlyTableRefusesChanges) {
    write({"19980101:a"});
    table.SetReadOnly(true);
    table.Open();
    for (auto change : {&TTable::Edit, &TTable::Insert, &TTable::Append, &TTable::Delete}) {
        try {
            (table.*change)();
            ADD_FAILURE();
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(kReadOnlyMessage));
        }
        EXPECT_EQ(table.State(), TDataSetState::dsBrowse);
    }
    EXPECT_EQ(disk(), Rows{"19980101:a"});
}

}  // namespace
}  // namespace tavrin::platform::testing
