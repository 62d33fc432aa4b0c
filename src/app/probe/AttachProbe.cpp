/*
 * Drives the attach window for the probe and reports it as JSON. open() finds the record, starts
 * counting the done notifications and passes on the shared window pointer, which clickRow() and
 * state() then read. That pointer is a QPointer and turns null when the window is destroyed, while
 * the counter and the observing flag last for the whole run. state() needs the flag to tell a
 * window that has gone from one never opened.
 */
#include "AttachProbe.h"

#include "platform/NotificationCenter.h"
#include "shell/main_window/MainWindowController.h"
#include "store/DBWorker.h"
#include "store/EntityContacts.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"
#include "tasks/AddCurrentTasksWindow.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QListView>
#include <QTest>

namespace
{
QPointer<AddCurrentTasksWindow> &window()
{
    static QPointer<AddCurrentTasksWindow> kept;
    return kept;
}

// How often "AddCurrentTasksWindowDone" was posted since the first opening.
int &donePosts()
{
    static int posts = 0;
    return posts;
}

bool &observed()
{
    static bool observing = false;
    return observing;
}

void observeDone()
{
    static QObject observer;
    // A second registration would count each post twice.
    if (observed())
        return;
    observed() = true;
    NotificationCenter::defaultCenter().observe(QStringLiteral("AddCurrentTasksWindowDone"), &observer,
                                                [](const Notification &) { ++donePosts(); });
}
} // namespace

bool AttachProbe::open(const QString &title)
{
    Record *record = nullptr;
    // The first match is kept, and contacts are searched only when no project matched, so a
    // project wins over a contact of the same name.
    for (EntityProject *p : DBWorker::allProjects())
        if (!record && p->title() == title)
            record = p;
    if (!record)
        for (EntityContacts *c : DBWorker::allDelegateds())
            if (!record && c->fullName() == title)
                record = c;
    if (!record)
        return false;
    // Comes after the search, so a title without a record leaves state() at null, and before the
    // opening, so no post is missed.
    observeDone();
    return AddCurrentTasksWindow::open(window(), record, &MainWindowController::registerRecordWindow);
}

bool AttachProbe::clickRow(const QString &title)
{
    AddCurrentTasksWindow *w = window();
    if (!w || !w->isVisible())
        return false;
    const QList<AddCurrentTasksList::Entry> &data = w->list().data();
    for (int row = 0; row < data.size(); ++row) {
        if (!data[row].task || !data[row].task->title().startsWith(title))
            continue;
        QListView *table = w->tableViewAddCurrentTasks();
        // The position in the list's data, headers included, serves as the model row, so both must
        // keep the same order.
        const QModelIndex index = table->model()->index(row, 0);
        // A row scrolled out of view has its rectangle outside the viewport, where the click would
        // miss it.
        table->scrollTo(index);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(index).center());
        return true;
    }
    return false;
}

QJsonValue AttachProbe::state()
{
    AddCurrentTasksWindow *w = window();
    if (!w)
        return observed() ? QJsonValue(QJsonObject{{QStringLiteral("visible"), false},
                                                   {QStringLiteral("donePosts"), donePosts()}})
                          : QJsonValue(QJsonValue::Null);
    QJsonArray rows;
    for (const AddCurrentTasksList::Entry &e : w->list().data()) {
        if (e.task)
            rows.append(QJsonObject{{QStringLiteral("task"), e.task->title()},
                                    {QStringLiteral("chosen"), w->list().isChosen(e.task)}});
        else
            rows.append(QJsonObject{{QStringLiteral("header"), e.header}});
    }
    return QJsonObject{{QStringLiteral("visible"), w->isVisible()},
                       {QStringLiteral("title"), w->titleToolBar()},
                       {QStringLiteral("rows"), rows},
                       {QStringLiteral("donePosts"), donePosts()}};
}
