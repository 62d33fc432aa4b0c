/*
 * Translates between positions in three pop-up lists and the values of one shared project copy.
 * The fill functions rebuild a list and select the item for the copy's current value; the change
 * functions take a position, write the matching value into the copy and move the selection.
 * Category positions rest on the items, the category array and the leading "None" flag, which
 * fillCategory sets together, so changeCategory ignores every index until that has run. Status and
 * priority use fixed tables instead.
 */
#include "projects/ProjectFieldPopups.h"

#include "model/Functional.h"
#include "model/QMProject.h"
#include "platform/Localization.h"
#include "store/DBWorker.h"
#include "store/EntityCategory.h"
#include "uikit/style/QMColor.h"

#include <algorithm>

namespace
{
std::vector<PopUpItem> itemsOf(const QStringList &titles)
{
    std::vector<PopUpItem> items;
    for (const QString &t : titles)
        items.push_back(PopUpItem::item(t));
    return items;
}
} // namespace

QStringList ProjectFieldPopups::statusTitles()
{
    return {QMLocalized("Open"), QMLocalized("In Progress"), QMLocalized("Pending"), QMLocalized("Done")};
}

QStringList ProjectFieldPopups::priorityTitles()
{
    return {QMLocalized("No Priority"), QMLocalized("High"), QMLocalized("Medium"), QMLocalized("Low")};
}

namespace
{
// Pairs by position with priorityTitles: index 1 is "High" there and TaskPriority::High here.
// Reordering one without the other would store a different priority than the one picked.
constexpr TaskPriority kPriorityItems[] = {TaskPriority::None, TaskPriority::High, TaskPriority::Medium,
                                           TaskPriority::Low};
} // namespace

TaskPriority ProjectFieldPopups::priorityAt(int index)
{
    return index >= 0 && index < int(std::size(kPriorityItems)) ? kPriorityItems[index] : TaskPriority::None;
}

int ProjectFieldPopups::priorityIndex(TaskPriority priority)
{
    const auto *it = std::find(std::begin(kPriorityItems), std::end(kPriorityItems), priority);
    // A priority outside the table selects position 0, the "No Priority" item.
    return it == std::end(kPriorityItems) ? 0 : int(it - std::begin(kPriorityItems));
}

TaskStatus ProjectFieldPopups::statusAt(int index)
{
    return index >= 0 && index < int(std::size(kTaskStatuses)) ? kTaskStatuses[index] : TaskStatus::Open;
}

int ProjectFieldPopups::statusIndex(TaskStatus status)
{
    const auto *it = std::find(std::begin(kTaskStatuses), std::end(kTaskStatuses), status);
    return it == std::end(kTaskStatuses) ? 0 : int(it - std::begin(kTaskStatuses));
}

// Position of a category among the items, matched by pointer. The third category in the array is
// item 3 when "None" leads and item 2 otherwise; -1 means no item fits.
int ProjectFieldPopups::categoryIndex(EntityCategory *category) const
{
    if (!category)
        return m_leadsWithNone ? 0 : -1;
    const auto it = std::find(m_arrayCategory.begin(), m_arrayCategory.end(), category);
    if (it == m_arrayCategory.end())
        return -1;
    return int(it - m_arrayCategory.begin()) + (m_leadsWithNone ? 1 : 0);
}

void ProjectFieldPopups::fillCategory()
{
    // Starts from empty content, since the items below are appended and a second fill would
    // otherwise double them.
    m_category = PopUpContent();
    m_arrayCategory = DBWorker::allCategories(-1);
    m_leadsWithNone = !DBWorker::isSample();
    if (m_leadsWithNone)
        m_category.items.push_back(
            PopUpItem::item(QMLocalized("None"), QMColor::colorWithCategory(std::nullopt)));
    QStringList titles;
    for (EntityCategory *category : m_arrayCategory) {
        // The blank of a repeated title only tells the items apart on screen.
        const QString title =
            Functional::getUnicalCategoryTitleWithArray(titles, DBWorker::displayTitle(category));
        // Titles already given out are passed along with the next one, so a repeat can be told
        // apart from them.
        titles << title;
        m_category.items.push_back(PopUpItem::item(title, QMColor::colorWithCategory(category)));
    }
    // Has to come last: categoryIndex reads the array and the flag set above.
    m_category.selected = categoryIndex(m_project.category());
}

void ProjectFieldPopups::fillStatus()
{
    m_status = PopUpContent();
    m_status.items = itemsOf(statusTitles());
    m_status.selected = statusIndex(m_project.status().value_or(TaskStatus::Open));
}

void ProjectFieldPopups::fillPriority()
{
    m_priority = PopUpContent();
    m_priority.items = itemsOf(priorityTitles());
    m_priority.selected = priorityIndex(m_project.priority().value_or(TaskPriority::None));
}

void ProjectFieldPopups::fillAll()
{
    fillCategory();
    fillStatus();
    fillPriority();
}

void ProjectFieldPopups::changeCategory(int index)
{
    if (index < 0 || index >= int(m_category.items.size()))
        return;
    // With "None" leading, index 0 becomes -1 and clears the category, and index 3 becomes array
    // position 2. Without it, index and array position are the same.
    const int record = index - (m_leadsWithNone ? 1 : 0);
    m_project.setCategory(record >= 0 && record < int(m_arrayCategory.size()) ? m_arrayCategory[size_t(record)]
                                                                             : nullptr);
    m_category.selected = index;
}

void ProjectFieldPopups::changeStatus(int index)
{
    // Rejected here because statusAt would turn a bad index into Open and overwrite the copy's
    // status.
    if (index < 0 || index >= int(std::size(kTaskStatuses)))
        return;
    m_project.setStatus(statusAt(index));
    m_status.selected = index;
}

void ProjectFieldPopups::changePriority(int index)
{
    if (index < 0 || index >= int(std::size(kPriorityItems)))
        return;
    m_project.setPriority(priorityAt(index));
    m_priority.selected = index;
}

void ProjectFieldPopups::resetCategory()
{
    m_project.setCategory(EntityCategory::getCustom());
    // Before the first fill there are no items to select; the copy still gets its category, and
    // fillCategory selects it later.
    if (!m_category.items.empty())
        m_category.selected = categoryIndex(m_project.category());
}

EntityCategory *ProjectFieldPopups::previewCategory() const
{
    EntityCategory *shown = m_project.category();
    if (!shown && !m_leadsWithNone && !m_arrayCategory.empty())
        shown = m_arrayCategory.front();
    return shown;
}
