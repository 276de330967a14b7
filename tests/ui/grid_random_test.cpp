// The window driven with random sequences of what staff do (keys, typing, clicks on rows, the
// wheel, the scroll bar's arrows, page areas and slider, the navigator, focus leaving and coming
// back, the sum panel) on a small and on a large log, checked after every step against a plain
// model of the table: one current row, shown by the indicator and the highlight when in sight and
// by nothing else; the rows in sight as the model has them; what is typed either in the editor,
// in the row or reported; the file holding exactly what was posted. Qt's model tester watches the
// grid's models all the while. The seed is printed on a failure, with the last steps; the
// environment variable TAVRIN_GRID_SEED runs one seed again.
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDate>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <sstream>

#include "engine/fs/memory_file_system.h"
#include "engine/maintenance.h"
#include "engine/table.h"
#include "grid_driver.h"
#include "log/feed_log.h"
#include "log/feed_log_file.h"
#include "platform/controls/bit_btn.h"
#include "platform/controls/db_grid.h"
#include "platform/controls/db_navigator.h"
#include "platform/controls/edit.h"
#include "platform/controls/panel.h"
#include "platform/data/conversions.h"
#include "platform/data/field.h"
#include "platform/data/table.h"
#include "window_fixture.h"

namespace tavrin::ui {
namespace {

using platform::NavigateButton;
using platform::TDataSetState;

constexpr int kColumns = 7;
const std::string kDirectory = "farm";
const std::string kTablePath = "farm/for.dbf";

using Row = std::array<QString, kColumns>;

// The logs: rows in date order by record number, each a function of its number, so that the model
// knows a million of them without holding them.
struct LogShape {
    int rows;
    int days;          // the dates run over so many days from 1 January 2001
    int deletedEvery;  // every so many records is deleted (0: none)
    bool deleted(std::uint32_t recno) const {
        return deletedEvery > 0 && recno % std::uint32_t(deletedEvery) == 17;
    }
    QDate date(std::uint32_t recno) const {
        return QDate(2001, 1, 1).addDays(qint64(recno - 1) * days / rows);
    }
    Row row(std::uint32_t recno) const {
        static const char* const kTypes[] = {"SILD", "MAKRELL", "UER", "XL", "XXL"};
        const int i = int(recno);
        auto number = [](double v) { return platform::FloatToStr(v); };
        return {date(recno).toString("dd.MM.yyyy"),
                QString::number(1 + i % 9),
                number((i % 400) / 4.0),
                kTypes[i % 5],
                i % 5 == 0 ? QString() : number(i % 7),
                i % 3 == 0 ? QString() : number((i % 50) / 2.0),
                number(i)};
    }
};

const LogShape kSmall{300, 200, 50};
const LogShape kLarge{1'000'000, 3650, 0};

// The log's two files, made once per shape with the bulk writes `tavrin-tool create` uses: each
// record copied from one of a few made field by field, its date and number put in place.
struct LogFiles {
    std::vector<std::uint8_t> dbf, mdx;
};

const LogFiles& logFiles(const LogShape& shape) {
    static std::map<int, LogFiles> made;
    auto found = made.find(shape.rows);
    if (found != made.end()) return found->second;
    engine::MemoryFileSystem fs;
    log::createFeedLogFile(fs, kDirectory, [&](engine::NewRows& newRows) {
        const auto at = [&](const char* name) { return *newRows.fieldIndex(name); };
        engine::Record made = newRows.blankRecord();
        const auto& fields = made.layout()->fields;
        const std::size_t length = made.bytes().size();
        // Every pattern of the fields but the date and the number, and every date.
        std::vector<std::vector<std::uint8_t>> patterns;
        for (std::uint32_t r = 1; r <= std::min<std::uint32_t>(25200, shape.rows); ++r) {
            engine::Record record = newRows.blankRecord();
            const Row row = shape.row(r);
            record.set(at("KARNR"), row[1].toStdString());
            record.set(at("FORMENGDE"), platform::StrToFloat(row[2]));
            record.set(at("FORTYPE"), row[3].toStdString());
            if (!row[4].isEmpty()) record.set(at("UT_ANTALL"), platform::StrToFloat(row[4]));
            if (!row[5].isEmpty()) record.set(at("UT_VEKT"), platform::StrToFloat(row[5]));
            const auto bytes = record.bytes();
            patterns.emplace_back(bytes.begin(), bytes.end());
        }
        std::vector<std::string> days;
        for (int d = 0; d <= shape.days; ++d)
            days.push_back(QDate(2001, 1, 1).addDays(d).toString("yyyyMMdd").toStdString());
        const engine::FieldInfo& dato = fields[at("DATO")];
        const engine::FieldInfo& nr = fields[at("NR")];
        std::vector<std::uint8_t> bytes(length);
        for (std::uint32_t r = 1; r <= std::uint32_t(shape.rows); ++r) {
            std::uint8_t* record = bytes.data();
            const auto& pattern = patterns[(r - 1) % patterns.size()];
            std::copy(pattern.begin(), pattern.end(), record);
            const std::string& ymd =
                days[std::size_t(std::int64_t(r - 1) * shape.days / shape.rows)];
            std::copy(ymd.begin(), ymd.end(), record + dato.offset);
            for (std::uint32_t n = r, i = 1; n > 0; n /= 10, ++i)  // right-aligned, blanks before
                record[nr.offset + nr.length - i] = std::uint8_t('0' + n % 10);
            made.assign(bytes);
            newRows.add(made, shape.deleted(r));
        }
    });
    LogFiles files{fs.contents(kTablePath), fs.contents("farm/for.mdx")};
    return made.emplace(shape.rows, std::move(files)).first->second;
}

// The feed type as the record rule stores it.
QString storedFeedType(const QString& typed) {
    QString text = platform::UpperCase(typed);
    static const std::pair<const char*, const char*> kCodes[] = {
        {"S", "SILD"},         {"M", "MAKRELL"}, {"U", "UER"},
        {"T", "T\u00D8RRFOR"}, {"XX", "XXL"},    {"X", "XL"}};
    for (const auto& [code, stored] : kCodes)
        if (text == QString::fromUtf8(code)) text = QString::fromUtf8(stored);
    return text;
}

QString trimmedRight(QString text) {
    while (!text.isEmpty() && text.back() == u' ') text.chop(1);
    return text;
}

// What may be typed into each column, and what the field then holds as the grid shows it
// (nullptr: not a value of the field; the error report says so).
struct Typing {
    const char* text;
    const char* shown;
};
const std::vector<Typing> kTypings[kColumns] = {
    {{"01.02.24", "01.02.2024"},
     {"15.06.05", "15.06.2005"},
     {"3.1.02", "03.01.2002"},
     {"32.13.24", nullptr}},
    {{"7", "7"}, {"12", "12"}, {"a1", "a1"}, {"12345", "1234"}},
    {{"77,7", "77,7"}, {"12", "12"}, {"0,5", "0,5"}, {"7x", nullptr}},
    {{"s", "s"}, {"xx", "xx"}, {"uer", "uer"}, {"Sild", "Sild"}, {"s ", "s "}},
    {{"5", "5"}, {"12", "12"}, {"x", nullptr}},
    {{"3,25", "3,25"}, {"1,2,3", nullptr}},
    {{"42", "42"}, {"7", "7"}},
};

enum class Focus { Grid, Fra, Til, Kar, Summer };

// The plain model of the table and of what the window shows of it.
class PlainModel {
public:
    PlainModel(const LogShape& shape) : shape_(shape) {
        for (std::uint32_t r = 1; r <= std::uint32_t(shape.rows); ++r)
            if (!shape.deleted(r)) order_.push_back(r);
        lastRecno_ = std::uint32_t(shape.rows);
        current = int(order_.size()) - 1;
        today_ = platform::DateToStr(platform::Date());
    }

    // The table.
    TDataSetState state = TDataSetState::dsBrowse;
    int current = -1;  // display row
    Row buffer;        // the row being edited or inserted
    bool modified = false;
    // The window.
    int column = 0;
    int top = 0;
    int page = 1;
    struct Editor {
        QString text;
        bool replaceAll;  // the text is selected: typing replaces it
        bool modified;
    };
    std::optional<Editor> editor;
    Focus focus = Focus::Grid;
    bool panel = false;
    int reports = 0;
    std::vector<std::uint32_t> posted;  // records written since the last look at the file

    std::uint32_t lastRecno() const { return lastRecno_; }
    std::uint32_t storedRecno(int row) const { return order_.at(std::size_t(row)); }
    int count() const { return int(order_.size()) + (state == TDataSetState::dsInsert ? 1 : 0); }
    int stored() const { return int(order_.size()); }
    int windowRows() const { return std::min(count() - top, page + 1); }
    bool inWindow(int row) const { return row >= top && row < top + windowRows(); }
    // The record number shown at a display row; 0 for the new row.
    std::uint32_t recnoAt(int row) const {
        if (state == TDataSetState::dsInsert) {
            if (row == current) return 0;
            if (row > current) --row;
        }
        return order_.at(std::size_t(row));
    }
    Row storedRow(std::uint32_t recno) const {
        auto changed = changed_.find(recno);
        return changed != changed_.end() ? changed->second : shape_.row(recno);
    }
    Row rowAt(int row) const {
        if (state != TDataSetState::dsBrowse && row == current) return shownBuffer();
        return storedRow(recnoAt(row));
    }
    // The row being edited as the grid shows it: a text field's record drops the trailing spaces
    // that the field keeps for the record rule.
    Row shownBuffer() const {
        Row shown = buffer;
        for (int c : {1, 3}) shown[c] = trimmedRight(shown[c]);
        return shown;
    }
    QString indicator() const {
        if (state == TDataSetState::dsInsert) return "*";
        if (state == TDataSetState::dsEdit) return "I";
        return QString::fromUtf8("\u25B6");
    }

    // The grid puts the open cell's text into its field; a text that is no value is reported,
    // and the grid gives its cell the focus again.
    bool commitEditor() {
        if (!editor || !editor->modified) return true;
        if (!takeEditorText()) {
            focus = Focus::Grid;
            return false;
        }
        return true;
    }
    bool takeEditorText() {
        std::optional<QString> value = valueOf(column, editor->text);
        if (!value) {
            ++reports;
            return false;
        }
        buffer[column] = *value;
        modified = true;
        editor->modified = false;
        return true;
    }
    // What the grid does before the table is told to post or to move: the open cell taken in.
    // The table asks for it too (a post, a move, Insert); false when its text is no value.
    bool takeInEditor() {
        if (!editor) return true;
        editor->modified = true;  // the table takes the text whether it was changed or not
        return takeEditorText();
    }
    void endEdit() {
        if (state == TDataSetState::dsBrowse) return;
        if (modified) {
            post();
        } else {
            cancel();
        }
    }
    void post() {
        Row row = buffer;
        row[3] = trimmedRight(storedFeedType(row[3]));
        std::uint32_t recno = 0;
        if (state == TDataSetState::dsInsert) {
            recno = ++lastRecno_;
        } else {
            recno = recnoAt(current);
            order_.erase(std::find(order_.begin(), order_.end(), recno));
        }
        changed_[recno] = row;
        state = TDataSetState::dsBrowse;
        current = place(recno);
        modified = false;
        editor.reset();
        posted.push_back(recno);
    }
    void cancel() {
        if (state == TDataSetState::dsInsert) current = savedRow_;
        state = TDataSetState::dsBrowse;
        modified = false;
        editor.reset();
    }
    // The moves of the table, as the dataset makes them. To the row shown at `row`, ending a
    // pending row first.
    void moveTo(int row) {
        if (row == current) return;
        const std::uint32_t recno = recnoAt(row);
        endEdit();
        current = indexOf(recno);
    }
    void edit() {
        if (state != TDataSetState::dsBrowse) return;
        buffer = rowAt(current);
        state = TDataSetState::dsEdit;
        modified = false;
    }
    // A new row dated today: before the current row, or after the last. Dropped, the table
    // stands on the row that was current again.
    void insert(bool append) {
        endEdit();
        savedRow_ = current;
        const int at = append ? stored() : std::max(current, 0);
        state = TDataSetState::dsInsert;
        buffer = Row{};
        buffer[0] = today_;
        modified = false;
        current = at;
    }
    void deleteRow() {
        if (state == TDataSetState::dsInsert) return cancel();
        const std::uint32_t recno = recnoAt(current);
        order_.erase(order_.begin() + current);
        state = TDataSetState::dsBrowse;
        modified = false;
        editor.reset();
        current = std::min(current, stored() - 1);
        deleted.push_back(recno);
    }
    std::vector<std::uint32_t> deleted;

    // The focus leaves the open cell (not for another window): its text is no longer selected.
    void focusLeavesEditor() {
        if (editor) editor->replaceAll = false;
    }

    // The focus comes to the open cell by Tab: its text is selected.
    void focusTabsIntoEditor() {
        if (editor) editor->replaceAll = true;
    }

    // The window follows the current row, as little as needed to show it wholly.
    void follow() {
        if (current >= 0) {
            if (current < top) top = current;
            if (current >= top + page) top = current - page + 1;
        }
        clampTop();
    }
    void clampTop() { top = std::clamp(top, 0, std::max(0, count() - page)); }
    // A scroll to `to`: an editor whose row leaves the window gives its text to the field first.
    void scrollTo(int to) {
        const int before = top;
        top = to;
        clampTop();
        if (editor && !inWindow(current)) {
            if (!commitEditor()) {
                top = before;
                return;
            }
            editor.reset();
        }
    }

    // The value a text in the editor gives its field, as the grid shows it; a text the editor
    // started with (a value as it was shown) gives that value again.
    static std::optional<QString> valueOf(int column, const QString& text) {
        for (const Typing& t : kTypings[column]) {
            if (text == QString::fromUtf8(t.text)) {
                if (t.shown == nullptr) return std::nullopt;
                return QString::fromUtf8(t.shown);
            }
        }
        return text;
    }

private:
    QString key(std::uint32_t recno) const {
        const QString date = storedRow(recno)[0];
        if (date.isEmpty()) return {};
        return date.mid(6, 4) + date.mid(3, 2) + date.left(2);
    }
    int place(std::uint32_t recno) {
        const QString k = key(recno);
        auto at = std::lower_bound(order_.begin(), order_.end(), recno,
                                   [&](std::uint32_t a, std::uint32_t b) {
                                       const QString ka = key(a);
                                       return ka < k || (ka == k && a < b);
                                   });
        return int(order_.insert(at, recno) - order_.begin());
    }
    int indexOf(std::uint32_t recno) const {
        return int(std::find(order_.begin(), order_.end(), recno) - order_.begin());
    }

    const LogShape& shape_;
    std::vector<std::uint32_t> order_;
    std::map<std::uint32_t, Row> changed_;
    std::uint32_t lastRecno_ = 0;
    int savedRow_ = -1;
    QString today_;
};

// Warnings of Qt's model tester, gathered while a test runs.
QStringList& modelTestWarnings() {
    static QStringList warnings;
    return warnings;
}
QtMessageHandler previousHandler = nullptr;
void gatherModelTestWarnings(QtMsgType type, const QMessageLogContext& context,
                             const QString& text) {
    if (context.category != nullptr && QByteArray(context.category) == "qt.modeltest") {
        modelTestWarnings() << text;
        return;
    }
    if (previousHandler != nullptr) previousHandler(type, context, text);
}

class GridRandom : public testing::WindowTest {
protected:
    void TearDown() override {
        testers.clear();
        qInstallMessageHandler(previousHandler);
        WindowTest::TearDown();
    }

    void run(const LogShape& shape, int steps) {
        const char* given = std::getenv("TAVRIN_GRID_SEED");
        const std::uint32_t seed = given != nullptr
                                       ? std::uint32_t(std::strtoul(given, nullptr, 10))
                                       : std::random_device{}();
        SCOPED_TRACE("seed " + std::to_string(seed) + " (TAVRIN_GRID_SEED=" + std::to_string(seed) +
                     " runs it again)");
        random.seed(seed);
        large = shape.rows > 10000;
        // The small log in memory; the large one on disk, where a write of one row is not a
        // copy of the whole file.
        const LogFiles& files = logFiles(shape);
        std::string folder = kDirectory;
        if (large) {
            disk = &engine::realFileSystem();
            folder = (dir.path() / kDirectory).string();
            std::filesystem::create_directories(folder);
            support::writeFile(folder + "/for.dbf",
                               {reinterpret_cast<const char*>(files.dbf.data()), files.dbf.size()});
            support::writeFile(folder + "/for.mdx",
                               {reinterpret_cast<const char*>(files.mdx.data()), files.mdx.size()});
        } else {
            memory.put(kTablePath, files.dbf);
            memory.put("farm/for.mdx", files.mdx);
        }
        tablePath = folder + "/for.dbf";
        form = std::make_unique<Tforform>();
        form->fortable->SetFileSystem(*disk);
        form->feedLog().setFixedDirectory(QString::fromStdString(folder));
        modelTestWarnings().clear();
        previousHandler = qInstallMessageHandler(gatherModelTestWarnings);
        testers.push_back(std::make_unique<QAbstractItemModelTester>(
            form->DBGrid1->windowModel(), QAbstractItemModelTester::FailureReportingMode::Warning));
        if (!large) {
            testers.push_back(std::make_unique<QAbstractItemModelTester>(
                form->DBGrid1->rowsModel(),
                QAbstractItemModelTester::FailureReportingMode::Warning));
        }
        form->show();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        other.resize(100, 100);
        model.emplace(shape);
        model->page = driver().page();
        model->follow();
        check("opened");
        for (int step = 0; step < steps && !HasFailure(); ++step) {
            const std::string what = act();
            QCoreApplication::processEvents();  // the event loop's own work between two steps
            steps_.push_back(what);
            if (steps_.size() > 25) steps_.pop_front();
            check(what);
        }
        if (HasFailure()) return;
        model->posted.clear();
        if (!large) {
            form->close();
            const engine::CheckReport report = engine::checkTable(*disk, tablePath);
            EXPECT_TRUE(report.faults.empty()) << report.faults.front();
        }
    }

    testing::GridDriver driver() const { return testing::GridDriver(*form->DBGrid1); }
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
    bool chance(int percent) { return pick(100) < percent; }

    // One step, chosen at random among what can be done now; returns what it was.
    std::string act() {
        PlainModel& m = *model;
        const bool inGrid = m.focus == Focus::Grid;
        const int kind = pick(100);
        if (kind < 45) return inGrid ? gridKey() : panelKey();
        if (kind < 58) return typeValue();
        if (kind < 70) return clickRow();
        if (kind < 82) return scroll();
        if (kind < 90) return navigator();
        if (kind < 96) return focusElsewhere();
        return sumOrDelete();
    }

    std::string gridKey() {
        PlainModel& m = *model;
        struct KeyCase {
            Qt::Key key;
            Qt::KeyboardModifiers mods;
            const char* name;
        };
        static const KeyCase kKeys[] = {
            {Qt::Key_Up, {}, "Up"},
            {Qt::Key_Down, {}, "Down"},
            {Qt::Key_PageUp, {}, "PgUp"},
            {Qt::Key_PageDown, {}, "PgDn"},
            {Qt::Key_Home, Qt::ControlModifier, "Ctrl+Home"},
            {Qt::Key_End, Qt::ControlModifier, "Ctrl+End"},
            {Qt::Key_Tab, {}, "Tab"},
            {Qt::Key_Backtab, Qt::ShiftModifier, "Shift+Tab"},
            {Qt::Key_Return, {}, "Enter"},
            {Qt::Key_Left, {}, "Left"},
            {Qt::Key_Right, {}, "Right"},
            {Qt::Key_F2, {}, "F2"},
            {Qt::Key_F3, {}, "F3"},
            {Qt::Key_F4, {}, "F4"},
            {Qt::Key_Escape, {}, "Esc"},
            {Qt::Key_F9, {}, "F9"},
            {Qt::Key_Down, {}, "Down"},
            {Qt::Key_Up, {}, "Up"},
        };
        const KeyCase& k = kKeys[pick(std::size(kKeys))];
        // Left and Right in an open editor move its cursor: not a move of the grid.
        if (m.editor && (k.key == Qt::Key_Left || k.key == Qt::Key_Right)) return "nothing";
        QTest::keyClick(focusWidget(), k.key, k.mods);
        const int last = m.count() - 1;
        switch (k.key) {
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown: {
                if (!m.commitEditor()) break;
                m.editor.reset();
                const int delta = k.key == Qt::Key_Up       ? -1
                                  : k.key == Qt::Key_Down   ? 1
                                  : k.key == Qt::Key_PageUp ? -m.page
                                                            : m.page;
                if (k.key == Qt::Key_Down && m.current >= last) {
                    if (m.state != TDataSetState::dsInsert) m.insert(true);
                } else {
                    m.moveTo(std::clamp(m.current + delta, 0, last));
                }
                m.follow();
                break;
            }
            case Qt::Key_Home:
            case Qt::Key_End:
                if (!m.commitEditor()) break;
                m.editor.reset();
                m.moveTo(k.key == Qt::Key_Home ? 0 : last);
                m.column = k.key == Qt::Key_Home ? 0 : kColumns - 1;
                m.follow();
                break;
            case Qt::Key_Tab:
            case Qt::Key_Return:
            case Qt::Key_Right:
            case Qt::Key_Backtab:
            case Qt::Key_Left:
                if (!m.commitEditor()) break;
                m.editor.reset();
                m.column = std::clamp(
                    m.column + (k.key == Qt::Key_Backtab || k.key == Qt::Key_Left ? -1 : 1), 0,
                    kColumns - 1);
                m.follow();
                break;
            case Qt::Key_F2:
                windowF2();
                if (m.editor) {
                    if (m.commitEditor()) m.editor.reset();
                } else {
                    m.editor = PlainModel::Editor{m.buffer[m.column], true, false};
                    m.follow();
                }
                break;
            case Qt::Key_F3:
                windowF3();
                break;
            case Qt::Key_F4:
                windowF4();
                break;
            case Qt::Key_Escape:
                windowEsc();
                break;
            case Qt::Key_F9:
                windowF9();
                break;
            default:
                break;
        }
        return k.name;
    }

    // Keys while the focus is in the sum panel: the window's keys act on the table, Tab goes on.
    std::string panelKey() {
        PlainModel& m = *model;
        struct WindowKey {
            Qt::Key key;
            const char* name;
            void (GridRandom::*act)();
        };
        static const WindowKey kWindowKeys[] = {
            {Qt::Key_F2, "F2 in the panel", &GridRandom::windowF2},
            {Qt::Key_F3, "F3 in the panel", &GridRandom::windowF3},
            {Qt::Key_F4, "F4 in the panel", &GridRandom::windowF4},
            {Qt::Key_Escape, "Esc in the panel", &GridRandom::windowEsc},
            {Qt::Key_F9, "F9 in the panel", &GridRandom::windowF9},
        };
        const auto which = std::size_t(pick(int(std::size(kWindowKeys)) + 1));
        if (which < std::size(kWindowKeys)) {
            QTest::keyClick(focusWidget(), kWindowKeys[which].key);
            (this->*kWindowKeys[which].act)();
            return kWindowKeys[which].name;
        }
        QTest::keyClick(focusWidget(), Qt::Key_Tab);
        m.focus = m.focus == Focus::Fra   ? Focus::Til
                  : m.focus == Focus::Til ? Focus::Kar
                  : m.focus == Focus::Kar ? Focus::Summer
                                          : Focus::Grid;
        if (m.focus == Focus::Grid) m.focusTabsIntoEditor();
        return "Tab in the panel";
    }

    void windowF2() {
        PlainModel& m = *model;
        if (m.state != TDataSetState::dsBrowse) return;
        m.edit();
        m.follow();
    }
    void windowF3() {
        PlainModel& m = *model;
        if (m.state == TDataSetState::dsBrowse) {
            ++m.reports;  // not in edit
            return;
        }
        if (!m.takeInEditor()) return;
        m.post();
        m.follow();
    }
    void windowF4() {
        PlainModel& m = *model;
        if (m.state != TDataSetState::dsBrowse && !m.takeInEditor()) return;
        m.editor.reset();
        m.insert(false);
        m.follow();
    }
    void windowEsc() {
        PlainModel& m = *model;
        if (m.state == TDataSetState::dsBrowse) return;
        m.cancel();
        m.follow();
    }
    void windowF9() {
        PlainModel& m = *model;
        const bool wasInWindow = m.current >= 0 && m.inWindow(m.current);
        m.panel = !m.panel;
        if (m.panel) {
            m.focusLeavesEditor();
            m.focus = Focus::Fra;
        } else if (m.focus != Focus::Grid) {
            m.focus = Focus::Grid;  // the next in the focus chain
            m.focusTabsIntoEditor();
        }
        m.page = driver().page();
        if (wasInWindow) {
            m.follow();
        } else {
            m.clampTop();
        }
    }

    // Typing into the focused control: in the grid a value for the current column.
    std::string typeValue() {
        PlainModel& m = *model;
        if (m.focus != Focus::Grid) {
            return "nothing";  // the sum panel's boxes keep their period
        }
        const auto& choices = kTypings[m.column];
        const Typing& t = choices[std::size_t(pick(int(choices.size())))];
        const QString text = QString::fromUtf8(t.text);
        const bool opens = !m.editor;  // the first key goes to the grid, which opens the cell
        if (m.editor && !m.editor->replaceAll) {
            QTest::keyClick(focusWidget(), Qt::Key_A, Qt::ControlModifier);
            m.editor->replaceAll = true;
        }
        for (QChar c : text) QTest::keyClick(focusWidget(), c.toLatin1());
        if (!m.editor) {
            m.edit();
            m.editor = PlainModel::Editor{m.buffer[m.column], true, false};
        }
        const int size = m.column == 1 ? 4 : m.column == 3 ? 8 : 100;
        m.editor->text = text.left(size);
        m.editor->replaceAll = false;
        m.editor->modified = true;
        if (opens) m.follow();
        return "typing " + text.toStdString();
    }

    std::string clickRow() {
        PlainModel& m = *model;
        const int row = m.top + pick(m.windowRows());
        std::vector<int> columns;
        for (int c = 0; c < kColumns; ++c) {
            const int x = form->DBGrid1->columnViewportPosition(c);
            const bool seen = x >= 0 && x + form->DBGrid1->columnWidth(c) / 2 <
                                            form->DBGrid1->viewport()->width();
            // A click on the open editor's own cell is a click in the editor.
            if (seen && !(m.editor && row == m.current && c == m.column)) columns.push_back(c);
        }
        if (columns.empty()) return "nothing";
        const int column = columns[std::size_t(pick(int(columns.size())))];
        driver().clickCell(row, column, 0.3);
        m.focusLeavesEditor();
        m.focus = Focus::Grid;
        if (!m.commitEditor()) return "click on a row, refused";
        m.editor.reset();
        m.moveTo(row);
        m.column = column;
        m.follow();
        return "click on row " + std::to_string(row) + " column " + std::to_string(column);
    }

    std::string scroll() {
        PlainModel& m = *model;
        switch (pick(6)) {
            case 0:
                driver().clickScrollBar(QStyle::SC_ScrollBarSubLine);
                clickedScrollBar();
                m.scrollTo(m.top - 1);
                return "scroll bar up arrow";
            case 1:
                driver().clickScrollBar(QStyle::SC_ScrollBarAddLine);
                clickedScrollBar();
                m.scrollTo(m.top + 1);
                return "scroll bar down arrow";
            case 2: {
                const int notches = pick(5) - 2;
                driver().wheel(notches);
                m.scrollTo(m.top - 3 * notches);
                return "wheel " + std::to_string(notches);
            }
            case 3:
            case 4: {
                const bool up = pick(2) == 0;
                driver().clickScrollBar(up ? QStyle::SC_ScrollBarSubPage
                                           : QStyle::SC_ScrollBarAddPage);
                clickedScrollBar();
                scrolledTo(driver().top());
                return up ? "scroll bar page up" : "scroll bar page down";
            }
            default: {
                const int pixels = pick(121) - 60;
                driver().dragSlider(pixels);
                clickedScrollBar();
                scrolledTo(driver().top());
                return "slider by " + std::to_string(pixels);
            }
        }
    }
    // A click on the scroll bar gives the grid the focus.
    void clickedScrollBar() {
        PlainModel& m = *model;
        m.focusLeavesEditor();
        m.focus = Focus::Grid;
    }

    // A scroll whose end the style decides: the model goes where the grid went, unless the open
    // cell's text kept the grid where it was.
    void scrolledTo(int top) {
        PlainModel& m = *model;
        if (top == m.top && m.editor && m.editor->modified &&
            !m.valueOf(m.column, m.editor->text)) {
            if (reports.size() == m.reports + 1) ++m.reports;  // the scroll was refused
            return;
        }
        m.scrollTo(top);
    }

    std::string navigator() {
        PlainModel& m = *model;
        static const NavigateButton kButtons[] = {NavigateButton::First,  NavigateButton::Prior,
                                                  NavigateButton::Next,   NavigateButton::Last,
                                                  NavigateButton::Insert, NavigateButton::Edit,
                                                  NavigateButton::Post,   NavigateButton::Cancel};
        const NavigateButton which = kButtons[pick(std::size(kButtons))];
        QToolButton* button = form->DBNavigator1->button(which);
        if (!button->isEnabled()) return "nothing";
        click(button);
        const int last = m.count() - 1;
        auto move = [&](auto to) {
            if (m.state != TDataSetState::dsBrowse && !m.takeInEditor()) return;
            m.editor.reset();
            to();
            m.follow();
        };
        switch (which) {
            case NavigateButton::First:
                move([&] {
                    m.endEdit();
                    m.current = 0;
                });
                return "navigator first";
            case NavigateButton::Prior:
                move([&] { m.moveTo(std::max(m.current - 1, 0)); });
                return "navigator prior";
            case NavigateButton::Next:
                move([&] { m.moveTo(std::min(m.current + 1, last)); });
                return "navigator next";
            case NavigateButton::Last:
                move([&] {
                    m.endEdit();
                    m.current = m.stored() - 1;
                });
                return "navigator last";
            case NavigateButton::Insert:
                windowF4();
                return "navigator insert";
            case NavigateButton::Edit:
                windowF2();
                return "navigator edit";
            case NavigateButton::Post:
                windowF3();
                return "navigator post";
            default:
                windowEsc();
                return "navigator cancel";
        }
    }

    std::string focusElsewhere() {
        PlainModel& m = *model;
        if (m.panel && chance(50)) {
            click(form->fra);
            m.focusLeavesEditor();
            m.focus = Focus::Fra;
            return "click in fra";
        }
        other.show();
        other.activateWindow();
        QApplication::setActiveWindow(&other);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&other));
        form->activateWindow();
        QApplication::setActiveWindow(form.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        return "another window and back";
    }

    std::string sumOrDelete() {
        PlainModel& m = *model;
        if (!large && chance(50)) {
            if (!m.panel) return "nothing";
            click(form->SumKnapp);
            m.focusLeavesEditor();
            m.focus = Focus::Summer;
            if (m.state != TDataSetState::dsBrowse && !m.takeInEditor()) {
                m.clampTop();
                return "summer, refused";
            }
            m.editor.reset();
            const bool wasEditing = m.state != TDataSetState::dsBrowse;
            const int before = m.current;
            m.endEdit();
            m.current = m.stored() - 1;
            followIfMoved(before, wasEditing);
            return "summer";
        }
        if (large || m.focus != Focus::Grid || m.editor) return "nothing";
        QTest::keyClick(focusWidget(), Qt::Key_Delete, Qt::ControlModifier);
        m.follow();  // the row asked about comes into sight first
        const bool wasEditing = m.state != TDataSetState::dsBrowse;
        const int before = m.current;
        m.deleteRow();
        followIfMoved(before, wasEditing);
        return "Ctrl+Delete";
    }

    // The rows changed as a whole: the grid follows the current row when the table moved or left
    // an edit, else keeps its rows in sight.
    void followIfMoved(int before, bool wasEditing) {
        PlainModel& m = *model;
        if (wasEditing || m.current != before) {
            m.follow();
        } else {
            m.clampTop();
        }
    }

    QWidget* focusWidget() const {
        QWidget* w = QApplication::focusWidget();
        return w != nullptr ? w : form.get();
    }

    // The window and the file against the model.
    void check(const std::string& what) {
        SCOPED_TRACE("after " + what + "; the steps before: " + recentSteps());
        PlainModel& m = *model;
        platform::TTable& table = *form->fortable;
        platform::TDBGrid& grid = *form->DBGrid1;
        testing::GridDriver d = driver();
        ASSERT_EQ(reports.size(), m.reports) << reports.join("|").toStdString();
        ASSERT_TRUE(modelTestWarnings().isEmpty()) << modelTestWarnings().join("\n").toStdString();
        ASSERT_EQ(table.State(), m.state);
        ASSERT_EQ(table.DisplayRowCount(), m.count());
        ASSERT_EQ(table.DisplayRecNo() - 1, m.current);
        ASSERT_EQ(table.PhysicalRecNo(), m.recnoAt(m.current));
        ASSERT_EQ(grid.currentCell(), grid.rowsModel()->index(m.current, m.column));
        ASSERT_EQ(d.page(), m.page);
        ASSERT_EQ(d.top(), m.top);
        ASSERT_EQ(grid.verticalScrollBar()->value(), m.top);
        ASSERT_EQ(grid.rowViewportPosition(0), 0);  // the view's rows are the window's
        for (int row = m.top; row < m.top + m.windowRows(); ++row) {
            const Row expected = m.rowAt(row);
            for (int c = 0; c < kColumns; ++c)
                ASSERT_EQ(d.shown(row, c), expected[c]) << "row " << row << " column " << c;
        }
        if (m.inWindow(m.current)) {
            ASSERT_EQ(d.indicated(), std::vector<int>{m.current});
            ASSERT_EQ(d.indicator(m.current), m.indicator());
            ASSERT_EQ(d.highlighted(),
                      QModelIndexList{grid.rowsModel()->index(m.current, m.column)});
        } else {
            ASSERT_TRUE(d.indicated().empty());
            ASSERT_TRUE(d.highlighted().isEmpty());
        }
        if (m.state != TDataSetState::dsBrowse) {
            const Row shown = m.shownBuffer();
            for (int c = 0; c < kColumns; ++c)
                ASSERT_EQ(table.Fields()[std::size_t(c)]->DisplayText(), shown[c]) << c;
        }
        QLineEdit* editor = grid.cellEditor();
        ASSERT_EQ(editor != nullptr, m.editor.has_value());
        if (editor != nullptr) {
            ASSERT_EQ(editor->text(), m.editor->text);
            ASSERT_TRUE(editor->geometry().intersects(grid.cellRect(grid.currentCell())));
        }
        QWidget* focused = QApplication::focusWidget();
        switch (m.focus) {
            case Focus::Grid:
                ASSERT_TRUE(focused == &grid || (focused != nullptr && focused == editor));
                break;
            case Focus::Fra:
                ASSERT_EQ(focused, form->fra);
                break;
            case Focus::Til:
                ASSERT_EQ(focused, form->til);
                break;
            case Focus::Kar:
                ASSERT_EQ(focused, form->kar);
                break;
            case Focus::Summer:
                ASSERT_EQ(focused, form->SumKnapp);
                break;
        }
        if (m.state == TDataSetState::dsBrowse) {
            auto enabled = [&](NavigateButton b) {
                return form->DBNavigator1->button(b)->isEnabled();
            };
            ASSERT_EQ(enabled(NavigateButton::Next), m.current < m.count() - 1);
            ASSERT_EQ(enabled(NavigateButton::Last), m.current < m.count() - 1);
            ASSERT_EQ(enabled(NavigateButton::Prior), m.current > 0);
        }
        if (!m.posted.empty() || !m.deleted.empty()) checkFile();
    }

    // The records written since the last look, and the count; the small log whole, in order.
    void checkFile() {
        PlainModel& m = *model;
        auto table = engine::Table::open(*disk, tablePath, {.readOnly = true, .checkIndex = false});
        ASSERT_EQ(table->recordCount(), m.lastRecno());
        for (std::uint32_t recno : m.posted) {
            const engine::Record record = table->read(recno);
            ASSERT_FALSE(record.deleted());
            ASSERT_EQ(shownRow(*table, record), m.storedRow(recno)) << "record " << recno;
        }
        for (std::uint32_t recno : m.deleted) ASSERT_TRUE(table->read(recno).deleted());
        m.posted.clear();
        m.deleted.clear();
        if (large) return;
        auto cursor = table->cursor("DATO");
        int row = 0;
        for (bool more = cursor->first(); more; more = cursor->next()) {
            if (table->read(cursor->recno()).deleted()) continue;
            ASSERT_LT(row, m.stored());
            ASSERT_EQ(cursor->recno(), m.storedRecno(row)) << "row " << row;
            ++row;
        }
        ASSERT_EQ(row, m.stored());
    }

    // A stored record's fields as the grid shows them.
    static Row shownRow(engine::Table& table, const engine::Record& record) {
        Row row;
        for (int c = 0; c < kColumns; ++c) {
            const engine::Value v = record.get(std::size_t(c));
            if (const auto* date = std::get_if<engine::Date>(&v)) {
                row[c] = platform::DateToStr(platform::DateToDateTime(*date));
            } else if (const auto* number = std::get_if<double>(&v)) {
                row[c] = platform::FloatToStr(*number);
            } else if (const auto* text = std::get_if<std::string>(&v)) {
                row[c] = QString::fromStdString(*text);
            }
        }
        (void)table;
        return row;
    }

    std::string recentSteps() const {
        std::string text;
        for (const std::string& s : steps_) text += s + ", ";
        return text;
    }

    engine::MemoryFileSystem memory;
    engine::FileSystem* disk = &memory;
    std::string tablePath;
    std::optional<PlainModel> model;
    std::mt19937 random;
    bool large = false;
    QWidget other;
    std::deque<std::string> steps_;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
};

TEST_F(GridRandom, OnASmallLogTheGridShowsTheTableAndKeepsWhatIsTyped) { run(kSmall, 250); }

TEST_F(GridRandom, OnALargeLogTheGridShowsTheTableAndKeepsWhatIsTyped) { run(kLarge, 150); }

}  // namespace
}  // namespace tavrin::ui
