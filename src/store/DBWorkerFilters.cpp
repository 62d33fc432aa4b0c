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
#include "store/TaskValues.h"

#include <QDateTime>
#include <QSet>
#include <algorithm>

namespace
{
const QString kAny = QStringLiteral("±#");
const QString kNone = QStringLiteral("#±");

bool isAny(const QVariant &v)
{
    return v.toString() == kAny;
}

bool isNone(const QVariant &v)
{
    return v.typeId() == QMetaType::QString && v.toString() == kNone;
}

// One entry of the filter, when it exists and is switched on.
std::optional<QVariantMap> entry(const QVariantList &entries, const char *key)
{
    const int i = DBWorker::indexObject(QString::fromLatin1(key), entries);
    if (i < 0)
        return std::nullopt;
    const QVariantMap e = entries[i].toMap();
    if (!e.value(QStringLiteral("Enabled")).toBool())
        return std::nullopt;
    return e;
}

// The entries of a filter that is switched on; empty otherwise.
QVariantList activeEntries(const QVariantMap &filter)
{
    if (filter.isEmpty() || !filter.value(QStringLiteral("Enabled")).toBool())
        return {};
    return filter.value(QStringLiteral("Array")).toList();
}

bool isList(const QVariant &v)
{
    return v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList;
}

// The primary keys of kind `entity` named by a list of identifiers; those of
// another store are left out.
QSet<qint64> keysOf(const QVariant &list, int entity)
{
    QSet<qint64> keys;
    ObjectStore *s = DBWorker::store();
    if (!s)
        return keys;
    for (const QVariant &v : list.toList()) {
        const auto parsed = s->parseIdentifier(v.toString());
        if (parsed && parsed->first == entity)
            keys.insert(parsed->second);
    }
    return keys;
}

std::optional<qint64> keyOf(const QVariant &v, int entity)
{
    ObjectStore *s = DBWorker::store();
    if (!s || v.typeId() != QMetaType::QString)
        return std::nullopt;
    const auto parsed = s->parseIdentifier(v.toString());
    if (!parsed || parsed->first != entity)
        return std::nullopt;
    return parsed->second;
}

qint64 pkOf(const Record *r)
{
    return r ? r->primaryKey() : -1;
}

// A whole number where a code belongs; nullopt for any other value.
std::optional<qint64> codeOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
        return v.toLongLong();
    case QMetaType::QString: {
        bool ok = false;
        const qint64 n = v.toString().toLongLong(&ok);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// A date value to the whole second; invalid when it is not a date.
QDateTime dateOf(const QVariant &v)
{
    QDateTime d;
    if (v.typeId() == QMetaType::QDateTime)
        d = v.toDateTime();
    else if (v.typeId() == QMetaType::QDate)
        d = v.toDate().startOfDay();
    else if (v.typeId() == QMetaType::QString)
        d = QDateTime::fromString(v.toString(), Qt::ISODate);
    if (!d.isValid())
        return {};
    return QDateTime::fromSecsSinceEpoch(d.toSecsSinceEpoch());
}

struct Period {
    qint64 from = 0, to = 0;       // inclusive bounds
    qint64 dayFrom = 0, dayTo = 0; // whole days, for ToDos
    bool valid = false;            // false: no record is inside
};

Period periodOf(const QVariantMap &e)
{
    Period p;
    const QVariant fromValue = e.value(QStringLiteral("From"));
    const QVariant toValue = e.value(QStringLiteral("To"));
    QDateTime from = isAny(fromValue) ? UserDefaults::standard().dateForKey(QStringLiteral("FirstRun"))
                                      : dateOf(fromValue);
    if (from.isValid())
        from = QDateTime::fromSecsSinceEpoch(from.toSecsSinceEpoch());
    else
        from = Clock::now().addDays(-7);
    const QDateTime to = isAny(toValue) ? Clock::now() : dateOf(toValue);
    if (!to.isValid())
        return p;
    p.valid = true;
    p.from = from.toMSecsSinceEpoch();
    p.to = to.toMSecsSinceEpoch();
    p.dayFrom = DayBounds::startOfDayMSecs(p.from);
    p.dayTo = DayBounds::endOfDayMSecs(p.to);
    return p;
}

bool inside(std::optional<qint64> v, qint64 lo, qint64 hi)
{
    return v && *v >= lo && *v <= hi;
}

// "Title" begins with the text, ignoring case and diacritics.
template <class T> std::optional<std::function<bool(const T *)>> titleCondition(const QVariantList &entries)
{
    const auto e = entry(entries, "Title");
    if (!e)
        return std::nullopt;
    const QVariant v = e->value(QStringLiteral("Value"));
    if (v.typeId() != QMetaType::QString || v.toString().isEmpty())
        return std::nullopt;
    const QString prefix = TextFold::fold(v.toString());
    return [prefix](const T *r) { return TextFold::fold(r->textRef(T::Attr::title)).startsWith(prefix); };
}

template <class T>
std::optional<std::function<bool(const T *)>> codeCondition(const QVariantList &entries, const char *key,
                                                            int attr)
{
    const auto e = entry(entries, key);
    if (!e)
        return std::nullopt;
    const QVariant v = e->value(QStringLiteral("Value"));
    if (isAny(v))
        return std::nullopt;
    const auto code = codeOf(v);
    if (!code)
        return std::nullopt;
    return [attr, c = *code](const T *r) { return !r->isNull(attr) && r->integer(attr) == c; };
}

// A to-one criterion: "±#" any, "#±" none, or one record's identifier.
template <class T>
std::optional<std::function<bool(const T *)>> oneCondition(const QVariantList &entries, const char *key,
                                                           int rel, int kind)
{
    const auto e = entry(entries, key);
    if (!e)
        return std::nullopt;
    const QVariant v = e->value(QStringLiteral("Value"));
    if (isAny(v))
        return std::nullopt;
    if (isNone(v))
        return [rel](const T *r) { return r->toOne(rel) == nullptr; };
    const auto key_ = keyOf(v, kind);
    if (!key_)
        return std::nullopt;
    return [rel, pk = *key_](const T *r) { return pkOf(r->toOne(rel)) == pk; };
}

// The "Value" of an enabled entry when it is a list of identifiers; nothing
// for an absent entry or a value of another type.
std::optional<QVariant> listValue(const QVariantList &entries, const char *key)
{
    const auto e = entry(entries, key);
    if (!e)
        return std::nullopt;
    const QVariant v = e->value(QStringLiteral("Value"));
    if (!isList(v))
        return std::nullopt;
    return v;
}

// A to-one criterion by a list of identifiers: the empty list means none.
template <class T>
std::optional<std::function<bool(const T *)>> oneOfCondition(const QVariantList &entries, const char *key,
                                                             int rel, int kind)
{
    const auto v = listValue(entries, key);
    if (!v)
        return std::nullopt;
    if (v->toList().isEmpty())
        return [rel](const T *r) { return r->toOne(rel) == nullptr; };
    return [rel, keys = keysOf(*v, kind)](const T *r) {
        const Record *o = r->toOne(rel);
        return o && keys.contains(o->primaryKey());
    };
}

// A to-many criterion by a list of identifiers: any member listed; the empty
// list means an empty set.
template <class T>
std::optional<std::function<bool(const T *)>> anyOfCondition(const QVariantList &entries, const char *key,
                                                             int rel, int kind)
{
    const auto v = listValue(entries, key);
    if (!v)
        return std::nullopt;
    if (v->toList().isEmpty())
        return [rel](const T *r) { return r->toMany(rel).empty(); };
    return [rel, keys = keysOf(*v, kind)](const T *r) {
        for (const Record *o : r->toMany(rel))
            if (keys.contains(o->primaryKey()))
                return true;
        return false;
    };
}

template <class T>
void add(std::vector<std::function<bool(const T *)>> &out, std::optional<std::function<bool(const T *)>> c)
{
    if (c)
        out.push_back(std::move(*c));
}
} // namespace

int DBWorker::indexObject(const QString &key, const QVariantList &entries)
{
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].toMap().value(QStringLiteral("Key")).toString() == key)
            return i;
    return -1;
}

std::vector<TaskPredicate> DBWorker::predicateTasks(const QVariantMap &filter)
{
    using T = EntityTask;
    std::vector<TaskPredicate> out;
    const QVariantList entries = activeEntries(filter);
    if (entries.isEmpty())
        return out;
    add(out, codeCondition<T>(entries, "Type", T::Attr::type));
    add(out, oneCondition<T>(entries, "Category", T::Rel::category, EntityCategory::EntityIndex));
    add(out, codeCondition<T>(entries, "Status", T::Attr::status));
    add(out, codeCondition<T>(entries, "Priority", T::Attr::priority));
    add(out, anyOfCondition<T>(entries, "Tags", T::Rel::tags, EntityTags::EntityIndex));
    if (const auto e = entry(entries, "Period")) {
        const Period p = periodOf(*e);
        out.push_back([p](const T *t) {
            if (!p.valid)
                return false;
            const auto due = t->dateMSecs(T::Attr::dueDate);
            const auto start = t->dateMSecs(T::Attr::startDate);
            if (inside(t->dateMSecs(T::Attr::creationDate), p.from, p.to) || inside(due, p.from, p.to) ||
                inside(start, p.from, p.to))
                return true;
            return t->type() == TaskTypeToDo &&
                   (inside(due, p.dayFrom, p.dayTo) || inside(start, p.dayFrom, p.dayTo));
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
    const QVariantList entries = activeEntries(filter);
    if (entries.isEmpty())
        return out;
    add(out, titleCondition<P>(entries));
    add(out, oneCondition<P>(entries, "Category", P::Rel::category, EntityCategory::EntityIndex));
    add(out, codeCondition<P>(entries, "Status", P::Attr::status));
    add(out, codeCondition<P>(entries, "Priority", P::Attr::priority));
    if (const auto e = entry(entries, "Period")) {
        const Period p = periodOf(*e);
        out.push_back([p](const P *r) {
            return p.valid && (inside(r->dateMSecs(P::Attr::creationDate), p.from, p.to) ||
                               inside(r->dateMSecs(P::Attr::dueDate), p.from, p.to) ||
                               inside(r->dateMSecs(P::Attr::startDate), p.from, p.to));
        });
    }
    add(out, anyOfCondition<P>(entries, "Delegate", P::Rel::delegateToUser, EntityContacts::EntityIndex));
    return out;
}

std::vector<ContactPredicate> DBWorker::predicateContacts(const QVariantMap &filter)
{
    using C = EntityContacts;
    std::vector<ContactPredicate> out;
    const QVariantList entries = activeEntries(filter);
    if (entries.isEmpty())
        return out;
    if (const auto e = entry(entries, "Active")) {
        const QVariant v = e->value(QStringLiteral("Value"));
        if (!isAny(v) && codeOf(v)) {
            const bool active = *codeOf(v) != 0;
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
    return sortContacta(selectContactsWithPredicates(predicateContacts(filter)));
}

std::vector<EntityProject *> DBWorker::allProjectsSortDueDate(const QVariantMap &filter)
{
    ObjectStore *s = store();
    if (!s)
        return {};
    const auto conditions = predicateProjects(filter);
    std::vector<EntityProject *> projects;
    for (EntityProject *p : s->all<EntityProject>())
        if (std::all_of(conditions.begin(), conditions.end(),
                        [p](const ProjectPredicate &c) { return c(p); }))
            projects.push_back(p);
    // Fetch order: done date ascending (open projects, without one, first),
    // due date descending (none last), title ascending.
    struct Key {
        std::optional<qint64> done, due;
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
        if (a.done != b.done)
            return !a.done || (b.done && *a.done < *b.done);
        if (a.due != b.due)
            return a.due && (!b.due || *a.due > *b.due);
        if (a.title->isNull() || b.title->isNull())
            return a.title->isNull() && !b.title->isNull();
        return *a.title < *b.title;
    });
    projects.clear();
    for (auto &k : keyed)
        projects.push_back(k.second);
    return sortProjects(std::move(projects));
}
