#pragma once

#include <QRect>
#include <QString>

class QFont;

// Text measures shared by the dashboard's cells.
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
} // namespace HomeCellLayout
