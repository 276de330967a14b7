// Which rows the dataset shows and where its cursor stands: DATO order whatever the write order,
// ties by record number, deleted rows hidden, the cursor following a posted row, Delete and
// Cancel, an empty table, and rows by position as a grid reads them.
#include "data_feed_table.h"
#include "platform/data/database_error.h"

namespace tavrin::platform::testing {
namespace {

using Rows = std::vector<std::string>;

// Record numbers follow the order of writing, so c is record 1 and d is record 3, which settles
// their tie on 5 March. The empty string makes a record with neither date nor text, described as
// ":", and a blank date sorts before the real ones.
TEST_F(FeedTable, RowsComeInDateOrderWhateverTheWriteOrder) {
    write({"19980305:c", "19971231:a", "19980305:d", "", "19980101:b"});
    table.Open();
    EXPECT_EQ(shown(), (Rows{":", "19971231:a", "19980101:b", "19980305:c", "19980305:d"}));
    Rows backwards;
    // Prior on the first row stays there and raises Bof, so the loop ends once the fifth row has
    // been collected.
    for (table.Last(); !table.Bof(); table.Prior()) backwards.push_back(current());
    EXPECT_EQ(backwards, (Rows{"19980305:d", "19980305:c", "19980101:b", "19971231:a", ":"}));
}

TEST_F(FeedTable, DeletedRowsAreNotShown) {
    write({"19980101:a", "19980102:b", "19980103:c"});
    // The mark is set through a second handle before Open, so record 2 is already deleted when the
    // dataset first reads the rows.
    engine::Table::open(fs, kPath)->markDeleted(2);
    table.Open();
    EXPECT_EQ(shown(), (Rows{"19980101:a", "19980103:c"}));
    EXPECT_EQ(table.RecordCount(), 2);
}

TEST_F(FeedTable, FlagsAtTheEnds) {
    write({"19980101:a", "19980102:b"});
    table.Open();
    EXPECT_TRUE(table.Bof());
    EXPECT_FALSE(table.Eof());
    table.Next();
    EXPECT_FALSE(table.Bof());
    EXPECT_FALSE(table.Eof());
    // Eof rises when a move tries to pass the last row, not on reaching it: the first Next landed
    // on row 2 with both flags down.
    table.Next();
    EXPECT_TRUE(table.Eof());
    EXPECT_EQ(current(), "19980102:b");  // stays on the last row
    // MoveBy returns the signed number of rows really moved. From row 2, five back is cut short at
    // row 1, giving -1 and raising Bof.
    EXPECT_EQ(table.MoveBy(-5), -1);
    EXPECT_TRUE(table.Bof());
    EXPECT_EQ(current(), "19980101:a");
    // Last raises Eof at once, with no further Next needed.
    table.Last();
    EXPECT_TRUE(table.Eof());
}

TEST_F(FeedTable, EmptyTableHasNoCurrentRow) {
    table.Open();
    table.Last();
    EXPECT_TRUE(table.IsEmpty());
    EXPECT_TRUE(table.Eof());
    EXPECT_TRUE(table.Bof());
    // Rows count from 1, so 0 means there is no current row. Reading a field then gives null, zero
    // or empty text instead of an error, unlike Delete below.
    EXPECT_EQ(table.RecNo(), 0);
    EXPECT_EQ(table.RecordCount(), 0);
    EXPECT_TRUE(dato.IsNull());
    EXPECT_EQ(dato.AsDateTime(), 0.0);
    EXPECT_EQ(formengde.AsFloat(), 0.0);
    EXPECT_EQ(karnr.AsString(), "");
    table.Next();
    EXPECT_TRUE(table.Eof());
    try {
        table.Delete();
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8(kEmptyMessage));
    }
    table.Edit();  // on an empty table: an insert
    EXPECT_EQ(table.State(), TDataSetState::dsInsert);
}

TEST_F(FeedTable, PostedRowIsCurrentAtItsPlaceInDateOrder) {
    write({"19980101:a", "19980201:b", "19980301:c"});
    table.Open();
    table.Edit();
    // The new date puts a after c, so the order becomes b, c, a and the cursor goes with the row
    // to position 3.
    dato.SetAsDateTime(dateTime("19981201"));
    table.Post();
    EXPECT_EQ(current(), "19981201:a");
    EXPECT_EQ(table.RecNo(), 3);
    table.Next();
    EXPECT_TRUE(table.Eof());
    table.Prior();
    EXPECT_EQ(current(), "19980301:c");

    // Append decides the place only until the post: 15 February falls between b and c, hence row 2
    // of four.
    table.Append();
    dato.SetAsDateTime(dateTime("19980215"));
    karnr.SetAsString("n");
    table.Post();
    EXPECT_EQ(current(), "19980215:n");
    EXPECT_EQ(table.RecNo(), 2);
    table.Prior();
    EXPECT_EQ(current(), "19980201:b");
    EXPECT_EQ(shown(), (Rows{"19980201:b", "19980215:n", "19980301:c", "19981201:a"}));
}

TEST_F(FeedTable, NewRowWithTodaysDateSortsAfterOlderRows) {
    write({"19980101:a", "20020202:b"});
    table.OnNewRecord = [&](TTable&) { dato.SetAsDateTime(Date()); };
    table.Open();
    table.Insert();  // before the first row, while typed
    EXPECT_EQ(table.RecNo(), 1);
    karnr.SetAsString("t");
    table.Post();
    // Today is later than 2 February 2002, so the row goes from position 1 while pending to 3 once
    // posted. KARNR shows that the cursor went with it.
    EXPECT_EQ(table.RecNo(), 3);
    EXPECT_EQ(karnr.AsString(), "t");
}

TEST_F(FeedTable, CancelOfInsertReturnsToThePreviousRow) {
    write({"19980101:a", "19980201:b", "19980301:c"});
    table.Open();
    table.Next();
    table.Insert();
    karnr.SetAsString("x");
    EXPECT_EQ(table.RecNo(), 2);
    // The pending row is counted here: three on disk plus the one being typed.
    EXPECT_EQ(table.DisplayRowCount(), 4);
    table.Cancel();
    EXPECT_EQ(current(), "19980201:b");
    EXPECT_EQ(table.RecNo(), 2);
    table.Append();
    // The pending row stands after the three others, yet Cancel goes back to b, the row current
    // before Append, and not to the last row.
    EXPECT_EQ(table.RecNo(), 4);
    table.Cancel();
    EXPECT_EQ(current(), "19980201:b");
    EXPECT_EQ(disk(), (Rows{"19980101:a", "19980201:b", "19980301:c"}));
}

TEST_F(FeedTable, CancelOfEditRestoresTheRow) {
    write({"19980101:a"});
    int afterCancel = 0;
    table.AfterCancel = [&](TTable&) { ++afterCancel; };
    table.Open();
    table.Edit();
    karnr.SetAsString("z");
    table.Cancel();
    EXPECT_EQ(current(), "19980101:a");
    EXPECT_EQ(afterCancel, 1);
    table.Cancel();  // in browse: nothing
    EXPECT_EQ(afterCancel, 1);
}

TEST_F(FeedTable, DeleteMovesToTheNextRowOrTheNewLast) {
    write({"19980101:a", "19980201:b", "19980301:c"});
    std::vector<std::string> events;
    table.BeforeDelete = [&](TTable&) { events.push_back("before " + current()); };
    // AfterDelete runs when the cursor has already moved: to c after b, back to a when c was the
    // last row, and to no row at the end, which current() gives as "-".
    table.AfterDelete = [&](TTable&) { events.push_back("after " + current()); };
    table.Open();
    table.Next();
    table.Delete();
    EXPECT_EQ(current(), "19980301:c");
    table.Delete();
    EXPECT_EQ(current(), "19980101:a");
    table.Delete();
    EXPECT_TRUE(table.IsEmpty());
    EXPECT_EQ(events, (Rows{"before 19980201:b", "after 19980301:c", "before 19980301:c",
                            "after 19980101:a", "before 19980101:a", "after -"}));
    EXPECT_EQ(disk(), Rows{});
}

TEST_F(FeedTable, RefusedDeleteChangesNothing) {
    write({"19980101:a"});
    // An exception from BeforeDelete passes out through Delete before the record is marked, so
    // both disk and cursor stay as they were.
    table.BeforeDelete = [](TTable&) { throw EDatabaseError("nei"); };
    table.Open();
    EXPECT_THROW(table.Delete(), EDatabaseError);
    EXPECT_EQ(disk(), Rows{"19980101:a"});
    EXPECT_EQ(current(), "19980101:a");
}

// The row map that RecNo and RowRecord use stays in step with the rows through posts and
// deletes: after each change it equals a map built afresh by another table.
TEST_F(FeedTable, RowsByPositionFollowPostsAndDeletes) {
    // Here c is record 1, a is 2, b is 3 and b2 is 4, so the map by date reads 2, 3, 4, 1.
    write({"19980301:c", "19980101:a", "19980201:b", "19980201:b2"});
    table.Open();
    // Reading through RowRecord leaves the cursor where it is; the RecNo checks that follow a call
    // rely on that.
    auto rowsByPosition = [](TTable& t, TStringField& k) {
        Rows rows;
        for (int i = 1; i <= t.DisplayRowCount(); ++i)
            rows.push_back(k.DisplayTextIn(t.RowRecord(i)).toStdString());
        return rows;
    };
    // Each call opens another table on the same files, so its map reflects what is on disk at that
    // moment and owes nothing to the changes made step by step in the first.
    auto fresh = [&] {
        TTable other(fs);
        auto& k = other.AddField<TStringField>("KARNR", 4);
        other.SetDatabaseName("d");
        other.SetTableName("for.dbf");
        other.SetIndexName("DATO");
        other.Open();
        return rowsByPosition(other, k);
    };
    EXPECT_EQ(rowsByPosition(table, karnr), (Rows{"a", "b", "b2", "c"}));

    table.SetRecNo(4);
    EXPECT_EQ(current(), "19980301:c");
    table.Edit();
    // From last place, c moves before a: the order is now c, a, b, b2.
    dato.SetAsDateTime(dateTime("19971201"));
    table.Post();
    EXPECT_EQ(table.RecNo(), 1);
    EXPECT_EQ(rowsByPosition(table, karnr), fresh());

    table.SetRecNo(3);
    table.Insert();
    karnr.SetAsString("new");
    // The date is already typed, but a pending row keeps the place where it was inserted, before
    // b. Posting is what sorts it, after b2.
    dato.SetAsDateTime(dateTime("19980201"));
    EXPECT_EQ(rowsByPosition(table, karnr), (Rows{"c", "a", "new", "b", "b2"}));
    table.Post();
    EXPECT_EQ(rowsByPosition(table, karnr), fresh());
    EXPECT_EQ(table.RecNo(), 5);  // same date as b and b2, the highest record number

    // Row 2 is a. Once it is gone the rows are c, b, b2, new, and the cursor stays at position 2,
    // now on b.
    table.SetRecNo(2);
    table.Delete();
    EXPECT_EQ(rowsByPosition(table, karnr), fresh());
    EXPECT_EQ(table.RecNo(), 2);
    EXPECT_EQ(table.RecordCount(), 4);
}

TEST_F(FeedTable, RowRecordShowsWhatIsTypedInTheCurrentRow) {
    write({"19980101:a", "19980201:b"});
    table.Open();
    table.Next();
    table.Edit();
    karnr.SetAsString("typ");
    // The current row comes from the edit buffer and the other row from the table, while the disk
    // still holds the old text. A position past the last row throws.
    EXPECT_EQ(karnr.DisplayTextIn(table.RowRecord(2)), "typ");
    EXPECT_EQ(karnr.DisplayTextIn(table.RowRecord(1)), "a");
    EXPECT_EQ(disk(), (Rows{"19980101:a", "19980201:b"}));
    EXPECT_THROW(table.RowRecord(3), EDatabaseError);
}

TEST_F(FeedTable, RefreshShowsRowsOthersWrote) {
    write({"19980201:b"});
    table.Open();
    EXPECT_EQ(table.RecordCount(), 1);
    // This write adds a record to the one already there. After Refresh the cursor is still on b,
    // whose position has gone from 1 to 2 because a sorts before it.
    write({"19980101:a"});
    table.Refresh();
    EXPECT_EQ(current(), "19980201:b");
    EXPECT_EQ(table.RecordCount(), 2);
    EXPECT_EQ(table.RecNo(), 2);
    EXPECT_EQ(shown(), (Rows{"19980101:a", "19980201:b"}));
}

TEST_F(FeedTable, RefreshMovesOnFromARowAnotherUserDeleted) {
    write({"19980101:a", "19980201:b", "19980301:c"});
    table.Open();
    table.Next();
    engine::Table::open(fs, kPath)->markDeleted(2);
    // The cursor's own record is gone, so Refresh goes on to the next row in date order, c,
    // instead of back to the first.
    table.Refresh();
    EXPECT_EQ(current(), "19980301:c");
    EXPECT_EQ(shown(), (Rows{"19980101:a", "19980301:c"}));
}

TEST_F(FeedTable, DatesBeforeDayZeroKeepTheirDay) {
    write({"18991229:a"});
    table.Open();
    // Day zero is 30 December 1899, so the day before it is -1.
    EXPECT_EQ(dato.AsDateTime(), -1.0);
    table.Edit();
    // Before day zero the whole part is the day and the fraction still counts forward as time.
    // Rounding -1.5 down would give -2, the 28th, so the fraction has to be cut towards zero.
    dato.SetAsDateTime(-1.5);  // 29.12.1899 at noon: the day is kept
    EXPECT_EQ(dato.AsString(), "29.12.1899");
    // The time typed is dropped: six in the morning would be -2.25, and the field keeps -2.
    dato.SetText("28.12.1899 06:00");
    EXPECT_EQ(dato.AsDateTime(), -2.0);
}

}  // namespace
}  // namespace tavrin::platform::testing
