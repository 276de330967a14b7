// A new row posted with F3 while the disk fails, in the window, with real keys, on the in-memory
// file system: the 1st, 2nd, 3rd ... call to the index fails, and every call after it on any file,
// as of a share gone; then the disk is back. Where the post was undone the row stays in insert
// with what was typed, and F3 again stores it once. Where the disk refused the undo too, the
// error says that the row is stored without its index entry, the row is no longer in edit (F3
// again would store it twice), and the grid shows it once the disk is back, without the log being
// opened again (the window puts the row into the index then); a window closed while the disk was
// still gone leaves that to the next opening. Each time the log then opens with the index sound
// and the row there once.
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "engine/fs/memory_file_system.h"
#include "engine/maintenance.h"
#include "log/feed_log.h"
#include "log/feed_log_file.h"
#include "platform/controls/db_grid.h"
#include "platform/data/table.h"
#include "window_fixture.h"

namespace tavrin::ui {
namespace {

using platform::TDataSetState;

const std::string kIndex = "farm/for.mdx";
const std::string kTable = "farm/for.dbf";
constexpr int kRows = 20;

class FailedUndo : public testing::WindowTest {
protected:
    // The window on fs's log in "farm".
    void showWindowOn(engine::MemoryFileSystem& fs) {
        form = std::make_unique<Tforform>();
        form->fortable->SetFileSystem(fs);
        form->feedLog().setFixedDirectory("farm");
        form->show();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    void closeWindow() {
        form->close();
        form.reset();
    }

    // The grid's rows whose tank (kar nr.) is `tank`, as it shows them now.
    int gridRowsOfTank(const QString& tank) {
        QApplication::processEvents();
        const QAbstractItemModel* model = form->DBGrid1->rowsModel();
        int found = 0;
        for (int row = 0; row < model->rowCount(); ++row)
            found += model->index(row, 1).data().toString() == tank;
        return found;
    }

    // Rows of the tank on disk, in DATO order, read by a table of its own.
    static int rowsOnDiskOfTank(engine::MemoryFileSystem& fs, const std::string& tank) {
        log::FeedLog log(fs);
        log.fortable.SetDatabaseName("farm");
        log.fortable.SetReadOnly(true);
        log.fortable.Open();
        int found = 0;
        for (log.fortable.First(); !log.fortable.Eof(); log.fortable.Next())
            found += log.fortableKARNR.AsString().toStdString() == tank;
        return found;
    }
};

// A log of kRows rows with tanks K0 to K6.
std::vector<std::uint8_t> logFiles(std::vector<std::uint8_t>& index) {
    engine::MemoryFileSystem fs;
    fs.createDirectories("farm");
    const std::string path = log::createFeedLogFile(fs, "farm");
    auto table = engine::Table::open(fs, path);
    for (int i = 1; i <= kRows; ++i) {
        engine::Record r = table->blankRecord();
        r.set(*table->fieldIndex("DATO"), engine::Date{2020, 1 + i % 12, 1 + i % 28});
        r.set(*table->fieldIndex("KARNR"), "K" + std::to_string(i % 7));
        r.set(*table->fieldIndex("FORMENGDE"), 10.0 + i);
        table->append(r);
    }
    table.reset();
    index = fs.contents(kIndex);
    return fs.contents(kTable);
}

TEST_F(FailedUndo, TheRowStoredWithoutItsIndexEntryIsShownAndTheNextOpeningMendsTheIndex) {
    std::vector<std::uint8_t> mdx;
    const std::vector<std::uint8_t> dbf = logFiles(mdx);
    int storedWithoutIndex = 0, undone = 0, closedWhileGone = 0;
    for (std::uint64_t n = 1; n < 40; ++n) {
        SCOPED_TRACE("index call " + std::to_string(n) + " fails, and every call after it");
        engine::MemoryFileSystem fs;
        fs.put(kTable, dbf);
        fs.put(kIndex, mdx);
        showWindowOn(fs);
        ASSERT_TRUE(form->fortable->Active());
        reports.clear();
        key(Qt::Key_F4);
        key(Qt::Key_Tab);
        type("K9");
        key(Qt::Key_Tab);
        type("12");
        fs.failOnCallTo(kIndex, n, /*andAfter=*/true);
        key(Qt::Key_F3);
        const bool storedWithoutEntry =
            reports.filter("Posten er lagret, men ikke i indeksen.").size() == 1;
        storedWithoutIndex += storedWithoutEntry;
        // Every other such post (the first, the third, ...) the window is closed while the disk
        // is still gone: then the index lacks the row until the next opening.
        const bool closedFirst = storedWithoutEntry && storedWithoutIndex % 2 == 1;
        if (closedFirst) closeWindow();
        fs.failOnCall(0);  // the disk is back
        if (closedFirst) {
            ++closedWhileGone;
        } else if (reports.isEmpty()) {  // the post went through before the failing call
            closeWindow();
            EXPECT_EQ(rowsOnDiskOfTank(fs, "K9"), 1);
            break;
        } else if (form->fortable->State() == TDataSetState::dsBrowse) {
            // Stored (with its index entry, or without it and put there now that the disk is
            // back): the grid shows it, without the log being opened again.
            EXPECT_EQ(gridRowsOfTank("K9"), 1) << "the row is not shown";
            EXPECT_EQ(form->DBGrid1->rowsModel()->rowCount(), kRows + 1);
        } else {
            // Undone: nothing stored, the row in insert as typed, and F3 again stores it.
            ++undone;
            EXPECT_FALSE(storedWithoutEntry);
            ASSERT_EQ(form->fortable->State(), TDataSetState::dsInsert)
                << reports.join("\n").toStdString();
            EXPECT_EQ(rowsOnDiskOfTank(fs, "K9"), 0);
            ASSERT_NE(form->DBGrid1->cellEditor(), nullptr);
            EXPECT_EQ(form->DBGrid1->cellEditor()->text(), "12");
            key(Qt::Key_F3);  // the retry
            EXPECT_EQ(form->fortable->State(), TDataSetState::dsBrowse);
            EXPECT_EQ(gridRowsOfTank("K9"), 1);
        }
        if (form) closeWindow();
        showWindowOn(fs);  // the next opening
        EXPECT_EQ(gridRowsOfTank("K9"), 1);
        closeWindow();
        const engine::CheckReport report = engine::checkTable(fs, kTable);
        EXPECT_TRUE(report.faults.empty()) << report.faults.front();
        EXPECT_EQ(rowsOnDiskOfTank(fs, "K9"), 1);
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GT(storedWithoutIndex, 0);
    EXPECT_GT(undone, 0);
    EXPECT_GT(closedWhileGone, 0);
}

}  // namespace
}  // namespace tavrin::ui
