#pragma once

#include <QColor>

// Frameless windows are opaque: a fill that the design gives with alpha is
// blended once over what lies under it and painted as an opaque colour.
inline QColor blendedOver(const QColor &top, const QColor &base)
{
    const qreal a = top.alphaF();
    const QColor b = base.toRgb();
    const QColor t = top.toRgb();
    return QColor::fromRgbF(float(t.redF() * a + b.redF() * (1 - a)),
                            float(t.greenF() * a + b.greenF() * (1 - a)),
                            float(t.blueF() * a + b.blueF() * (1 - a)), 1.0f);
}
