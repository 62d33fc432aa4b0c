/*
 * Acts on the rows of the task, category, home and other record lists by title, and reports the
 * task and category rows as JSON. A click goes to the task list on show if there is one, then
 * falls back to the other kinds of list until one has the title. Menus and pop-up lists opened by
 * a click are answered by a separate call to pick, so the click has to come first. Each call looks
 * up the list on show again and keeps nothing between calls.
 */
#include "TaskTableProbe.h"

#include "model/QMDate.h"
#include "platform/Localization.h"
#include "shell/home/HomeTabViewController.h"
#include "shell/main_window/MainWindowController.h"
#include "store/EntityCategory.h"
#include "store/EntityTask.h"
#include "tasks/categories/CategoriesViewController.h"
#include "tasks/categories/CategoryListModel.h"
#include "tasks/categories/CategoryRowDelegate.h"
#include "tasks/lists/InboxViewController.h"
#include "tasks/lists/TabTaskViewController.h"
#include "tasks/table/TaskContextMenu.h"
#include "tasks/table/TaskRowPresenter.h"
#include "tasks/table/TaskTableModel.h"
#include "uikit/controls/PopUpMenuList.h"
#include "uikit/controls/PopUpMenuModel.h"
#include "uikit/controls/QMSegmentView.h"
#include "uikit/views/RecordRoles.h"
#include "uikit/views/TableViewExtended.h"

#include <QApplication>
#include <QJsonObject>
#include <QMenu>
#include <QMimeData>
#include <QTest>

namespace
{
// Null while the main window shows a list of another type; click then turns to the home tables and
// the record lists.
TabTaskViewController *list(MainWindowController *main)
{
    return main ? qobject_cast<TabTaskViewController *>(main->listOnShow()) : nullptr;
}

QString kindName(TaskRowKind kind)
{
    // There is no default case, so a compiler can warn when a new kind is added without a name.
    // The return after the switch covers a value outside the listed kinds.
    switch (kind) {
    case TaskRowKind::Task:
        return QStringLiteral("task");
    case TaskRowKind::Header:
        return QStringLiteral("header");
    case TaskRowKind::Separator:
        return QStringLiteral("separator");
    case TaskRowKind::Text:
        return QStringLiteral("text");
    }
    return QString();
}

// Rows without a task, such as headers, are passed over, so a header with the same text is not
// mistaken for the task. The first match wins; -1 means none.
int rowOfTitle(const TaskTableModel *model, const QString &title)
{
    for (int i = 0; i < model->rowCount(); ++i)
        if (EntityTask *t = model->taskAt(i); t && t->title() == title)
            return i;
    return -1;
}

// A category row of the shown categories screen: click, double click or right click.
bool categoryClick(MainWindowController *main, const QString &title, const QString &how)
{
    // Any other screen gives false, which lets the caller go on to its next kind of list.
    auto *screen = main ? qobject_cast<CategoriesViewController *>(main->listOnShow()) : nullptr;
    if (!screen)
        return false;
    CategoryListModel *model = screen->categoryModel();
    for (int i = 0; i < model->rowCount(); ++i) {
        if (model->titleAt(i) != title)
            continue;
        TableViewExtended *table = screen->tableViewCategory();
        const QRect r = table->visualRect(model->index(i, 0));
        // The point lies 30 pixels in from the row's left edge, at mid-height: a row starting at x
        // = 0 is clicked at x = 30, however wide the table is.
        const QPoint at(r.x() + 30, r.center().y());
        table->setFocus();
        if (how == QLatin1String("rightclick")) {
            QTest::mouseClick(table->viewport(), Qt::RightButton, {}, at);
        } else if (how == QLatin1String("row")) {
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
        } else if (how == QLatin1String("dblclick")) {
            // A double click opens a custom category's title.
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
        } else {
            // An unknown kind of click fails only after the title was found and the table was
            // given the focus.
            return false;
        }
        return true;
    }
    return false;
}

// A home table row of this task: double click or right click.
bool homeClick(MainWindowController *main, const QString &title, const QString &how)
{
    auto *home = main ? qobject_cast<HomeTabViewController *>(main->listOnShow()) : nullptr;
    if (!home)
        return false;
    // The overdue table is searched first, so a task standing in both tables is clicked there. The
    // casts give the two tables the common type that the list in braces needs.
    for (HomeBlockTableView *table : {static_cast<HomeBlockTableView *>(home->overdueTableView()),
                                      static_cast<HomeBlockTableView *>(home->weekEventsTableView())}) {
        // The null test sits in the loop condition, so a table that does not exist is passed over
        // like an empty one.
        for (int i = 0; table && i < table->numberOfRows(); ++i) {
            // Rows that stand for no task give null here and are skipped.
            EntityTask *task = HomeRows::task(table->data()[size_t(i)]);
            if (task && task->title() == title) {
                if (how == QLatin1String("dblclick")) {
                    const QPoint at = table->rectOfRow(i).center();
                    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
                    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
                } else {
                    // The right click is handed straight to the table's handler with a screen
                    // position, without a mouse event. Anything but "dblclick" ends up here, so
                    // the caller must let only the two known kinds through.
                    table->didRightMouseClickRow(i, table->mapToGlobal(table->rectOfRow(i).center()));
                }
                return true;
            }
        }
    }
    return false;
}
// The row showing the title in any record list on show in the main window
// (a table of the kit over a model naming its records): click, double click
// or right click.
bool recordListClick(MainWindowController *main, const QString &title, const QString &how)
{
    if (!main)
        return false;
    // Tables are tried in the order of the widget tree, and the first visible one with a matching
    // row takes the click.
    for (TableViewExtended *table : main->findChildren<TableViewExtended *>()) {
        QAbstractItemModel *model = table->model();
        if (!model || !table->isVisible())
            continue;
        for (int i = 0; i < model->rowCount(); ++i) {
            const QModelIndex index = model->index(i, 0);
            // Both tests are needed: a row may show the same text without standing for a record,
            // as a heading would.
            if (!RecordRoles::recordAt(index) || index.data(Qt::DisplayRole).toString() != title)
                continue;
            // The scroll and the events it causes must be done before the rectangle is read,
            // because the click point is taken from the row's place in the viewport.
            table->scrollTo(index);
            QApplication::processEvents();
            const QRect r = table->visualRect(index);
            const QPoint at(r.x() + r.width() / 2, r.center().y());
            // A click brings the list's window to the front, so its keys go to the list.
            QApplication::setActiveWindow(table->window());
            table->setFocus();
            if (how == QLatin1String("row")) {
                QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
            } else if (how == QLatin1String("dblclick")) {
                QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
            } else if (how == QLatin1String("rightclick")) {
                QTest::mouseClick(table->viewport(), Qt::RightButton, {}, at);
            } else {
                return false;
            }
            return true;
        }
    }
    return false;
}
} // namespace

namespace TaskTableProbe
{
// One object for each table row, separators included, so a position in the array is the model's
// row number, which drop takes in its argument. Empty while no task list is shown.
QJsonArray rows(MainWindowController *main)
{
    QJsonArray out;
    TabTaskViewController *l = list(main);
    if (!l)
        return out;
    const TaskTableModel *model = l->dataSourceTasks();
    const QList<int> selected = l->tableViewTasks()->selectedRows();
    // Taken once, so all rows are judged overdue or not against the same instant.
    const QDateTime now = QMDate::date();
    for (int i = 0; i < model->rowCount(); ++i) {
        const TaskTableRow &row = model->rows()[size_t(i)];
        const TaskRowLook look = model->lookAt(i);
        QJsonObject r{
            {QStringLiteral("kind"), kindName(look.kind)},
            {QStringLiteral("first"), look.first},
            {QStringLiteral("last"), look.last},
            {QStringLiteral("bar"), look.bar ? QJsonValue(look.bar->name()) : QJsonValue()},
            {QStringLiteral("selected"), selected.contains(i)},
            {QStringLiteral("height"), l->tableViewTasks()->visualRect(model->index(i, 0)).height()}};
        // Only task rows carry the date, check box and dot keys. Headers and texts get "text"
        // alone, and a separator gets none of these.
        if (EntityTask *t = row.task()) {
            const TaskCellLook cell = TaskRowPresenter::cellLook(t, model->listType(), now);
            r.insert(QStringLiteral("text"), cell.title);
            r.insert(QStringLiteral("date"), cell.date);
            r.insert(QStringLiteral("overdue"), cell.overdue);
            r.insert(QStringLiteral("checkBox"), cell.checkBox);
            r.insert(QStringLiteral("checked"), cell.checked);
            // A task without a priority has null here; otherwise the number is the priority's
            // stored one.
            r.insert(QStringLiteral("dot"), cell.priority != TaskPriority::None ? QJsonValue(storedNumber(cell.priority)) : QJsonValue());
        } else if (look.kind != TaskRowKind::Separator) {
            r.insert(QStringLiteral("text"), TaskRowPresenter::headerTitle(row, now));
        }
        out.append(r);
    }
    return out;
}

// Tries the lists from the most specific to the most general and stops at the first that takes the
// click. False means that no row had the title or that the kind of click is unknown there.
bool click(MainWindowController *main, const QString &title, const QString &how)
{
    TabTaskViewController *l = list(main);
    // The home tables know only the double and the right click, so "row" goes directly to the
    // record lists.
    if (!l)
        return ((how == QLatin1String("rightclick") || how == QLatin1String("dblclick")) &&
                homeClick(main, title, how)) ||
               recordListClick(main, title, how);
    TableViewExtended *table = l->tableViewTasks();
    const int row = rowOfTitle(l->dataSourceTasks(), title);
    // The title is no task of this list. It may be a category, if the same list on show is the
    // categories screen, or a record in another visible table.
    if (row < 0)
        return categoryClick(main, title, how) || recordListClick(main, title, how);
    const QModelIndex index = l->dataSourceTasks()->index(row, 0);
    table->scrollTo(index);
    // Lets the scroll take effect before the row's rectangle is read.
    QApplication::processEvents();
    const QRect r = table->visualRect(index);
    // The check box is reached through the row's own indent plus 25 pixels: with the row at x = 0
    // and an indent of 10 the click falls at x = 35. This path returns early and leaves the focus
    // where the click put it.
    if (how == QLatin1String("tick")) {
        const TaskRowLook look = l->dataSourceTasks()->lookAt(row);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          QPoint(r.x() + look.indentLeft + 25, r.center().y()));
        return true;
    }
    const QPoint at(r.x() + r.width() / 2, r.center().y());
    if (how == QLatin1String("row")) {
        table->setFocus();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
    } else if (how == QLatin1String("dblclick")) {
        // The plain click comes first, as with a real mouse, so the row has been pressed once when
        // the double click arrives.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
    } else if (how == QLatin1String("rightclick")) {
        QTest::mouseClick(table->viewport(), Qt::RightButton, {}, at);
    } else {
        return false;
    }
    // The focus is set again after the click, so that keys sent next go to the table even if the
    // click moved the focus.
    table->setFocus();
    return true;
}

// Looks in three places in a fixed order: an open pop-up list, then any open menu for a plain
// title, then the task context menu for a path with a slash. The pop-up list must come first,
// since its titles may hold a slash that would otherwise be read as a submenu path.
bool pick(const QString &path)
{
    // An item of a pop-up button's list on show, chosen as a click on its
    // row does (a title may hold a slash: "Email/Call").
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *list = qobject_cast<PopUpMenuList *>(w);
        if (!list || !list->isVisible())
            continue;
        const std::vector<PopUpItem> &items = list->model()->items();
        // An item that has the title but cannot be chosen is passed over, so a later one with the
        // same title can still match.
        for (size_t row = 0; row < items.size(); ++row)
            if (items[row].title == path && list->model()->isChoosable(int(row))) {
                list->choose(int(row));
                return true;
            }
        // An open pop-up list ends the search even without a match; the menus behind it are not
        // tried.
        return false;
    }
    if (!path.contains(QLatin1Char('/'))) {
        // An item of any other context menu on show ("Set Default").
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *menu = qobject_cast<QMenu *>(w);
            if (!menu || !menu->isVisible())
                continue;
            for (QAction *a : menu->actions())
                if (a->text() == path && a->isEnabled()) {
                    // The menu is closed before the action runs, so a window or dialog that the
                    // action opens does not come up with the menu still on show.
                    menu->close();
                    a->trigger();
                    return true;
                }
        }
        return false;
    }
    TaskContextMenu *menu = TaskContextMenu::current();
    if (!menu)
        return false;
    // The result is kept because the menu is closed in either case, also when the path was not
    // found.
    const bool done = menu->pick(path);
    menu->close();
    return done;
}

// Needs a task list whose grouping type is not negative; other lists have no grouping to choose
// and are refused.
bool segment(MainWindowController *main, const QString &title)
{
    TabTaskViewController *l = list(main);
    if (!l || l->groupedType() < 0)
        return false;
    // The position in this list is the index handed to chooseGrouping: Category 0, Project 1,
    // Priority 2. The order must therefore match the one that function expects.
    const QStringList items{QStringLiteral("Category"), QStringLiteral("Project"),
                            QStringLiteral("Priority")};
    int index = -1;
    // The English title and the localized one both match, so a script works in any interface
    // language.
    for (int i = 0; i < items.size(); ++i)
        if (title == items[i] || title == QMLocalized(items[i].toUtf8().constData()))
            index = i;
    if (index < 0)
        return false;
    l->chooseGrouping(index);
    return true;
}

// The argument is the dragged rows, a ">" and the target row: "0,2>5" drags rows 0 and 2 onto row
// 5. The numbers are model rows counted from 0, with headers and separators included. Only the
// inbox takes this step.
bool drop(MainWindowController *main, const QString &spec)
{
    auto *inbox = main ? qobject_cast<InboxViewController *>(main->listOnShow()) : nullptr;
    const int gt = spec.indexOf(QLatin1Char('>'));
    if (!inbox || gt < 0)
        return false;
    TaskTableModel *model = inbox->dataSourceTasks();
    QModelIndexList dragged;
    for (const QString &part : spec.left(gt).split(QLatin1Char(','), Qt::SkipEmptyParts))
        dragged.append(model->index(part.toInt(), 0));
    bool ok = false;
    const int target = spec.mid(gt + 1).toInt(&ok);
    // mimeData hands over a new object that the caller owns. It can be null when nothing in the
    // selection can be dragged, and the drop is then refused.
    std::unique_ptr<QMimeData> data(model->mimeData(dragged));
    if (!ok || !data)
        return false;
    // Row and column -1 with a valid parent index is Qt's form for a drop on the item itself, not
    // between two items.
    return model->dropMimeData(data.get(), Qt::MoveAction, -1, -1, model->index(target, 0));
}
QJsonArray categories(MainWindowController *main)
{
    QJsonArray out;
    auto *screen = main ? qobject_cast<CategoriesViewController *>(main->listOnShow()) : nullptr;
    if (!screen)
        return out;
    CategoryListModel *model = screen->categoryModel();
    const QList<int> selected = screen->tableViewCategory()->selectedRows();
    for (int i = 0; i < model->rowCount(); ++i) {
        const CategoryEntry *e = model->entryAt(i);
        // The entry for adding a category is reported as "<new>" instead of its displayed title,
        // which keeps it apart from a category that happens to have that title.
        QJsonObject r{{QStringLiteral("title"),
                       e->kind == CategoryEntry::New ? QStringLiteral("<new>") : model->titleAt(i)},
                      {QStringLiteral("badge"), model->badgeAt(i)},
                      {QStringLiteral("largeDot"), CategoryRowDelegate::largeDot(model->index(i, 0))},
                      {QStringLiteral("selected"), selected.contains(i)}};
        // Entries without a category record lack this key altogether, so a reader must test for
        // it.
        if (e->category)
            r.insert(QStringLiteral("index"), e->category->index());
        out.append(r);
    }
    return out;
}
} // namespace TaskTableProbe
