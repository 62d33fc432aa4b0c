#pragma once

#include <QRectF>
#include <vector>

// The column of a linked-record row (a contact's projects, a company's
// contacts): the panels' and the windows' numbers.
struct LinkedRecordColumn {
    qreal captionX = 25;
    // 0: no line image; else its side (30 in the windows).
    qreal imageSide = 0;
    qreal dividerHeight = 0;
    // Below the pick-list button: after lines, and without lines.
    qreal bottomAfterLines = 15;
    qreal bottomWithoutLines = 15;
    // The windows' rows are never wider than this (0: not limited).
    qreal maxWidth = 0;
    // Where the lines under the titles stop short of the row's right edge:
    // the windows' form margin, at which their rows' own lines stop.
    qreal dividerRightMargin = 0;
    bool alwaysEditing = false;

    static LinkedRecordColumn panel();
    static LinkedRecordColumn window();

    qreal contentX() const { return captionX + 90 + 10; }
    qreal titleX() const { return imageSide > 0 ? contentX() + imageSide + 18 : contentX(); }
};

// Frames of the row as a pure function of the column, the mode, the row's
// width and the titles' measured heights (within titleWidth()).
namespace LinkedRecordLayout
{
constexpr qreal kButtonHeight = 30;

struct Line {
    QRectF image;
    QRectF title;
    QRectF trailingButton; // delete while editing, the arrow in preview
    QRectF divider;
};
struct Frames {
    QRectF caption;
    std::vector<Line> lines;
    bool showsButton = false;
    QRectF button; // the pick-list button (its width fitted by the caller)
    qreal height = 0;
    bool showsCaption = true;
};

qreal rowWidth(const LinkedRecordColumn &column, qreal width);
qreal titleWidth(const LinkedRecordColumn &column, qreal width);
Frames layout(const LinkedRecordColumn &column, bool editing, qreal width,
              const std::vector<qreal> &titleHeights, qreal buttonWidth);
} // namespace LinkedRecordLayout
