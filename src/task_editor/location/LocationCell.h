#pragma once

#include <QPixmap>
#include <QRect>
#include <QString>

class QPainter;

// One row of the location list: the title, a plus icon in the "Add New
// Location" row, and at the right its arrow or the check mark of the marked
// row. The list's delegate paints it; the table's own selection never
// changes its look.
class LocationCell
{
public:
    static constexpr int kRowHeight = 40;

    struct Geometry {
        QRect imageRight;
        QRect imageAdd; // empty without the plus icon
        QRect label;
    };

    QString title;
    bool selected = false;
    bool isAddRow = false;

    // Where the parts go in a cell of W x H.
    Geometry layout(int W, int H) const;
    // The right image: the arrow of the add row, the check mark of the
    // marked row, else none (a null pixmap).
    QPixmap imageRight() const;
    QPixmap imageAdd() const;
    QColor textColor() const;

    void paint(QPainter &painter, const QRect &rect) const;
};
