#pragma once

#include <QColor>
#include <QLinearGradient>
#include <QRectF>

// A two-colour gradient; the caller chooses the angle it is drawn at.
struct QMGradient {
    QColor start;
    QColor end;

    // The gradient across rect at angle degrees in widget coordinates: 0 runs
    // left to right, 90 top to bottom (start colour at the top).
    QLinearGradient at(const QRectF &rect, qreal angle) const;

    static QMGradient toolBar();
    static QMGradient controlView();
};
