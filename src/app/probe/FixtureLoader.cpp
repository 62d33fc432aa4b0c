/*
 * Fills an object store from a JSON object that maps each kind to an array of records. load
 * inserts the records and sets their attributes, then resolves links by name with findByName; date
 * attributes go through parseDate, which also accepts days relative to the current one. Problems
 * are collected and returned while loading goes on, so an empty list means that no unknown kind,
 * field or link name was met, and records already inserted stay in the store either way.
 */
#include "FixtureLoader.h"

#include "platform/Clock.h"
#include "platform/objectstore/ObjectStore.h"

#include <QJsonArray>
#include <QRegularExpression>

// "today+3 14:30" gives the date three days after Clock's current day at 14:30, and "today" alone
// gives midnight. Other text is read as ISO, and the result is invalid when that fails.
QDateTime FixtureLoader::parseDate(const QString &text)
{
    static const QRegularExpression relative(QStringLiteral(R"(^today([+-]\d+)?(?:\s+(\d{1,2}):(\d{2}))?$)"));
    const QRegularExpressionMatch m = relative.match(text.trimmed());
    if (m.hasMatch()) {
        QDate day = Clock::now().date().addDays(m.captured(1).isEmpty() ? 0 : m.captured(1).toInt());
        QTime time =
            m.captured(2).isEmpty() ? QTime(0, 0) : QTime(m.captured(2).toInt(), m.captured(3).toInt());
        return QDateTime(day, time);
    }
    return QDateTime::fromString(text, Qt::ISODate);
}

namespace
{

// Matches the title, or first and last name joined by a blank. Trimming lets a record with just
// one of the two names be found by it. When several match, the first in store order is returned.
Record *findByName(ObjectStore *store, int entity, const QString &name)
{
    const EntityDescription &d = store->schema().entity(entity);
    const int title = d.attributeIndex(QStringLiteral("title"));
    const int first = d.attributeIndex(QStringLiteral("firstName"));
    const int last = d.attributeIndex(QStringLiteral("lastName"));
    for (Record *r : store->records(entity)) {
        if (title >= 0 && r->text(title) == name)
            return r;
        if (first >= 0 && last >= 0) {
            const QString full = (r->text(first) + QLatin1Char(' ') + r->text(last)).trimmed();
            if (full == name)
                return r;
        }
    }
    return nullptr;
}

} // namespace

QStringList FixtureLoader::load(ObjectStore *store, const QJsonObject &fixture)
{
    QStringList problems;
    if (!store)
        return {QStringLiteral("no store")};
    const Schema &schema = store->schema();
    // First every record with its attributes, then the links, so a record
    // may name one of a kind that comes later.
    std::vector<std::pair<Record *, QJsonObject>> made;
    for (const QString &kind : fixture.keys()) {
        const int entity = schema.entityIndex(kind);
        if (entity < 0) {
            problems << QStringLiteral("unknown kind %1").arg(kind);
            continue;
        }
        const EntityDescription &d = schema.entity(entity);
        for (const QJsonValue &value : fixture.value(kind).toArray()) {
            const QJsonObject fields = value.toObject();
            Record *r = store->insert(entity);
            made.emplace_back(r, fields);
            for (auto it = fields.begin(); it != fields.end(); ++it) {
                const int attr = d.attributeIndex(it.key());
                // Not reported yet: the field may be a relationship, which the second pass
                // decides.
                if (attr < 0)
                    continue;
                // The attribute's type is checked first, so date text is parsed and not stored as
                // a string. Booleans are stored as the integers 1 and 0.
                if (d.attributes[size_t(attr)].type == AttributeType::Date)
                    r->setDate(attr, parseDate(it.value().toString()));
                else if (it.value().isBool())
                    r->setInteger(attr, it.value().toBool() ? 1 : 0);
                else
                    r->setValue(attr, it.value().toVariant());
            }
        }
    }
    for (const auto &[r, fields] : made) {
        const EntityDescription &d = r->entity();
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            // Already set in the first pass.
            if (d.attributeIndex(it.key()) >= 0)
                continue;
            const int rel = d.relationshipIndex(it.key());
            if (rel < 0) {
                problems << QStringLiteral("unknown field %1.%2").arg(d.name, it.key());
                continue;
            }
            const RelationshipDescription &rd = d.relationships[size_t(rel)];
            // A single name is wrapped in an array, so "A" and ["A"] take the same path.
            const QJsonArray names = it.value().isArray() ? it.value().toArray() : QJsonArray{it.value()};
            for (const QJsonValue &n : names) {
                // Searches the whole store, so a link may also name a record that was there before
                // the fixture. A missing target skips just that name, and the other names in the
                // field are still linked.
                Record *target = findByName(store, rd.target, n.toString());
                if (!target) {
                    problems
                        << QStringLiteral("no %1 named %2").arg(schema.entity(rd.target).name, n.toString());
                    continue;
                }
                if (rd.toMany)
                    r->addToMany(rel, target);
                else
                    r->setToOne(rel, target);
            }
        }
    }
    return problems;
}
