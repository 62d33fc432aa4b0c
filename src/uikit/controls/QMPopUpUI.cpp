/*
 * Draws a pop-up field and works out where its parts lie. No rectangle is cached; each is computed
 * from the widget's size and the stored settings when asked for. popupCellRect places the
 * separator, the separator's x ends the title unless the arrows follow it, and the image decides
 * where the title starts, so a change to one moves the parts that depend on it. Mouse presses only
 * switch the highlight; keys go to KeyboardClick first and to QWidget if it does not take them.
 */
#include "uikit/controls/QMPopUpUI.h"

#include "uikit/controls/KeyboardClick.h"
#include <QKeyEvent>

#include "uikit/controls/ControlPainting.h"
#include "uikit/style/ImageRegistry.h"
#include "uikit/style/KitImages.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"
#include "uikit/views/ShownText.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

QMPopUpUI::QMPopUpUI(QWidget *parent)
    : QWidget(parent), m_textColor(QMColor::standartTextGrayColor()),
      m_popupArrowImage(ImageRegistry::pixmap(QLatin1String(KitImages::ArrowDown))),
      m_font(QMFont::SFUIDisplayRegular14())
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::TabFocus);
}

void QMPopUpUI::setTitle(const QString &title)
{
    m_title = title;
    update();
}

void QMPopUpUI::setDrawingBorder(bool draws)
{
    m_drawingBorder = draws;
    update();
}

QRectF QMPopUpUI::popupCellRect() const
{
    const qreal w = width(), h = height();
    // Without the section the cell is empty but lies at the right edge, so the separator's x lets
    // the title run up to there.
    if (!m_drawingPopupSection)
        return {w, 0, 0, h};
    // The extra 1 is the separator's column: at width 100 and a section of 23, x is 76 and the
    // cell 24 wide.
    const qreal x = w - 1 - m_popupWidth;
    return {x, 0, w - x, h};
}

QRectF QMPopUpUI::seperatorRect() const
{
    const QRectF cell = popupCellRect();
    return {cell.x(), 1, m_drawingPopupSection ? 1.0 : 0.0, height() - 2.0};
}

QRectF QMPopUpUI::popupArrowImageRect() const
{
    const qreal w = width(), h = height();
    return {w - kPopupArrowImageSize.width() - kPopupImageIndent, (h - kPopupArrowImageSize.height()) / 2 + 2,
            kPopupArrowImageSize.width(), kPopupArrowImageSize.height()};
}

QRectF QMPopUpUI::imageRect() const
{
    const qreal h = height();
    // Without imageSizing the image is scaled to a square as high as the control.
    if (!m_imageSizing)
        return {0, 0, h, h};
    const QSizeF s = m_image.deviceIndependentSize();
    return {0, (h - s.height()) / 2, s.width(), s.height()};
}

QRectF QMPopUpUI::titleRect() const
{
    const qreal th = QFontMetricsF(m_font).height() + 4;
    const qreal x = m_image.isNull() ? kTextIndent : imageRect().right() + 18;
    if (m_arrowsAfterTitle) {
        // As the kit's pop-up button: room for the arrows and their gap.
        const qreal room = width() - x - 7 - 10;
        // At width 100 and x 2 the room is 81: a title of 50 keeps 50, one of 120 gets 81 and is
        // elided when painted.
        const qreal title = std::min(ShownText::advance(m_title, m_font, room), room);
        // The room goes negative in a very narrow control, hence the floor at 0.
        return {x, (height() - th) / 2, std::max<qreal>(0, title), th};
    }
    return {x, (height() - th) / 2 + 2, seperatorRect().x() - kTextIndent - x, th};
}

QRectF QMPopUpUI::arrowsAfterTitleUpRect() const
{
    const QRectF title = titleRect();
    // Rounded up to a whole pixel: a title ending at 52.4 puts the arrows at 63.
    return {std::ceil(title.right() + 10), height() / 2.0 - 6, 7, 4};
}

void QMPopUpUI::setArrowsAfterTitle(bool after)
{
    m_arrowsAfterTitle = after;
    update();
}

QSize QMPopUpUI::sizeHint() const
{
    const int titleWidth = int(std::ceil(ShownText::advance(m_title, m_font, ShownText::WidestLine)));
    // 28 is the default section of 23, the separator's 1 and kTextIndent on both sides: a text of
    // 60 gives 88, which leaves titleRect 60 again. An image is not counted.
    return {titleWidth + 28, 26};
}

void QMPopUpUI::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPainterPath body = ControlPainting::bodyPath(rect());
    // A set background replaces the gradient and leaves out the pressed look; with alpha 0 no body
    // is painted.
    if (m_backgroundColor) {
        if (m_backgroundColor->alpha() > 0)
            ControlPainting::paintBody(p, body, m_backgroundColor);
    } else {
        ControlPainting::paintBody(p, body);
        if (m_highlighted)
            ControlPainting::paintPressed(p, body);
    }
    if (m_drawingBorder)
        ControlPainting::paintBorder(p, body);
    if (m_arrowsAfterTitle) {
        const qreal dpr = devicePixelRatioF();
        const QPixmap up = ImageRegistry::pixmap(QLatin1String(KitImages::ArrowUp), dpr);
        const QPixmap down = ImageRegistry::pixmap(QLatin1String(KitImages::ArrowDown), dpr);
        const QRectF upRect = arrowsAfterTitleUpRect();
        p.drawPixmap(upRect, up, QRectF(up.rect()));
        p.drawPixmap(upRect.translated(0, 8), down, QRectF(down.rect()));
    } else if (!m_popupArrowImage.isNull() && m_drawingPopupSection) {
        p.drawPixmap(popupArrowImageRect(), m_popupArrowImage, QRectF(m_popupArrowImage.rect()));
    }
    if (m_drawingPopupSeperator && m_drawingBorder)
        ControlPainting::paintDivider(p, seperatorRect());
    if (!m_image.isNull())
        p.drawPixmap(imageRect(), m_image, QRectF(m_image.rect()));
    const QRectF title = titleRect();
    if (title.width() > 0) {
        p.setFont(m_font);
        p.setPen(m_textColor);
        p.drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
                   ShownText::elided(m_title, m_font, Qt::ElideRight, title.width()));
    }
    // Painted last, so the veil covers the arrows, image and title too.
    if (!m_active)
        ControlPainting::paintVeil(p, rect());
}

void QMPopUpUI::mousePressEvent(QMouseEvent *event)
{
    // The control takes the press; it never reaches the window behind.
    event->accept();
    m_highlighted = true;
    update();
}

void QMPopUpUI::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    m_highlighted = false;
    update();
}

void QMPopUpUI::keyPressEvent(QKeyEvent *event)
{
    if (!KeyboardClick::handle(this, event, QRectF(rect()).center()))
        QWidget::keyPressEvent(event);
}
