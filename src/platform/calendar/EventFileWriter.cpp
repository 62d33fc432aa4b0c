#include "platform/calendar/EventFileWriter.h"

#include "platform/calendar/IcalEventEditor.h"
#include "platform/calendar/IcalEventFile.h"

#include <QSet>
#include <algorithm>
#include <libical/ical.h>

namespace
{
constexpr unsigned EachField[] = {EventIntent::Title, EventIntent::Notes,  EventIntent::Location,
                                  EventIntent::Geo,   EventIntent::Alarms, EventIntent::Times,
                                  EventIntent::Rule};

bool sameRule(const std::shared_ptr<const SystemRecurrenceRule> &a,
              const std::shared_ptr<const SystemRecurrenceRule> &b)
{
    return a == b || (a && b && *a == *b);
}

bool sameField(const Event &a, const Event &b, unsigned field)
{
    switch (field) {
    case EventIntent::Title:
        return a.title == b.title;
    case EventIntent::Notes:
        return a.notes == b.notes;
    case EventIntent::Location:
        return a.location == b.location;
    case EventIntent::Geo:
        return a.latitude == b.latitude && a.longitude == b.longitude;
    case EventIntent::Alarms:
        return a.alarms == b.alarms;
    case EventIntent::Times:
        return a.start == b.start && a.end == b.end && a.allDay == b.allDay;
    case EventIntent::Rule:
        return sameRule(a.recurrenceRule, b.recurrenceRule);
    }
    return true;
}

void takeField(Event &to, const Event &from, unsigned field)
{
    switch (field) {
    case EventIntent::Title:
        to.title = from.title;
        break;
    case EventIntent::Notes:
        to.notes = from.notes;
        break;
    case EventIntent::Location:
        to.location = from.location;
        break;
    case EventIntent::Geo:
        to.latitude = from.latitude;
        to.longitude = from.longitude;
        break;
    case EventIntent::Alarms:
        to.alarms = from.alarms;
        break;
    case EventIntent::Times:
        to.start = from.start;
        to.end = from.end;
        to.allDay = from.allDay;
        break;
    case EventIntent::Rule:
        to.recurrenceRule = from.recurrenceRule;
        to.repeats = from.repeats;
        break;
    }
}

// Why a change no longer fits, in the words the app tells it with.
QString changedSinceOf(const EventIntent &intent)
{
    return EventFileWriter::changedSince(intent.before.title);
}

std::optional<QDateTime> namedStart(const EventIntent &intent)
{
    return intent.recurrenceId ? std::optional(intent.recurrenceId->originalStart) : std::nullopt;
}

// The change's target over the event as the file holds it now: the fields
// the user changed get their values, every other one keeps the file's.
// False when another program changed one of them to something else.
bool fitFields(const Event &now, const EventIntent &intent, Event *target, QString *reason)
{
    *target = intent.after;
    for (const unsigned field : EachField) {
        if (!(intent.fields & field) || sameField(now, intent.after, field)) {
            takeField(*target, now, field);
            continue;
        }
        if (!sameField(now, intent.before, field)) {
            *reason = changedSinceOf(intent);
            return false;
        }
    }
    return true;
}

bool saveOver(const std::shared_ptr<const IcalEventFile> &file, EventIntent &intent, Event &target,
              EventFileWriter::Applied *out, QString *error)
{
    icalcomponent *root = icalcomponent_new_clone(file->root());
    IcalEventEditor editor(root);
    if (!editor.holdsUid(target.uid) && !target.recurrenceId) {
        icalcomponent_free(root);
        *error = QStringLiteral("The event is no longer in its file.");
        return false;
    }
    // The edit changes this UID's events alone (a split takes the rest out
    // into a file of its own): every other event is kept as written without
    // comparing its text.
    const QSet<QByteArray> changedUids{target.uid.trimmed().toUtf8()};
    icalcomponent *splitRoot = nullptr;
    bool ok = true;
    if (!target.recurrenceId || (intent.span == RepeatSpan::FutureEvents && editor.isFirstOccurrence(target)))
        ok = editor.saveSeries(target, error);
    else if (intent.span == RepeatSpan::ThisEvent)
        ok = editor.saveOccurrence(target, error);
    else
        ok = (splitRoot = editor.splitSeries(target, error, intent.splitUid)) != nullptr;
    if (!ok) {
        // A move no rule can give is never written, whenever it is tried.
        out->refusedForGood = editor.refusedForGood();
        icalcomponent_free(root);
        return false;
    }
    out->file = IcalEventFile::fromComponent(root, error, file.get(), changedUids);
    if (!out->file) {
        if (splitRoot)
            icalcomponent_free(splitRoot);
        return false;
    }
    if (splitRoot) {
        out->split = IcalEventFile::fromComponent(splitRoot, error);
        intent.splitUid = target.uid;
    }
    return !splitRoot || out->split;
}

bool removeOver(const std::shared_ptr<const IcalEventFile> &file, const EventIntent &intent,
                const Event &target, EventFileWriter::Applied *out, QString *error)
{
    if (!target.recurrenceId && EventFileWriter::holdsOnly(*file, target.uid)) {
        out->file = nullptr;
        return true;
    }
    icalcomponent *root = icalcomponent_new_clone(file->root());
    IcalEventEditor editor(root);
    bool deleteFile = false;
    bool ok = true;
    if (!target.recurrenceId || (intent.span == RepeatSpan::FutureEvents && editor.isFirstOccurrence(target)))
        deleteFile = editor.removeUid(target.uid) && !file->hasKeptBlocks();
    else if (intent.span == RepeatSpan::ThisEvent)
        ok = editor.removeOccurrence(target, error);
    else
        ok = editor.truncateSeries(target, error);
    if (!ok) {
        icalcomponent_free(root);
        return false;
    }
    auto edited = IcalEventFile::fromComponent(root, error, file.get());
    if (!edited)
        return false;
    if (!deleteFile && !edited->hasInstances(target.uid)) {
        // No instance left: the series goes.
        icalcomponent *rest = icalcomponent_new_clone(edited->root());
        deleteFile = IcalEventEditor(rest).removeUid(target.uid) && !file->hasKeptBlocks();
        edited = IcalEventFile::fromComponent(rest, error, file.get());
        if (!edited)
            return false;
    }
    out->file = deleteFile ? nullptr : edited;
    return true;
}
} // namespace

bool EventFileWriter::holdsOnly(const IcalEventFile &file, const QString &uid)
{
    return file.uidCount() == 1 && file.uidAt(0) == uid && !file.hasLeftOutEvents() &&
           !file.hasKeptBlocks() && file.holdsEventsAndZonesOnly();
}

unsigned EventFileWriter::changedFields(const Event &from, const Event &to)
{
    unsigned fields = 0;
    for (const unsigned field : EachField)
        if (!sameField(from, to, field))
            fields |= field;
    return fields;
}

EventIntent EventFileWriter::intentOf(const IcalEventFile &file, const Event &event, EventIntent::Kind kind,
                                      RepeatSpan span)
{
    EventIntent intent;
    intent.kind = kind;
    intent.span = span;
    intent.uid = event.uid;
    intent.recurrenceId = event.recurrenceId;
    intent.after = event;
    intent.before = event;
    intent.fields = kind == EventIntent::Kind::Save ? unsigned(EventIntent::AllFields) : 0;
    if (const std::optional<Event> held = file.instanceOf(event.uid, namedStart(intent))) {
        intent.anchored = true;
        intent.before = *held;
        intent.before.uid = event.uid;
        intent.before.recurrenceId = event.recurrenceId;
        if (kind == EventIntent::Kind::Save)
            intent.fields = changedFields(*held, event) & event.savedFields;
        if (event.recurrenceId)
            if (const std::optional<Event> series = file.instanceOf(event.uid, std::nullopt))
                intent.seriesStart = series->start;
    }
    return intent;
}

bool EventFileWriter::apply(const std::shared_ptr<const IcalEventFile> &file, EventIntent &intent,
                            Applied *out, QString *error)
{
    *out = {};
    Event target = intent.after;
    if (intent.anchored) {
        std::optional<Event> now = file->instanceOf(intent.uid, namedStart(intent));
        std::optional<EventRecurrenceId> followed;
        // Another program moved the whole series: the occurrence moved with it.
        if (!now && intent.recurrenceId && intent.seriesStart.isValid())
            if (const std::optional<Event> series = file->instanceOf(intent.uid, std::nullopt);
                series && series->start != intent.seriesStart) {
                now = file->instanceOf(intent.uid, intent.recurrenceId->originalStart.addSecs(
                                                       intent.seriesStart.secsTo(series->start)));
                if (now)
                    followed = now->recurrenceId;
            }
        if (!now && intent.kind == EventIntent::Kind::Remove) {
            // Gone already: nothing is left to take out.
            out->file = file;
            return true;
        }
        if (!now) {
            *error = changedSinceOf(intent);
            return false;
        }
        if (intent.kind == EventIntent::Kind::Save && !fitFields(*now, intent, &target, error))
            return false;
        if (followed)
            target.recurrenceId = followed;
        // An occurrence another program moved, saved from it on at the time
        // it has: the later ones go on at the series' time, the moved one
        // stays an override.
        if (intent.kind == EventIntent::Kind::Save && intent.span == RepeatSpan::FutureEvents &&
            now->isDetached && now->recurrenceId && target.start == now->start && target.end == now->end &&
            now->start != now->recurrenceId->originalStart)
            if (const std::optional<Event> series = file->instanceOf(intent.uid, std::nullopt)) {
                target.start = now->recurrenceId->originalStart;
                target.end = target.start.addSecs(series->start.secsTo(series->end));
                target.isDetached = false;
            }
        // A whole event another program changed since (what the user saw
        // of it) is not removed over that program's change.
        if (intent.kind == EventIntent::Kind::Remove && !intent.recurrenceId &&
            (now->title != intent.before.title || now->start != intent.before.start ||
             now->end != intent.before.end)) {
            *error = changedSinceOf(intent);
            return false;
        }
    }
    if (intent.kind == EventIntent::Kind::Remove)
        return removeOver(file, intent, target, out, error);
    return saveOver(file, intent, target, out, error);
}

bool EventFileWriter::applyOver(const std::optional<QByteArray> &now, std::vector<EventIntent> &intents,
                                Rewritten *out, QString *reason)
{
    *out = {};
    if (!now) {
        *reason = removedSince(intents.empty() ? QString() : intents.front().before.title);
        return false;
    }
    QString why;
    std::shared_ptr<const IcalEventFile> file = IcalEventFile::parse(*now, &why);
    if (!file) {
        *reason = QStringLiteral("the file cannot be read now (%1)").arg(why);
        return false;
    }
    if (file->hasParseErrors()) {
        *reason = QStringLiteral("the file holds parts this program cannot read");
        return false;
    }
    for (EventIntent &intent : intents) {
        if (!file) {
            *reason = changedSinceOf(intent);
            return false;
        }
        Applied applied;
        if (!apply(file, intent, &applied, reason))
            return false;
        file = applied.file;
        if (applied.split)
            out->splits.push_back(applied.split);
    }
    out->file = file;
    return true;
}

QString EventFileWriter::changedSince(const QString &title)
{
    return QStringLiteral("another program changed “%1” since").arg(title);
}

QString EventFileWriter::removedSince(const QString &title)
{
    return QStringLiteral("another program removed “%1” since").arg(title);
}

QString EventFileWriter::titleIn(const QByteArray &text)
{
    icalcomponent *root = IcalEventFile::parseText(text);
    if (!root)
        return QString();
    icalcomponent *event = icalcomponent_isa(root) == ICAL_VEVENT_COMPONENT
                               ? root
                               : icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT);
    const char *summary = event ? icalcomponent_get_summary(event) : nullptr;
    const QString title = summary ? QString::fromUtf8(summary) : QString();
    icalcomponent_free(root);
    return title;
}

namespace put_back
{
// A property as libical writes it: how the texts of one property in the
// step's files and in another program's are told apart.
QByteArray textOf(icalproperty *p)
{
    char *text = icalproperty_as_ical_string_r(p);
    QByteArray out(text);
    icalmemory_free_buffer(text);
    return out.replace("\r\n ", "");
}

QByteArray textOf(icalcomponent *c)
{
    char *text = icalcomponent_as_ical_string_r(c);
    QByteArray out(text);
    icalmemory_free_buffer(text);
    return out.replace("\r\n ", "");
}

// A component's lines but the stamps every writer renews.
QSet<QByteArray> linesOf(icalcomponent *c)
{
    QSet<QByteArray> out;
    for (icalproperty *p = icalcomponent_get_first_property(c, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_ANY_PROPERTY)) {
        const icalproperty_kind kind = icalproperty_isa(p);
        if (kind != ICAL_DTSTAMP_PROPERTY && kind != ICAL_LASTMODIFIED_PROPERTY &&
            kind != ICAL_SEQUENCE_PROPERTY)
            out.insert(textOf(p));
    }
    return out;
}

QString uidIn(icalcomponent *c)
{
    const char *uid = icalcomponent_get_uid(c);
    return uid ? QString::fromUtf8(uid).trimmed() : QString();
}

// The components of a UID by their RECURRENCE-ID as written (empty: the
// series itself), in the file's order.
std::vector<std::pair<QByteArray, icalcomponent *>> componentsOf(icalcomponent *root, const QString &uid)
{
    std::vector<std::pair<QByteArray, icalcomponent *>> out;
    const auto take = [&](icalcomponent *c) {
        if (uidIn(c) != uid)
            return;
        icalproperty *id = icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY);
        out.emplace_back(id ? textOf(id) : QByteArray(), c);
    };
    if (icalcomponent_isa(root) == ICAL_VEVENT_COMPONENT) {
        take(root);
        return out;
    }
    for (icalcomponent *c = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT); c;
         c = icalcomponent_get_next_component(root, ICAL_VEVENT_COMPONENT))
        take(c);
    return out;
}

icalcomponent *keyed(const std::vector<std::pair<QByteArray, icalcomponent *>> &list, const QByteArray &key)
{
    for (const auto &[k, c] : list)
        if (k == key)
            return c;
    return nullptr;
}

std::vector<icalproperty *> propertiesOf(icalcomponent *c, icalproperty_kind kind)
{
    std::vector<icalproperty *> out;
    for (icalproperty *p = icalcomponent_get_first_property(c, kind); p;
         p = icalcomponent_get_next_property(c, kind))
        out.push_back(p);
    return out;
}

QByteArray joined(icalcomponent *c, icalproperty_kind kind)
{
    QByteArray out;
    for (icalproperty *p : propertiesOf(c, kind))
        out += textOf(p);
    return out;
}

// A component of the step's earlier text put back into root, with the
// time zones it names that root lacks.
void addFrom(icalcomponent *root, icalcomponent *earlierRoot, icalcomponent *c)
{
    QSet<QByteArray> held;
    for (icalcomponent *z = icalcomponent_get_first_component(root, ICAL_VTIMEZONE_COMPONENT); z;
         z = icalcomponent_get_next_component(root, ICAL_VTIMEZONE_COMPONENT))
        if (icalproperty *id = icalcomponent_get_first_property(z, ICAL_TZID_PROPERTY))
            held.insert(icalproperty_get_tzid(id));
    for (icalproperty *p = icalcomponent_get_first_property(c, ICAL_ANY_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_ANY_PROPERTY)) {
        icalparameter *tz = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER);
        const QByteArray tzid = tz ? QByteArray(icalparameter_get_tzid(tz)) : QByteArray();
        if (tzid.isEmpty() || held.contains(tzid))
            continue;
        for (icalcomponent *z = icalcomponent_get_first_component(earlierRoot, ICAL_VTIMEZONE_COMPONENT); z;
             z = icalcomponent_get_next_component(earlierRoot, ICAL_VTIMEZONE_COMPONENT))
            if (icalproperty *id = icalcomponent_get_first_property(z, ICAL_TZID_PROPERTY);
                id && tzid == icalproperty_get_tzid(id)) {
                icalcomponent_add_component(root, icalcomponent_new_clone(z));
                held.insert(tzid);
                break;
            }
    }
    icalcomponent_add_component(root, icalcomponent_new_clone(c));
}

// The step's change of a UID's series taken back over the file as it is:
// the event back where the step removed it, the series' end (its rule),
// the exclusions it added taken out, the dates and occurrences it took
// out back. Another program's own changes of the series stay; one that
// changed the rule too, or removed what the step changed, stands in the way.
bool restoreSeries(const std::shared_ptr<const IcalEventFile> &file, const IcalEventFile &before,
                   const IcalEventFile &after, const QString &uid, const QString &title,
                   std::shared_ptr<const IcalEventFile> *out, QString *reason)
{
    icalcomponent *root = icalcomponent_new_clone(file->root());
    const auto now = componentsOf(root, uid);
    const auto was = componentsOf(before.root(), uid);
    const auto left = componentsOf(after.root(), uid);
    const auto fail = [&](const QString &why) {
        icalcomponent_free(root);
        *reason = why;
        return false;
    };
    if (now.empty()) {
        if (!left.empty())
            return fail(EventFileWriter::removedSince(title));
        for (const auto &[key, c] : was)
            addFrom(root, before.root(), c);
    } else if (!left.empty()) {
        // Another program moved the series since: the instants the step
        // took out are no longer its instances (put back, an EXDATE would
        // exclude nothing, an override stand beside its occurrence).
        icalcomponent *nowM = keyed(now, QByteArray());
        icalcomponent *leftMaster = keyed(left, QByteArray());
        const bool moved = nowM && leftMaster &&
                           joined(nowM, ICAL_DTSTART_PROPERTY) != joined(leftMaster, ICAL_DTSTART_PROPERTY);
        for (const auto &[key, c] : was)
            if (!keyed(left, key) && !keyed(now, key)) {
                if (moved)
                    return fail(EventFileWriter::changedSince(title));
                addFrom(root, before.root(), c);
            }
        for (const auto &[key, c] : left) {
            icalcomponent *held = keyed(now, key);
            if (keyed(was, key) || !held)
                continue;
            if (textOf(held) != textOf(c))
                return fail(EventFileWriter::changedSince(title));
            icalcomponent_remove_component(root, held);
            icalcomponent_free(held);
        }
        icalcomponent *m = keyed(now, QByteArray());
        icalcomponent *wasM = keyed(was, QByteArray());
        icalcomponent *leftM = keyed(left, QByteArray());
        if (m && wasM && leftM) {
            const QByteArray rule = joined(wasM, ICAL_RRULE_PROPERTY);
            if (const QByteArray cut = joined(leftM, ICAL_RRULE_PROPERTY); rule != cut) {
                const QByteArray held = joined(m, ICAL_RRULE_PROPERTY);
                if (held == cut) {
                    for (icalproperty *p : propertiesOf(m, ICAL_RRULE_PROPERTY)) {
                        icalcomponent_remove_property(m, p);
                        icalproperty_free(p);
                    }
                    for (icalproperty *p : propertiesOf(wasM, ICAL_RRULE_PROPERTY))
                        icalcomponent_add_property(m, icalproperty_new_clone(p));
                } else if (held != rule) {
                    return fail(EventFileWriter::changedSince(title));
                }
            }
            for (const icalproperty_kind kind : {ICAL_EXDATE_PROPERTY, ICAL_RDATE_PROPERTY}) {
                QSet<QByteArray> wasSet, leftSet, held;
                for (icalproperty *p : propertiesOf(wasM, kind))
                    wasSet.insert(textOf(p));
                for (icalproperty *p : propertiesOf(leftM, kind))
                    leftSet.insert(textOf(p));
                qsizetype added = 0; // by the step
                for (const QByteArray &text : std::as_const(leftSet))
                    added += wasSet.contains(text) ? 0 : 1;
                for (icalproperty *p : propertiesOf(m, kind)) {
                    const QByteArray text = textOf(p);
                    if (leftSet.contains(text) && !wasSet.contains(text)) {
                        icalcomponent_remove_property(m, p);
                        icalproperty_free(p);
                        --added;
                    } else {
                        held.insert(text);
                    }
                }
                // (Moved with the series, the step's exclusion is another
                // instant now: it is not told apart from the other
                // program's own.)
                if (moved && added > 0)
                    return fail(EventFileWriter::changedSince(title));
                for (icalproperty *p : propertiesOf(wasM, kind))
                    if (const QByteArray text = textOf(p); !leftSet.contains(text) && !held.contains(text)) {
                        if (moved)
                            return fail(EventFileWriter::changedSince(title));
                        icalcomponent_add_property(m, icalproperty_new_clone(p));
                    }
            }
        }
    }
    // (Another program brought the removed event back itself: it stays.)
    QString error;
    *out = IcalEventFile::fromComponent(root, &error, file.get(), QSet<QByteArray>{uid.toUtf8()});
    if (!*out)
        *reason = error;
    return *out != nullptr;
}

// Whether a save of an occurrence made its override (the file held none)
// and the file holds it still as the step wrote it: Undo takes it out.
bool dropOverrideMade(const std::shared_ptr<const IcalEventFile> &file, const IcalEventFile &before,
                      const IcalEventFile &after, const EventIntent &intent,
                      std::shared_ptr<const IcalEventFile> *out)
{
    if (!intent.recurrenceId || intent.span != RepeatSpan::ThisEvent)
        return false;
    const auto was = componentsOf(before.root(), intent.uid);
    const auto left = componentsOf(after.root(), intent.uid);
    for (const auto &[key, c] : left) {
        if (key.isEmpty() || keyed(was, key))
            continue;
        icalcomponent *root = icalcomponent_new_clone(file->root());
        const auto now = componentsOf(root, intent.uid);
        icalcomponent *held = keyed(now, key);
        if (!held || textOf(held) != textOf(c)) {
            icalcomponent_free(root);
            continue;
        }
        icalcomponent_remove_component(root, held);
        icalcomponent_free(held);
        QString error;
        *out = IcalEventFile::fromComponent(root, &error, file.get(), QSet<QByteArray>{intent.uid.toUtf8()});
        return *out != nullptr;
    }
    return false;
}

// A file the step made, removed at Undo: unless another program changed
// what the user saw of its events (a title, a time, the rule), or wrote
// events of its own beside them (which stay).
bool removeMade(const std::shared_ptr<const IcalEventFile> &file, const IcalEventFile &made,
                std::optional<QByteArray> *out, QString *reason)
{
    const QStringList uids = made.uids();
    for (const QString &uid : uids) {
        const QList<Event> mine = made.storedEventsOf(uid);
        const QList<Event> held = file->storedEventsOf(uid);
        if (held.isEmpty())
            continue;
        bool same = held.size() == mine.size();
        for (qsizetype i = 0; same && i < held.size(); ++i)
            same = held[i].title == mine[i].title && held[i].start == mine[i].start &&
                   held[i].end == mine[i].end && held[i].allDay == mine[i].allDay &&
                   sameRule(held[i].recurrenceRule, mine[i].recurrenceRule);
        if (!same) {
            *reason = EventFileWriter::changedSince(mine.isEmpty() ? QString() : mine.first().title);
            return false;
        }
    }
    const QStringList nowUids = file->uids();
    const bool onlyMine = std::all_of(nowUids.begin(), nowUids.end(),
                                      [&uids](const QString &uid) { return uids.contains(uid); });
    if (onlyMine && !file->hasLeftOutEvents() && !file->hasKeptBlocks() && file->holdsEventsAndZonesOnly()) {
        *out = std::nullopt;
        return true;
    }
    icalcomponent *root = icalcomponent_new_clone(file->root());
    IcalEventEditor editor(root);
    QSet<QByteArray> changed;
    for (const QString &uid : uids) {
        editor.removeUid(uid);
        changed.insert(uid.toUtf8());
    }
    QString error;
    const auto edited = IcalEventFile::fromComponent(root, &error, file.get(), changed);
    if (!edited) {
        *reason = error;
        return false;
    }
    *out = edited->serialize();
    return true;
}

// The step's changes of the file taken back, the last first.
bool takeBack(std::shared_ptr<const IcalEventFile> file, const EventFileChange &change,
              std::optional<QByteArray> *out, QString *reason)
{
    QString error;
    const auto before = IcalEventFile::parse(*change.before, &error);
    const auto after = IcalEventFile::parse(*change.after, &error);
    if (!before || !after) {
        *reason = EventFileWriter::changedSince(EventFileWriter::titleIn(*change.before));
        return false;
    }
    for (auto it = change.intents.rbegin(); it != change.intents.rend(); ++it) {
        const EventIntent &intent = *it;
        const QString title = intent.before.title.isEmpty() ? intent.after.title : intent.before.title;
        std::shared_ptr<const IcalEventFile> next;
        if (intent.kind == EventIntent::Kind::Remove || !intent.splitUid.isEmpty()) {
            // The exclusion, the series' end or the removed event back (a
            // split's own series goes with its file).
            if (!restoreSeries(file, *before, *after, intent.uid, title, &next, reason))
                return false;
        } else if (!dropOverrideMade(file, *before, *after, intent, &next)) {
            // The fields' old values back over the file as it is.
            EventIntent back = intent;
            std::swap(back.before, back.after);
            back.anchored = true;
            back.splitUid.clear();
            if (!intent.recurrenceId || intent.span == RepeatSpan::FutureEvents) {
                // (A change from the first occurrence on was the series'.)
                back.recurrenceId.reset();
                back.before.recurrenceId.reset();
                back.after.recurrenceId.reset();
                back.span = RepeatSpan::ThisEvent;
            } else if (const auto series = after->instanceOf(intent.uid, std::nullopt)) {
                back.seriesStart = series->start;
            }
            EventFileWriter::Applied applied;
            if (!EventFileWriter::apply(file, back, &applied, reason))
                return false;
            next = applied.file;
        }
        file = next;
        if (!file) {
            *out = std::nullopt;
            return true;
        }
    }
    *out = file->serialize();
    return true;
}
} // namespace put_back

using namespace put_back;

bool EventFileWriter::holdsAlready(const QByteArray &now, const QByteArray &before, const QByteArray &text,
                                   const std::vector<EventIntent> &intents)
{
    icalcomponent *held = IcalEventFile::parseText(now);
    icalcomponent *was = IcalEventFile::parseText(before);
    icalcomponent *made = IcalEventFile::parseText(text);
    // The events the changes name (a plan that keeps none: each of its text).
    QStringList uids;
    for (const EventIntent &intent : intents)
        uids << intent.uid;
    if (uids.isEmpty() && made)
        for (icalcomponent *c = icalcomponent_get_first_component(made, ICAL_VEVENT_COMPONENT); c;
             c = icalcomponent_get_next_component(made, ICAL_VEVENT_COMPONENT))
            if (!uids.contains(uidIn(c)))
                uids << uidIn(c);
    bool holds = held && was && made && !uids.isEmpty();
    for (const QString &uid : std::as_const(uids)) {
        if (!holds)
            break;
        const auto heldC = componentsOf(held, uid);
        const auto wasC = componentsOf(was, uid);
        const auto madeC = componentsOf(made, uid);
        // Each event the change made or took out is so in the file now.
        for (const auto &[key, c] : wasC)
            holds = holds && (keyed(madeC, key) || !keyed(heldC, key));
        for (const auto &[key, c] : madeC) {
            icalcomponent *h = keyed(heldC, key);
            icalcomponent *w = keyed(wasC, key);
            if (!h) {
                holds = false;
                break;
            }
            const QSet<QByteArray> mine = linesOf(c);
            const QSet<QByteArray> theirs = linesOf(h);
            const QSet<QByteArray> earlier = w ? linesOf(w) : QSet<QByteArray>();
            // Every line as the change left it, and none it took out (a
            // line another program changed is neither).
            for (const QByteArray &line : mine)
                holds = holds && theirs.contains(line);
            for (const QByteArray &line : earlier)
                holds = holds && (mine.contains(line) || !theirs.contains(line));
        }
    }
    for (icalcomponent *root : {held, was, made})
        if (root)
            icalcomponent_free(root);
    return holds;
}

bool EventFileWriter::putBack(const EventFileChange &change, bool toBefore,
                              const std::optional<QByteArray> &now, PutBack *out, QString *reason)
{
    *out = {};
    const std::optional<QByteArray> &from = toBefore ? change.after : change.before;
    const std::optional<QByteArray> &to = toBefore ? change.before : change.after;
    if (now == from || now == to) {
        out->text = to;
        return true;
    }
    const QString title = titleIn(from ? *from : *to);
    if (!now) {
        if (from) {
            // Another program removed the file the step left: nothing of
            // the step comes back in it.
            *reason = removedSince(title.isEmpty() ? change.fileName : title);
            return false;
        }
        out->text = to;
        return true;
    }
    QString why;
    const std::shared_ptr<const IcalEventFile> file = IcalEventFile::parse(*now, &why);
    if (!file || file->hasParseErrors()) {
        *reason = changedSince(title.isEmpty() ? change.fileName : title);
        return false;
    }
    if (!from) {
        // The step removed the file (or Redo makes it again) and another
        // one stands there now: the event written there already stays.
        const QStringList held = file->uids();
        if (std::any_of(change.uids.begin(), change.uids.end(),
                        [&held](const QString &uid) { return held.contains(uid); })) {
            out->text = now;
            return true;
        }
        *reason = changedSince(title.isEmpty() ? change.fileName : title);
        return false;
    }
    if (toBefore && !to) {
        const auto made = IcalEventFile::parse(*from, &why);
        if (!made) {
            *reason = changedSince(title);
            return false;
        }
        return removeMade(file, *made, &out->text, reason);
    }
    if (change.intents.empty()) {
        *reason = changedSince(title.isEmpty() ? change.fileName : title);
        return false;
    }
    // Written already, another program's lines beside it (a put-back a
    // crash cut short after this file, finished at the next launch).
    if (to && holdsAlready(*now, *from, *to, change.intents)) {
        out->text = now;
        return true;
    }
    if (toBefore)
        return takeBack(file, change, &out->text, reason);
    std::vector<EventIntent> intents = change.intents;
    Rewritten over;
    if (!applyOver(now, intents, &over, reason))
        return false;
    out->text = over.file ? std::optional(over.file->serialize()) : std::nullopt;
    out->splits = std::move(over.splits);
    return true;
}
