/*
 * Measures and paints a flat button made of an image and a title. The constructor sets the same
 * titleFont that fittingWidth measures with, so the width fits the drawn title as long as the
 * widget's font is left alone.
 */
#include "uikit/chrome/ButtonHome.h"

#include "uikit/fields/ButtonHomeCell.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

ButtonHome::ButtonHome(QWidget *parent) : QAbstractButton(parent)
{
    setFont(titleFont());
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

QFont ButtonHome::titleFont()
{
    return QMFont::SFUIDisplayMedium14();
}

QColor ButtonHome::titleColor()
{
    return QMColor::rgb255(177, 193, 206);
}

void ButtonHome::setImage(const QPixmap &image)
{
    m_image = image;
    // This only repaints. A new image can change fittingWidth, which the caller has to ask for
    // again.
    update();
}

int ButtonHome::fittingWidth() const
{
    const qreal titleWidth = QFontMetricsF(titleFont()).horizontalAdvance(text());
    // Counted in points, not pixels: a 32 pixel wide image with a device pixel ratio of 2 counts
    // as 16.
    const qreal imageWidth = m_image.isNull() ? 0 : m_image.deviceIndependentSize().width();
    // Rounded up so that the title is not cut: 70.3 for the title and 16 for the image give 107.3,
    // so 108. The 10 is added even without an image.
    return int(std::ceil(titleWidth + (imageWidth + 10) + 11));
}

void ButtonHome::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QColor color = titleColor();
    if (isDown())
        color = color.lighter(125);
    ButtonHomeCell::draw(p, size(), m_image, text(), font(), color);
}
