#pragma once

#include "shell/home/HomeRows.h"

#include <QRect>
#include <QSize>
#include <QString>

class QFont;

// Text measures and the frames of the dashboard's cells, in the cell's own
// coordinates (y down), without any widget.
namespace HomeCellLayout
{
// The date label at the right edge, 13 points in: (F width − 13, 0, 0, 0)
// without text, else its measured size centred vertically.
QRect dateLabelFrame(const QString &text, const QFont &font, int cellWidth, int cellHeight);
// The height of a word-wrapped title within the width, at most 50.
int titleHeight(const QString &text, const QFont &font, int width);
// One line of text in the font.
int lineHeight(const QString &text, const QFont &font);
// The text, shortened by whole words and ended with an ellipsis when its
// word-wrapped height within the width would exceed 50.
QString elidedTitle(const QString &text, const QFont &font, int width);

// Below this width of the overdue title, the date takes two lines.
constexpr int MinTitleWidth = 110;

// An overdue task's cell: the check box at the left behind a divider at
// x 35, the title with the project's title under it, the due date at the
// right (its time on a second line when one line would leave the title
// narrower than MinTitleWidth).
struct OverdueCell {
    QRect checkBox;
    QRect title;
    QRect project; // all zero without a project title
    QRect date;
    QString titleText; // as shown: shortened to 50 points of height
    QString dateText;  // as shown: one line or two
};
OverdueCell overdueCell(const QString &title, const QString &project, const HomeRows::DateParts &date,
                        int width, int height);

// A week task's or project's cell: the title (struck through when done)
// with the project's title under it, the date at the right with the
// all-day icon before it.
struct WeekCell {
    QRect image; // (date x, 0, 0, 0) without an icon
    QRect title;
    QRect detail; // all zero without a detail text
    QRect date;
    QString titleText;
};
WeekCell weekCell(const QString &title, bool done, const QString &detail, const QString &dateText,
                  const QSize &imageSize, int width, int height);

// The fonts of those cells.
QFont titleFont(bool struckThrough = false);
QFont smallFont();
} // namespace HomeCellLayout
