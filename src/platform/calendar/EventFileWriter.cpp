#include "platform/calendar/EventFileWriter.h"

#include "platform/calendar/IcalEventEditor.h"
#include "platform/calendar/IcalEventFile.h"

#include <QSet>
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
QString changedSince(const EventIntent &intent)
{
    return QStringLiteral("another program changed “%1” since").arg(intent.before.title);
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
            *reason = changedSince(intent);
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
            *error = changedSince(intent);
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
            *error = changedSince(intent);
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
        *reason = QStringLiteral("another program removed “%1” since")
                      .arg(intents.empty() ? QString() : intents.front().before.title);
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
            *reason = changedSince(intent);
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
