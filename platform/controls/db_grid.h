// The data-aware grid: a table view over the dataset of its data source, one column per field,
// a row indicator, and in-place editing. Typing in a cell starts editing the row; Enter and Tab
// move on within the row; F2 opens the cell editor; moving to another row writes a changed row;
// Esc undoes the cell, then cancels the row; Down on the last row appends; Ctrl+Delete deletes
// after the delete question. A typed value that does not convert goes to the error report and
// stays in the editor.
//
// The dataset's current row is the one truth. The view's current cell, its highlight, the row
// indicator and the rows in sight are set from it, after every change of the dataset and every
// scroll; the grid keeps only the current column. A key or a click on a row is a move of the
// dataset (to the row the user saw there), and then the view follows; nothing else moves the
// dataset: not focus coming back, not a scroll, not the view choosing a cell of its own.
//
// The table view knows only the rows in sight (GridWindowModel, a window of the model of all rows),
// so that opening, posting or refreshing a million rows costs the view a screen. The vertical
// scroll bar is the grid's own: its range is the dataset's rows, exact once the dataset knows
// them all, and moving it moves the window, never the dataset. An open editor stays on its row
// while the row is in the window (the partly hidden last line included); scrolled out of it, its
// text is put into the field first (a text that does not convert keeps the grid where it is).
// When the rows change as a whole while a row is edited, the editor is opened again on it with
// what was typed.
#pragma once

#include <QPointer>
#include <QTableView>
#include <memory>
#include <optional>

class QLineEdit;

namespace tavrin::platform {

class DataLink;
class DBGridModel;
class GridWindowModel;
class TDataSource;

class TDBGrid : public QTableView {
public:
    explicit TDBGrid(QWidget* parent);
    ~TDBGrid() override;

    void setDataSource(TDataSource* source);
    TDataSource* dataSource() const { return source_; }
    // The grid reads and edits through this link (setDataSource makes one over the source).
    void setDataLink(std::unique_ptr<DataLink> link);
    DataLink* dataLink() const { return link_.get(); }

    void setTitleFont(const QFont& font, const QColor& color);

    // All rows: one per row of the dataset, the row indicator as the vertical header.
    QAbstractItemModel* rowsModel() const;
    // The rows in sight, the model the table view shows.
    QAbstractItemModel* windowModel() const;
    // The current cell as an index of rowsModel(): the dataset's current row and the grid's
    // current column; invalid when there is none.
    QModelIndex currentCell() const;
    // Where a cell of rowsModel() is drawn in the viewport; empty when its row is out of sight.
    QRect cellRect(const QModelIndex& cell) const;
    int topRow() const;  // the first row in sight

    void doItemsLayout() override;

    // The open cell editor, or nullptr.
    QLineEdit* cellEditor() const;
    bool editorMode() const { return cellEditor() != nullptr; }

    // Used by the cell editor's delegate.
    QLineEdit* createCellEditor(QWidget* parent, int column);
    bool editorKey(QLineEdit* editor, QKeyEvent* event);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;

private:
    // What an open editor holds, to open it again after the rows changed as a whole.
    struct TypedText {
        int column;
        QString text;
        bool modified;
        int cursor;
        int selectionStart;  // -1: none
        int selectionLength;
        bool focused;
    };

    void linkEvents();
    int currentRow() const;  // the dataset's, -1 when there is none
    // The rows in sight follow the dataset's current row (as little as needed to show it
    // wholly), and the view's current cell is set from it.
    void followTable();
    // The view's current cell and highlight set from the dataset's current row and the current
    // column when that row is in the window, else none.
    void showCurrent();
    void rowsChanged(bool follow);  // the rows changed as a whole
    void sizeColumns();             // each column as wide as its title or its field's text
    bool commitEditor();            // puts the editor's text into its field; false on an error
    void dropEditor();              // closes the editor without taking its text
    std::optional<TypedText> typedText() const;
    void reopenEditor(const TypedText& typed);

    // Moves of the dataset the user asks for; each first takes in the open cell.
    // Up, Down, PageUp, PageDown; Down past the last row appends when `append` says so.
    void moveRows(int delta, bool append);
    void moveToRow(int row, int column);  // Ctrl+Home, Ctrl+End, a click on a cell
    void moveColumn(int column);          // Enter, Tab, Shift+Tab, Left, Right, Home, End
    void deleteRow();
    int pageRows() const;  // the rows wholly in sight

    // The window of rows in sight.
    void refreshRows();         // the rows changed as a whole
    bool placeWindow(int top);  // false when an open editor's text kept the grid where it is
    void showRow(int row);      // moves the window as little as needed to show row wholly
    void scrollBarMoved(int value);
    void setScrollBar();
    template <class Layout>
    void layOut(Layout&& layout);

    TDataSource* source_ = nullptr;
    std::unique_ptr<DataLink> link_;
    DBGridModel* rows_ = nullptr;
    GridWindowModel* window_ = nullptr;
    int rowCount_ = 0;   // the rows of rowsModel() the window was last placed over
    int column_ = 0;     // the current column
    int shownRow_ = -1;  // the dataset's current row when the view's current cell was last set
    QPointer<QLineEdit> editor_;
    int editorColumn_ = -1;
    bool syncing_ = false;
    bool settingScrollBar_ = false;
    bool layingOut_ = false;
    int sizedColumns_ = 0;    // columns sized so far; a user's widths are kept after that
    bool sizedOpen_ = false;  // sized for the open dataset's columns
};

}  // namespace tavrin::platform
