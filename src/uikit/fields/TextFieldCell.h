#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

// Text of a table cell placed in the middle of its row, one point above the
// exact centre. Its colours never follow the row's selection: callers pass
// the colour they want and it is used as given.
class TextFieldCell
{
public:
    // The platform's title rectangle: the bounds less the cell padding.
    static QRectF platformTitleRect(const QRectF &bounds);
    // The title rectangle for a text of the given height.
    static QRectF titleRectForBounds(const QRectF &bounds, qreal textHeight);
    static void drawInteriorWithFrame(QPainter &painter, const QRectF &frame, const QString &text,
                                      const QFont &font, const QColor &color,
                                      Qt::Alignment alignment = Qt::AlignLeft);
};

// Text of a large-font cell: the title rectangle starts 13 points down.
class BigFontTextFieldCell
{
public:
    static QRectF titleRectForBounds(const QRectF &bounds, qreal textHeight);
    static void drawInteriorWithFrame(QPainter &painter, const QRectF &frame, const QString &text,
                                      const QFont &font, const QColor &color,
                                      Qt::Alignment alignment = Qt::AlignLeft);
};
