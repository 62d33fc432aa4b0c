/*
 * Turns the two tables of the home dashboard into JSON and clicks check boxes in the overdue one.
 * Both entry points go through home(), so while another screen is up state() gives an empty object
 * and tick() gives false. Rows are read afresh from the live tables on each call; nothing is kept
 * in between.
 */
#include "HomeProbe.h"

#include "model/QMDate.h"
#include "shell/home/HomeTabViewController.h"
#include "shell/main_window/MainWindowController.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"
#include "store/TaskValues.h"

#include <QApplication>
#include <QJsonArray>
#include <QTest>

namespace
{
// The cast gives null when another list is on show, so callers need one test for both a missing
// window and a different screen.
HomeTabViewController *home(MainWindowController *main)
{
    return main ? qobject_cast<HomeTabViewController *>(main->listOnShow()) : nullptr;
}

QJsonArray rows(HomeBlockTableView *table)
{
    QJsonArray out;
    const QList<int> selected = table ? table->selectedRowIndexes() : QList<int>();
    // One reading of the clock serves the whole pass, so day headers and week dates are worded
    // against the same moment.
    const QDateTime now = QMDate::date();
    for (int i = 0; table && i < table->numberOfRows(); ++i) {
        const HomeRows::Row &row = table->data()[size_t(i)];
        QJsonObject r{{QStringLiteral("height"), table->heightOfRow(i)},
                      {QStringLiteral("selected"), selected.contains(i)}};
        if (EntityTask *t = HomeRows::task(row)) {
            r.insert(QStringLiteral("kind"), QStringLiteral("task"));
            r.insert(QStringLiteral("text"), t->title());
        } else if (EntityProject *p = HomeRows::project(row)) {
            r.insert(QStringLiteral("kind"), QStringLiteral("project"));
            r.insert(QStringLiteral("text"), p->title());
        } else if (const auto *day = std::get_if<QDateTime>(&row)) {
            r.insert(QStringLiteral("kind"), QStringLiteral("day"));
            r.insert(QStringLiteral("text"), HomeRows::weekHeaderText(*day, now));
        } else {
            // Has to stay the last branch: std::get<QString> throws on a row that holds anything
            // else.
            r.insert(QStringLiteral("kind"), QStringLiteral("text"));
            r.insert(QStringLiteral("text"), std::get<QString>(row));
        }
        // What the row's cell shows at the table's width.
        if (auto *overdue = qobject_cast<OverdueTableView *>(table); overdue && HomeRows::task(row)) {
            EntityTask *t = HomeRows::task(row);
            r.insert(QStringLiteral("detail"), t->project() ? t->project()->title() : QString());
            r.insert(QStringLiteral("date"), overdue->cellOfRow(i).dateText);
            r.insert(QStringLiteral("checkBox"), HomeRows::allowsContentModifications(t));
            r.insert(QStringLiteral("checked"), t->status() == TaskStatus::Done);
        } else if (qobject_cast<WeekEventsTableView *>(table) && HomeRows::isRecord(row)) {
            const HomeRows::WeekEvent e = HomeRows::weekEvent(row, now);
            r.insert(QStringLiteral("detail"), e.detail);
            r.insert(QStringLiteral("date"), e.dateText);
            r.insert(QStringLiteral("done"), e.done);
        }
        out.append(r);
    }
    return out;
}
} // namespace

namespace HomeProbe
{
QJsonObject state(MainWindowController *main)
{
    HomeTabViewController *h = home(main);
    if (!h)
        return {};
    return QJsonObject{{QStringLiteral("overdue"), rows(h->overdueTableView())},
                       {QStringLiteral("week"), rows(h->weekEventsTableView())}};
}

// Takes the first row with exactly this title and a non-empty check box; a row without a box is
// passed over, so a later one of the same title can still get the click.
bool tick(MainWindowController *main, const QString &title)
{
    HomeTabViewController *h = home(main);
    OverdueTableView *table = h ? h->overdueTableView() : nullptr;
    for (int i = 0; table && i < table->numberOfRows(); ++i) {
        EntityTask *task = HomeRows::task(table->data()[size_t(i)]);
        if (!task || task->title() != title)
            continue;
        const QRect box = table->checkBoxRectOfRow(i);
        if (box.isEmpty())
            continue;
        // Scrolled to, then clicked where the check box is drawn.
        const QPoint at = table->mapTo(h->documentViewScroll(), box.center());
        h->mainScrollView()->ensureVisible(at.x(), at.y());
        // Lets the scrolling take effect before the click position is worked out.
        QApplication::processEvents();
        // The box is in the table's coordinates while mouseClick() expects the viewport's, hence
        // the second mapping.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->viewport()->mapFrom(table, box.center()));
        return true;
    }
    return false;
}
} // namespace HomeProbe
