#pragma once

#include <QColor>
#include <QPixmap>
#include <QSizeF>

// Small dots drawn on demand for categories, calendars and priorities. Each
// call draws a new image at the given size in points, rendered at the
// device pixel ratio (0: the primary screen's).
class ImageAdditions {
public:
    // A dot of the colour, inset by a tenth of the size on each side.
    static QPixmap drawImageCircle(const QSizeF &size, const QColor &color, qreal dpr = 0);
    // A grey ring, a light ring and a dot of the colour.
    static QPixmap drawImageCategory(const QSizeF &size, const QColor &color, qreal dpr = 0);
    // The 21 x 21 priority badge: two rings and, for 0 (High), 1 (Medium) and
    // 2 (Low), the priority's dot from the image registry.
    static QPixmap drawPriorityImage(int priority, qreal dpr = 0);

    static qreal screenPixelRatio();
};
