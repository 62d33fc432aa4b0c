/*
 * Builds a task's context menu and turns a choice into an edit. Each submenu item calls a choose
 * method, which works on a QMTask copy and then emits didEditTask so the owner can reload.
 * Scripted runs take the same path: pick finds an item by its text and triggers its action.
 */
#include "tasks/table/TaskContextMenu.h"

#include "model/Functional.h"
#include "model/QMTask.h"
#include "model/TaskManager.h"
#include "platform/Localization.h"
#include "store/DBWorker.h"
#include "store/EntityCategory.h"
#include "store/EntityTask.h"
#include "tasks/table/TaskRowPresenter.h"
#include "uikit/style/ImageAdditions.h"
#include <tuple>

namespace
{
// A QPointer turns null by itself when the menu is destroyed, so current() cannot return a
// dangling pointer.
QPointer<TaskContextMenu> g_current;
}

TaskContextMenu::TaskContextMenu(EntityTask *task, QWidget *parent) : QMenu(parent), m_task(task)
{
    setObjectName(QStringLiteral("taskPopupMenu"));
    // Fetched once, so an item's index keeps pointing at the same category while the menu is open.
    m_categories = DBWorker::allCategories(-1);

    m_category = addMenu(QMLocalized("Category"));
    m_category->setObjectName(QStringLiteral("menuCategory"));
    for (size_t i = 0; i < m_categories.size(); ++i) {
        EntityCategory *c = m_categories[i];
        QAction *a = m_category->addAction(
            QIcon(ImageAdditions::drawImageCircle(QSizeF(10, 10), TaskRowPresenter::categoryColor(c))),
            Localization::localized(c->title()));
        connect(a, &QAction::triggered, this, [this, i] { chooseCategory(int(i)); });
    }

    m_status = addMenu(QMLocalized("Status"));
    m_status->setObjectName(QStringLiteral("menuStatus"));
    for (const char *key : {"Open", "In Progress", "Pending", "Done"}) {
        // The localized title is both the item's text and the value handed to the choose method,
        // so chooseStatus and choosePriority expect localized text, not the English key.
        const QString title = QMLocalized(key);
        connect(m_status->addAction(title), &QAction::triggered, this,
                [this, title] { chooseStatus(title); });
    }

    m_priority = addMenu(QMLocalized("Priority"));
    m_priority->setObjectName(QStringLiteral("menuPriority"));
    for (const char *key : {"No Priority", "High", "Medium", "Low"}) {
        const QString title = QMLocalized(key);
        connect(m_priority->addAction(title), &QAction::triggered, this,
                [this, title] { choosePriority(title); });
    }
    g_current = this;
}

TaskContextMenu *TaskContextMenu::current()
{
    return g_current.data();
}

void TaskContextMenu::popupAt(const QPoint &globalPos)
{
    setAttribute(Qt::WA_DeleteOnClose);
    popup(globalPos);
}

void TaskContextMenu::chooseCategory(int index)
{
    if (m_categories.empty())
        return;
    // An index out of range falls back to the first category: with three categories, both -1 and 3
    // give item 0. The empty check above is what makes front() valid.
    EntityCategory *category =
        index >= 0 && index < int(m_categories.size()) ? m_categories[size_t(index)] : m_categories.front();
    // The task may have been deleted while the menu was open; then nothing is saved and no signal
    // goes out.
    if (!m_task || m_task->isDeleted())
        return;
    // Only the copy changes; the task services write it back when the save
    // is accepted, so a refusal leaves the record as it was. What the menu
    // did not change is written as the event holds it now.
    QMTask copy(m_task);
    copy.setCategory(category);
    // A refusal or a failed save was reported by the task services; the
    // table re-queries either way.
    std::ignore = TaskManager::saveTaskOverEvent(copy);
    emit didEditTask(m_task, 0.0);
}

void TaskContextMenu::chooseStatus(const QString &title)
{
    if (!m_task || m_task->isDeleted())
        return;
    QMTask copy(m_task);
    copy.changeStatus(title, true);
    emit didEditTask(m_task, 1.0);
}

void TaskContextMenu::choosePriority(const QString &title)
{
    if (!m_task || m_task->isDeleted())
        return;
    QMTask copy(m_task);
    copy.setPriority(Functional::priorityTypeFromNumber(Functional::priorityTypeFromString(title)));
    std::ignore = TaskManager::saveTaskOverEvent(copy);
    emit didEditTask(m_task, 0.0);
}

bool TaskContextMenu::pick(const QString &path)
{
    // Only the first slash splits the path, so "Category/A/B" looks for the item "A/B" in
    // Category.
    const int slash = path.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return false;
    const QString sub = path.left(slash), item = path.mid(slash + 1);
    QMenu *menu = nullptr;
    // A submenu matches by its shown title or its English key, but the item below must equal the
    // shown text.
    for (QMenu *m : {m_category, m_status, m_priority})
        if (m->title() == sub || m->title() == QMLocalized(sub.toUtf8().constData()))
            menu = m;
    if (!menu)
        return false;
    for (QAction *a : menu->actions())
        if (a->text() == item) {
            a->trigger();
            return true;
        }
    return false;
}
