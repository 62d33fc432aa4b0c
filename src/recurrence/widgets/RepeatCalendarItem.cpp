/*
 * Paints one grid cell and passes the mouse to the grid's model. The cell keeps only its number
 * and a pointer to the model, and asks for title, selection and press at paint time. A press sends
 * the number, a drag sends whether the pointer is still inside, and the release sends neither, so
 * the model has to remember which cell is held.
 */
#include "recurrence/widgets/RepeatCalendarItem.h"

#include "recurrence/RepeatCalendarModel.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"
#include "uikit/views/ShownText.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

RepeatCalendarItem::RepeatCalendarItem(RepeatCalendarModel *model, int number, QWidget *parent)
    : QWidget(parent), fontTitle(QMFont::SFUIDisplayRegular10()), colorTitle(QMColor::controlButtonText()),
      colorSelectTitle(QMColor::controlButtonSelectText()), m_model(model), m_number(number)
{
    // Qt then skips erasing the background, which is why paintEvent starts with its own white
    // fill.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QString RepeatCalendarItem::title() const
{
    return m_model->titleForNumber(m_number);
}

bool RepeatCalendarItem::isSelected() const
{
    return m_model->isSelected(m_number);
}

bool RepeatCalendarItem::isHighlighted() const
{
    return m_model->isHighlighted(m_number);
}

void RepeatCalendarItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    QPainterPath cell;
    cell.addRoundedRect(bounds, 1, 1);
    painter.fillPath(cell, Qt::white);
    const bool marked = isSelected() || isHighlighted();
    if (marked)
        painter.fillPath(cell, QMColor::rgb255(239, 240, 239));

    painter.setFont(fontTitle);
    painter.setPen(marked ? colorSelectTitle : colorTitle);
    const QFontMetricsF metrics(fontTitle);
    const qreal h = metrics.height() + 4;
    // Leaves 3 at either side and centres vertically: a cell 40 wide gives the title 34, the same
    // width it is elided to.
    const QRectF titleRect(3, (bounds.height() - h) / 2, bounds.width() - 6, h);
    painter.drawText(titleRect, Qt::AlignCenter,
                     ShownText::elided(title(), fontTitle, Qt::ElideRight, titleRect.width()));

    painter.setRenderHint(QPainter::Antialiasing, false);
    const QColor separator = QMColor::rgb255(195, 194, 195);
    // Drawing only the right and bottom lines keeps neighbours from doubling them; the outer edges
    // are left to the grid's frame.
    if (!m_model->isLastColumn(m_number))
        painter.fillRect(QRectF(bounds.width() - 1, 0, 1, bounds.height()), separator);
    if (!m_model->isLastRow(m_number))
        painter.fillRect(QRectF(0, bounds.height() - 1, bounds.width(), 1), separator);
}

void RepeatCalendarItem::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_model->mouseDown(m_number);
}

void RepeatCalendarItem::mouseMoveEvent(QMouseEvent *event)
{
    // Qt keeps sending moves to the widget where the press began, so the position can be negative
    // or beyond the cell's size.
    const QPointF p = event->position();
    // Edges count as inside.
    m_model->mouseDragged(p.x() >= 0 && p.x() <= width() && p.y() >= 0 && p.y() <= height());
}

void RepeatCalendarItem::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_model->mouseUp();
}
