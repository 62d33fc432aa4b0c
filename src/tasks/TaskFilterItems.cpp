#include "tasks/TaskFilterItems.h"

#include "model/Functional.h"
#include "platform/Localization.h"
#include "store/DBWorker.h"
#include "store/EntityCategory.h"
#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/EntityLocation.h"
#include "store/EntityProject.h"
#include "store/TaskValues.h"
#include "uikit/controls/PopUpViewController.h"
#include "uikit/controls/QMPopUp.h"
#include "uikit/popover/Popover.h"
#include "uikit/style/QMColor.h"

namespace
{
TaskFilterItem all()
{
    return {QMLocalized("All"), FilterValue::any(), nullptr, std::nullopt};
}
TaskFilterItem none()
{
    return {QMLocalized("None"), FilterValue::none(), nullptr, std::nullopt};
}

QStringList titlesOf(const QList<TaskFilterItem> &items)
{
    QStringList titles;
    for (const TaskFilterItem &i : items)
        titles << i.title;
    return titles;
}

template <class T> void appendRecords(QList<TaskFilterItem> &items, const std::vector<T *> &records)
{
    for (T *r : records) {
        if (!r)
            continue;
        const QString title = TaskFilterItems::uniqueTitle(titlesOf(items), r->title());
        items.append({title, FilterValue::reference(DBWorker::getIdFromObject(r)), r, std::nullopt});
    }
}

std::optional<float> component(const EntityCategory *c, int attr, double value)
{
    return c->isNull(attr) ? std::nullopt : std::optional<float>(float(value));
}
} // namespace

QList<TaskFilterItem> TaskFilterItems::typeItems()
{
    QList<TaskFilterItem> items{all()};
    for (TaskType type : kTaskTypes)
        items.append({Functional::typeStringFromType(type), FilterValue::number(storedNumber(type)), nullptr,
                      std::nullopt});
    return items;
}

QList<TaskFilterItem> TaskFilterItems::statusItems()
{
    QList<TaskFilterItem> items{all()};
    for (TaskStatus status : {TaskStatus::Open, TaskStatus::InProgress, TaskStatus::Pending})
        items.append({Functional::statusStringFromType(status), FilterValue::number(storedNumber(status)), nullptr,
                      std::nullopt});
    return items;
}

QList<TaskFilterItem> TaskFilterItems::priorityItems()
{
    QList<TaskFilterItem> items{all()};
    for (TaskPriority priority : {TaskPriority::None, TaskPriority::High, TaskPriority::Medium, TaskPriority::Low})
        items.append({Functional::priorityStringFromType(priority), FilterValue::number(storedNumber(priority)),
                      nullptr, std::nullopt});
    return items;
}

QList<TaskFilterItem> TaskFilterItems::categoryItems(const std::vector<EntityCategory *> &categories)
{
    QList<TaskFilterItem> items{all()};
    for (EntityCategory *c : categories) {
        if (!c)
            continue;
        using A = EntityCategory::Attr;
        const RecordColor colour{component(c, A::colorR, c->colorR()), component(c, A::colorG, c->colorG()),
                                 component(c, A::colorB, c->colorB()), component(c, A::colorA, c->colorA())};
        const QString title = uniqueTitle(titlesOf(items), DBWorker::displayTitle(c));
        items.append({title, FilterValue::reference(DBWorker::getIdFromObject(c)), c,
                      QMColor::colorWithCategory(colour)});
    }
    return items;
}

QList<TaskFilterItem> TaskFilterItems::locationItems(const std::vector<EntityLocation *> &locations)
{
    QList<TaskFilterItem> items{all(), none()};
    appendRecords(items, locations);
    return items;
}

QList<TaskFilterItem> TaskFilterItems::projectItems(const std::vector<EntityProject *> &projects)
{
    QList<TaskFilterItem> items{all(), none()};
    appendRecords(items, projects);
    return items;
}

std::optional<int> TaskFilterItems::indexOf(const QList<TaskFilterItem> &items, const FilterValue &value)
{
    Record *record = nullptr;
    if (value.kind() == FilterValue::Kind::Reference) {
        record = DBWorker::getObjectFromId(value.text());
        if (!record)
            return std::nullopt;
    }
    for (int i = 0; i < items.size(); ++i) {
        const TaskFilterItem &item = items[i];
        if (record ? item.record == record : !item.record && item.value == value)
            return i;
    }
    return std::nullopt;
}

FilterValue TaskFilterItems::valueAt(const QList<TaskFilterItem> &items, int index)
{
    return index >= 0 && index < items.size() ? items[index].value : FilterValue::any();
}

QString TaskFilterItems::uniqueTitle(const QStringList &titles, const QString &title)
{
    QString unique = Functional::getUnicalCategoryTitleWithArray(titles, title);
    while (unique != title && titles.contains(unique))
        unique += QLatin1Char(' ');
    return unique;
}

QList<PickItem> TaskFilterItems::contactPickItems()
{
    QList<PickItem> items;
    for (EntityContacts *c : DBWorker::allDelegateds()) {
        const QString name = c->fullName();
        items.append({QVariant(DBWorker::getIdFromObject(c)), name, name.toLower(), std::nullopt});
    }
    return items;
}

QList<PickItem> TaskFilterItems::companyPickItems()
{
    QList<PickItem> items;
    for (EntityCompany *c : DBWorker::allCompany()) {
        const QString title = c->title();
        items.append({QVariant(DBWorker::getIdFromObject(c)), title, title.toLower(), std::nullopt});
    }
    return items;
}

void TaskFilterItems::registerPickListLoaders()
{
    PickListLoaders::set(PickListKind::Contact, &TaskFilterItems::contactPickItems);
    PickListLoaders::set(PickListKind::Company, &TaskFilterItems::companyPickItems);
}
