#pragma once

#include "store/TaskValues.h"
#include "uikit/controls/PopUpContent.h"

#include <QStringList>
#include <vector>

class EntityCategory;
class QMProject;

// The Category, Status and Priority pop-ups of the project editors (the
// new-project window and the project panel) without widgets. Choices map to
// values by position, never by title: two categories of one title are two
// items, each naming its own category.
class ProjectFieldPopups
{
public:
    explicit ProjectFieldPopups(QMProject &project) : m_project(project) {}

    // Rebuilds the category items from the store ("None" first outside the
    // sample store) and selects the copy's category; a copy whose category
    // has no item of its own selects nothing.
    void fillCategory();
    // Select the copy's status and priority.
    void fillStatus();
    void fillPriority();
    void fillAll();

    // Write the chosen position into the copy. Status only writes the
    // number; the editor decides about the done date.
    void changeCategory(int index);
    void changeStatus(int index);
    void changePriority(int index);
    // The default category again (the row's delete button).
    void resetCategory();

    const PopUpContent &category() const { return m_category; }
    const PopUpContent &status() const { return m_status; }
    const PopUpContent &priority() const { return m_priority; }
    const std::vector<EntityCategory *> &arrayCategory() const { return m_arrayCategory; }
    // Whether the category items lead with "None".
    bool leadsWithNone() const { return m_leadsWithNone; }
    // The category a preview shows: the copy's, or in the sample store the
    // first one for a copy without category.
    EntityCategory *previewCategory() const;

    static QStringList statusTitles();
    static QStringList priorityTitles();
    // The items list "No Priority" first, then High, Medium and Low; a
    // priority no value names shows as none. Status items are in the order
    // of the values.
    static TaskPriority priorityAt(int index);
    static int priorityIndex(TaskPriority priority);
    static TaskStatus statusAt(int index);
    static int statusIndex(TaskStatus status);

private:
    int categoryIndex(EntityCategory *category) const;

    QMProject &m_project;
    PopUpContent m_category, m_status, m_priority;
    std::vector<EntityCategory *> m_arrayCategory;
    bool m_leadsWithNone = true;
};
