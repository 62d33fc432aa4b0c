#include "platform/calendar/EventFileMerge.h"

#include "platform/calendar/IcalEventFile.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace file_merge
{

QByteArray owned(char *text)
{
    QByteArray out(text ? text : "");
    if (text)
        icalmemory_free_buffer(text);
    return out;
}

QString nameOf(icalproperty *p)
{
    return QString::fromUtf8(owned(icalproperty_get_property_name_r(p)));
}

QByteArray textOf(icalproperty *p)
{
    return owned(icalproperty_as_ical_string_r(p));
}

QByteArray textOf(icalcomponent *c)
{
    return owned(icalcomponent_as_ical_string_r(c));
}

bool isZone(icalcomponent *c)
{
    return icalcomponent_isa(c) == ICAL_VTIMEZONE_COMPONENT;
}

bool isEventLike(icalcomponent *c)
{
    const icalcomponent_kind k = icalcomponent_isa(c);
    return k == ICAL_VEVENT_COMPONENT || k == ICAL_VTODO_COMPONENT || k == ICAL_VJOURNAL_COMPONENT;
}

// What names one component among the file's: an event by its UID and the
// occurrence it overrides, a zone by its TZID.
QString keyOf(icalcomponent *c, int index)
{
    const QString kind = QString::fromLatin1(icalcomponent_kind_to_string(icalcomponent_isa(c)));
    if (isZone(c)) {
        icalproperty *tzid = icalcomponent_get_first_property(c, ICAL_TZID_PROPERTY);
        return kind + QLatin1Char(' ') + QString::fromUtf8(tzid ? icalproperty_get_tzid(tzid) : "");
    }
    if (!isEventLike(c))
        return kind + QLatin1Char('#') + QString::number(index);
    const char *uid = icalcomponent_get_uid(c);
    QString key = kind + QLatin1Char(' ') + QString::fromUtf8(uid ? uid : "");
    if (icalproperty *rid = icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY)) {
        key += QLatin1Char(' ') + QString::fromUtf8(owned(icalproperty_get_value_as_string_r(rid)));
        if (icalparameter *tz = icalproperty_get_first_parameter(rid, ICAL_TZID_PARAMETER))
            key += QLatin1Char(' ') + QString::fromUtf8(icalparameter_get_tzid(tz));
    }
    return key;
}

// The components in file order, and each key's first one.
struct Components {
    std::vector<std::pair<QString, icalcomponent *>> inOrder;
    QHash<QString, icalcomponent *> byKey;
};

Components componentsOf(icalcomponent *root)
{
    Components out;
    if (!root)
        return out;
    int index = 0;
    for (icalcomponent *c = icalcomponent_get_first_component(root, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(root, ICAL_ANY_COMPONENT)) {
        QString key = keyOf(c, index++);
        if (!out.byKey.contains(key))
            out.byKey.insert(key, c); // the first of a key counts
        out.inOrder.emplace_back(std::move(key), c);
    }
    return out;
}

icalcomponent *find(const Components &in, const QString &key)
{
    return in.byKey.value(key);
}

// One value of a field: a property, or a component inside the event (an
// alarm), with its text to compare by.
struct Item {
    QByteArray text;
    icalproperty *property = nullptr;
    icalcomponent *component = nullptr;
};
using Fields = std::map<QString, std::vector<Item>>;

QString componentField(icalcomponent *c)
{
    return QStringLiteral("BEGIN:") + QString::fromLatin1(icalcomponent_kind_to_string(icalcomponent_isa(c)));
}

Fields fieldsOf(icalcomponent *c)
{
    Fields out;
    if (!c)
        return out;
    for (icalproperty *p = icalcomponent_get_first_property(c, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_ANY_PROPERTY))
        out[nameOf(p)].push_back({textOf(p), p, nullptr});
    for (icalcomponent *s = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT); s;
         s = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT))
        out[componentField(s)].push_back({textOf(s), nullptr, s});
    return out;
}

// Renewed by every writer: they never hold a merge up.
bool isStamp(const QString &name)
{
    return name == QLatin1String("DTSTAMP") || name == QLatin1String("LAST-MODIFIED") ||
           name == QLatin1String("SEQUENCE");
}

// Fields that hold several values, merged item by item.
bool isList(const QString &name)
{
    static const char *const lists[] = {"EXDATE",    "RDATE",          "ATTENDEE",   "CATEGORIES",
                                        "COMMENT",   "ATTACH",         "CONTACT",    "RELATED-TO",
                                        "RESOURCES", "REQUEST-STATUS", "X-LIC-ERROR"};
    for (const char *l : lists)
        if (name == QLatin1String(l))
            return true;
    return name.startsWith(QLatin1String("BEGIN:"));
}

bool sameTexts(const std::vector<Item> &a, const std::vector<Item> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].text != b[i].text)
            return false;
    return true;
}

const std::vector<Item> &field(const Fields &f, const QString &name)
{
    static const std::vector<Item> none;
    const auto it = f.find(name);
    return it == f.end() ? none : it->second;
}

bool sameApartFromStamps(const Fields &a, const Fields &b)
{
    for (const Fields *one : {&a, &b})
        for (const auto &[name, items] : *one)
            if (!isStamp(name) && !sameTexts(field(a, name), field(b, name)))
                return false;
    return true;
}

// Whether `now` keeps every field of `was` as it was (stamps aside): another
// program may have added fields of its own, never changed or taken one.
bool keepsEveryField(const Fields &was, const Fields &now)
{
    for (const auto &[name, items] : was)
        if (!isStamp(name) && !sameTexts(items, field(now, name)))
            return false;
    return true;
}

QSet<QByteArray> textsOf(const std::vector<Item> &items)
{
    QSet<QByteArray> out;
    out.reserve(qsizetype(items.size()));
    for (const Item &i : items)
        out.insert(i.text);
    return out;
}

// The field as it is to be; false when both sides changed it differently.
bool mergeField(const QString &name, const std::vector<Item> &from, const std::vector<Item> &to,
                const std::vector<Item> &now, std::vector<Item> *out)
{
    if (sameTexts(now, from)) {
        *out = to;
        return true;
    }
    if (sameTexts(from, to) || sameTexts(now, to) || isStamp(name)) {
        *out = now;
        return true;
    }
    if (!isList(name))
        return false;
    // What the change took out goes, what it brought comes; the rest of
    // the list stays as the file holds it now. Looked up in sets: a series
    // may hold tens of thousands of EXDATEs.
    const QSet<QByteArray> was = textsOf(from);
    const QSet<QByteArray> wanted = textsOf(to);
    QSet<QByteArray> kept;
    out->clear();
    for (const Item &i : now) {
        if (was.contains(i.text) && !wanted.contains(i.text))
            continue;
        out->push_back(i);
        kept.insert(i.text);
    }
    for (const Item &i : to) {
        if (was.contains(i.text) || kept.contains(i.text))
            continue;
        out->push_back(i);
        kept.insert(i.text);
    }
    return true;
}

// The field as the user knows it.
QString fieldWord(const QString &name)
{
    static const std::pair<const char *, const char *> words[] = {
        {"SUMMARY", "the title"}, {"DTSTART", "the start"},      {"DTEND", "the end"},
        {"DURATION", "the end"},  {"RRULE", "the repeat"},       {"EXDATE", "the repeat"},
        {"RDATE", "the repeat"},  {"DESCRIPTION", "the notes"},  {"LOCATION", "the place"},
        {"STATUS", "the status"}, {"BEGIN:VALARM", "the alert"}, {"PRIORITY", "the priority"}};
    for (const auto &[property, word] : words)
        if (name == QLatin1String(property))
            return QString::fromLatin1(word);
    return QStringLiteral("a detail");
}

QString titleOf(icalcomponent *c)
{
    const char *summary = c ? icalcomponent_get_summary(c) : nullptr;
    return summary && *summary ? QString::fromUtf8(summary) : QStringLiteral("an event");
}

icalcomponent *emptyLike(icalcomponent *c)
{
    const icalcomponent_kind kind = icalcomponent_isa(c);
    if (kind != ICAL_X_COMPONENT)
        return icalcomponent_new(kind);
    // libical keeps an X- component's name to itself but writes it.
    const QByteArray text = textOf(c);
    const qsizetype end = text.indexOf('\r');
    return icalcomponent_new_x(text.mid(6, end - 6).constData()); // after "BEGIN:"
}

// The event `now` with the changed fields' items in place of its own:
// made anew, since libical takes a property out by walking the whole list
// (thousands of EXDATEs taken out one by one would take seconds). The
// changed fields come last, in the order of their names.
icalcomponent *withFields(icalcomponent *now, const std::map<QString, std::vector<Item>> &changed)
{
    icalcomponent *out = emptyLike(now);
    for (icalproperty *p = icalcomponent_get_first_property(now, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(now, ICAL_ANY_PROPERTY))
        if (!changed.count(nameOf(p)))
            icalcomponent_add_property(out, icalproperty_new_clone(p));
    for (icalcomponent *s = icalcomponent_get_first_component(now, ICAL_ANY_COMPONENT); s;
         s = icalcomponent_get_next_component(now, ICAL_ANY_COMPONENT))
        if (!changed.count(componentField(s)))
            icalcomponent_add_component(out, icalcomponent_new_clone(s));
    for (const auto &[name, items] : changed) {
        for (const Item &i : items) {
            if (i.property)
                icalcomponent_add_property(out, icalproperty_new_clone(i.property));
            else
                icalcomponent_add_component(out, icalcomponent_new_clone(i.component));
        }
    }
    return out;
}

// Merges the event `now` field by field: the merged event, or null when
// nothing of `now` changes; false, with the reason, when it cannot be.
bool mergeComponent(icalcomponent *from, icalcomponent *to, icalcomponent *now, icalcomponent **merged,
                    QString *reason)
{
    *merged = nullptr;
    const Fields f = fieldsOf(from);
    const Fields t = fieldsOf(to);
    const Fields n = fieldsOf(now);
    std::map<QString, std::vector<Item>> changed;
    std::set<QString> seen;
    for (const Fields *side : {&f, &t, &n}) {
        for (const auto &[name, items] : *side) {
            (void)items;
            if (!seen.insert(name).second)
                continue;
            std::vector<Item> value;
            if (!mergeField(name, field(f, name), field(t, name), field(n, name), &value)) {
                *reason = QStringLiteral("another program changed %1 of “%2” since")
                              .arg(fieldWord(name), titleOf(now));
                return false;
            }
            if (!sameTexts(value, field(n, name)))
                changed.emplace(name, std::move(value));
        }
    }
    if (!changed.empty())
        *merged = withFields(now, changed);
    return true;
}

std::shared_ptr<const IcalEventFile> parsed(const std::optional<QByteArray> &text, QString *error)
{
    if (!text)
        return nullptr;
    return IcalEventFile::parse(*text, error);
}

EventFileMerge::Result conflict(const QString &reason)
{
    return {EventFileMerge::Outcome::Conflict, std::nullopt, reason};
}

} // namespace file_merge

using namespace file_merge;

EventFileMerge::Result EventFileMerge::merge(const std::optional<QByteArray> &from,
                                             const std::optional<QByteArray> &to,
                                             const std::optional<QByteArray> &now)
{
    if (now == from)
        return {Outcome::Exact, to, {}};
    if (now == to || from == to)
        return {Outcome::Unchanged, now, {}};
    if (!now)
        return {Outcome::Restored, to, {}};

    QString error;
    const auto nowFile = parsed(now, &error);
    if (!nowFile)
        return conflict(QStringLiteral("the file cannot be read now (%1)").arg(error));
    const auto fromFile = parsed(from, &error);
    const auto toFile = parsed(to, &error);
    if ((from && !fromFile) || (to && !toFile))
        return conflict(QStringLiteral("the change cannot be read (%1)").arg(error));

    icalcomponent *nowRoot = nowFile->root();
    const Components f = componentsOf(fromFile ? fromFile->root() : nullptr);
    const Components t = componentsOf(toFile ? toFile->root() : nullptr);
    const Components n = componentsOf(nowRoot);
    // What becomes of each of the file's components: kept (absent here),
    // dropped (null) or merged.
    QHash<icalcomponent *, icalcomponent *> replaced;
    auto fail = [&replaced](const QString &reason) {
        for (icalcomponent *c : std::as_const(replaced))
            if (c)
                icalcomponent_free(c);
        return conflict(reason);
    };

    for (const auto &[key, mine] : n.inOrder) {
        if (isZone(mine))
            continue;
        icalcomponent *was = find(f, key);
        icalcomponent *wanted = find(t, key);
        if (!was && !wanted)
            continue; // another program's own
        if (!wanted) {
            // The change made it: it goes, unless another program changed
            // a field of it since (one it only added goes with it).
            if (!keepsEveryField(fieldsOf(was), fieldsOf(mine)))
                return fail(QStringLiteral("another program changed “%1” since").arg(titleOf(mine)));
            replaced.insert(mine, nullptr);
            continue;
        }
        QString reason;
        icalcomponent *merged = nullptr;
        if (!mergeComponent(was, wanted, mine, &merged, &reason))
            return fail(reason);
        if (merged)
            replaced.insert(mine, merged);
    }
    std::vector<icalcomponent *> added;
    for (const auto &[key, wanted] : t.inOrder) {
        if (find(n, key))
            continue;
        icalcomponent *was = find(f, key);
        if (!isZone(wanted) && was) {
            if (sameApartFromStamps(fieldsOf(was), fieldsOf(wanted)))
                continue; // removed by another program, and the change never touched it
            return fail(QStringLiteral("another program removed “%1” since").arg(titleOf(was)));
        }
        added.push_back(wanted);
    }

    // The file made anew in its order (libical takes a component out by
    // walking the whole list).
    icalcomponent *result = emptyLike(nowRoot);
    for (icalproperty *p = icalcomponent_get_first_property(nowRoot, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(nowRoot, ICAL_ANY_PROPERTY))
        icalcomponent_add_property(result, icalproperty_new_clone(p));
    for (const auto &[key, mine] : n.inOrder) {
        const auto it = replaced.constFind(mine);
        if (it == replaced.cend())
            icalcomponent_add_component(result, icalcomponent_new_clone(mine));
        else if (*it)
            icalcomponent_add_component(result, *it);
    }
    for (icalcomponent *c : added)
        icalcomponent_add_component(result, icalcomponent_new_clone(c));

    bool holdsEvents = false;
    for (const auto &[key, c] : componentsOf(result).inOrder)
        holdsEvents = holdsEvents || !isZone(c);
    if (!holdsEvents && !to && !nowFile->hasKeptBlocks()) {
        icalcomponent_free(result);
        return {Outcome::Merged, std::nullopt, {}};
    }
    const auto merged = IcalEventFile::fromComponent(result, &error, nowFile.get());
    if (!merged)
        return conflict(QStringLiteral("the merged file cannot be read (%1)").arg(error));
    return {Outcome::Merged, merged->serialize(), {}};
}
