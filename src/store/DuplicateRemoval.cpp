#include "store/DuplicateRemoval.h"

#include "platform/Log.h"
#include "platform/objectstore/ObjectStore.h"
#include "store/DBWorker.h"
#include "store/DayBounds.h"
#include "store/EntityAddressType.h"
#include "store/EntityCategory.h"
#include "store/EntityContactCategory.h"
#include "store/EntityEmailType.h"
#include "store/EntityPhoneType.h"
#include "store/EntityTask.h"
#include "store/EntityURLType.h"
#include "store/TaskValues.h"

#include <QTimeZone>
#include <algorithm>
#include <initializer_list>
#include <limits>
#include <vector>

namespace
{
// Records of the same kind whose title equals the record's (absent matches
// absent), the record itself left out, by primary key.
std::vector<Record *> sameTitle(Record *record, int titleAttr)
{
    ObjectStore *s = record->store();
    std::vector<Record *> found;
    if (record->isNull(titleAttr)) {
        for (Record *r : s->records(record->entityIndex()))
            if (r->isNull(titleAttr))
                found.push_back(r);
    } else {
        found = s->find(record->entityIndex(), titleAttr, record->text(titleAttr));
    }
    std::erase(found, record);
    return found;
}

// The newer of two records by creationDate; the survivor so far keeps its
// place unless both are dated and it is the earlier one (an undated record
// never displaces another, and never loses as the survivor so far).
bool displaces(const Record *duplicate, const Record *survivor, int dateAttr)
{
    const auto d = duplicate->dateMSecs(dateAttr);
    const auto s = survivor->dateMSecs(dateAttr);
    return d && s && *s < *d;
}

// The merge of the titled kinds, written once: keep the newest record, give
// it every record the duplicates held in `rels`, and with indexAttr >= 0 the
// lowest of their index numbers.
void mergeTitled(Record *given, int titleAttr, int dateAttr, std::initializer_list<int> rels,
                 int indexAttr = -1)
{
    if (!given || given->isDeleted() || !given->store())
        return;
    const std::vector<Record *> duplicates = sameTitle(given, titleAttr);
    if (duplicates.empty())
        return;

    Record *survivor = given;
    for (Record *d : duplicates)
        if (displaces(d, survivor, dateAttr))
            survivor = d;

    std::vector<std::vector<Record *>> merged(rels.size());
    qint32 lowestIndex = std::numeric_limits<qint32>::max();
    std::vector<Record *> group = duplicates;
    group.push_back(given);
    for (Record *r : group) {
        size_t i = 0;
        for (int rel : rels) {
            for (Record *t : r->toMany(rel))
                if (std::find(merged[i].begin(), merged[i].end(), t) == merged[i].end())
                    merged[i].push_back(t);
            ++i;
        }
        if (indexAttr >= 0)
            lowestIndex = std::min(lowestIndex, qint32(r->integer(indexAttr)));
    }

    ObjectStore *s = given->store();
    for (Record *r : group)
        if (r != survivor)
            s->deleteRecord(r);
    if (indexAttr >= 0)
        survivor->setInteger(indexAttr, lowestIndex);
    size_t i = 0;
    for (int rel : rels)
        survivor->setToMany(rel, merged[i++]);
}

// The calendar day of a date; without one, only the reference instant.
DayBounds::Day dayOrReference(const QDateTime &d)
{
    return d.isValid() ? DayBounds::dayOf(d) : DayBounds::Day{0, 1};
}

// Whether the stored date lies within the day; an absent date never does.
bool within(const EntityTask *t, int attr, const DayBounds::Day &day)
{
    const auto v = t->dateMSecs(attr);
    return v && day.holds(*v);
}

bool sameInstant(const EntityTask *t, int attr, const EntityTask *given)
{
    const auto v = t->dateMSecs(attr);
    const auto g = given->dateMSecs(attr);
    return v && g && *v == *g;
}

// Age key of a task: its creationDate, or for a task without one the first
// day of the year 9999, so that it loses every comparison of age. The key is
// only compared, never stored.
qint64 ageKey(const EntityTask *t)
{
    static const qint64 never = QDateTime(QDate(9999, 1, 1), QTime(0, 0)).toMSecsSinceEpoch();
    return t->dateMSecs(EntityTask::Attr::creationDate).value_or(never);
}

// The task that stays of two equal tasks: the survivor so far plays the part
// of the imported task of the rule.
EntityTask *olderTask(EntityTask *survivor, EntityTask *duplicate)
{
    const bool sc = survivor->category() != nullptr;
    const bool dc = duplicate->category() != nullptr;
    if (sc != dc)
        return sc ? survivor : duplicate;
    const qint64 a = ageKey(survivor);
    const qint64 b = ageKey(duplicate);
    if (a != b)
        return a < b ? survivor : duplicate;
    return sc ? survivor : duplicate;
}
} // namespace

void DuplicateRemoval::deleteDuplicateCategoryWith(EntityCategory *category)
{
    mergeTitled(category, EntityCategory::Attr::title, EntityCategory::Attr::creationDate,
                {EntityCategory::Rel::task, EntityCategory::Rel::project}, EntityCategory::Attr::index);
}

void DuplicateRemoval::deleteDuplicateCategoryContactWith(EntityContactCategory *category)
{
    mergeTitled(category, EntityContactCategory::Attr::title, EntityContactCategory::Attr::creationDate,
                {EntityContactCategory::Rel::contact, EntityContactCategory::Rel::contactGroup});
}

void DuplicateRemoval::deleteDuplicatePhoneTypeWith(EntityPhoneType *type)
{
    mergeTitled(type, EntityPhoneType::Attr::title, EntityPhoneType::Attr::creationDate,
                {EntityPhoneType::Rel::phone});
}

void DuplicateRemoval::deleteDuplicateEmailTypeWith(EntityEmailType *type)
{
    mergeTitled(type, EntityEmailType::Attr::title, EntityEmailType::Attr::creationDate,
                {EntityEmailType::Rel::email});
}

void DuplicateRemoval::deleteDuplicateAddressTypeWith(EntityAddressType *type)
{
    mergeTitled(type, EntityAddressType::Attr::title, EntityAddressType::Attr::creationDate,
                {EntityAddressType::Rel::address});
}

void DuplicateRemoval::deleteDuplicateUrlTypeWith(EntityURLType *type)
{
    mergeTitled(type, EntityURLType::Attr::title, EntityURLType::Attr::creationDate,
                {EntityURLType::Rel::url});
}

void DuplicateRemoval::deleteDuplicateTaskTypeWith(EntityTask *task)
{
    if (!task || task->isDeleted() || !task->store())
        return;
    Log::trace(QStringLiteral("didImportStore: %@"), task->title());
    const TaskType type = task->type();
    if (!isValidTaskType(type))
        return;

    using A = EntityTask::Attr;
    const DayBounds::Day startDay = dayOrReference(task->startDate());
    const DayBounds::Day dueDay = dayOrReference(task->dueDate());
    const bool byCalendar = !task->isNull(A::calendarID);
    const QString calendarID = task->calendarID();

    const auto matches = [&](const EntityTask *t) {
        if (byCalendar && (t->isNull(A::calendarID) || t->calendarID() != calendarID))
            return false;
        switch (type) {
        case TaskType::ToDo:
            return within(t, A::startDate, startDay) && within(t, A::dueDate, dueDay);
        case TaskType::Appointment:
            return sameInstant(t, A::startDate, task) && sameInstant(t, A::dueDate, task);
        default:
            return sameInstant(t, A::dueDate, task);
        }
    };

    std::vector<EntityTask *> found;
    ObjectStore *s = task->store();
    const std::vector<Record *> titled = task->isNull(A::title)
                                             ? std::vector<Record *>()
                                             : s->find(EntityTask::EntityIndex, A::title, task->title());
    for (Record *r : titled) {
        auto *t = static_cast<EntityTask *>(r);
        if (matches(t))
            found.push_back(t);
    }
    Log::trace(QStringLiteral("Dup:%lu"), qulonglong(found.size()));
    std::erase(found, task);
    if (found.empty())
        return;

    EntityTask *survivor = task;
    for (EntityTask *d : found) {
        EntityTask *keep = olderTask(survivor, d);
        EntityTask *drop = keep == survivor ? d : survivor;
        Log::trace(QStringLiteral("deleted: %@"), drop->title());
        s->deleteRecord(drop);
        survivor = keep;
    }

    // A repeating survivor keeps its rule: the span of every later occurrence pushes the whole series,
    // where this occurrence alone would take the task out of it.
    if (survivor->isNull(A::calendarID) && survivor->dueDate().isValid() &&
        survivor->status() != TaskStatus::Done && initEventCalendarFromTask) {
        const RepeatSpan span = survivor->repeat().isEmpty() ? RepeatSpan::ThisEvent : RepeatSpan::FutureEvents;
        initEventCalendarFromTask(survivor, span, QDateTime(), false);
    }
}

void DuplicateRemoval::deleteDuplicateCategories()
{
    // One list, walked in order: a category deleted by an earlier call is
    // skipped by the next.
    for (EntityCategory *c : DBWorker::allCategories(-1))
        deleteDuplicateCategoryWith(c);
}
