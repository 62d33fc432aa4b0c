/*
 * Shows a grid model as child cells numbered from 1 to the model's item count, with a frame
 * painted by the grid itself. The model reports through its single changed callback, which
 * setModel takes over. A report repaints the cells, after rebuilding them if the count or the
 * frequency no longer matches what was built.
 */
#include "recurrence/widgets/RepeatCalendar.h"

#include "recurrence/widgets/RepeatCalendarItem.h"
#include "uikit/style/QMColor.h"

#include <QPainter>

RepeatCalendar::RepeatCalendar(QWidget *parent) : QWidget(parent)
{
    setModel(&m_ownModel);
}

void RepeatCalendar::setModel(RepeatCalendarModel *model)
{
    // The old model's callback captures this view, so it is cleared before the switch. Passing
    // null returns to the grid's own model.
    if (m_model && m_model != model)
        m_model->changed = nullptr;
    m_model = model ? model : &m_ownModel;
    m_model->changed = [this] { modelChanged(); };
    rebuildItems();
}

RepeatCalendarItem *RepeatCalendar::item(int number) const
{
    return number >= 1 && number <= m_items.size() ? m_items.at(number - 1) : nullptr;
}

QSize RepeatCalendar::sizeHint() const
{
    return m_model->gridSize().toSize();
}

void RepeatCalendar::modelChanged()
{
    if (m_items.size() != m_model->itemsCount() || m_builtFor != m_model->typeRepeatCalendar())
        rebuildItems();
    for (RepeatCalendarItem *cell : m_items)
        cell->update();
}

void RepeatCalendar::rebuildItems()
{
    qDeleteAll(m_items);
    m_items.clear();
    m_builtFor = m_model->typeRepeatCalendar();
    for (int number = 1; number <= m_model->itemsCount(); ++number) {
        auto *cell = new RepeatCalendarItem(m_model, number, this);
        cell->setGeometry(m_model->frameOfItem(number).toRect());
        cell->show();
        m_items.append(cell);
    }
    setFixedSize(m_model->gridSize().toSize());
    updateGeometry();
    update();
}

void RepeatCalendar::paintEvent(QPaintEvent *)
{
    if (m_items.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QMColor::rgb255(194, 193, 194), 1));
    // The half-pixel inset centres the one-pixel pen on whole pixels.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}
