/*
 * Draws a push button itself: the bezel from QMButtonCell, then icon and title centred as one
 * group. sizeHint and paintEvent use the same widths and gap, so a change to one needs the same
 * change in the other.
 */
#include "uikit/fields/QMButton.h"

#include "uikit/fields/QMButtonCell.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QPainter>

namespace
{
constexpr int kHeight = 28;
constexpr int kPadding = 14;
constexpr int kIconGap = 6;
} // namespace

QMButton::QMButton(QWidget *parent) : QMButton(QString(), parent) {}

QMButton::QMButton(const QString &title, QWidget *parent)
    : QPushButton(title, parent), m_titleColor(QMColor::standartTextColor())
{
    setFont(QMFont::SFUIDisplayRegular14());
    setFlat(true);
    // The button can be reached with Tab, but a click does not take the focus from another field.
    setFocusPolicy(Qt::TabFocus);
}

void QMButton::setTitleColor(const QColor &color)
{
    m_titleColor = color;
    update();
}

QSize QMButton::sizeHint() const
{
    int w = fontMetrics().horizontalAdvance(text()) + 2 * kPadding;
    // The gap counts only between an icon and a title. A title 50 wide with a 16-wide icon gives
    // 50 + 28 + 16 + 6 = 100.
    if (!icon().isNull())
        w += iconSize().width() + (text().isEmpty() ? 0 : kIconGap);
    return {w, kHeight};
}

QSize QMButton::minimumSizeHint() const
{
    return sizeHint();
}

void QMButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF bounds = rect();
    QMButtonCell::drawBezelWithFrame(p, bounds, isDown());

    // Icon and title centred together.
    const QString title = text();
    const int textW = fontMetrics().horizontalAdvance(title);
    const bool hasIcon = !icon().isNull();
    const int iconW = hasIcon ? iconSize().width() : 0;
    const int gap = hasIcon && !title.isEmpty() ? kIconGap : 0;
    const qreal total = textW + iconW + gap;
    // At the hinted width this leaves kPadding on each side: (100 - 72) / 2 = 14. In a narrower
    // button x can turn negative.
    qreal x = (bounds.width() - total) / 2;
    if (hasIcon) {
        const QSize is = iconSize();
        const QRect iconRect(qRound(x), (height() - is.height()) / 2, is.width(), is.height());
        icon().paint(&p, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
        x += iconW + gap;
    }
    if (!title.isEmpty()) {
        QColor color = m_titleColor;
        // Halving the colour's own alpha keeps a translucent title proportionally fainter when
        // disabled.
        if (!isEnabled())
            color.setAlphaF(color.alphaF() * 0.5);
        p.setPen(color);
        p.setFont(font());
        p.drawText(QRectF(x, 0, textW + 1, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter, title);
    }
}
