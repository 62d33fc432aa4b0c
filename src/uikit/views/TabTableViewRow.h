#pragma once

#include <QRectF>

class QPainter;

// The row look of the contacts, categories and projects lists: the light
// fill when selected and a divider line along the row's bottom edge.
class TabTableViewRow
{
public:
    static void drawRow(QPainter &painter, const QRectF &rowRect, bool selected);
};
