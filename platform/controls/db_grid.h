// The data-aware grid: a table view over the dataset of its data source, one column per field,
// a row indicator, and in-place editing. The current row follows the dataset and the dataset
// follows the grid. Typing in a cell starts editing the row; Enter and Tab move on within the
// row; F2 opens the cell editor; moving to another row writes a changed row; Esc undoes the cell,
// then cancels the row; Down on the last row appends; Ctrl+Delete deletes after the delete
// question. A typed value that does not convert goes to the error report and stays in the editor.
#pragma once

#include <QPointer>
#include <QTableView>
#include <memory>

class QLineEdit;

namespace tavrin::platform {

class DataLink;
class DBGridModel;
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

    // The open cell editor, or nullptr.
    QLineEdit* cellEditor() const;
    bool editorMode() const { return cellEditor() != nullptr; }

    // Used by the cell editor's delegate.
    QLineEdit* createCellEditor(QWidget* parent, int column);
    bool editorKey(QLineEdit* editor, QKeyEvent* event);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void linkEvents();
    void syncCurrent();          // puts the view's current row where the dataset stands
    void sizeColumns();          // each column as wide as its title or its field's text
    bool commitEditor();         // puts the editor's text into its field; false on an error
    void dropEditor();           // closes the editor without taking its text
    void moveRows(int delta);    // Up, Down, PageUp, PageDown
    void moveColumn(int delta);  // Enter, Tab, Shift+Tab
    void deleteRow();
    int pageRows() const;

    TDataSource* source_ = nullptr;
    std::unique_ptr<DataLink> link_;
    DBGridModel* model_ = nullptr;
    QPointer<QLineEdit> editor_;
    int editorColumn_ = -1;
    bool syncing_ = false;
    int sizedColumns_ = 0;  // columns sized so far; a user's widths are kept after that
};

}  // namespace tavrin::platform
