/*
 * Draws a two-part button and routes mouse and key input to click() or showMenu(). The split hangs
 * on popupCellRect(): its left edge places the divider, limits the title and the main cell, and
 * decides which part a press or release belongs to. A press sets m_highlighted and m_pointer,
 * moves update the pointer and repaint, and the release acts by its own position. Keys take the
 * same path as a synthetic click on the main part.
 */
#include "uikit/controls/DrawnSplitButton.h"

#include "uikit/controls/KeyboardClick.h"
#include <QKeyEvent>

#include "uikit/controls/ControlPainting.h"
#include "uikit/style/MYBezierPath.h"
#include "uikit/style/QMColor.h"
#include "uikit/views/ShownText.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

DrawnSplitButton::DrawnSplitButton(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::TabFocus);
}

void DrawnSplitButton::keyPressEvent(QKeyEvent *event)
{
    // The middle of the text cell lies left of the drop-down section, so a key runs click() and
    // not the menu.
    if (!KeyboardClick::handle(this, event, textCellRect().center()))
        QWidget::keyPressEvent(event);
}

DrawnSplitButton::~DrawnSplitButton() = default;

void DrawnSplitButton::setDrawingPopupSection(bool draws)
{
    m_drawingPopupSection = draws;
    update();
}

void DrawnSplitButton::setButtonMenu(QMenu *menu)
{
    // Later: the old menu may be the one whose item is being handled.
    if (m_menu)
        m_menu->deleteLater();
    // The new menu must differ from the current one, which was just scheduled for deletion. m_menu
    // is a QPointer, so it turns null if the menu is destroyed elsewhere, and showMenu() then does
    // nothing.
    m_menu = menu;
}

QRectF DrawnSplitButton::imageRect() const
{
    const QSizeF s = imageSize();
    return {leftIndent(), (height() - s.height()) / 2, s.width(), s.height()};
}

QRectF DrawnSplitButton::popupArrowImageRect() const
{
    const QSizeF s = kPopupArrowImageSize;
    return {width() - s.width() - kPopupImageIndent, (height() - s.height()) / 2, s.width(), s.height()};
}

QRectF DrawnSplitButton::popupCellRect() const
{
    const qreal w = width(), h = height();
    // A hidden section becomes an empty cell at the right edge. No position that passes isInside()
    // lies beyond it, so each release inside runs click().
    if (!m_drawingPopupSection)
        return {w, 0, 0, h};
    // At width 200 and popup width 27 the cell starts at 172 and is 28 wide, reaching the right
    // edge.
    return {w - 1 - m_popupWidth, 0, m_popupWidth + 1, h};
}

QRectF DrawnSplitButton::seperatorRect() const
{
    return {popupCellRect().x(), 1, m_drawingPopupSection ? 1.0 : 0.0, height() - 2.0};
}

QRectF DrawnSplitButton::textCellRect() const
{
    return {0, 0, popupCellRect().x() - 1, qreal(height())};
}

QRectF DrawnSplitButton::titleRect() const
{
    const qreal th = QFontMetricsF(font()).height() + 4;
    const qreal x = imageRect().right() + kTextIndent;
    return {x, (height() - th) / 2 + titleShift(), seperatorRect().x() - kTextIndent - x, th};
}

int DrawnSplitButton::fittedWidth() const
{
    // Adds up the parts that titleRect() leaves out, plus the title. With the default indent,
    // image and popup width of 27 (9 + 9 + 9), a title 60 wide gives 7 + 10 + 18 + 1 + 27 + 2 + 60
    // = 125, and titleRect() is then 62 wide.
    qreal w = leftIndent() + imageSize().width() + 2 * kTextIndent + (m_drawingPopupSection ? 1 : 0);
    if (m_drawingPopupSection)
        w += 2 * kPopupImageIndent + kPopupArrowImageSize.width();
    w += 2 + ShownText::advance(m_title, font(), ShownText::WidestLine);
    return std::min(kMaxWidth, int(std::ceil(w)));
}

void DrawnSplitButton::sizeToFit()
{
    m_fittedWidth = fittedWidth();
    resize(m_fittedWidth, height() > 0 ? height() : sizeHint().height());
    updateGeometry();
    update();
}

QSize DrawnSplitButton::sizeHint() const
{
    // The width stays as sizeToFit() last left it, so a new title changes the hint only after
    // another call; before the first call (-1) it is measured each time.
    return {m_fittedWidth >= 0 ? m_fittedWidth : fittedWidth(), 26};
}

void DrawnSplitButton::showMenu()
{
    if (m_menu)
        m_menu->popup(mapToGlobal(menuPosition()));
}

bool DrawnSplitButton::isInside(const QPointF &pos) const
{
    return pos.x() >= 0 && pos.x() <= width() && pos.y() >= 0 && pos.y() <= height();
}

void DrawnSplitButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_highlighted = true;
    m_enteredItem = true;
    m_pointer = event->position();
    update();
}

void DrawnSplitButton::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_highlighted)
        return;
    m_pointer = event->position();
    const bool inside = isInside(m_pointer);
    if (inside != m_enteredItem)
        m_enteredItem = inside;
    // The pressed part follows the pointer between the two parts.
    update();
}

void DrawnSplitButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_highlighted) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_pointer = event->position();
    m_enteredItem = isInside(m_pointer);
    // The press ends before the command runs, so whatever click() or the menu opens already finds
    // the button released.
    m_highlighted = false;
    update();
    if (!m_enteredItem)
        return;
    if (m_pointer.x() > popupCellRect().x())
        showMenu();
    else
        click();
}

void DrawnSplitButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPainterPath body = ControlPainting::bodyPath(rect());
    ControlPainting::paintBody(p, body);
    if (m_highlighted) {
        const QRectF part = m_pointer.x() > popupCellRect().x() ? popupCellRect() : textCellRect();
        const QPainterPath path =
            MYBezierPath::bezierPathWithRoundedRect(part, MYBezierPath::MaxXMinY | MYBezierPath::MaxXMaxY,
                                                    {ControlPainting::kRadius, ControlPainting::kRadius});
        // Everything stays inside the rounded body.
        p.save();
        p.setClipPath(body);
        ControlPainting::paintPressed(p, path);
        p.restore();
    }
    ControlPainting::paintBorder(p, body);
    if (!m_image.isNull())
        p.drawPixmap(imageRect(), m_image, QRectF(m_image.rect()));
    if (!m_popupArrowImage.isNull() && m_drawingPopupSection)
        p.drawPixmap(popupArrowImageRect(), m_popupArrowImage, QRectF(m_popupArrowImage.rect()));
    if (m_drawingPopupSection)
        ControlPainting::paintDivider(p, seperatorRect());
    const QRectF title = titleRect();
    if (title.width() > 0) {
        p.setFont(font());
        p.setPen(m_textColor);
        p.drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
                   ShownText::elided(m_title, font(), Qt::ElideRight, title.width()));
    }
    // Painted last, so that the veil covers the icon and the title too.
    if (!m_active)
        ControlPainting::paintVeil(p, rect());
}
