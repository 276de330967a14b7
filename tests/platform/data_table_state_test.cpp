// The dataset's state machine: each operation in each state, with the error it raises, the
// state it leaves and what is then on disk; and the moves that end a pending row.
#include <functional>
#include <optional>

#include "data_feed_table.h"
#include "platform/data/database_error.h"

namespace tavrin::platform::testing {
namespace {

using S = TDataSetState;

// How the test prepares the table before the operation. Edit and Insert also type into the row, so
// it counts as changed and a move has something to write.
enum class Start { Inactive, Browse, Edit, Insert };

// One operation from one starting state. The state and disk expected afterwards are checked
// whether or not an error is expected, so a refused operation must also be shown to change
// nothing.
struct StateCase {
    // Becomes the last part of the test's name, so it has to be unique in the suite and made of
    // letters, digits or underscores.
    const char* name;
    Start start;
    std::function<void(TTable&)> op;
    const char* error;  // nullptr: no error
    S after;
    // Rows in the form disk() gives them, date and KARNR joined by a colon.
    std::vector<std::string> disk;
};

// Open puts the cursor on the first row, and the other three lists follow from that: the edit
// changes the 1 to 9, the delete removes that same row, and the insert adds a third record. Its
// date is the latest, so record order and date order agree.
const std::vector<std::string> kBefore{"19980101:1", "19980201:2"};
const std::vector<std::string> kEdited{"19980101:9", "19980201:2"};
const std::vector<std::string> kInserted{"19980101:1", "19980201:2", "19980301:3"};
const std::vector<std::string> kDeleted{"19980201:2"};

class StateMachine : public FeedTable, public ::testing::WithParamInterface<StateCase> {};

TEST_P(StateMachine, OperationInState) {
    const StateCase& c = GetParam();
    write(kBefore);
    // An Inactive case leaves the table closed, though the file is written all the same so that
    // disk() can be compared.
    if (c.start != Start::Inactive) table.Open();
    if (c.start == Start::Edit) {
        table.Edit();
        karnr.SetAsString("9");
    }
    if (c.start == Start::Insert) {
        table.Insert();
        // Both fields are typed here because no new-record event is set in this test; together
        // they make the third row of kInserted.
        dato.SetAsDateTime(dateTime("19980301"));
        karnr.SetAsString("3");
    }
    if (c.error) {
        try {
            c.op(table);
            // Reached when the operation did not throw. The failure is recorded and the test goes
            // on to compare state and disk.
            ADD_FAILURE() << "no error";
        } catch (const EDatabaseError& e) {
            // The text is compared as well as the type, since a closed table and a table not in
            // edit raise the same exception class.
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.error));
        }
    } else {
        c.op(table);
    }
    EXPECT_EQ(table.State(), c.after);
    EXPECT_EQ(disk(), c.disk);
}

// Wraps a member that takes no arguments and returns nothing, so that it fits the std::function in
// a case. Calls with arguments, such as MoveBy(1) or a field write, need a lambda of their own.
auto op(void (TTable::*member)()) {
    return [member](TTable& t) { (t.*member)(); };
}

// These must not be null, because a null error in a case means that the operation is expected to
// succeed.
const char* const kClosed = kClosedMessage;
const char* const kNotEditing = kNotEditingMessage;

// On a closed table Cancel and Close do nothing, while the other operations listed raise the
// closed error. Moves, Refresh, Close and Insert first write a changed row, so EditInsert ends in
// dsInsert with kEdited on disk. Edit during an edit or insert leaves the pending row as it is.
// Delete during an insert just drops the new row and gives kBefore, whereas during an edit it
// removes the record itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, StateMachine,
    ::testing::Values(
        StateCase{"ClosedPost", Start::Inactive, op(&TTable::Post), kClosed, S::dsInactive,
                  kBefore},
        StateCase{"ClosedEdit", Start::Inactive, op(&TTable::Edit), kClosed, S::dsInactive,
                  kBefore},
        StateCase{"ClosedInsert", Start::Inactive, op(&TTable::Insert), kClosed, S::dsInactive,
                  kBefore},
        StateCase{"ClosedAppend", Start::Inactive, op(&TTable::Append), kClosed, S::dsInactive,
                  kBefore},
        StateCase{"ClosedDelete", Start::Inactive, op(&TTable::Delete), kClosed, S::dsInactive,
                  kBefore},
        StateCase{"ClosedFirst", Start::Inactive, op(&TTable::First), kClosed, S::dsInactive,
                  kBefore},
        StateCase{"ClosedNext", Start::Inactive, op(&TTable::Next), kClosed, S::dsInactive,
                  kBefore},
        StateCase{"ClosedLast", Start::Inactive, op(&TTable::Last), kClosed, S::dsInactive,
                  kBefore},
        StateCase{"ClosedRefresh", Start::Inactive, op(&TTable::Refresh), kClosed, S::dsInactive,
                  kBefore},
        StateCase{"ClosedCancel", Start::Inactive, op(&TTable::Cancel), nullptr, S::dsInactive,
                  kBefore},
        StateCase{"ClosedClose", Start::Inactive, op(&TTable::Close), nullptr, S::dsInactive,
                  kBefore},
        StateCase{"ClosedFieldWrite", Start::Inactive,
                  [](TTable& t) { t.FieldByName("KARNR").SetAsString("5"); }, kClosed,
                  S::dsInactive, kBefore},
        StateCase{"ClosedFieldRead", Start::Inactive,
                  [](TTable& t) { (void)t.FieldByName("KARNR").AsString(); }, kClosed,
                  S::dsInactive, kBefore},

        StateCase{"BrowsePost", Start::Browse, op(&TTable::Post), kNotEditing, S::dsBrowse,
                  kBefore},
        StateCase{"BrowseFieldWrite", Start::Browse,
                  [](TTable& t) { t.FieldByName("KARNR").SetAsString("5"); }, kNotEditing,
                  S::dsBrowse, kBefore},
        StateCase{"BrowseCancel", Start::Browse, op(&TTable::Cancel), nullptr, S::dsBrowse,
                  kBefore},
        StateCase{"BrowseEdit", Start::Browse, op(&TTable::Edit), nullptr, S::dsEdit, kBefore},
        StateCase{"BrowseInsert", Start::Browse, op(&TTable::Insert), nullptr, S::dsInsert,
                  kBefore},
        StateCase{"BrowseAppend", Start::Browse, op(&TTable::Append), nullptr, S::dsInsert,
                  kBefore},
        StateCase{"BrowseDelete", Start::Browse, op(&TTable::Delete), nullptr, S::dsBrowse,
                  kDeleted},
        StateCase{"BrowseNext", Start::Browse, op(&TTable::Next), nullptr, S::dsBrowse, kBefore},
        StateCase{"BrowseRefresh", Start::Browse, op(&TTable::Refresh), nullptr, S::dsBrowse,
                  kBefore},
        StateCase{"BrowseClose", Start::Browse, op(&TTable::Close), nullptr, S::dsInactive,
                  kBefore},

        StateCase{"EditPost", Start::Edit, op(&TTable::Post), nullptr, S::dsBrowse, kEdited},
        StateCase{"EditCancel", Start::Edit, op(&TTable::Cancel), nullptr, S::dsBrowse, kBefore},
        StateCase{"EditEdit", Start::Edit, op(&TTable::Edit), nullptr, S::dsEdit, kBefore},
        StateCase{"EditInsert", Start::Edit, op(&TTable::Insert), nullptr, S::dsInsert, kEdited},
        StateCase{"EditAppend", Start::Edit, op(&TTable::Append), nullptr, S::dsInsert, kEdited},
        StateCase{"EditDelete", Start::Edit, op(&TTable::Delete), nullptr, S::dsBrowse, kDeleted},
        StateCase{"EditFirst", Start::Edit, op(&TTable::First), nullptr, S::dsBrowse, kEdited},
        StateCase{"EditNext", Start::Edit, op(&TTable::Next), nullptr, S::dsBrowse, kEdited},
        StateCase{"EditPrior", Start::Edit, op(&TTable::Prior), nullptr, S::dsBrowse, kEdited},
        StateCase{"EditLast", Start::Edit, op(&TTable::Last), nullptr, S::dsBrowse, kEdited},
        StateCase{"EditMoveBy", Start::Edit, [](TTable& t) { t.MoveBy(1); }, nullptr, S::dsBrowse,
                  kEdited},
        StateCase{"EditRefresh", Start::Edit, op(&TTable::Refresh), nullptr, S::dsBrowse, kEdited},
        StateCase{"EditClose", Start::Edit, op(&TTable::Close), nullptr, S::dsInactive, kEdited},

        StateCase{"InsertPost", Start::Insert, op(&TTable::Post), nullptr, S::dsBrowse, kInserted},
        StateCase{"InsertCancel", Start::Insert, op(&TTable::Cancel), nullptr, S::dsBrowse,
                  kBefore},
        StateCase{"InsertEdit", Start::Insert, op(&TTable::Edit), nullptr, S::dsInsert, kBefore},
        StateCase{"InsertInsert", Start::Insert, op(&TTable::Insert), nullptr, S::dsInsert,
                  kInserted},
        StateCase{"InsertDelete", Start::Insert, op(&TTable::Delete), nullptr, S::dsBrowse,
                  kBefore},
        StateCase{"InsertFirst", Start::Insert, op(&TTable::First), nullptr, S::dsBrowse,
                  kInserted},
        StateCase{"InsertNext", Start::Insert, op(&TTable::Next), nullptr, S::dsBrowse, kInserted},
        StateCase{"InsertLast", Start::Insert, op(&TTable::Last), nullptr, S::dsBrowse, kInserted},
        StateCase{"InsertRefresh", Start::Insert, op(&TTable::Refresh), nullptr, S::dsBrowse,
                  kInserted},
        StateCase{"InsertClose", Start::Insert, op(&TTable::Close), nullptr, S::dsInactive,
                  kInserted}),
    [](const ::testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

// A row nobody changed is dropped by any move; a changed one is written, with BeforePost.
struct PendingCase {
    // Points into the static list in pendingCases, which owns the text.
    const char* name;
    // True starts a new row with Insert; false edits the first row.
    bool insert;
    // Whether the test types into KARNR before the move, which decides between writing and
    // dropping the row.
    bool modify;
    std::function<void(TTable&)> move;
};

// Apart from StateMachine because the question differs: what happens to a pending row depends on
// whether it was changed, for each way of leaving it.
class PendingRow : public FeedTable, public ::testing::WithParamInterface<PendingCase> {};

TEST_P(PendingRow, MoveEndsIt) {
    const PendingCase& c = GetParam();
    write(kBefore);
    int beforePost = 0;
    table.BeforePost = [&](TTable&) { ++beforePost; };
    // The new-record event sets a field, as the record rules do; the row still counts as
    // unchanged.
    table.OnNewRecord = [&](TTable&) { dato.SetAsDateTime(dateTime("19980301")); };
    table.Open();
    if (c.insert) {
        table.Insert();
        // Insert has already run the event that sets DATO, so this shows that a field set there
        // does not mark the row as changed.
        EXPECT_FALSE(table.Modified());
    } else {
        table.Edit();
    }
    if (c.modify) {
        // The 3 joins the date from the event to make the new row of kInserted; the 9 gives
        // kEdited.
        karnr.SetAsString(c.insert ? "3" : "9");
        EXPECT_TRUE(table.Modified());
    }
    c.move(table);
    // Close leaves dsInactive and the other moves leave dsBrowse. Mapping the first to the second
    // lets one check accept both and still fail on dsEdit or dsInsert.
    EXPECT_EQ(table.State() == S::dsInactive ? S::dsBrowse : table.State(), S::dsBrowse);
    // A dropped row must not reach BeforePost at all, and a written one reaches it once.
    EXPECT_EQ(beforePost, c.modify ? 1 : 0);
    // Unchanged cases keep this value: an untouched insert leaves two records on disk, although
    // the event had given it a date.
    std::vector<std::string> expected = kBefore;
    if (c.modify && c.insert) expected = kInserted;
    if (c.modify && !c.insert) expected = kEdited;
    EXPECT_EQ(disk(), expected);
}

// Crosses the seven moves with edit or insert and changed or unchanged, which makes 28 cases.
std::vector<PendingCase> pendingCases() {
    std::vector<std::pair<const char*, std::function<void(TTable&)>>> moves{
        {"First", op(&TTable::First)},
        {"Last", op(&TTable::Last)},
        {"Next", op(&TTable::Next)},
        {"Prior", op(&TTable::Prior)},
        {"Refresh", op(&TTable::Refresh)},
        {"Close", op(&TTable::Close)},
        {"RecNo", [](TTable& t) { t.SetRecNo(2); }}};
    // Static because the cases hold bare pointers into these strings, and the test framework reads
    // the names after this function has returned.
    static std::vector<std::string> names;
    std::vector<PendingCase> cases;
    // Room for all 28 names must be set aside first. If the list grew while being filled, its
    // strings would move and the pointers already taken could dangle. The 4 is the two flags
    // multiplied out, so another flag means a larger factor.
    names.reserve(moves.size() * 4);
    for (const auto& [name, move] : moves)
        for (bool insert : {false, true})
            for (bool modify : {false, true}) {
                // The first move gives EditUnchangedFirst, EditChangedFirst, InsertUnchangedFirst
                // and InsertChangedFirst, each a different name as the framework requires.
                names.push_back(std::string(insert ? "Insert" : "Edit") +
                                (modify ? "Changed" : "Unchanged") + name);
                cases.push_back({names.back().c_str(), insert, modify, move});
            }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Moves, PendingRow, ::testing::ValuesIn(pendingCases()),
                         [](const ::testing::TestParamInfo<PendingCase>& info) {
                             // The framework wants the name as a string of its own, so the text is
                             // copied out of the case here.
                             return std::string(info.param.name);
                         });

// An explicit Post differs from a move: it writes the new row even when Modified is false. The
// record has the date from the event and a blank KARNR, hence "19980301:" with nothing after the
// colon.
TEST_F(FeedTable, PostWritesANewRowNobodyTypedInto) {
    write(kBefore);
    table.OnNewRecord = [&](TTable&) { dato.SetAsDateTime(dateTime("19980301")); };
    table.Open();
    table.Append();
    EXPECT_FALSE(table.Modified());
    table.Post();
    EXPECT_EQ(disk(), (std::vector<std::string>{"19980101:1", "19980201:2", "19980301:"}));
}

// The exception reaches the caller of Insert, and the table is back in browse on the row it had
// before, the first one, with no half-made row left pending.
TEST_F(FeedTable, FailingNewRecordEventLeavesNoInsert) {
    write(kBefore);
    table.OnNewRecord = [](TTable&) { throw EDatabaseError("nei"); };
    table.Open();
    EXPECT_THROW(table.Insert(), EDatabaseError);
    EXPECT_EQ(table.State(), S::dsBrowse);
    EXPECT_EQ(current(), "19980101:1");
}

}  // namespace
}  // namespace tavrin::platform::testing
