#pragma once

#include "recurrence/RepeatCalendarModel.h"

#include <QList>
#include <QWidget>

class RepeatCalendarItem;

// The repeat grid: weekday, month-day or month cells in rows, framed by a
// rounded border. It shows a RepeatCalendarModel (its own, or the picker's)
// and rebuilds its cells when the model's configuration changes.
class RepeatCalendar : public QWidget
{
    Q_OBJECT
public:
    explicit RepeatCalendar(QWidget *parent = nullptr);

    // Shows model instead of the grid's own; the model must outlive the grid.
    void setModel(RepeatCalendarModel *model);
    RepeatCalendarModel *model() const { return m_model; }

    const QList<RepeatCalendarItem *> &items() const { return m_items; }
    RepeatCalendarItem *item(int number) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void modelChanged();
    void rebuildItems();

    RepeatCalendarModel m_ownModel;
    RepeatCalendarModel *m_model = &m_ownModel;
    QList<RepeatCalendarItem *> m_items;
    RecurrenceFrequency m_builtFor = RecurrenceFrequency::Daily;
};
