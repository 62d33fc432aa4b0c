/*
 * Turns one element of the store's overdue or week block into the height, texts and colours its
 * table row is drawn with. Nothing here keeps state: the row comes in as a variant, task() and
 * project() pick out the record, and the answer follows from what they find. blockRow() leads in
 * from the tables' own rows. Days are compared in local time, against the now the caller passes.
 */
#include "shell/home/HomeRows.h"

#include "model/QMDate.h"
#include "platform/Localization.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"
#include "store/TaskValues.h"
#include "tasks/table/TaskDeleteFlow.h"
#include "tasks/table/TaskTableRow.h"
#include "uikit/style/QMColor.h"

#include <QLocale>

// Null for a row that holds anything but a task, so callers test the pointer and never the
// variant's type.
EntityTask *HomeRows::task(const Row &row)
{
    const auto *t = std::get_if<EntityTask *>(&row);
    return t ? *t : nullptr;
}

EntityProject *HomeRows::project(const Row &row)
{
    const auto *p = std::get_if<EntityProject *>(&row);
    return p ? *p : nullptr;
}

// A null task is refused, so the result of task() can be passed in unchecked.
bool HomeRows::allowsContentModifications(const EntityTask *task)
{
    return task && !task->isReadOnly();
}

QString HomeRows::readOnlyCalendarTitle(const EntityTask *task)
{
    // The calendar's current title, or the one the task kept when the
    // calendar is gone: as every task table names it.
    return TaskDeleteFlow::readOnlyCalendarTitle(task);
}

// Text is tested first and wins over whatever the item holds. A row that matches nothing becomes
// an empty text, which both tables give 53 points.
HomeRows::Row HomeRows::blockRow(const TaskTableRow &row)
{
    if (row.text)
        return *row.text;
    if (EntityTask *t = row.task())
        return t;
    if (EntityProject *p = row.project())
        return p;
    if (const auto *day = std::get_if<QDateTime>(&row.item))
        return *day;
    return QString();
}

namespace
{
bool hasTitledProject(const EntityTask *t)
{
    // Asked of every overdue row when the dashboard shows: no copy of the title.
    const EntityProject *p = t->project();
    return p && !p->textRef(EntityProject::Attr::title).isEmpty();
}
} // namespace

int HomeRows::overdueRowHeight(const Row &row)
{
    if (const EntityTask *t = task(row))
        return hasTitledProject(t) ? 85 : 60;
    return 53;
}

int HomeRows::weekRowHeight(const Row &row)
{
    if (const EntityTask *t = task(row)) {
        // Told apart before hasTitledProject(), which answers false both without a project (60)
        // and with an untitled one (53).
        if (!t->project())
            return 60;
        return hasTitledProject(t) ? 85 : 53;
    }
    if (project(row))
        return 60;
    if (std::holds_alternative<QDateTime>(row))
        return 30;
    return 53;
}

// The sum of the row heights: tasks of 85 and 60 give 145, an empty list 0.
int HomeRows::overdueTableHeight(const std::vector<Row> &rows)
{
    int h = 0;
    for (const Row &r : rows)
        h += overdueRowHeight(r);
    return h;
}

int HomeRows::weekTableHeight(const std::vector<Row> &rows)
{
    int h = 0;
    for (const Row &r : rows)
        h += weekRowHeight(r);
    return h;
}

QString HomeRows::mediumTimeText(const QDateTime &date)
{
    QString format = QLocale().timeFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1Char('s'))) {
        // With "h:mm AP" the minutes start at 2, so ":ss" goes in at 4 and gives "h:mm:ss AP". A
        // format without "mm" stays as it is.
        const int m = format.lastIndexOf(QStringLiteral("mm"));
        if (m >= 0)
            format.insert(m + 2, QStringLiteral(":ss"));
    }
    return QLocale().toString(date.toLocalTime().time(), format);
}

HomeRows::DateParts HomeRows::overdueDateParts(const EntityTask *task, const QDateTime &now)
{
    if (!task || !task->dueDate().isValid())
        return {};
    const QDateTime due = task->dueDate();
    // Calendar days count, not 24 hours: due at 00:10 yesterday is still "Yesterday" at 23:50
    // today. Tested before the type, so a timed task loses its time here too.
    if (due.toLocalTime().date() == now.toLocalTime().date().addDays(-1))
        return {QMLocalized("Yesterday"), QString()};
    if (task->type() == TaskType::ToDo)
        return {QMDate::mediumDateText(due), QString()};
    return {QMDate::mediumDateText(due), mediumTimeText(due)};
}

QString HomeRows::overdueDateText(const EntityTask *task, const QDateTime &now)
{
    return overdueDateParts(task, now).joined();
}

QString HomeRows::weekHeaderText(const QDateTime &day, const QDateTime &now)
{
    const QDate d = day.toLocalTime().date();
    const QDate today = now.toLocalTime().date();
    QString which;
    if (d == today)
        which = QMLocalized("Today");
    else if (d == today.addDays(1))
        which = QMLocalized("Tomorrow");
    else
        which = QMDate::mediumDateText(day);
    return (QLocale().toString(d, QStringLiteral("ddd")) + QStringLiteral(", ") + which).toUpper();
}

HomeRows::WeekEvent HomeRows::weekEvent(const Row &row, const QDateTime &now)
{
    WeekEvent e;
    if (const EntityTask *t = task(row)) {
        e.title = t->title();
        const QDateTime due = t->dueDate();
        // Without a due date the text stays empty, even when the task has a start date.
        if (due.isValid()) {
            if (t->type() == TaskType::ToDo) {
                e.dateText = QMLocalized("All day");
                e.icon = Icon::TodoAllDay;
                e.dateStyle = DateStyle::Blue;
            } else {
                // An Email/Call is a moment: its due time. Any other timed
                // task starts at its start time; without one it still has
                // its due time to show.
                const QDateTime shown =
                    t->type() == TaskType::EmailCall || !t->startDate().isValid() ? due : t->startDate();
                e.dateText = QMDate::shortTimeText(shown);
                // Red follows the due time although the start is shown: a task from 9:00 to 11:00
                // reads 9:00 in grey at 10:00 and turns red after 11:00, unless done.
                if (due < now && t->status() != TaskStatus::Done)
                    e.dateStyle = DateStyle::Red;
            }
        }
        e.detail = t->project() ? t->project()->title() : QString();
        e.done = t->status() == TaskStatus::Done;
    } else if (const EntityProject *p = project(row)) {
        // A project's own dates are not read, and its detail stays empty.
        e.title = p->title();
        e.icon = Icon::ProjectAllDay;
        e.dateText = QMLocalized("All day");
        e.dateStyle = DateStyle::Blue;
        e.done = p->status() == TaskStatus::Done;
    }
    // A day or text row leaves with the defaults: empty texts, grey, no icon, not done.
    return e;
}

QColor HomeRows::dateColor(DateStyle style)
{
    switch (style) {
    case DateStyle::Blue:
        return QMColor::controlButtonSelectText();
    case DateStyle::Red:
        return QColor(247, 113, 91);
    case DateStyle::Gray:
        break;
    }
    return QMColor::standartTextGrayColor();
}
