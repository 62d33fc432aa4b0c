/*
 * Checks the frames that layout() computes from a column, the editing flag, a width, the title
 * heights and a button width, without making any widget. The expected values are plain
 * coordinates, so a changed margin or gap shows as a wrong number. Rows with and without lines are
 * covered for panel and window.
 */
#include "cards/LinkedRecordLayout.h"

#include <gtest/gtest.h>

using namespace LinkedRecordLayout;

TEST(LinkedRecordLayoutTest, EmptyRowsPerColumnAndMode)
{
    struct Case {
        const char *name;
        LinkedRecordColumn column;
        bool editing;
        qreal height;
        bool button;
    };
    const Case cases[] = {
        {"panel preview", LinkedRecordColumn::panel(), false, 0, false},
        {"panel editing", LinkedRecordColumn::panel(), true, 49, true},
        {"window", LinkedRecordColumn::window(), false, 40, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Frames f = layout(c.column, c.editing, 500, {}, 120);
        EXPECT_EQ(f.height, c.height);
        EXPECT_EQ(f.showsButton, c.button);
        if (c.button) {
            EXPECT_EQ(f.button.y(), 4);
            EXPECT_EQ(f.button.x(), c.column.captionX + 100);
        }
    }
}

TEST(LinkedRecordLayoutTest, LinesHangFromTheTopOrThePreviousDivider)
{
    // Panel, editing: titles at 125, dividers 0 high.
    Frames f = layout(LinkedRecordColumn::panel(), true, 500, {17, 34}, 120);
    ASSERT_EQ(f.lines.size(), 2u);
    // A title starts 13 down and its divider lies 10 below it: 13 + 17 + 10 = 40. The next title
    // counts from that divider: 40 + 13 = 53, then 53 + 34 + 10 = 97.
    EXPECT_EQ(f.lines[0].title, QRectF(125, 13, 325, 17));
    EXPECT_EQ(f.lines[0].trailingButton, QRectF(460, 14.5, 14, 14));
    EXPECT_EQ(f.lines[0].divider, QRectF(125, 40, 375, 0));
    EXPECT_EQ(f.lines[1].title, QRectF(125, 53, 325, 34));
    EXPECT_EQ(f.lines[1].divider.y(), 97);
    // The button sits 5 below the last divider, and 15 under its 30 complete the height: 102 + 30
    // + 15 = 147.
    EXPECT_EQ(f.button, QRectF(125, 102, 120, 30));
    EXPECT_EQ(f.height, 147);
    EXPECT_TRUE(f.lines[0].image.isNull());
    // The trailing button stays at least 26 from the right edge.
    EXPECT_EQ(500 - f.lines[0].trailingButton.right(), 26);

    // Panel preview: no button, 10 below the last divider.
    f = layout(LinkedRecordColumn::panel(), false, 500, {17}, 120);
    EXPECT_FALSE(f.showsButton);
    EXPECT_EQ(f.height, 50);

    // Window: the image 30 x 30 centred on the title, 1-high dividers, at
    // most 700 wide; a divider stops at the form margin, as the rows' lines.
    f = layout(LinkedRecordColumn::window(), false, 900, {17}, 120);
    EXPECT_EQ(f.lines[0].image, QRectF(150, 6.5, 30, 30));
    EXPECT_EQ(f.lines[0].title.x(), 198);
    EXPECT_EQ(f.lines[0].title.width(), 700 - 198 - 50);
    EXPECT_EQ(f.lines[0].divider, QRectF(150, 40, 530, 1));
    // The divider's own height counts: 40 + 1 + 5 = 46.
    EXPECT_EQ(f.button.y(), 46);
    EXPECT_EQ(f.height, 81);
}

TEST(LinkedRecordLayoutTest, TheCompanyPanelAddsALineImage)
{
    LinkedRecordColumn column = LinkedRecordColumn::panel();
    column.imageSide = 30;
    const Frames f = layout(column, false, 500, {17}, 120);
    EXPECT_EQ(f.lines[0].image, QRectF(125, 6.5, 30, 30));
    // The image moves the title by its side and a gap of 18: 125 + 30 + 18 = 173.
    EXPECT_EQ(f.lines[0].title.x(), 173);
    EXPECT_EQ(f.lines[0].divider, QRectF(125, 40, 375, 0));
    EXPECT_EQ(f.height, 50);
}
