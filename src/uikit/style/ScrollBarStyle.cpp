/*
 * Replaces the geometry, hit testing and painting of scroll bars and hands other controls to the
 * wrapped style. thumbRect() is the single source for the thumb: subControlRect() derives the page
 * areas from it, hitTestComplexControl() tests against those rectangles, and drawComplexControl()
 * paints the same thumb slightly inset. A change to the thumb's geometry therefore reaches clicks
 * and painting together.
 */
#include "uikit/style/ScrollBarStyle.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <algorithm>

namespace
{

constexpr int MinimumThumb = 28;
constexpr int Inset = 2;

// The thumb's place along the bar for the slider's value and page.
QRect thumbRect(const QStyleOptionSlider *s)
{
    const bool vertical = s->orientation == Qt::Vertical;
    const QRect r = s->rect;
    const int length = vertical ? r.height() : r.width();
    const int range = s->maximum - s->minimum;
    int thumb = length;
    // The thumb takes the page's share of the whole content: a 200 px bar with range 300 and page
    // 100 gives 200 * 100 / 400 = 50. With range 1900 the share is 10, raised to 28. The 64-bit
    // product keeps long ranges from overflowing.
    if (range > 0)
        thumb = std::max(MinimumThumb, int(qint64(length) * s->pageStep / (range + s->pageStep)));
    // A bar shorter than the minimum thumb would otherwise leave a negative span for the position
    // below.
    thumb = std::min(thumb, length);
    // The thumb's start travels over the length left beside it, so at the maximum its end meets
    // the bar's end. In the 200 px example, position 150 of 300 puts it at 75 of 150.
    const int start = QStyle::sliderPositionFromValue(s->minimum, s->maximum, s->sliderPosition,
                                                      length - thumb, s->upsideDown);
    return vertical ? QRect(r.x(), r.y() + start, r.width(), thumb)
                    : QRect(r.x() + start, r.y(), thumb, r.height());
}

} // namespace

ScrollBarStyle::ScrollBarStyle(QStyle *base) : QProxyStyle(base) {}

void ScrollBarStyle::install()
{
    // A repeated call must not wrap the wrapper in another one.
    if (qobject_cast<ScrollBarStyle *>(QApplication::style()))
        return;
    // A fresh base is created by name because setStyle() deletes the style it replaces; the proxy
    // owns the new base, and the application owns the proxy.
    QApplication::setStyle(new ScrollBarStyle(QStyleFactory::create(QApplication::style()->name())));
}

int ScrollBarStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent:
        return Thickness;
    // The same minimum that thumbRect() applies, so code asking for the metric agrees with the
    // thumb drawn.
    case PM_ScrollBarSliderMin:
        return MinimumThumb;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int ScrollBarStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                              QStyleHintReturn *returnData) const
{
    // A click beside the thumb jumps there, as on the thin bars users know.
    if (hint == SH_ScrollBar_LeftClickAbsolutePosition)
        return true;
    // Without its own menu, the scroll bar leaves a context menu request to its parent.
    if (hint == SH_ScrollBar_ContextMenu)
        return false;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QRect ScrollBarStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                                     SubControl sub, const QWidget *widget) const
{
    const auto *s = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !s)
        return QProxyStyle::subControlRect(control, option, sub, widget);
    const QRect thumb = thumbRect(s);
    const bool vertical = s->orientation == Qt::Vertical;
    switch (sub) {
    case SC_ScrollBarAddLine:
    case SC_ScrollBarSubLine:
        return {}; // no arrow buttons
    case SC_ScrollBarGroove:
        return s->rect;
    case SC_ScrollBarSlider:
        return thumb;
    case SC_ScrollBarSubPage:
        return vertical
                   ? QRect(s->rect.left(), s->rect.top(), s->rect.width(), thumb.top() - s->rect.top())
                   : QRect(s->rect.left(), s->rect.top(), thumb.left() - s->rect.left(), s->rect.height());
    case SC_ScrollBarAddPage:
        // QRect's bottom() is top + height - 1, hence the + 1. With a bar of 0 to 199 and a thumb
        // of 75 to 124, this area starts at 125 and is 199 - 124 = 75 high, so the three areas
        // fill the bar without gap or overlap.
        return vertical ? QRect(s->rect.left(), thumb.bottom() + 1, s->rect.width(),
                                s->rect.bottom() - thumb.bottom())
                        : QRect(thumb.right() + 1, s->rect.top(), s->rect.right() - thumb.right(),
                                s->rect.height());
    default:
        return QProxyStyle::subControlRect(control, option, sub, widget);
    }
}

QStyle::SubControl ScrollBarStyle::hitTestComplexControl(ComplexControl control,
                                                         const QStyleOptionComplex *option, const QPoint &pos,
                                                         const QWidget *widget) const
{
    if (control != CC_ScrollBar)
        return QProxyStyle::hitTestComplexControl(control, option, pos, widget);
    // At either end of the range one page area is empty and contains no point, so it cannot be
    // hit.
    for (SubControl sub : {SC_ScrollBarSlider, SC_ScrollBarSubPage, SC_ScrollBarAddPage})
        if (subControlRect(control, option, sub, widget).contains(pos))
            return sub;
    return SC_None;
}

void ScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                        QPainter *painter, const QWidget *widget) const
{
    const auto *s = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !s) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // No groove: the pane shows through. Nothing to scroll, no thumb.
    if (s->maximum <= s->minimum)
        return;
    // Both conditions are needed: holding the button on a page area also sinks the bar, but must
    // not darken the thumb.
    const bool pressed = (s->state & State_Sunken) && (s->activeSubControls & SC_ScrollBarSlider);
    const bool hovered = s->state & State_MouseOver;
    // Only the painting is inset: a 10 px thick bar shows a 6 px thumb with radius 3, while the
    // full thickness still takes the mouse.
    QRectF thumb = QRectF(thumbRect(s)).adjusted(Inset, Inset, -Inset, -Inset);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0, 0, 0, pressed ? 140 : hovered ? 110 : 80));
    const qreal radius = std::min(thumb.width(), thumb.height()) / 2.0;
    painter->drawRoundedRect(thumb, radius, radius);
    painter->restore();
}
