#pragma once

#include "store/FilterValue.h"
#include "uikit/controls/PickList.h"

#include <QColor>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

class EntityCategory;
class EntityLocation;
class EntityProject;
class Record;

// One item of a task filter pop-up: its shown title, the value it stores
// and, for a record, the record. Items map to values by position only; a
// title made unique by appended blanks is for display.
struct TaskFilterItem {
    QString title;
    FilterValue value;
    Record *record = nullptr;
    std::optional<QColor> dot; // a category's colour
};

// The items of the task filter's pop-ups, in their order, and the reading
// of a stored value back to an item.
class TaskFilterItems
{
public:
    // "All", "ToDo", "Appointment", "Email/Call".
    static QList<TaskFilterItem> typeItems();
    // "All", "Open", "In Progress", "Pending": "Done" is not offered.
    static QList<TaskFilterItem> statusItems();
    // "All", "No Priority", "High", "Medium", "Low".
    static QList<TaskFilterItem> priorityItems();
    // "All", then the categories as given, by shown title, each with its colour.
    static QList<TaskFilterItem> categoryItems(const std::vector<EntityCategory *> &categories);
    // "All", "None", then the records as given.
    static QList<TaskFilterItem> locationItems(const std::vector<EntityLocation *> &locations);
    static QList<TaskFilterItem> projectItems(const std::vector<EntityProject *> &projects);

    // The item a stored value selects: "±#" the "All" item, "#±" the "None"
    // item, a number the item of that number, a reference the item of the
    // record it resolves to; nullopt when nothing matches (the pop-up then
    // keeps its first item).
    static std::optional<int> indexOf(const QList<TaskFilterItem> &items, const FilterValue &value);
    // The value an item index stores; "±#" for an index outside the items.
    static FilterValue valueAt(const QList<TaskFilterItem> &items, int index);

    // The records of the contact and company pick lists (every contact by
    // name, every company by title); a pick item's record is the record's
    // identifier text.
    static QList<PickItem> contactPickItems();
    static QList<PickItem> companyPickItems();
    // Makes the kit's contact and company pick lists list those records.
    static void registerPickListLoaders();

    // A title made distinct from those already in a pop-up by appended blanks.
    static QString uniqueTitle(const QStringList &titles, const QString &title);
};
