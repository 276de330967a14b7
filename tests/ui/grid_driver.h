// The window's grid driven with the mouse as a user drives it (the scroll bar's arrows, its page
// areas and its slider, the wheel, a click on a cell in sight), and what the grid shows: the rows
// in sight, the row indicator, the highlighted cell. Rows are those of the grid's model of all
// rows (TDBGrid::rowsModel()).
#pragma once

#include <QModelIndexList>
#include <QString>
#include <QStyle>
#include <vector>

namespace tavrin::platform {
class TDBGrid;
}

namespace tavrin::ui::testing {

class GridDriver {
public:
    explicit GridDriver(platform::TDBGrid& grid) : grid_(grid) {}

    // The rows wholly in sight.
    int page() const;
    // The first row in sight and how many are in sight, the last one perhaps in part.
    int top() const;
    int rowsInSight() const;
    bool inSight(int row) const { return row >= top() && row < top() + rowsInSight(); }
    bool whollyInSight(int row) const;

    // A press and release on a part of the vertical scroll bar: SC_ScrollBarSubLine (the up
    // arrow), SC_ScrollBarAddLine, SC_ScrollBarSubPage, SC_ScrollBarAddPage.
    void clickScrollBar(QStyle::SubControl part);
    // The slider pressed, moved by `pixels` (down when positive) and let go.
    void dragSlider(int pixels);
    // Wheel notches over the cells: up, towards the first row, when positive.
    void wheel(int notches);
    // A click on a cell of a row in sight (`part` of its height from the top, 0..1).
    void clickCell(int row, int column, double part = 0.5);

    // The text the grid shows in a cell of a row in sight (its rows in sight are drawn from the
    // top of the cells down, one a row height).
    QString shown(int row, int column) const;
    // The indicator the grid shows beside a row in sight ("" for none).
    QString indicator(int row) const;
    // The rows in sight that show an indicator.
    std::vector<int> indicated() const;
    // The highlighted (selected) cells, as cells of the model of all rows.
    QModelIndexList highlighted() const;

private:
    platform::TDBGrid& grid_;
};

}  // namespace tavrin::ui::testing
