#include "grid_driver.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>

#include "platform/controls/db_grid.h"

namespace tavrin::ui::testing {

namespace {

int rowHeight(const platform::TDBGrid& grid) { return grid.verticalHeader()->defaultSectionSize(); }

// The options the scroll bar's style draws it with, as the scroll bar makes them.
QStyleOptionSlider sliderOptions(const QScrollBar& bar) {
    QStyleOptionSlider options;
    options.initFrom(&bar);
    options.subControls = QStyle::SC_None;
    options.activeSubControls = QStyle::SC_None;
    options.orientation = bar.orientation();
    options.minimum = bar.minimum();
    options.maximum = bar.maximum();
    options.sliderPosition = bar.sliderPosition();
    options.sliderValue = bar.value();
    options.singleStep = bar.singleStep();
    options.pageStep = bar.pageStep();
    options.upsideDown = bar.invertedAppearance();
    if (bar.orientation() == Qt::Horizontal) options.state |= QStyle::State_Horizontal;
    return options;
}

QRect partRect(const QScrollBar& bar, QStyle::SubControl part) {
    const QStyleOptionSlider options = sliderOptions(bar);
    return bar.style()->subControlRect(QStyle::CC_ScrollBar, &options, part, &bar);
}

}  // namespace

int GridDriver::page() const { return grid_.viewport()->height() / rowHeight(grid_); }

int GridDriver::top() const { return grid_.topRow(); }

int GridDriver::rowsInSight() const {
    const int fit = (grid_.viewport()->height() + rowHeight(grid_) - 1) / rowHeight(grid_);
    return std::min(grid_.model()->rowCount(), fit);
}

bool GridDriver::whollyInSight(int row) const {
    return row >= top() && (row - top() + 1) * rowHeight(grid_) <= grid_.viewport()->height() &&
           row - top() < grid_.model()->rowCount();
}

void GridDriver::clickScrollBar(QStyle::SubControl part) {
    QScrollBar* bar = grid_.verticalScrollBar();
    const QRect rect = partRect(*bar, part);
    QTest::mouseClick(bar, Qt::LeftButton, {}, rect.center());
}

void GridDriver::dragSlider(int pixels) {
    QScrollBar* bar = grid_.verticalScrollBar();
    const QPoint from = partRect(*bar, QStyle::SC_ScrollBarSlider).center();
    const QPoint to = from + QPoint(0, pixels);
    QTest::mousePress(bar, Qt::LeftButton, {}, from);
    QTest::mouseMove(bar, to);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
}

void GridDriver::wheel(int notches) {
    QWidget* cells = grid_.viewport();
    const QPoint at = cells->rect().center();
    QWheelEvent event(at, cells->mapToGlobal(at), {}, {0, 120 * notches}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(cells, &event);
}

void GridDriver::clickCell(int row, int column, double part) {
    const int x = grid_.columnViewportPosition(column) + grid_.columnWidth(column) / 2;
    const int y = (row - top()) * rowHeight(grid_) + static_cast<int>(part * rowHeight(grid_));
    QTest::mouseClick(grid_.viewport(), Qt::LeftButton, {}, QPoint(x, y));
}

QString GridDriver::shown(int row, int column) const {
    return grid_.model()->index(row - top(), column).data().toString();
}

QString GridDriver::indicator(int row) const {
    const int y = (row - top()) * rowHeight(grid_) + rowHeight(grid_) / 2;
    const int section = grid_.verticalHeader()->logicalIndexAt(y);
    if (section < 0) return {};
    return grid_.model()->headerData(section, Qt::Vertical).toString();
}

std::vector<int> GridDriver::indicated() const {
    std::vector<int> rows;
    for (int row = top(); row < top() + rowsInSight(); ++row)
        if (!indicator(row).isEmpty()) rows.push_back(row);
    return rows;
}

QModelIndexList GridDriver::highlighted() const {
    QModelIndexList cells;
    for (const QModelIndex& at : grid_.selectionModel()->selectedIndexes())
        cells.append(grid_.rowsModel()->index(top() + at.row(), at.column()));
    return cells;
}

}  // namespace tavrin::ui::testing
