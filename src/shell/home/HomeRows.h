#pragma once

#include "store/DBWorker.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <vector>

class EntityProject;
class EntityTask;
struct TaskTableRow;

// What the dashboard's overdue and week tables show for each of their rows,
// without any widget: heights, texts and colours. A row is one element of
// the store's overdue or week block: a day, a task, a project or the text
// "No events".
class HomeRows
{
public:
    using Row = DBWorker::BlockRow;

    // The block row a task-table row shows (the tables' model holds them as
    // task-table rows).
    static Row blockRow(const TaskTableRow &row);

    static EntityTask *task(const Row &row);
    static EntityProject *project(const Row &row);
    // A task or a project: the rows that draw as selectable.
    static bool isRecord(const Row &row) { return task(row) || project(row); }

    // A task may be ticked, edited from the menu and deleted unless it
    // belongs to a calendar that refuses changes. A task never linked to a
    // calendar carries no flag and stays changeable.
    static bool allowsContentModifications(const EntityTask *task);
    // The calendar named by the read-only alert: its current title when the
    // calendar is known, else the title stored on the task.
    static QString readOnlyCalendarTitle(const EntityTask *task);

    // Overdue table: a task with a project title 85, another task 60,
    // anything else 53.
    static int overdueRowHeight(const Row &row);
    // Week table: a task with a titled project 85, a task without project
    // 60, a project 60, a day 30, anything else (an untitled project's task
    // too) 53.
    static int weekRowHeight(const Row &row);
    static int overdueTableHeight(const std::vector<Row> &rows);
    static int weekTableHeight(const std::vector<Row> &rows);

    // The overdue row's date: none without a due date, "Yesterday" for a due
    // date in yesterday, else the medium date (a ToDo) or the medium date
    // and time.
    static QString overdueDateText(const EntityTask *task, const QDateTime &now);
    // The same as a date and a time part (the time empty for a ToDo and for
    // "Yesterday"), for a cell that puts them on two lines when narrow.
    struct DateParts {
        QString date;
        QString time;
        QString joined() const { return time.isEmpty() ? date : date + QStringLiteral(", ") + time; }
    };
    static DateParts overdueDateParts(const EntityTask *task, const QDateTime &now);
    // "WED, TODAY", "THU, TOMORROW", "FRI, MAR 13, 2026".
    static QString weekHeaderText(const QDateTime &day, const QDateTime &now);
    // The time with seconds in the locale's order ("3:05:00 PM").
    static QString mediumTimeText(const QDateTime &date);

    enum class DateStyle { Gray, Blue, Red };
    enum class Icon { None, TodoAllDay, ProjectAllDay };
    // What a week cell shows for a task or a project.
    struct WeekEvent {
        QString title;
        QString dateText;
        QString detail;
        DateStyle dateStyle = DateStyle::Gray;
        Icon icon = Icon::None;
        bool done = false;
    };
    static WeekEvent weekEvent(const Row &row, const QDateTime &now);
    static QColor dateColor(DateStyle style);
};
