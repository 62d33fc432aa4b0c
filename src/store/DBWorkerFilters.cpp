// Filter dictionaries to conditions, and the filtered contact and project lists of DBWorker.

#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "platform/objectstore/TextFold.h"
#include "store/DBWorker.h"
#include "store/DayBounds.h"
#include "store/EntityCategory.h"
#include "store/EntityCompany.h"
#include "store/EntityContactCategory.h"
#include "store/EntityContacts.h"
#include "store/EntityLocation.h"
#include "store/EntityProject.h"
#include "store/EntityTags.h"
#include "store/EntityTask.h"
#include "store/FilterRecord.h"
#include "store/TaskValues.h"

#include <QDateTime>
#include <QSet>
#include <algorithm>

namespace
{
using Form = FilterValue::Form;

// The primary keys of kind `entity` named by a list of identifiers; those of
// another store are left out.
QSet<qint64> keysOf(const QStringList &identifiers, int entity)
{
    // Primary keys are told apart per kind, so an identifier of another kind is dropped rather
    // than matched by its number. With no store open the set is empty.
    QSet<qint64> keys;
    ObjectStore *s = DBWorker::store();
    if (!s)
        return keys;
    for (const QString &id : identifiers) {
        const auto parsed = s->parseIdentifier(id);
        if (parsed && parsed->first == entity)
            keys.insert(parsed->second);
    }
    return keys;
}

// The single-identifier form of keysOf. The caller must tell "no such key" from a key:
// oneCondition drops its criterion on nullopt, while an empty set from keysOf leaves a condition
// that no record meets.
std::optional<qint64> keyOf(const QString &identifier, int entity)
{
    ObjectStore *s = DBWorker::store();
    if (!s)
        return std::nullopt;
    const auto parsed = s->parseIdentifier(identifier);
    if (!parsed || parsed->first != entity)
        return std::nullopt;
    return parsed->second;
}

// -1 stands for "no record", so a missing link compares unequal to the key sought; this relies on
// no stored record having that key.
qint64 pkOf(const Record *r)
{
    return r ? r->primaryKey() : -1;
}

// A date value to the whole second; invalid stays invalid.
QDateTime wholeSeconds(const QDateTime &d)
{
    // The milliseconds are cut, not rounded: 10:00:00.750 becomes 10:00:00. As the end of a period
    // this leaves out a record stamped 10:00:00.500.
    return d.isValid() ? QDateTime::fromSecsSinceEpoch(d.toSecsSinceEpoch()) : QDateTime();
}

// The four bounds are milliseconds since the epoch. A period is worked out once, when the
// conditions are built, and copied into them, so an end of "now" stays at that moment however long
// the conditions are kept.
struct Period {
    qint64 from = 0, to = 0;          // inclusive bounds
    qint64 dayFrom = 0, dayAfter = 0; // whole days, for ToDos: [dayFrom, dayAfter)
    bool valid = false;               // false: no record is inside
};

// Turns an entry's two values into bounds. An open start means the stored first-run date and an
// open end means now. The two ends treat a bad date differently: the start has a fallback, the end
// makes the whole period invalid.
Period periodOf(const FilterEntry &e)
{
    Period p;
    const FilterValue fromValue = e.from();
    const FilterValue toValue = e.to();
    QDateTime from = fromValue.isAny() ? UserDefaults::standard().dateForKey(QStringLiteral("FirstRun"))
                                       : fromValue.date();
    // The seven-day fallback serves both a missing first-run date and an explicit start that is
    // not a valid date.
    from = from.isValid() ? wholeSeconds(from) : Clock::now().addDays(-7);
    const QDateTime to = toValue.isAny() ? Clock::now() : wholeSeconds(toValue.date());
    if (!to.isValid())
        return p;
    p.valid = true;
    p.from = from.toMSecsSinceEpoch();
    p.to = to.toMSecsSinceEpoch();
    // The same span widened to whole local days: from Monday 14:00 to Wednesday 09:00 gives Monday
    // 00:00 up to, but not including, Thursday 00:00.
    p.dayFrom = DayBounds::startOfDayMSecs(p.from);
    p.dayAfter = DayBounds::nextDayStartMSecs(p.to);
    return p;
}

// An absent date is never inside, so a record lacking it can only qualify through another of its
// dates.
bool inside(std::optional<qint64> v, qint64 lo, qint64 hi)
{
    return v && *v >= lo && *v <= hi;
}

bool insideDays(std::optional<qint64> v, qint64 firstDay, qint64 afterLastDay)
{
    return v && *v >= firstDay && *v < afterLastDay;
}

// "Title" begins with the text, ignoring case and diacritics.
template <class T> std::optional<std::function<bool(const T *)>> titleCondition(const FilterRecord &filter)
{
    const FilterEntry *e = filter.activeEntry(QStringLiteral("Title"));
    if (!e)
        return std::nullopt;
    const FilterValue v = e->value();
    // Nullopt means "does not restrict", so an empty search text leaves the list whole.
    if (v.kind() != FilterValue::Kind::Text || v.text().isEmpty())
        return std::nullopt;
    // The text is folded once here, the titles at each test. The condition holds its own copy
    // because it outlives the FilterRecord that the entry belongs to.
    const QString prefix = TextFold::fold(v.text());
    return [prefix](const T *r) { return TextFold::fold(r->text(T::Attr::title)).startsWith(prefix); };
}

// Matches a numeric attribute exactly. The null test keeps a record without the attribute from
// matching, whatever number integer() would give for it.
template <class T>
std::optional<std::function<bool(const T *)>> codeCondition(const FilterRecord &filter, const char *key,
                                                            int attr)
{
    const FilterEntry *e = filter.activeEntry(QString::fromLatin1(key));
    if (!e)
        return std::nullopt;
    const FilterValue v = e->value();
    if (v.kind() != FilterValue::Kind::Number)
        return std::nullopt;
    return [attr, c = v.number()](const T *r) { return !r->isNull(attr) && r->integer(attr) == c; };
}

// A to-one criterion: "±#" any, "#±" none, or one record's identifier.
template <class T>
std::optional<std::function<bool(const T *)>> oneCondition(const FilterRecord &filter, const char *key,
                                                           int rel, int kind)
{
    const FilterEntry *e = filter.activeEntry(QString::fromLatin1(key));
    if (!e)
        return std::nullopt;
    const FilterValue v = e->value();
    if (v.isNone())
        return [rel](const T *r) { return r->toOne(rel) == nullptr; };
    if (v.kind() != FilterValue::Kind::Reference)
        return std::nullopt;
    // An identifier that cannot be resolved, or that names another kind, puts no restriction on
    // the list instead of emptying it.
    const auto key_ = keyOf(v.text(), kind);
    if (!key_)
        return std::nullopt;
    return [rel, pk = *key_](const T *r) { return pkOf(r->toOne(rel)) == pk; };
}

// The identifiers of an enabled entry whose value is a list; nothing for an
// absent entry or a value of another form.
std::optional<QStringList> listValue(const FilterRecord &filter, const char *key)
{
    const FilterEntry *e = filter.activeEntry(QString::fromLatin1(key));
    if (!e)
        return std::nullopt;
    const FilterValue v = e->value();
    if (v.kind() != FilterValue::Kind::ReferenceList)
        return std::nullopt;
    return v.references();
}

// A to-one criterion by a list of identifiers: the empty list means none.
template <class T>
std::optional<std::function<bool(const T *)>> oneOfCondition(const FilterRecord &filter, const char *key,
                                                             int rel, int kind)
{
    const auto ids = listValue(filter, key);
    if (!ids)
        return std::nullopt;
    // The identifiers are tested here, not the resolved keys. A list whose identifiers all fail to
    // resolve is not "none": it falls through to an empty key set and matches no record.
    if (ids->isEmpty())
        return [rel](const T *r) { return r->toOne(rel) == nullptr; };
    return [rel, keys = keysOf(*ids, kind)](const T *r) {
        const Record *o = r->toOne(rel);
        return o && keys.contains(o->primaryKey());
    };
}

// A to-many criterion by a list of identifiers: any member listed; the empty
// list means an empty set.
template <class T>
std::optional<std::function<bool(const T *)>> anyOfCondition(const FilterRecord &filter, const char *key,
                                                             int rel, int kind)
{
    const auto ids = listValue(filter, key);
    if (!ids)
        return std::nullopt;
    if (ids->isEmpty())
        return [rel](const T *r) { return r->toMany(rel).empty(); };
    // The keys are resolved once and owned by the condition; each test stops at the first linked
    // record found among them. As in oneOfCondition, a non-empty list that resolves to nothing
    // matches nothing.
    return [rel, keys = keysOf(*ids, kind)](const T *r) {
        for (const Record *o : r->toMany(rel))
            if (keys.contains(o->primaryKey()))
                return true;
        return false;
    };
}

// Lets the predicate builders list their criteria without a branch for each: one that does not
// restrict leaves no trace in the vector.
template <class T>
void add(std::vector<std::function<bool(const T *)>> &out, std::optional<std::function<bool(const T *)>> c)
{
    if (c)
        out.push_back(std::move(*c));
}
} // namespace

// Gives the first entry whose "Key" equals key, so a later duplicate is not reached; -1 when there
// is none.
int DBWorker::indexObject(const QString &key, const QVariantList &entries)
{
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].toMap().value(QStringLiteral("Key")).toString() == key)
            return i;
    return -1;
}

// The result is a conjunction: a task must meet every element. An empty vector, as from a disabled
// filter, lets every task through, and orderedSlots also takes it as the sign that its kept order
// may be used.
std::vector<TaskPredicate> DBWorker::predicateTasks(const QVariantMap &filter)
{
    using T = EntityTask;
    std::vector<TaskPredicate> out;
    const FilterRecord entries = FilterRecord::read(filter, FilterRecord::Kind::Tasks);
    if (!entries.enabled())
        return out;
    add(out, codeCondition<T>(entries, "Type", T::Attr::type));
    add(out, oneCondition<T>(entries, "Category", T::Rel::category, EntityCategory::EntityIndex));
    add(out, codeCondition<T>(entries, "Status", T::Attr::status));
    add(out, codeCondition<T>(entries, "Priority", T::Attr::priority));
    add(out, anyOfCondition<T>(entries, "Tags", T::Rel::tags, EntityTags::EntityIndex));
    if (const FilterEntry *e = entries.activeEntry(QStringLiteral("Period"))) {
        const Period p = periodOf(*e);
        out.push_back([p](const T *t) {
            // An invalid period must still add a condition that fails; leaving it out would show
            // every task instead of none.
            if (!p.valid)
                return false;
            const auto due = t->dateMSecs(T::Attr::dueDate);
            const auto start = t->dateMSecs(T::Attr::startDate);
            if (inside(t->dateMSecs(T::Attr::creationDate), p.from, p.to) || inside(due, p.from, p.to) ||
                inside(start, p.from, p.to))
                return true;
            return t->type() == TaskType::ToDo &&
                   (insideDays(due, p.dayFrom, p.dayAfter) || insideDays(start, p.dayFrom, p.dayAfter));
        });
    }
    add(out, oneCondition<T>(entries, "Location", T::Rel::location, EntityLocation::EntityIndex));
    add(out, oneOfCondition<T>(entries, "Delegate", T::Rel::delegateToUser, EntityContacts::EntityIndex));
    add(out, oneOfCondition<T>(entries, "Company", T::Rel::company, EntityCompany::EntityIndex));
    add(out, oneCondition<T>(entries, "Project", T::Rel::project, EntityProject::EntityIndex));
    // Last: folding a title is the dearest test, and every condition must hold.
    add(out, titleCondition<T>(entries));
    return out;
}

std::vector<ProjectPredicate> DBWorker::predicateProjects(const QVariantMap &filter)
{
    using P = EntityProject;
    std::vector<ProjectPredicate> out;
    const FilterRecord entries = FilterRecord::read(filter, FilterRecord::Kind::Projects);
    if (!entries.enabled())
        return out;
    add(out, titleCondition<P>(entries));
    add(out, oneCondition<P>(entries, "Category", P::Rel::category, EntityCategory::EntityIndex));
    add(out, codeCondition<P>(entries, "Status", P::Attr::status));
    add(out, codeCondition<P>(entries, "Priority", P::Attr::priority));
    if (const FilterEntry *e = entries.activeEntry(QStringLiteral("Period"))) {
        const Period p = periodOf(*e);
        out.push_back([p](const P *r) {
            return p.valid && (inside(r->dateMSecs(P::Attr::creationDate), p.from, p.to) ||
                               inside(r->dateMSecs(P::Attr::dueDate), p.from, p.to) ||
                               inside(r->dateMSecs(P::Attr::startDate), p.from, p.to));
        });
    }
    // A project's delegates are a to-many link, unlike a task's single one, so one listed delegate
    // among several is enough, and an empty list asks for projects with no delegate.
    add(out, anyOfCondition<P>(entries, "Delegate", P::Rel::delegateToUser, EntityContacts::EntityIndex));
    return out;
}

std::vector<ContactPredicate> DBWorker::predicateContacts(const QVariantMap &filter)
{
    using C = EntityContacts;
    std::vector<ContactPredicate> out;
    const FilterRecord entries = FilterRecord::read(filter, FilterRecord::Kind::Contacts);
    if (!entries.enabled())
        return out;
    if (const FilterEntry *e = entries.activeEntry(QStringLiteral("Active"))) {
        const FilterValue v = e->value();
        if (v.kind() == FilterValue::Kind::Number) {
            const bool active = v.number() != 0;
            // Nonzero keeps contacts that have tasks, zero those that have none. With active true
            // and two tasks, empty() is false, which differs from true, so the contact is kept.
            out.push_back([active](const C *c) { return c->task().empty() != active; });
        }
    }
    add(out, oneOfCondition<C>(entries, "Companies", C::Rel::company, EntityCompany::EntityIndex));
    add(out, oneOfCondition<C>(entries, "Categories", C::Rel::contactCategory,
                               EntityContactCategory::EntityIndex));
    return out;
}

std::vector<EntityContacts *> DBWorker::allDelegateds(const QVariantMap &filter)
{
    // sortContacta is a stable sort by full name, so contacts with equal names keep the order in
    // which the selection returned them.
    return sortContacta(selectContactsWithPredicates(predicateContacts(filter)));
}

// Works in two passes: a full sort by done date, due date and title, then sortProjects, which
// reorders only neighbouring dated projects. The first pass therefore decides where undated
// projects stand and how equal due dates are ordered.
std::vector<EntityProject *> DBWorker::allProjectsSortDueDate(const QVariantMap &filter)
{
    ObjectStore *s = store();
    if (!s)
        return {};
    const auto conditions = predicateProjects(filter);
    std::vector<EntityProject *> projects;
    // all_of is true for no conditions, so a disabled filter keeps every project.
    for (EntityProject *p : s->all<EntityProject>())
        if (std::all_of(conditions.begin(), conditions.end(),
                        [p](const ProjectPredicate &c) { return c(p); }))
            projects.push_back(p);
    // Fetch order: done date ascending (open projects, without one, first),
    // due date descending (none last), title ascending.
    struct Key {
        std::optional<qint64> done, due;
        // Points at the record's own text to spare a copy, so the projects must not change until
        // the sort is done.
        const QString *title;
    };
    std::vector<std::pair<Key, EntityProject *>> keyed;
    for (EntityProject *p : projects)
        keyed.push_back(
            {{p->dateMSecs(EntityProject::Attr::expirationDate), p->dateMSecs(EntityProject::Attr::dueDate),
              &p->textRef(EntityProject::Attr::title)},
             p});
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &x, const auto &y) {
        const Key &a = x.first, &b = y.first;
        // The two differ here, so when a has no done date b must have one, and a goes first. Equal
        // done dates, or two absent ones, fall through to the due date.
        if (a.done != b.done)
            return !a.done || (b.done && *a.done < *b.done);
        if (a.due != b.due)
            return a.due && (!b.due || *a.due > *b.due);
        // An absent title goes before any present one; two absent titles are equal, which returns
        // false both ways as a strict order requires, and leaves them in store order.
        if (a.title->isNull() || b.title->isNull())
            return a.title->isNull() && !b.title->isNull();
        return *a.title < *b.title;
    });
    projects.clear();
    for (auto &k : keyed)
        projects.push_back(k.second);
    // Due dates now turn ascending within each unbroken run of dated projects. Open projects due
    // on days 5 and 3, an open undated one and a done one due on day 4 come out as 3, 5, undated,
    // 4: the undated project keeps its place and parts the runs.
    return sortProjects(std::move(projects));
}
