/*
 * Holds the rules and store operations behind the category list: its entries, their badge counts,
 * an entry's tasks, and creating, renaming, removing and choosing the default. No state is kept
 * here between calls. Categories with an index of 6 or more are custom, and only those can be
 * renamed or removed. A new one takes its index from nextFreeIndex, and create derives its colour
 * from that index.
 */
#include "tasks/categories/CategoryList.h"

#include "model/Functional.h"
#include "platform/objectstore/ColumnScan.h"
#include "store/DBWorker.h"
#include "store/EntityCategory.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"
#include "store/TaskCalendarVisibility.h"

#include <algorithm>

// A missing value gives 0, an unusable one -1: 1 stays 1, while 5 or a text that is no number
// becomes -1.
int CategoryList::sortValue(const QVariant &stored)
{
    if (!stored.isValid())
        return 0;
    bool ok = false;
    const int v = stored.toInt(&ok);
    return ok && v >= -1 && v <= 1 ? v : -1;
}

// The order is relied on: the new entry is at row 0, where the screen looks for it, and "None"
// comes last, left out for sample data.
std::vector<CategoryEntry> CategoryList::entries(int sortValue, bool sample, bool withNew)
{
    std::vector<CategoryEntry> out;
    if (withNew)
        out.push_back({CategoryEntry::New, nullptr});
    for (EntityCategory *c : DBWorker::allCategories(sortValue))
        out.push_back({CategoryEntry::Category, c});
    if (!sample)
        out.push_back({CategoryEntry::None, nullptr});
    return out;
}

CategoryList::Badges CategoryList::badges()
{
    Badges b;
    ObjectStore *s = DBWorker::store();
    if (!s)
        return b;
    // One pass over the tasks' columns (the shown ones: the calendar
    // choice's), nothing sorted and no task's record touched: a task without
    // a category counts for "None" whatever its status, one with a category
    // while it is not done.
    using A = EntityTask::Attr;
    const ColumnScan scan(*s, EntityTask::EntityIndex);
    const NumberColumn::Values status = scan.numbers(A::status);
    const TextColumn::Values calendar = scan.texts(A::typeCalendarID);
    Record *const *category = scan.links(EntityTask::Rel::category);
    const TaskCalendarVisibility visibility;
    // A few categories: counted by a short walk, not a hash per task.
    std::vector<std::pair<const Record *, int>> open;
    for (quint32 i = 0; i < scan.size(); ++i) {
        // Rows without a record are skipped before their columns are read.
        if (!scan.record(i) || !visibility.visible(calendar[i]))
            continue;
        const Record *c = category[i];
        if (!c) {
            ++b.none;
            continue;
        }
        if (taskStatusFromNumber(ColumnScan::whole(status[i])) == TaskStatus::Done)
            continue;
        // Links to the same category are the same record pointer, so comparing pointers is enough.
        // Two open tasks and a done one give that category 2; one with only done tasks gets no
        // entry in b.open.
        auto at = std::find_if(open.begin(), open.end(), [c](const auto &e) { return e.first == c; });
        if (at == open.end())
            open.emplace_back(c, 1);
        else
            ++at->second;
    }
    for (const auto &[c, n] : open)
        b.open.insert(static_cast<const EntityCategory *>(c), n);
    return b;
}

std::vector<EntityTask *> CategoryList::tasks(const CategoryEntry &entry)
{
    if (entry.kind == CategoryEntry::Category && entry.category)
        return DBWorker::hideNotAccessTasksFromArray(entry.category->tasksSorts());
    if (entry.kind == CategoryEntry::None)
        return DBWorker::getTasksWithoutCategories();
    // The new entry has no tasks, nor does a category entry whose pointer is null.
    return {};
}

bool CategoryList::isCustom(const EntityCategory *category)
{
    return category && category->index() >= 6;
}

std::optional<int> CategoryList::nextFreeIndex()
{
    const std::vector<EntityCategory *> all = DBWorker::allCategories(-1);
    if (int(all.size()) > MaxEntries - 1)
        return std::nullopt;
    // Takes the lowest gap, so an index freed by a deletion is used again: with 6, 7 and 9 taken
    // it returns 8. There are 15 custom places, 6 to 20.
    for (int index = 6; index <= 20; ++index)
        if (std::none_of(all.begin(), all.end(), [index](EntityCategory *c) { return c->index() == index; }))
            return index;
    return std::nullopt;
}

bool CategoryList::titleAccepted(const QString &title)
{
    return !title.isEmpty() && !DBWorker::categoryExists(title);
}

bool CategoryList::rename(EntityCategory *category, const QString &title)
{
    // isCustom also rejects null, so it has to be tested before isDeleted is called.
    if (!isCustom(category) || category->isDeleted() || !titleAccepted(title))
        return false;
    category->setTitle(title);
    DBWorker::saveContextAndGoOn();
    return true;
}

EntityCategory *CategoryList::create(const QString &title, int index)
{
    // All checks come before the record is created, so a refused title or index leaves nothing
    // behind in the store.
    const std::optional<CategoryColor> colour = Functional::getCategoryColorByIndex(index);
    ObjectStore *store = DBWorker::store();
    if (!colour || !store || !titleAccepted(title))
        return nullptr;
    auto *c = store->create<EntityCategory>();
    c->setTitle(title);
    c->setIndex(colour->index);
    c->setColorR(colour->r);
    c->setColorG(colour->g);
    c->setColorB(colour->b);
    c->setColorA(colour->a);
    DBWorker::saveContextAndGoOn();
    return c;
}

void CategoryList::setDefault(EntityCategory *category)
{
    if (category) {
        // A row Undo took away meanwhile is no choice.
        if (!category->isDeleted())
            category->setCustom();
        return;
    }
    // Null means no default at all; if none is set, nothing is changed or saved.
    if (EntityCategory *current = EntityCategory::getCustom()) {
        current->setDefaultCategory(false);
        DBWorker::saveContextAndGoOn();
    }
}

bool CategoryList::remove(EntityCategory *category)
{
    if (!isCustom(category) || category->isDeleted())
        return false;
    // The deleted category's own mark goes first: its records move to the
    // default that remains, never to the record being deleted.
    category->setDefaultCategory(false);
    // Null when no default remains, for instance because the removed category was it; its tasks
    // and projects then end up without a category.
    EntityCategory *fallback = EntityCategory::getCustom();
    // Copied first, because setCategory changes the very relation being walked. The projects below
    // are copied for the same reason.
    const std::vector<EntityTask *> tasks(category->task().begin(), category->task().end());
    for (EntityTask *t : tasks)
        t->setCategory(fallback);
    const std::vector<EntityProject *> projects(category->project().begin(), category->project().end());
    for (EntityProject *p : projects)
        p->setCategory(fallback);
    // Deleted only after its tasks and projects have moved; the single save below then stores the
    // whole change.
    if (ObjectStore *store = category->store())
        store->deleteRecord(category);
    DBWorker::saveContextAndGoOn();
    return true;
}
