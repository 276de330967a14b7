#include "platform/controls/db_grid.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <cmath>
#include <numeric>
#include <vector>

#include "platform/controls/appearance.h"
#include "platform/controls/application.h"
#include "platform/controls/data_link.h"
#include "platform/controls/db_grid_model.h"
#include "platform/controls/grid_window_model.h"
#include "platform/controls/source_link.h"

namespace tavrin::platform {

namespace {

// Makes the grid's cell editors and hands their keys to the grid; the grid puts the text into
// the field itself, so that a value that does not convert leaves the editor open.
class CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(TDBGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        return grid_->createCellEditor(parent, index.column());
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        static_cast<QLineEdit*>(editor)->setText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* editor = qobject_cast<QLineEdit*>(object);
        if (editor != nullptr && event->type() == QEvent::KeyPress) {
            return grid_->editorKey(editor, static_cast<QKeyEvent*>(event));
        }
        return false;  // the editor stays open when the focus goes elsewhere
    }

private:
    TDBGrid* grid_;
};

}  // namespace

TDBGrid::TDBGrid(QWidget* parent)
    : QTableView(parent), rows_(new DBGridModel(this)), window_(new GridWindowModel(*rows_, this)) {
    setModel(window_);
    setItemDelegate(new CellDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::DoubleClicked);
    setTabKeyNavigation(false);  // Tab is handled below, within the row
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { scrollBarMoved(value); });
    QHeaderView* rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(18);
    rows->setMinimumWidth(12);
    rows->setDefaultAlignment(Qt::AlignCenter);
    rows->setSectionsClickable(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
}

TDBGrid::~TDBGrid() {
    dropEditor();
    rows_->setLink(nullptr);
    window_->reset(0, 0);
}

void TDBGrid::setDataSource(TDataSource* source) {
    source_ = source;
    setDataLink(source != nullptr ? std::make_unique<SourceLink>(*source) : nullptr);
}

void TDBGrid::setDataLink(std::unique_ptr<DataLink> link) {
    dropEditor();
    rows_->setLink(nullptr);
    refreshRows();
    sizedColumns_ = 0;
    sizedOpen_ = false;
    link_ = std::move(link);
    rows_->setLink(link_.get());
    refreshRows();
    linkEvents();
    followTable();
}

void TDBGrid::setTitleFont(const QFont& font, const QColor& color) {
    horizontalHeader()->setFont(font);
    setFontColor(*horizontalHeader(), color);
}

QAbstractItemModel* TDBGrid::rowsModel() const { return rows_; }

QAbstractItemModel* TDBGrid::windowModel() const { return window_; }

int TDBGrid::currentRow() const {
    if (link_ == nullptr || !link_->active()) return -1;
    const int row = link_->currentRow();
    return row >= 0 && row < rows_->rowCount() ? row : -1;
}

QModelIndex TDBGrid::currentCell() const {
    const int row = currentRow();
    if (row < 0) return {};
    return rows_->index(row, std::clamp(column_, 0, std::max(0, rows_->columnCount() - 1)));
}

QRect TDBGrid::cellRect(const QModelIndex& cell) const {
    if (!cell.isValid() || cell.model() != rows_ || !window_->shows(cell.row())) return {};
    return visualRect(window_->index(cell.row() - window_->top(), cell.column()));
}

int TDBGrid::topRow() const { return window_->top(); }

QLineEdit* TDBGrid::cellEditor() const {
    return editor_ != nullptr && !editor_->isHidden() ? editor_.data() : nullptr;
}

QLineEdit* TDBGrid::createCellEditor(QWidget* parent, int column) {
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    if (link_ != nullptr && link_->fieldSize(column) > 0) {
        editor->setMaxLength(link_->fieldSize(column));
    }
    editor_ = editor;
    editorColumn_ = column;
    return editor;
}

void TDBGrid::linkEvents() {
    if (link_ == nullptr) return;
    DataLink::Events events;
    events.rowsChanged = [this] { rowsChanged(false); };
    events.currentChanged = [this] { followTable(); };
    events.recordChanged = [this] {
        window_->rowChanged(link_->currentRow());
        if (QLineEdit* editor = cellEditor(); editor != nullptr && !editor->isModified()) {
            editor->setText(link_->editText(editorColumn_));
        }
    };
    events.stateChanged = [this] {
        // An editor whose text the dataset has taken has done its work: the row it edited may
        // have ended (a move writes it first and tells the controls only at its end).
        const QLineEdit* editor = cellEditor();
        if (!link_->editing() || (editor != nullptr && !editor->isModified())) dropEditor();
        if (window_->columnCount() != link_->fieldCount() || rows_->rowCount() != rowCount_) {
            rowsChanged(true);
            return;
        }
        window_->rowChanged(link_->currentRow());
        followTable();
    };
    // A post or a move takes in what is still typed in the open cell. A text that does not
    // convert throws from here and stops the post; the editor keeps it.
    events.updateRecord = [this] {
        if (QLineEdit* editor = cellEditor()) {
            link_->setEditText(editorColumn_, editor->text());
            editor->setModified(false);
        }
    };
    link_->setEvents(std::move(events));
}

namespace {

// The mean width of a capital letter, Norwegian ones included, in a font.
double meanCapitalWidth(const QFontMetrics& font) {
    static const QString capitals = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ\u00C6\u00D8\u00C5");
    return double(font.horizontalAdvance(capitals)) / double(capitals.size());
}

// Widths for columns that need at least `least` and would show their titles whole at `whole`, in
// `room`: the titles whole where all fit; else what is left over the least shared out as the
// titles need it; else the least, with a scroll bar.
std::vector<int> fitColumns(const std::vector<int>& least, const std::vector<int>& whole,
                            int room) {
    const int leastSum = std::accumulate(least.begin(), least.end(), 0);
    const int wholeSum = std::accumulate(whole.begin(), whole.end(), 0);
    if (wholeSum <= room || leastSum >= room) return wholeSum <= room ? whole : least;
    std::vector<int> widths(least);
    const int spare = room - leastSum, wanted = wholeSum - leastSum;
    int given = 0;
    for (std::size_t c = 0; c < widths.size(); ++c) {
        const int share = (whole[c] - least[c]) * spare / wanted;
        widths[c] += share;
        given += share;
    }
    for (std::size_t c = 0; given < spare && c < widths.size(); ++c) {
        if (widths[c] < whole[c]) {  // what the rounding left
            ++widths[c];
            ++given;
        }
    }
    return widths;
}

}  // namespace

// A text column as wide as its field's size in capital letters, a number or date column as its
// widest value, each with the style's margins; the titles whole where the columns then fit the
// cells' width as the grid stands (the window's stored width at the first opening).
void TDBGrid::sizeColumns() {
    const int columns = rows_->columnCount();
    if (link_ == nullptr || (columns == sizedColumns_ && (sizedOpen_ || !link_->active()))) return;
    sizedColumns_ = columns;
    sizedOpen_ = link_->active();  // sized again once the fields know their columns
    const QFontMetrics cells(font());
    const QFontMetrics titles(horizontalHeader()->font());
    // A cell's text stands within the style's margins, beside the grid line.
    const int margin =
        2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 1;
    const int titleMargin = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    const double capital = meanCapitalWidth(cells);
    std::vector<int> least(static_cast<std::size_t>(columns));
    std::vector<int> whole(least.size());
    for (int c = 0; c < columns; ++c) {
        const int size = link_->fieldSize(c);
        const int text = size > 0 ? int(std::ceil(size * capital))
                                  : cells.horizontalAdvance(link_->fieldWidestText(c));
        least[std::size_t(c)] = text + margin;
        whole[std::size_t(c)] = std::max(
            least[std::size_t(c)], titles.horizontalAdvance(link_->fieldTitle(c)) + titleMargin);
    }
    const int indicator =
        std::max(verticalHeader()->minimumWidth(), verticalHeader()->sizeHint().width());
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
    const int room = contentsRect().width() - indicator - bar;
    const std::vector<int> widths = fitColumns(least, whole, room);
    for (int c = 0; c < columns; ++c) setColumnWidth(c, widths[std::size_t(c)]);
}

// The current row and the view.

void TDBGrid::followTable() {
    if (link_ == nullptr) return;
    sizeColumns();
    window_->indicatorsChanged();
    const int row = currentRow();
    if (row >= 0) {
        showRow(row);
    } else {
        placeWindow(window_->top());
    }
}

void TDBGrid::showCurrent() {
    if (selectionModel() == nullptr) return;
    const int row = currentRow();
    shownRow_ = row;
    QModelIndex target;
    if (row >= 0 && window_->shows(row) && window_->columnCount() > 0) {
        target = window_->index(row - window_->top(),
                                std::clamp(column_, 0, window_->columnCount() - 1));
    }
    const QScopedValueRollback ours(syncing_, true);
    if (!target.isValid()) {
        if (currentIndex().isValid() || selectionModel()->hasSelection()) {
            selectionModel()->setCurrentIndex({}, QItemSelectionModel::Clear);
        }
        return;
    }
    if (currentIndex() != target) {
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
    } else if (selectionModel()->selectedIndexes() != QModelIndexList{target}) {
        selectionModel()->select(target, QItemSelectionModel::ClearAndSelect);
    }
}

// Whatever moved the view's current cell, it was not the dataset: the view goes back to it.
void TDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (!syncing_) showCurrent();
}

// The rows in sight stay where they were unless the dataset moved (or, `follow`, its state
// changed): rows counted anew, say, leave a user's scroll as it was.
void TDBGrid::rowsChanged(bool follow) {
    const std::optional<TypedText> typed = typedText();
    const QPointer<QWidget> focus = window()->focusWidget();
    dropEditor();
    refreshRows();
    if (follow || currentRow() != shownRow_) {
        followTable();
    } else {
        window_->indicatorsChanged();
        placeWindow(window_->top());
    }
    if (!typed || link_ == nullptr || !link_->editing()) return;
    reopenEditor(*typed);
    // The editor opened again takes the focus only when the one before had it.
    if (!typed->focused && focus != nullptr && focus->isVisible()) focus->setFocus();
}

std::optional<TDBGrid::TypedText> TDBGrid::typedText() const {
    const QLineEdit* editor = cellEditor();
    if (editor == nullptr) return std::nullopt;
    return TypedText{editorColumn_,
                     editor->text(),
                     editor->isModified(),
                     editor->cursorPosition(),
                     editor->selectionStart(),
                     int(editor->selectedText().size()),
                     editor->hasFocus()};
}

void TDBGrid::reopenEditor(const TypedText& typed) {
    if (currentRow() < 0 || !currentIndex().isValid()) return;
    column_ = typed.column;
    showCurrent();
    if (!QTableView::edit(currentIndex(), AllEditTriggers, nullptr)) return;
    if (QLineEdit* editor = cellEditor()) {
        editor->setText(typed.text);
        editor->setModified(typed.modified);
        editor->setCursorPosition(typed.cursor);
        if (typed.selectionStart >= 0) {
            editor->setSelection(typed.selectionStart, typed.selectionLength);
            if (typed.cursor == typed.selectionStart) {  // selected backwards
                editor->setSelection(typed.selectionStart + typed.selectionLength,
                                     -typed.selectionLength);
            }
        }
    }
}

// The window.

void TDBGrid::refreshRows() {
    rows_->resetRows();
    rowCount_ = rows_->rowCount();
    const int top = std::clamp(window_->top(), 0, std::max(0, rowCount_ - pageRows()));
    window_->reset(top, std::min(rowCount_ - top, pageRows() + 1));
    setScrollBar();
}

bool TDBGrid::placeWindow(int top) {
    const int rows = rows_->rowCount();
    top = std::clamp(top, 0, std::max(0, rows - pageRows()));
    const int count = std::min(rows - top, pageRows() + 1);  // the last one may show in part
    // An open editor is on the current row.
    if (cellEditor() != nullptr) {
        const int row = currentRow();
        if (row < top || row >= top + count) {
            if (!commitEditor()) return false;
            dropEditor();
        }
    }
    rowCount_ = rows;
    window_->place(top, count);
    setScrollBar();
    showCurrent();
    return true;
}

void TDBGrid::showRow(int row) {
    int top = window_->top();
    if (row < top) {
        top = row;
    } else if (row >= top + pageRows()) {
        top = row - pageRows() + 1;
    }
    placeWindow(top);
}

// The scroll bar counts rows of the dataset; the view itself never scrolls down its window.
void TDBGrid::setScrollBar() {
    if (layingOut_) return;  // the layout sets it when it is done
    const QScopedValueRollback ours(settingScrollBar_, true);
    QScrollBar* bar = verticalScrollBar();
    bar->setSingleStep(1);
    bar->setPageStep(pageRows());
    bar->setRange(0, std::max(0, rowCount_ - pageRows()));
    bar->setValue(window_->top());
}

void TDBGrid::scrollBarMoved(int value) {
    if (settingScrollBar_ || value == window_->top()) return;
    if (!placeWindow(value)) setScrollBar();
}

// The table view puts its rows where its scroll bar says when it lays them out: at 0 it lays out
// its window from the window's first row.
// A layout may start another (a header's count asked for lays the header out): the scroll bar is
// the grid's again only when the outermost one is done.
template <class Layout>
void TDBGrid::layOut(Layout&& layout) {
    if (layingOut_) return layout();
    {
        const QScopedValueRollback outermost(layingOut_, true);
        const QScopedValueRollback ours(settingScrollBar_, true);
        verticalScrollBar()->setValue(0);
        layout();
    }
    setScrollBar();
}

void TDBGrid::updateGeometries() {
    layOut([this] { QTableView::updateGeometries(); });
}

void TDBGrid::doItemsLayout() {
    layOut([this] { QTableView::doItemsLayout(); });
}

void TDBGrid::scrollContentsBy(int dx, int dy) {
    (void)dy;  // the rows move by moving the window
    QTableView::scrollContentsBy(dx, 0);
}

// The view asks to show a cell: its column is brought into sight; the rows in sight are the
// window's, set from the dataset and the scroll bar only.
void TDBGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid()) return;
    const QScopedValueRollback ours(settingScrollBar_, true);
    QTableView::scrollTo(window_->index(0, index.column()), hint);
    verticalScrollBar()->setValue(window_->top());
}

bool TDBGrid::commitEditor() {
    QLineEdit* editor = cellEditor();
    if (editor == nullptr || link_ == nullptr) return true;
    if (!editor->isModified()) return true;
    const QString text = editor->text();
    if (!runHandler([&] { link_->setEditText(editorColumn_, text); })) {
        editor->setFocus();
        return false;
    }
    editor->setModified(false);
    return true;
}

void TDBGrid::dropEditor() {
    if (QLineEdit* editor = cellEditor()) {
        const bool hadFocus = editor->hasFocus();
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        if (hadFocus) setFocus();
    }
    editor_ = nullptr;
}

void TDBGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    if (editor == editor_) editor_ = nullptr;
    QTableView::closeEditor(editor, hint);
}

void TDBGrid::resizeEvent(QResizeEvent* event) {
    // As many rows as fit; the current row stays in sight when it was in sight before.
    const int row = currentRow();
    const bool inSight = row >= 0 && window_->shows(row);
    QTableView::resizeEvent(event);
    if (inSight) {
        showRow(row);
    } else {
        placeWindow(window_->top());
    }
}

// Focus coming back leaves the current cell as it is: with the current row out of sight, the view
// would choose a cell of its own. While a cell is open the focus goes on into it (from a click on
// the scroll bar, say), so that the keys are the cell's.
void TDBGrid::focusInEvent(QFocusEvent* event) {
    if (QLineEdit* editor = cellEditor()) {
        editor->setFocus(event->reason());
        return;
    }
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

bool TDBGrid::focusNextPrevChild(bool next) {
    // Tab moves between the columns of an open dataset (see keyPressEvent), not out of the grid.
    if (link_ != nullptr && link_->active() && rows_->columnCount() > 0) return false;
    return QTableView::focusNextPrevChild(next);
}

bool TDBGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    if (link_ == nullptr || !link_->active() || !index.isValid()) return false;
    if (cellEditor() != nullptr) return QTableView::edit(index, trigger, event);
    if (trigger != AnyKeyPressed && trigger != EditKeyPressed && trigger != DoubleClicked) {
        return false;
    }
    if (index != currentIndex()) return false;  // only the current cell is edited
    if (!link_->editing() && !runHandler([this] { link_->edit(); })) return false;
    if (currentIndex() != index) return false;  // editing moved the row
    return QTableView::edit(index, trigger, event);
}

int TDBGrid::pageRows() const {
    return std::max(1, viewport()->height() / std::max(1, verticalHeader()->defaultSectionSize()));
}

// The moves.

void TDBGrid::moveRows(int delta, bool append) {
    if (link_ == nullptr || !link_->active() || !commitEditor()) return;
    dropEditor();
    runHandler([&] {
        const int row = link_->currentRow();
        const int last = link_->rowCount() - 1;
        if (delta == 1 && row >= last) {
            // Down on the last row
            if (append && link_->state() != TDataSetState::dsInsert) link_->append();
            return;
        }
        const int target = std::clamp(row + delta, 0, std::max(0, last));
        if (target != row) link_->moveTo(target);
    });
    followTable();
}

void TDBGrid::moveToRow(int row, int column) {
    if (link_ == nullptr || !link_->active() || !commitEditor()) return;
    dropEditor();
    const bool moved = runHandler([&] {
        const int target = std::clamp(row, 0, std::max(0, link_->rowCount() - 1));
        if (target != link_->currentRow()) link_->moveTo(target);
    });
    if (moved) column_ = std::clamp(column, 0, std::max(0, rows_->columnCount() - 1));
    followTable();
}

void TDBGrid::moveColumn(int column) {
    if (link_ == nullptr || !link_->active() || !commitEditor()) return;
    dropEditor();
    if (column >= 0 && column < rows_->columnCount()) column_ = column;
    followTable();
}

void TDBGrid::deleteRow() {
    if (link_ == nullptr || !link_->active() || link_->currentRow() < 0) return;
    followTable();  // the row asked about is in sight
    runHandler([this] {
        if (TApplication::instance()->confirm(QString::fromUtf8(kDeleteQuestion))) {
            link_->deleteRow();
        }
    });
}

bool TDBGrid::editorKey(QLineEdit* editor, QKeyEvent* event) {
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
            if (!plain) return false;
            moveColumn(column_ + 1);
            return true;
        case Qt::Key_Backtab:
            moveColumn(column_ - 1);
            return true;
        case Qt::Key_Up:
            moveRows(-1, false);
            return true;
        case Qt::Key_Down:
            moveRows(1, true);
            return true;
        case Qt::Key_PageUp:
            moveRows(-pageRows(), false);
            return true;
        case Qt::Key_PageDown:
            moveRows(pageRows(), false);
            return true;
        case Qt::Key_F2:
            if (commitEditor()) dropEditor();
            return true;
        case Qt::Key_Escape:
            if (link_ == nullptr) return true;
            if (editor->isModified()) {  // the first Esc undoes the cell
                editor->setText(link_->editText(editorColumn_));
                editor->setModified(false);
            } else {
                runHandler([this] {
                    if (link_->editing()) link_->cancel();
                });
                dropEditor();
            }
            return true;
        default:
            return false;
    }
}

void TDBGrid::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool plain = mods == Qt::NoModifier;
    // Shift or Ctrl with a move key moves as the key alone, but never appends.
    const bool moveKeys = plain || (mods & ~(Qt::ShiftModifier | Qt::ControlModifier)) == 0;
    const int lastColumn = rows_->columnCount() - 1;
    switch (event->key()) {
        case Qt::Key_Up:
            if (moveKeys) return moveRows(-1, false);
            break;
        case Qt::Key_Down:
            if (moveKeys) return moveRows(1, plain);
            break;
        case Qt::Key_PageUp:
            if (moveKeys) return moveRows(-pageRows(), false);
            break;
        case Qt::Key_PageDown:
            if (moveKeys) return moveRows(pageRows(), false);
            break;
        case Qt::Key_Home:
            if (mods == Qt::ControlModifier) return moveToRow(0, 0);
            if (plain) return moveColumn(0);
            break;
        case Qt::Key_End:
            if (mods == Qt::ControlModifier) return moveToRow(rows_->rowCount() - 1, lastColumn);
            if (plain) return moveColumn(lastColumn);
            break;
        case Qt::Key_Left:
            if (plain) return moveColumn(column_ - 1);
            break;
        case Qt::Key_Right:
            if (plain) return moveColumn(column_ + 1);
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
            if (plain) return moveColumn(column_ + 1);
            break;
        case Qt::Key_Backtab:
            return moveColumn(column_ - 1);
        case Qt::Key_Escape:
            if (link_ != nullptr && link_->editing()) runHandler([this] { link_->cancel(); });
            return;
        case Qt::Key_Delete:
            if (mods == Qt::ControlModifier) return deleteRow();
            break;
        case Qt::Key_F2:
            if (plain && link_ != nullptr && link_->active()) {
                followTable();  // the current row into sight first
                edit(currentIndex(), EditKeyPressed, event);
                return;
            }
            break;
        default:
            // Typing starts editing the current cell, brought into sight first.
            if (!event->text().isEmpty() && event->text()[0].isPrint() && link_ != nullptr &&
                link_->active()) {
                followTable();
                edit(currentIndex(), AnyKeyPressed, event);
                return;
            }
            break;
    }
    if (event->matches(QKeySequence::Copy)) return QTableView::keyPressEvent(event);  // the cell
    event->ignore();  // a key the grid has no use for goes on to the window
}

// A click on a cell is a move of the dataset to that row and a move to that column; the view
// follows the dataset. A click elsewhere takes in the open cell first; a value that does not
// convert keeps it.
void TDBGrid::mousePressEvent(QMouseEvent* event) {
    const QModelIndex at = indexAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || !at.isValid()) {
        event->accept();
        return;
    }
    moveToRow(window_->top() + at.row(), at.column());
}

// No cells are chosen by dragging over them.
void TDBGrid::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() == Qt::NoButton) QTableView::mouseMoveEvent(event);
}

void TDBGrid::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

void TDBGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex at = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && at.isValid() && at == currentIndex()) {
        edit(at, DoubleClicked, event);
    }
}

}  // namespace tavrin::platform
