#pragma once

#include <QMenu>
#include <QPointer>
#include <functional>
#include <vector>

class EntityCategory;
class EntityTask;

// The context menu of a task row: Category, Status and Priority submenus.
// A choice is saved at once through an editable copy and the task services;
// then didEditTask tells the owner which task changed and after how many
// seconds to reload (0.0 for a category or priority, 1.0 for a status, also
// when the change was refused).
class TaskContextMenu : public QMenu
{
    Q_OBJECT
public:
    explicit TaskContextMenu(EntityTask *task, QWidget *parent = nullptr);

    EntityTask *task() const { return m_task; }
    // The categories of the Category submenu, item n for element n.
    const std::vector<EntityCategory *> &categories() const { return m_categories; }
    QMenu *categoryMenu() const { return m_category; }
    QMenu *statusMenu() const { return m_status; }
    QMenu *priorityMenu() const { return m_priority; }

    void chooseCategory(int index);
    void chooseStatus(const QString &title);
    void choosePriority(const QString &title);
    // Triggers "Submenu/Item" ("Status/Done", "Category/Work") as a click
    // would; false when there is no such item.
    bool pick(const QString &path);

    // The menu shown last (for scripted runs); none once it is gone.
    static TaskContextMenu *current();
    // Pops the menu up at a global position; it deletes itself when closed.
    void popupAt(const QPoint &globalPos);

signals:
    void didEditTask(EntityTask *task, double delaySeconds);

private:
    EntityTask *m_task = nullptr;
    std::vector<EntityCategory *> m_categories;
    QMenu *m_category = nullptr;
    QMenu *m_status = nullptr;
    QMenu *m_priority = nullptr;
};
