/*
 * Checks RepeatCalendarModel, the grid of cells from which the days or months of a repeat rule are
 * picked. Setting the frequency chooses the layout and clears the selection, so the tests do it
 * first. Cells are numbered from 1; a press, drags and a release then change the selection, and
 * changes are reported through selectionChanged, which the fixture records in told.
 */
#include "recurrence/RepeatCalendarModel.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace
{
using F = RecurrenceFrequency;

class RepeatGrid : public ::testing::Test
{
protected:
    void SetUp() override
    {
        grid.selectionChanged = [this](int number, bool selected) { told.append({number, selected}); };
    }
    void click(int number)
    {
        grid.mouseDown(number);
        grid.mouseUp();
    }

    RepeatCalendarModel grid;
    QList<std::pair<int, bool>> told;
};
} // namespace

TEST_F(RepeatGrid, ConfigurationsAndSizes)
{
    // The grid size is the cells plus a border of 1 on both sides: weekly is 7 * 36 + 2 = 254 wide
    // and 30 + 2 = 32 high, monthly 5 * 35 + 2 = 177 high. Daily and hourly have no grid and give
    // zero throughout.
    struct {
        F frequency;
        int items, rows, columns;
        QSizeF cell, size;
    } cases[] = {{F::Weekly, 7, 1, 7, {36, 30}, {254, 32}},
                 {F::Monthly, 31, 5, 7, {36, 35}, {254, 177}},
                 {F::Yearly, 12, 3, 4, {36, 35}, {146, 107}},
                 {F::Daily, 0, 0, 0, {0, 0}, {0, 0}},
                 {F::Hourly, 0, 0, 0, {0, 0}, {0, 0}}};
    for (const auto &c : cases) {
        grid.setTypeRepeatCalendar(c.frequency);
        EXPECT_EQ(grid.itemsCount(), c.items);
        EXPECT_EQ(grid.rowCount(), c.rows);
        EXPECT_EQ(grid.columnCount(), c.columns);
        EXPECT_EQ(grid.cellSize(), c.cell);
        EXPECT_EQ(grid.gridSize(), c.size);
    }
}

TEST_F(RepeatGrid, WeeklyRowRunsMondayToSunday)
{
    grid.setTypeRepeatCalendar(F::Weekly);
    QStringList titles;
    for (int n = 1; n <= 7; ++n)
        titles << grid.titleForNumber(n);
    EXPECT_EQ(titles, (QStringList{"MO", "TU", "WE", "TH", "FR", "SA", "SU"}));
    EXPECT_EQ(grid.frameOfItem(1).topLeft(), QPointF(1, 1));
    EXPECT_EQ(grid.frameOfItem(7).topLeft(), QPointF(217, 1));
    EXPECT_TRUE(grid.isLastColumn(7));
    EXPECT_FALSE(grid.isLastColumn(6));
    for (int n = 1; n <= 7; ++n)
        EXPECT_TRUE(grid.isLastRow(n)); // one row: no bottom separators
}

TEST_F(RepeatGrid, MonthlyLayout)
{
    grid.setTypeRepeatCalendar(F::Monthly);
    EXPECT_EQ(grid.titleForNumber(31), QStringLiteral("31"));
    // 31 has the zero-based place 30, so row 4 and column 2: x = 1 + 2 * 36 = 73 and y = 1 + 4 *
    // 35 = 141.
    EXPECT_EQ(grid.frameOfItem(31), QRectF(73, 141, 36, 35));
    EXPECT_FALSE(grid.isLastColumn(31));
    EXPECT_TRUE(grid.isLastRow(31));
    // The fourth row is not the last one, even at 25 to 28, where the shorter fifth row has no
    // cell below.
    for (int n = 22; n <= 28; ++n)
        EXPECT_FALSE(grid.isLastRow(n));
    for (int n : {7, 14, 21, 28})
        EXPECT_TRUE(grid.isLastColumn(n));
}

TEST_F(RepeatGrid, YearlyTitlesAreCapitalisedShortMonthNames)
{
    grid.setTypeRepeatCalendar(F::Yearly);
    EXPECT_EQ(grid.titleForNumber(1), QStringLiteral("Jan"));
    EXPECT_EQ(grid.titleForNumber(12), QStringLiteral("Dec"));
    // The default locale is process-wide, so it is kept here and put back for later tests. The
    // title follows the change of locale without the type being set again.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    EXPECT_EQ(grid.titleForNumber(1), QStringLiteral("Janv."));
    QLocale::setDefault(before);
}

TEST_F(RepeatGrid, ClickSelectsAndDeselectsButNeverTheLastCell)
{
    grid.setTypeRepeatCalendar(F::Weekly);
    click(1);
    EXPECT_TRUE(grid.isSelected(1));
    click(1); // the only selected cell stays selected, nobody is told
    EXPECT_TRUE(grid.isSelected(1));
    click(5);
    // With 5 selected as well, 1 is no longer the last selected cell and can be cleared.
    click(1);
    EXPECT_FALSE(grid.isSelected(1));
    EXPECT_EQ(grid.selectedNumbers(), QList<int>{5});
    EXPECT_EQ(told, (QList<std::pair<int, bool>>{{1, true}, {5, true}, {1, false}}));
}

TEST_F(RepeatGrid, APressCountsOnlyWhenReleasedInsideItsCell)
{
    grid.setTypeRepeatCalendar(F::Monthly);
    grid.mouseDown(3);
    EXPECT_TRUE(grid.isHighlighted(3));
    grid.mouseDragged(false);
    EXPECT_TRUE(grid.isHighlighted(3)); // keeps its pressed look outside
    grid.mouseUp();
    EXPECT_FALSE(grid.isHighlighted(3));
    EXPECT_FALSE(grid.isSelected(3));
    EXPECT_TRUE(told.isEmpty());

    grid.mouseDown(3);
    // Leaving the cell is not final; what counts is where the pointer is at release.
    grid.mouseDragged(false);
    grid.mouseDragged(true);
    grid.mouseUp();
    EXPECT_TRUE(grid.isSelected(3));
    EXPECT_EQ(told.size(), 1);
}

TEST_F(RepeatGrid, SelectingFromARuleTellsNobody)
{
    grid.setTypeRepeatCalendar(F::Weekly);
    // Weekly items count from 0, so 0 and 6 are cells 1 and 7. The monthly items below are cell
    // numbers as they stand, and 40 and 0 fall outside 1 to 31 and are dropped.
    grid.selectItems({0, 6}, F::Weekly);
    EXPECT_EQ(grid.selectedNumbers(), (QList<int>{1, 7}));
    grid.setTypeRepeatCalendar(F::Monthly);
    EXPECT_TRUE(grid.selectedNumbers().isEmpty());
    grid.selectItems({1, 31, 40, 0}, F::Monthly);
    EXPECT_EQ(grid.selectedNumbers(), (QList<int>{1, 31}));
    EXPECT_TRUE(told.isEmpty());
    grid.setTypeRepeatCalendar(F::Monthly); // the same frequency again clears too
    EXPECT_TRUE(grid.selectedNumbers().isEmpty());
}
