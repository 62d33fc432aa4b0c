/*
 * Fills just the exposed rectangle of each paint event with one opaque light grey.
 */
#include "calendar_sync/windows/settings/QMSettingContentView.h"

#include <QPaintEvent>
#include <QPainter>

QMSettingContentView::QMSettingContentView(QWidget *parent) : QWidget(parent) {}

void QMSettingContentView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), QColor(236, 236, 236));
}
