/*
 * Paints the solid backgrounds of the main window's panes. Each paintEvent has to fill the whole
 * rect, because the constructors set WA_OpaquePaintEvent and Qt then no longer clears what lies
 * beneath.
 */
#include "uikit/chrome/BackgroundViews.h"

#include "uikit/chrome/FramelessWindow.h"
#include "uikit/chrome/OpaqueColor.h"
#include "uikit/style/QMColor.h"

#include <QPainter>

QColor LeftSplitView::fill()
{
    return QMColor::rgb255(39, 49, 68, 0.8);
}

void LeftSplitView::paintEvent(QPaintEvent *)
{
    // Blended over the window's own (opaque) background.
    QColor base = QColor(Qt::white);
    // Inside any other kind of window the blend falls back to white.
    if (auto *w = qobject_cast<FramelessWindow *>(window()))
        base = w->backgroundColor();
    QPainter p(this);
    p.fillRect(rect(), blendedOver(fill(), base));
}

void RightSplitView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
}

void RightContentView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QMColor::selectedRow());
}
