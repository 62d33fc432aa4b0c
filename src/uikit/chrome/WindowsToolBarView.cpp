/*
 * Paints a window's title bar and keeps its title centred and cut to fit. The bar keeps the whole
 * title and gives the label only the part that fits, so a wider bar can show more of it again. A
 * new title, a new label and a resize all end in showTitle, which measures with the label's
 * current font and width; both must be set before it runs.
 */
#include "uikit/chrome/WindowsToolBarView.h"

#include "uikit/chrome/FramelessWindow.h"
#include "uikit/fields/ControlLook.h"
#include "uikit/fields/Label.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"
#include "uikit/style/QMShadow.h"
#include "uikit/views/ShownText.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <algorithm>

WindowsToolBarView::WindowsToolBarView(QWidget *parent) : QWidget(parent)
{
    FramelessWindow::setDragArea(this);
    auto *label = new Label(this);
    label->setAlignment(Qt::AlignCenter);
    // Presses on the title pass through the label to the bar, which is the drag area.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    setLabelTitle(label);

    // The bar's soft shadow on the content under it.
    const QMShadow barShadow = QMShadow::shadowWith(1, 0, 5, QColor(0, 0, 0, qRound(0.05 * 255)));
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(barShadow.color);
    shadow->setOffset(barShadow.widgetOffset());
    shadow->setBlurRadius(barShadow.blurRadius);
    setGraphicsEffect(shadow);
}

void WindowsToolBarView::setLabelTitle(Label *label)
{
    m_labelTitle = label;
    if (!label)
        return;
    label->setFont(QMFont::SFUIDisplaySemibold14());
    label->setTextColor(QMColor::standartTextColor());
    showTitle();
    placeTitle();
}

void WindowsToolBarView::setTitle(const QString &title)
{
    m_title = title;
    showTitle();
}

void WindowsToolBarView::showTitle()
{
    // A title longer than the room ends in an ellipsis.
    if (m_labelTitle) {
        // A bar 160 points wide or less leaves its own label no width; only ShownText::WidestLine
        // limits the text then.
        const int room = m_labelTitle->width() > 0 ? m_labelTitle->width() : QWIDGETSIZE_MAX;
        m_labelTitle->setText(ShownText::elided(m_title, m_labelTitle->font(), Qt::ElideRight,
                                                std::min<qreal>(room, ShownText::WidestLine)));
        m_labelTitle->setToolTip(m_labelTitle->text() == m_title ? QString() : m_title);
    }
}

void WindowsToolBarView::placeTitle()
{
    // Equal margins keep the title centred on the whole bar: a width of 400 leaves the label 240.
    // A label with another parent is not moved.
    if (m_labelTitle && m_labelTitle->parentWidget() == this)
        m_labelTitle->setGeometry(rect().adjusted(80, 0, -80, 0));
    showTitle();
}

void WindowsToolBarView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeTitle();
}

void WindowsToolBarView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF r = rect();
    p.fillRect(r, ControlLook::toolBarGradient(r));
    p.fillRect(r, QColor(255, 255, 255, qRound(0.85 * 255)));
    // The outline with its faint grey shadow one point to the left.
    const QRectF line = r.adjusted(0.5, 0.5, -0.5, -0.5);
    const QMShadow outlineShadow = QMShadow::shadowWith(0, -1, 0, QMColor::rgb255(184, 182, 182, 0.3));
    // The shadow line goes first, so that the divider covers it where the two meet.
    p.setPen(QPen(outlineShadow.color, 1));
    p.drawRect(line.translated(outlineShadow.widgetOffset()));
    p.setPen(QPen(QMColor::divider(), 1));
    p.drawRect(line);
}
