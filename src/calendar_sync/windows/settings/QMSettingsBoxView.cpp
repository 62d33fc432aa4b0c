/*
 * Paints a rounded box and its shadow from one path, so both share the same outline.
 */
#include "calendar_sync/windows/settings/QMSettingsBoxView.h"

#include "uikit/style/QMShadow.h"

#include <QPainter>
#include <QPainterPath>

QMSettingsBoxView::QMSettingsBoxView(QWidget *parent) : QWidget(parent) {}

void QMSettingsBoxView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    // Room for the shadow below the box.
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -1.5), 4, 4);
    // The shadow goes first so that the opaque fill covers it inside the box.
    QMShadow::controlView().paintUnder(painter, box);
    painter.fillPath(box, QColor(227, 227, 227));
}
