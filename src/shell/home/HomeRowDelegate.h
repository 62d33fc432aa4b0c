#pragma once

#include "shell/home/HomeCellLayout.h"
#include "shell/home/HomeRows.h"
#include "tasks/table/TaskRowDelegate.h"

#include <QPixmap>

// Draws the rows of the dashboard's two tables from their task-table model:
// a record row white (in the selection grey while selected), a day header
// or "No events" grey, a hairline under each row's cell; an overdue task
// with its check box, title, project and due date, a week task or project
// with its title (struck through when done), project, time or "All day"
// and icon. Heights come from HomeRows. A click on an overdue task's check
// box ticks it as in every task table.
class HomeRowDelegate : public TaskRowDelegate
{
    Q_OBJECT
public:
    enum class Table { Overdue, Week };

    // The pictures of the dashboard's cells, from the shared icon set.
    struct Images {
        QPixmap overdue;     // the overdue check box
        QPixmap overdueDone; // the same, on
        QPixmap todoAllDay;
        QPixmap projectAllDay;
    };

    explicit HomeRowDelegate(Table table, QObject *parent = nullptr);

    Table table() const { return m_table; }
    void setImages(const Images &images) { m_images = images; }
    const Images &images() const { return m_images; }

    // The row's height in this table.
    int heightOf(const HomeRows::Row &row) const;
    // The left indent of a row's cell: an overdue task's check box sits
    // near the edge; any other cell's text lines up with the column title.
    int cellInset(const HomeRows::Row &row) const;
    // The cell of a row drawn at rowRect: the row less its indent.
    QRect cellRect(const QRect &rowRect, const HomeRows::Row &row) const;
    // The frames of a cell of that size, as drawn.
    HomeCellLayout::OverdueCell overdueCell(const HomeRows::Row &row, const QSize &cell) const;
    HomeCellLayout::WeekCell weekCell(const HomeRows::Row &row, const QSize &cell) const;
    // The row's background: white for a record row not selected, else the
    // selection grey.
    static QColor backgroundColor(const HomeRows::Row &row, bool selected);
    // The colour of a record's title.
    static QColor titleColor(bool selected);
    // The all-day icon of a week row; none for a timed task.
    QPixmap weekImage(const HomeRows::Row &row) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    QRect checkBoxRect(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    void paintOverdueTask(QPainter &p, const QRect &cell, EntityTask *task, bool selected) const;
    void paintWeekRecord(QPainter &p, const QRect &cell, const HomeRows::Row &row, bool selected) const;

    Table m_table;
    Images m_images;
};
