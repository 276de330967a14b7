#include "platform/controls/db_grid.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyledItemDelegate>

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
    link_ = std::move(link);
    rows_->setLink(link_.get());
    refreshRows();
    linkEvents();
    syncCurrent();
}

void TDBGrid::setTitleFont(const QFont& font, const QColor& color) {
    horizontalHeader()->setFont(font);
    setFontColor(*horizontalHeader(), color);
}

QAbstractItemModel* TDBGrid::rowsModel() const { return rows_; }

QModelIndex TDBGrid::currentCell() const {
    const QModelIndex at = currentIndex();
    if (at.isValid()) return rows_->index(window_->top() + at.row(), at.column());
    if (link_ == nullptr || !link_->active()) return {};
    return rows_->index(link_->currentRow(), column_);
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
    events.rowsChanged = [this] {
        dropEditor();
        refreshRows();
        syncCurrent();
    };
    events.currentChanged = [this] { syncCurrent(); };
    events.recordChanged = [this] {
        window_->rowChanged(link_->currentRow());
        if (QLineEdit* editor = cellEditor(); editor != nullptr && !editor->isModified()) {
            editor->setText(link_->editText(editorColumn_));
        }
    };
    events.stateChanged = [this] {
        if (!link_->editing()) dropEditor();
        if (window_->columnCount() != link_->fieldCount() || rows_->rowCount() != rowCount_) {
            refreshRows();
        }
        window_->rowChanged(link_->currentRow());
        syncCurrent();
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

void TDBGrid::sizeColumns() {
    const int columns = rows_->columnCount();
    if (link_ == nullptr || columns == sizedColumns_) return;
    sizedColumns_ = columns;
    const QFontMetrics cells(font());
    const QFontMetrics titles(horizontalHeader()->font());
    for (int c = 0; c < columns; ++c) {
        // Dates and numbers show in about ten characters, text in its field's size.
        const int size = link_->fieldSize(c) > 0 ? link_->fieldSize(c) : 10;
        const int text = cells.horizontalAdvance(QString(size, u'0'));
        const int title = titles.horizontalAdvance(link_->fieldTitle(c));
        setColumnWidth(c, std::max(text, title) + 10);
    }
}

void TDBGrid::syncCurrent() {
    if (link_ == nullptr || syncing_) return;
    sizeColumns();
    const int row = link_->active() ? link_->currentRow() : -1;
    if (row < 0 || row >= rows_->rowCount()) return;
    showRow(row);
    if (!window_->shows(row)) return;
    const int column = std::clamp(column_, 0, std::max(0, window_->columnCount() - 1));
    const QModelIndex target = window_->index(row - window_->top(), column);
    syncing_ = true;
    if (currentIndex() != target) {
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
    }
    syncing_ = false;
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
    // An open editor is on the current cell, which is in the window.
    if (cellEditor() != nullptr && currentIndex().isValid()) {
        const int row = window_->top() + currentIndex().row();
        if (row < top || row >= top + count) {
            if (!commitEditor()) return false;
            dropEditor();
        }
    }
    rowCount_ = rows;
    window_->place(top, count);
    setScrollBar();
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

void TDBGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid()) return;
    const int column = index.column();
    showRow(window_->top() + index.row());
    const QScopedValueRollback ours(settingScrollBar_, true);
    QTableView::scrollTo(window_->index(0, column), hint);  // the columns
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
    QTableView::resizeEvent(event);
    // As many rows as fit, and the current row stays in sight.
    if (currentIndex().isValid()) {
        showRow(window_->top() + currentIndex().row());
    } else {
        placeWindow(window_->top());
    }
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
    if (!link_->editing() && !runHandler([this] { link_->edit(); })) return false;
    if (currentIndex() != index) return false;  // editing moved the row
    return QTableView::edit(index, trigger, event);
}

void TDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (current.isValid()) column_ = current.column();
    if (syncing_ || link_ == nullptr || !link_->active() || !current.isValid()) return;
    const int row = window_->top() + current.row();
    if (row == link_->currentRow()) return;
    dropEditor();
    runHandler([&] { link_->moveTo(row); });
    syncCurrent();
}

int TDBGrid::pageRows() const {
    return std::max(1, viewport()->height() / std::max(1, verticalHeader()->defaultSectionSize()));
}

void TDBGrid::moveRows(int delta, bool append) {
    if (link_ == nullptr || !link_->active() || !commitEditor()) return;
    dropEditor();
    runHandler([&] {
        const int row = link_->currentRow();
        const int last = link_->rowCount() - 1;
        if (delta > 0 && row >= last) {
            // Down on the last row
            if (append && link_->state() != TDataSetState::dsInsert) link_->append();
            return;
        }
        link_->moveTo(std::clamp(row + delta, 0, std::max(0, last)));
    });
    syncCurrent();
}

void TDBGrid::moveToRow(int row, int column) {
    if (link_ == nullptr || !link_->active() || !commitEditor()) return;
    dropEditor();
    column_ = std::clamp(column, 0, std::max(0, rows_->columnCount() - 1));
    runHandler([&] { link_->moveTo(std::clamp(row, 0, std::max(0, link_->rowCount() - 1))); });
    syncCurrent();
    if (currentIndex().isValid() && currentIndex().column() != column_) {
        setCurrentIndex(window_->index(currentIndex().row(), column_));
    }
}

void TDBGrid::moveColumn(int delta) {
    if (!commitEditor()) return;
    dropEditor();
    const QModelIndex at = currentIndex();
    if (!at.isValid()) return;
    const int column = at.column() + delta;
    if (column >= 0 && column < window_->columnCount()) {
        setCurrentIndex(window_->index(at.row(), column));
    }
}

void TDBGrid::deleteRow() {
    if (link_ == nullptr || !link_->active() || link_->currentRow() < 0) return;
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
            moveColumn(1);
            return true;
        case Qt::Key_Backtab:
            moveColumn(-1);
            return true;
        case Qt::Key_Up:
            moveRows(-1);
            return true;
        case Qt::Key_Down:
            moveRows(1);
            return true;
        case Qt::Key_PageUp:
            moveRows(-pageRows());
            return true;
        case Qt::Key_PageDown:
            moveRows(pageRows());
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
    // A key acts on the current cell: its row comes into sight first if it was scrolled away.
    if (!currentIndex().isValid() && link_ != nullptr && link_->active()) {
        runHandler([this] { syncCurrent(); });
    }
    switch (event->key()) {
        case Qt::Key_Up:
            if (moveKeys) return moveRows(-1);
            break;
        case Qt::Key_Down:
            if (moveKeys) return moveRows(1, plain);
            break;
        case Qt::Key_PageUp:
            if (moveKeys) return moveRows(-pageRows());
            break;
        case Qt::Key_PageDown:
            if (moveKeys) return moveRows(pageRows(), plain);
            break;
        case Qt::Key_Home:
            if (mods == Qt::ControlModifier) return moveToRow(0, 0);
            break;
        case Qt::Key_End:
            if (mods == Qt::ControlModifier) {
                return moveToRow(rows_->rowCount() - 1, rows_->columnCount() - 1);
            }
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
            if (plain) return moveColumn(1);
            break;
        case Qt::Key_Backtab:
            return moveColumn(-1);
        case Qt::Key_Escape:
            if (link_ != nullptr && link_->editing()) runHandler([this] { link_->cancel(); });
            return;
        case Qt::Key_Delete:
            if (mods == Qt::ControlModifier) return deleteRow();
            break;
        case Qt::Key_F3:
        case Qt::Key_F4:
        case Qt::Key_F9:
            event->ignore();
            return;
        default:
            break;
    }
    QTableView::keyPressEvent(event);
}

void TDBGrid::mousePressEvent(QMouseEvent* event) {
    // A click elsewhere takes in the open cell first; a value that does not convert keeps it.
    if (cellEditor() != nullptr && !commitEditor()) return;
    QTableView::mousePressEvent(event);
}

}  // namespace tavrin::platform
