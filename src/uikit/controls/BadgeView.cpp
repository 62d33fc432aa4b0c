/*
 * Sizes and paints a pill holding one or two counts. The value setters store the numbers and then
 * go through setBadgeState, which asks for a new layout and a repaint. sizeText and paintEvent
 * both read the stored state and use digitFont, so the measured box fits the digits drawn.
 */
#include "uikit/controls/BadgeView.h"

#include "uikit/controls/BadgePainting.h"
#include "uikit/style/KitImages.h"
#include "uikit/style/PFImage.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QPainter>
#include <algorithm>

using BadgePainting::drawNumber;
using BadgePainting::pill;
using BadgePainting::textSize;

BadgeView::BadgeView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

QFont BadgeView::digitFont()
{
    // Readable on the dark sidebar: a medium face, not a light 10 px one.
    return QMFont::SFUIDisplayMedium11();
}

void BadgeView::setSingleValue(qint64 value)
{
    // A single number lives in the right value; the left one keeps its old count, which is not
    // drawn in this state.
    m_rightValue = value;
    setBadgeState(Single);
}

void BadgeView::setValueLeft(qint64 left, qint64 right)
{
    m_leftValue = left;
    m_rightValue = right;
    setBadgeState(Pair);
}

void BadgeView::setBadgeState(int state)
{
    m_badgeState = state;
    updateGeometry();
    update();
}

QSize BadgeView::sizeText() const
{
    const QFont font = BadgeView::digitFont();
    const QSizeF right = textSize(font, m_rightValue);
    if (m_badgeState == Single)
        return QSizeF(right.width() + 12, right.height() + 2).toSize();
    if (m_badgeState == Pair) {
        const QSizeF left = textSize(font, m_leftValue);
        // Texts 14 and 7 wide and 13 high need 14 + 12 + 7 + 12 = 45 by 15.
        return QSizeF(right.width() + 12 + left.width() + 12, std::max(left.height(), right.height()) + 2)
            .toSize();
    }
    return {15, 17};
}

void BadgeView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = width(), h = height(), m = w / 2;
    const QFont font = BadgeView::digitFont();
    if (m_badgeState == Single) {
        pill(p, KitImages::SidebarBundleSingle, 10, 12).drawInRect(p, QRectF(0, 0, w, h));
        drawNumber(p, QRectF(0, -0.5, w, h), m_rightValue, font, Qt::white);
    } else if (m_badgeState == Pair) {
        pill(p, KitImages::SidebarBundleLeft, 11, 2).drawInRect(p, QRectF(1, 0, m, h));
        // At width 40 the left half covers 1 to 21 and the right 20 to 39. They overlap by a
        // point, so both numbers are drawn after the halves.
        pill(p, KitImages::SidebarBundleRight, 2, 11).drawInRect(p, QRectF(m, 0, m - 1, h));
        drawNumber(p, QRectF(1, -0.5, m, h), m_leftValue, font, KitImages::sidebarBadgeFill());
        drawNumber(p, QRectF(m - 1, -0.5, m, h), m_rightValue, font, Qt::white);
    }
}
