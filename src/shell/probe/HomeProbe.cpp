/*
 * Reports the home screen's two tables as JSON and ticks an overdue task by clicking its check
 * box. Both entry points reach the screen through home, which gives nullptr unless the home screen
 * is the list on show. The reports combine the table's data with what the cell views display, and
 * tick scrolls to a matching task before it looks for the view.
 */
#include "HomeProbe.h"

#include "shell/home/HeaderCell.h"
#include "shell/home/HomeTabViewController.h"
#include "shell/home/OverdueCell.h"
#include "shell/home/OverdueCheckBox.h"
#include "shell/home/OverdueRow.h"
#include "shell/home/WeekEventsCell.h"
#include "shell/main_window/MainWindowController.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"

#include <QJsonArray>
#include <QTest>

namespace
{
HomeTabViewController *home(MainWindowController *main)
{
    return main ? qobject_cast<HomeTabViewController *>(main->listOnShow()) : nullptr;
}

// A null table gives an empty array. The keys detail, date, checkBox, checked and done come from
// the cell view, so a missing key can mean that the row has no view at the moment, not that the
// value is empty.
QJsonArray rows(HomeTableView *table)
{
    QJsonArray out;
    for (int i = 0; table && i < table->numberOfRows(); ++i) {
        const HomeRows::Row &row = table->data()[size_t(i)];
        QJsonObject r{{QStringLiteral("height"), table->heightOfRow(i)},
                      {QStringLiteral("selected"), table->selectedRowIndexes().contains(i)}};
        if (EntityTask *t = HomeRows::task(row)) {
            r.insert(QStringLiteral("kind"), QStringLiteral("task"));
            r.insert(QStringLiteral("text"), t->title());
        } else if (EntityProject *p = HomeRows::project(row)) {
            r.insert(QStringLiteral("kind"), QStringLiteral("project"));
            r.insert(QStringLiteral("text"), p->title());
        } else {
            // A row that is neither task nor project gets no text at this point; the HeaderCell
            // case below supplies it when the row has such a view.
            r.insert(QStringLiteral("kind"),
                     std::holds_alternative<QDateTime>(row) ? QStringLiteral("day") : QStringLiteral("text"));
        }
        // What the row shows, while it has a view (near the visible part).
        QWidget *cell = table->cellView(i);
        if (auto *c = qobject_cast<OverdueCell *>(cell)) {
            r.insert(QStringLiteral("detail"), c->labelTitleProject()->text());
            r.insert(QStringLiteral("date"), c->labelDate()->text());
            // isHidden reads the box's own flag. isVisible would also be false whenever a parent
            // is not on screen.
            r.insert(QStringLiteral("checkBox"), !c->checkBoxStatus()->isHidden());
            r.insert(QStringLiteral("checked"), c->checkBoxStatus()->isChecked());
        } else if (auto *c = qobject_cast<WeekEventsCell *>(cell)) {
            r.insert(QStringLiteral("detail"), c->labelDetail()->text());
            r.insert(QStringLiteral("date"), c->labelDate()->text());
            r.insert(QStringLiteral("done"), c->isDone());
        } else if (auto *c = qobject_cast<HeaderCell *>(cell)) {
            r.insert(QStringLiteral("text"), c->labelTitle()->text());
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
    // An empty object means that the home screen is not on show. When it is on show with empty
    // tables, the result holds two empty arrays.
    if (!h)
        return {};
    return QJsonObject{{QStringLiteral("overdue"), rows(h->overdueTableView())},
                       {QStringLiteral("week"), rows(h->weekEventsTableView())}};
}

// Clicks the first task with this title whose check box can be reached, and returns false when
// there is none.
bool tick(MainWindowController *main, const QString &title)
{
    HomeTabViewController *h = home(main);
    OverdueTableView *table = h ? h->overdueTableView() : nullptr;
    for (int i = 0; table && i < table->numberOfRows(); ++i) {
        EntityTask *task = HomeRows::task(table->data()[size_t(i)]);
        if (task && task->title() == title) {
            // Scrolled to, the row has its view.
            const QPoint at = table->mapTo(h->documentViewScroll(), table->rectOfRow(i).center());
            // The point has been mapped from the table to the scrolled document, whose coordinates
            // ensureVisible expects. mapTo needs that document to be an ancestor of the table.
            h->mainScrollView()->ensureVisible(at.x(), at.y());
        }
        auto *cell = qobject_cast<OverdueCell *>(table->cellView(i));
        // A matching task without a view or with a hidden box is passed over, so a later task with
        // the same title can still be ticked.
        if (!task || !cell || task->title() != title || cell->checkBoxStatus()->isHidden())
            continue;
        // A real click takes the same path as the user's. The loop ends right after it, so the row
        // indexes are not used again once the click's handlers have run.
        QTest::mouseClick(cell->checkBoxStatus(), Qt::LeftButton);
        return true;
    }
    return false;
}
} // namespace HomeProbe
