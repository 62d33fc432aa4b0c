/*
 * Turns a column's numbers, the mode, a width and the titles' heights into the rectangles of one
 * linked-record row. The two factories give the numbers, titleWidth() says how wide a title may
 * run, and layout() stacks one line per height and adds the button while editing. The heights have
 * to be measured within titleWidth() for the same width that layout() gets, since it takes them as
 * they are.
 */
#include "cards/LinkedRecordLayout.h"

#include <algorithm>

LinkedRecordColumn LinkedRecordColumn::panel()
{
    return LinkedRecordColumn();
}

LinkedRecordColumn LinkedRecordColumn::window()
{
    LinkedRecordColumn c;
    c.captionX = 50;
    c.imageSide = 30;
    c.dividerHeight = 1;
    c.bottomAfterLines = 5;
    c.bottomWithoutLines = 6;
    c.maxWidth = 700;
    c.dividerRightMargin = 20;
    c.alwaysEditing = true;
    return c;
}

namespace LinkedRecordLayout
{

qreal rowWidth(const LinkedRecordColumn &column, qreal width)
{
    return column.maxWidth > 0 ? std::min(width, column.maxWidth) : width;
}

// In a panel 400 wide the title starts at 125 and gets 400 - 125 - 50 = 225. A row too narrow
// gives 0, not a negative width.
qreal titleWidth(const LinkedRecordColumn &column, qreal width)
{
    // The trailing button 10 after the title, 14 wide, at least 26 from the edge.
    return std::max(rowWidth(column, width) - column.titleX() - 10 - 14 - 26, qreal(0));
}

Frames layout(const LinkedRecordColumn &column, bool editing, qreal width,
              const std::vector<qreal> &titleHeights, qreal buttonWidth)
{
    editing = editing || column.alwaysEditing;
    const qreal w = rowWidth(column, width);
    Frames f;
    if (!editing && titleHeights.empty()) {
        f.showsCaption = false;
        return f; // nothing shown, 0 high
    }
    f.caption = QRectF(column.captionX, 11, 90, 17);
    const qreal tw = titleWidth(column, width);
    qreal top = 0;
    for (const qreal h : titleHeights) {
        Line line;
        line.title = QRectF(column.titleX(), top + 13, tw, h);
        if (column.imageSide > 0)
            line.image = QRectF(column.contentX(), line.title.y() + (h - column.imageSide) / 2,
                                column.imageSide, column.imageSide);
        line.trailingButton = QRectF(line.title.right() + 10, line.title.y() + (h - 14) / 2, 14, 14);
        line.divider = QRectF(column.contentX(), line.title.bottom() + 10,
                              std::max(qreal(0), w - column.dividerRightMargin - column.contentX()),
                              column.dividerHeight);
        // The next line starts where this divider ends: in a panel a title 17 high spans 13 to 30,
        // its divider lies at 40 and the next title starts at 53.
        top = line.divider.bottom();
        f.lines.push_back(line);
    }
    if (!editing) {
        f.height = top + 10;
        return f;
    }
    f.showsButton = true;
    const bool noLines = f.lines.empty();
    f.button = QRectF(column.contentX(), noLines ? 4 : top + 5, buttonWidth, kButtonHeight);
    f.height = f.button.bottom() + (noLines ? column.bottomWithoutLines : column.bottomAfterLines);
    return f;
}

} // namespace LinkedRecordLayout
