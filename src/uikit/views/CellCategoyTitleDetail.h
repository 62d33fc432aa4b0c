#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <optional>

class QPainter;

// The cell of the record lists (projects, people, companies): a category
// colour bar at the left edge, a title over a detail line and an optional
// priority image at the right. It is painted by the list's delegate (no
// widget per row); layout() gives the geometry for a cell size.
class CellCategoyTitleDetail
{
public:
    struct Content {
        QString title;
        QFont titleFont;
        QColor titleColor;
        bool struck = false;
        QString detail;
        QColor detailColor;
        QPixmap priorityImage; // null: none
        std::optional<QColor> categoryColor; // none: no bar
    };

    struct Layout {
        QRectF title, detail, priorityImage, bar;
    };

    // The base look: title Semibold 14 in the standard text colour, detail
    // Medium 12 in the grey text colour, no image, no bar.
    static Content content();
    // Image at W − 16 − w, y 21; labels from x 23 to the image less 13 (or
    // W − 16); with a detail the title at y 18 (22 high) and the detail at
    // 38 (19 high), without one the title centred; the bar 5 × 30 centred.
    static Layout layout(const QSizeF &size, const Content &content);
    static void paint(QPainter &painter, const QRectF &cell, const Content &content);
};
