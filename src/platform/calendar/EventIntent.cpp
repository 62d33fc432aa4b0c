/*
 * Turns a change of an event into a QVariantMap and back. Writing passes the before and after
 * events through the same field mask, so the record holds matching halves; reading rebuilds both
 * and then gives them the identity they share. The two directions agree only through their key
 * strings, so a key changed on one side must change on the other. A field outside the mask is
 * mostly left out and reads back as a default, so `fields` tells whether a value counts.
 */
#include "platform/calendar/EventIntent.h"

#include "platform/calendar/IcalEventFile.h"

#include <QVariantList>

namespace
{
// A moment as written: its instant, a floating or local one as it stands.
QString timeText(const QDateTime &t)
{
    // ISO text ends in Z for UTC and in an offset for a zoned time, and has no suffix for a local
    // one. The zone's name is lost: 09:00 in a zone two hours ahead reads back as 09:00+02:00, the
    // same instant with a fixed offset. An invalid time gives empty text, which reads back as
    // invalid.
    return t.toString(Qt::ISODateWithMs);
}

QDateTime fromTimeText(const QString &text)
{
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

// The rule as the reader makes it of its RRULE text (its UNTIL in UTC).
std::shared_ptr<const SystemRecurrenceRule> ruleOf(const QString &rrule, const QDateTime &start)
{
    if (rrule.isEmpty())
        return nullptr;
    // The rule text is wrapped in a minimal one-event calendar so that the file parser itself
    // builds the rule. The start goes in as UTC: 09:00+02:00 is written as 070000Z.
    const QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:rule\r\nDTSTART:" +
                            start.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toUtf8() +
                            "\r\nRRULE:" + rrule.toUtf8() + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    QString ignored;
    const auto file = IcalEventFile::parse(text, &ignored);
    if (!file)
        return nullptr;
    const QList<Event> stored = file->storedEvents();
    return stored.isEmpty() ? nullptr : stored.first().recurrenceRule;
}

// The fields a change needs of an event: those it changed, and the title
// it is told by (a removal keeps its times too, to tell another program's
// move of it).
QVariantMap fieldsOf(const Event &e, unsigned fields, bool removal)
{
    // Title and detached flag are written whatever the mask says.
    QVariantMap out{{QStringLiteral("title"), e.title}, {QStringLiteral("detached"), e.isDetached}};
    if (fields & EventIntent::Notes)
        out.insert(QStringLiteral("notes"), e.notes);
    if (fields & EventIntent::Location)
        out.insert(QStringLiteral("location"), e.location);
    if (fields & EventIntent::Geo) {
        out.insert(QStringLiteral("latitude"), e.latitude);
        out.insert(QStringLiteral("longitude"), e.longitude);
    }
    if (fields & EventIntent::Alarms) {
        QVariantList alarms;
        // Each alarm is stored under one of two keys, which tells its kind on reading. The test is
        // for a set optional, so an offset of 0 stays a relative alarm.
        for (const EventAlarm &a : e.alarms)
            alarms << (a.offsetSeconds
                           ? QVariant(QVariantMap{{QStringLiteral("offset"), *a.offsetSeconds}})
                           : QVariant(QVariantMap{{QStringLiteral("at"), timeText(a.absoluteDate)}}));
        out.insert(QStringLiteral("alarms"), alarms);
    }
    // A changed rule brings the times along because reading the rule back needs the start. With
    // fields = 64 (Rule), 64 & 96 is nonzero and the times are written; with fields = 1 (Title)
    // they are written only for a removal.
    if (fields & (EventIntent::Times | EventIntent::Rule) || removal) {
        out.insert(QStringLiteral("start"), timeText(e.start));
        out.insert(QStringLiteral("end"), timeText(e.end));
        out.insert(QStringLiteral("allDay"), e.allDay);
    }
    if (fields & EventIntent::Rule) {
        out.insert(QStringLiteral("repeats"), e.repeats);
        // An event without a rule leaves the key out, which reads back as a null rule, while
        // `repeats` is kept on its own.
        if (e.recurrenceRule)
            out.insert(QStringLiteral("rule"), e.recurrenceRule->rfc5545Text());
    }
    return out;
}

Event eventOf(const QVariantMap &m)
{
    Event e;
    e.title = m.value(QStringLiteral("title")).toString();
    e.notes = m.value(QStringLiteral("notes")).toString();
    e.location = m.value(QStringLiteral("location")).toString();
    e.latitude = m.value(QStringLiteral("latitude")).toDouble();
    e.longitude = m.value(QStringLiteral("longitude")).toDouble();
    for (const QVariant &v : m.value(QStringLiteral("alarms")).toList()) {
        const QVariantMap a = v.toMap();
        e.alarms << (a.contains(QStringLiteral("offset"))
                         ? EventAlarm::relative(a.value(QStringLiteral("offset")).toLongLong())
                         : EventAlarm::absolute(fromTimeText(a.value(QStringLiteral("at")).toString())));
    }
    e.start = fromTimeText(m.value(QStringLiteral("start")).toString());
    e.end = fromTimeText(m.value(QStringLiteral("end")).toString());
    e.allDay = m.value(QStringLiteral("allDay")).toBool();
    e.repeats = m.value(QStringLiteral("repeats")).toBool();
    e.isDetached = m.value(QStringLiteral("detached")).toBool();
    // Must follow the reading of `start`, which becomes the DTSTART the rule is parsed with.
    e.recurrenceRule = ruleOf(m.value(QStringLiteral("rule")).toString(), e.start);
    return e;
}
} // namespace

QVariantMap EventIntent::toVariant() const
{
    QVariantMap out{
        {QStringLiteral("kind"), kind == Kind::Save ? QStringLiteral("save") : QStringLiteral("remove")},
        {QStringLiteral("span"), repeatSpanNumber(span)},
        {QStringLiteral("uid"), uid},
        {QStringLiteral("before"), fieldsOf(before, fields, kind == Kind::Remove)},
        {QStringLiteral("after"), fieldsOf(after, fields, kind == Kind::Remove)},
        {QStringLiteral("fields"), fields},
        {QStringLiteral("anchored"), anchored},
        {QStringLiteral("splitUid"), splitUid},
        {QStringLiteral("seriesStart"), timeText(seriesStart)}};
    // The value type is stored as its number (Date 0 to Zoned 3), so reordering the enumerators
    // would change what stored records mean. The zone is kept beside the start because the time
    // text carries only an offset.
    if (recurrenceId)
        out.insert(QStringLiteral("recurrenceId"),
                   QVariantMap{{QStringLiteral("start"), timeText(recurrenceId->originalStart)},
                               {QStringLiteral("type"), int(recurrenceId->valueType)},
                               {QStringLiteral("zone"), recurrenceId->timeZoneId}});
    return out;
}

std::optional<EventIntent> EventIntent::fromVariant(const QVariantMap &map)
{
    const QString kindText = map.value(QStringLiteral("kind")).toString();
    // Without a UID or a known kind the record is refused; other missing keys fall back to
    // defaults.
    if (map.value(QStringLiteral("uid")).toString().isEmpty() ||
        (kindText != QStringLiteral("save") && kindText != QStringLiteral("remove")))
        return std::nullopt;
    EventIntent intent;
    intent.kind = kindText == QStringLiteral("save") ? Kind::Save : Kind::Remove;
    intent.span = repeatSpanFromNumber(map.value(QStringLiteral("span")).toInt());
    intent.uid = map.value(QStringLiteral("uid")).toString();
    intent.before = eventOf(map.value(QStringLiteral("before")).toMap());
    intent.after = eventOf(map.value(QStringLiteral("after")).toMap());
    intent.fields = map.value(QStringLiteral("fields")).toUInt();
    intent.anchored = map.value(QStringLiteral("anchored")).toBool();
    intent.splitUid = map.value(QStringLiteral("splitUid")).toString();
    intent.seriesStart = fromTimeText(map.value(QStringLiteral("seriesStart")).toString());
    if (const QVariantMap id = map.value(QStringLiteral("recurrenceId")).toMap(); !id.isEmpty()) {
        EventRecurrenceId r;
        r.originalStart = fromTimeText(id.value(QStringLiteral("start")).toString());
        r.valueType = EventRecurrenceId::ValueType(id.value(QStringLiteral("type")).toInt());
        r.timeZoneId = id.value(QStringLiteral("zone")).toString();
        intent.recurrenceId = r;
    }
    // The stored halves carry neither UID nor recurrence id, so both are copied in once the events
    // and the id have been read.
    intent.before.uid = intent.after.uid = intent.uid;
    intent.before.recurrenceId = intent.after.recurrenceId = intent.recurrenceId;
    return intent;
}
