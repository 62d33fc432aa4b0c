/*
 * Draws a list of coloured rounded bars over a viewport; each call of setBars replaces the whole
 * list and schedules the repaint that shows it.
 */
#include "calendar/HiddenItemBars.h"

#include <QPainter>
#include <QPainterPath>

HiddenItemBars::HiddenItemBars(QWidget *viewport) : QWidget(viewport)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    if (viewport)
        setGeometry(viewport->rect());
    // Lifts the overlay above the siblings that exist now; ones added later would lie over it.
    raise();
}

void HiddenItemBars::setBars(std::vector<Bar> bars)
{
    m_bars = std::move(bars);
    update();
}

void HiddenItemBars::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (const Bar &bar : m_bars) {
        if (!bar.color.isValid() || bar.color.alpha() == 0)
            continue;
        QPainterPath path;
        path.addRoundedRect(bar.frame, 2, 2);
        p.fillPath(path, bar.color);
    }
}
