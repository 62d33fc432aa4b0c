/*
 * Reads and writes the fields of one record and keeps both ends of its relationships in step. The
 * record holds no attribute values itself: an access looks up the attribute's type and column in
 * the entity description, then goes to that column at the record's slot. The attribute setters all
 * end in assign(), which skips equal values, keeps the text index, the kept maxima and the undo
 * log current, and marks the change. Relationship changes are decided in setToOne(), addToMany()
 * and removeFromMany(); rawLink() and rawUnlink() then write one side each.
 */
#include "platform/objectstore/Record.h"

#include "platform/objectstore/ObjectStore.h"
#include "platform/objectstore/ObjectStoreImpl.h"
#include "platform/objectstore/StoreUndoLog.h"

#include <algorithm>

// Every record of a large kind pays for each word here (see RecordArena).
static_assert(sizeof(void *) != 8 || sizeof(Record) <= 64);

Record::~Record() = default;

// Until this has run, m_entity and m_columns are null and the attribute accessors must not be
// called. m_toMany is not touched here: the arena sets it when it makes the record.
void Record::init(ObjectStore *store, const EntityDescription *entity, qint64 pk, AttributeColumns *columns,
                  quint32 slot)
{
    m_store = store;
    m_entity = entity;
    m_pk = pk;
    m_columns = columns;
    m_slot = slot;
}

QString Record::identifier() const
{
    return m_store ? m_store->identifier(this) : QString();
}

std::optional<qint64> Record::optionalInteger(int attr) const
{
    if (isNull(attr))
        return std::nullopt;
    return integer(attr);
}

std::optional<bool> Record::optionalBoolean(int attr) const
{
    if (isNull(attr))
        return std::nullopt;
    return integer(attr) != 0;
}

double Record::decimal(int attr) const
{
    const auto &d = m_entity->attributes[size_t(attr)];
    if (d.type == AttributeType::Text)
        return 0.0;
    const qint64 v = m_columns->numeric[size_t(d.column)][m_slot];
    if (v == AttributeColumns::Absent)
        return 0.0;
    // A Decimal column keeps the bits of the double in a qint64, so they are reinterpreted; the
    // other types are converted by value, an Integer 3 giving 3.0.
    return d.type == AttributeType::Decimal ? std::bit_cast<double>(v) : double(v);
}

QDateTime Record::date(int attr) const
{
    const auto ms = dateMSecs(attr);
    // Asks whether there is a value, not whether it is zero: 0 ms, the start of 1970 in UTC, is a
    // present date.
    return ms ? QDateTime::fromMSecsSinceEpoch(*ms) : QDateTime();
}

// The value in the form assign() takes, with monostate for absent. Dates and booleans come out as
// qint64, since only Decimal is told apart among the numeric columns.
Record::Value Record::rawValue(int attr) const
{
    const auto &d = m_entity->attributes[size_t(attr)];
    if (d.type == AttributeType::Text) {
        QString t = m_columns->text[size_t(d.column)][m_slot];
        return t.isNull() ? Value() : Value(std::move(t));
    }
    const qint64 v = m_columns->numeric[size_t(d.column)][m_slot];
    if (v == AttributeColumns::Absent)
        return Value();
    return d.type == AttributeType::Decimal ? Value(std::bit_cast<double>(v)) : Value(v);
}

QVariant Record::value(int attr) const
{
    // The typed getters turn absent into 0 or false, so absence is settled first. The invalid
    // QVariant returned for it becomes absent again in setValue().
    if (isNull(attr))
        return {};
    switch (m_entity->attributes[size_t(attr)].type) {
    case AttributeType::Text:
        return text(attr);
    case AttributeType::Date:
        return date(attr);
    case AttributeType::Integer:
        return integer(attr);
    case AttributeType::Boolean:
        return boolean(attr);
    case AttributeType::Decimal:
        return decimal(attr);
    }
    return {};
}

void Record::assign(int attr, Value v)
{
    if (!m_store || isDeleted())
        return;
    StoreUndoLog *log = StoreUndoLog::of(m_store);
    const bool recording = log && log->isRecording();
    // Read before the column is written, as the old value is gone afterwards; without a recording
    // the read is spared.
    Value before = recording ? rawValue(attr) : Value();
    const auto &d = m_entity->attributes[size_t(attr)];
    // A kept maximum reading this attribute forgets the record before the
    // change and counts it again after it.
    const bool watched = m_store->d->maximaWatch(this, attr);
    if (d.type == AttributeType::Text) {
        TextColumn &column = m_columns->text[size_t(d.column)];
        const QString current = column[m_slot];
        const QString *n = std::get_if<QString>(&v);
        const QString next = n ? *n : QString();
        // A present empty text differs from an absent one.
        if (current.isNull() == next.isNull() && current == next)
            return;
        Value old = current.isNull() ? Value() : Value(current);
        if (watched)
            m_store->d->maximaForget(this);
        column.set(m_slot, next);
        if (d.indexed) {
            // Kept as strings, the slot shares the text of its equals (see
            // ObjectStore::load).
            const QString *shared = m_store->d->indexUpdate(this, attr, old, v);
            if (shared && column.keepsStrings())
                column.set(m_slot, *shared);
        }
    } else {
        // Stays Absent when v holds no number, which is how setNull() clears the column. Otherwise
        // the attribute's type decides the bits: 2.7 is stored as 2 in an Integer attribute, and
        // as the bits of the double in a Decimal one.
        qint64 bits = AttributeColumns::Absent;
        if (const auto *i = std::get_if<qint64>(&v))
            bits = d.type == AttributeType::Decimal ? std::bit_cast<qint64>(double(*i)) : *i;
        else if (const auto *x = std::get_if<double>(&v))
            // -0.0 would share its bits with the absent mark.
            bits =
                d.type == AttributeType::Decimal ? std::bit_cast<qint64>(*x == 0.0 ? 0.0 : *x) : qint64(*x);
        NumberColumn &column = m_columns->numeric[size_t(d.column)];
        // Compared as bits, so absent equals absent and a NaN equals the same NaN, which a
        // comparison of doubles would take for a change.
        if (column[m_slot] == bits)
            return;
        if (watched)
            m_store->d->maximaForget(this);
        column.set(m_slot, bits);
    }
    if (watched)
        m_store->d->maximaCount(this);
    // Reads the new value back from the column, so the log gets what was stored and not what was
    // passed: 2.7 set on an Integer attribute is logged as 2.
    if (recording)
        log->recordSet(this, attr, std::move(before), rawValue(attr));
    markChanged(attr);
}

void Record::setText(int attr, const QString &v)
{
    assign(attr, v.isNull() ? Value() : Value(v));
}

void Record::setInteger(int attr, qint64 v)
{
    if (m_entity->attributes[size_t(attr)].type == AttributeType::Decimal)
        assign(attr, Value(double(v)));
    else
        assign(attr, Value(v));
}

void Record::setOptionalInteger(int attr, std::optional<qint64> v)
{
    if (v)
        setInteger(attr, *v);
    else
        setNull(attr);
}

void Record::setOptionalBoolean(int attr, std::optional<bool> v)
{
    if (v)
        setInteger(attr, *v ? 1 : 0);
    else
        setNull(attr);
}

void Record::setDecimal(int attr, double v)
{
    assign(attr, Value(v));
}

void Record::setDate(int attr, const QDateTime &v)
{
    // Only the instant is kept. The time zone of v is dropped, and date() gives the same instant
    // in local time.
    assign(attr, v.isValid() ? Value(v.toMSecsSinceEpoch()) : Value());
}

void Record::setNull(int attr)
{
    assign(attr, Value());
}

void Record::setValue(int attr, const QVariant &v)
{
    if (!v.isValid() || v.isNull()) {
        setNull(attr);
        return;
    }
    switch (m_entity->attributes[size_t(attr)].type) {
    case AttributeType::Text:
        setText(attr, v.toString());
        break;
    case AttributeType::Date:
        setDate(attr, v.toDateTime());
        break;
    case AttributeType::Integer:
        setInteger(attr, v.toLongLong());
        break;
    case AttributeType::Boolean:
        setBoolean(attr, v.toBool());
        break;
    case AttributeType::Decimal:
        setDecimal(attr, v.toDouble());
        break;
    }
}

// Attributes and relationships share one numbering, the relationships following the attributes: in
// a kind with 5 attributes, relationship 2 is property 7.
void Record::markChanged(int property)
{
    m_store->d->noteChanged(this, property);
}

// Writes this record's end only; the caller sees to the other end and to markChanged() on both.
void Record::rawLink(int rel, Record *target, bool absent)
{
    StoreUndoLog *log = StoreUndoLog::of(m_store);
    const auto &d = m_entity->relationships[size_t(rel)];
    if (!d.toMany) {
        Record *&slot = toOneSlot(d.slot);
        if (slot == target)
            return;
        if (log)
            log->recordToOne(this, rel, slot, target);
        slot = target;
        return;
    }
    ToManySet &set = m_toMany[size_t(d.slot)];
    if (absent || !set.contains(target)) {
        // Logged before the append, while size() is still the position the target is about to
        // take: in a set of 3 it goes to index 3.
        if (log)
            log->recordToMany(this, rel, target, set.size(), true);
        set.append(target);
    }
}

void Record::rawUnlink(int rel, Record *target)
{
    StoreUndoLog *log = StoreUndoLog::of(m_store);
    const auto &d = m_entity->relationships[size_t(rel)];
    if (!d.toMany) {
        // Clears the slot only while it holds this target, so a link to another record stays.
        if (target && toOneSlot(d.slot) == target) {
            if (log)
                log->recordToOne(this, rel, target, nullptr);
            toOneSlot(d.slot) = nullptr;
        }
        return;
    }
    if (const std::optional<size_t> position = m_toMany[size_t(d.slot)].remove(target))
        if (log)
            log->recordToMany(this, rel, target, *position, false);
}

// In a one-to-one relationship up to four records change. With A linked to B and C to D,
// A.setToOne(D) makes B let go of A and C let go of D, then links D to A and A to D, and marks all
// four.
void Record::setToOne(int rel, Record *target)
{
    if (!m_store || isDeleted())
        return;
    const auto &d = m_entity->relationships[size_t(rel)];
    if (d.toMany)
        return;
    // An unfit target (deleted, of another store or of another kind) counts as nullptr, so the
    // call clears the link. addToMany() ignores such a target instead.
    if (target && (target->isDeleted() || target->m_store != m_store || target->entityIndex() != d.target))
        target = nullptr;
    Record *old = toOneSlot(d.slot);
    if (old == target)
        return;
    if (old) {
        old->rawUnlink(d.inverse, this);
        old->markChanged(old->propertyOfRelationship(d.inverse));
    }
    if (target) {
        const auto &inv = target->m_entity->relationships[size_t(d.inverse)];
        if (!inv.toMany) {
            // One-to-one: the target's earlier partner lets go of it.
            Record *prev = target->toOne(d.inverse);
            if (prev && prev != this) {
                prev->rawUnlink(rel, target);
                prev->markChanged(prev->propertyOfRelationship(rel));
            }
        }
        // The two ends always agree: a target this did not link to holds
        // this in no set. So the set is not searched (nor, past a few
        // dozen, given a hash of its records just to tell: a type with a
        // hundred thousand phones).
        target->rawLink(d.inverse, this, inv.toMany);
        target->markChanged(target->propertyOfRelationship(d.inverse));
    }
    // Serves for clearing too: a null target is written into the to-one slot as it is.
    rawLink(rel, target);
    markChanged(propertyOfRelationship(rel));
}

void Record::addToMany(int rel, Record *target)
{
    if (!m_store || isDeleted() || !target || target->isDeleted() || target->m_store != m_store)
        return;
    const auto &d = m_entity->relationships[size_t(rel)];
    if (!d.toMany || target->entityIndex() != d.target)
        return;
    const auto &inv = target->m_entity->relationships[size_t(d.inverse)];
    // With a to-one end on the other side, the change is made from there, because setToOne() also
    // takes the target out of the set of its earlier holder. If the target is already linked here,
    // it returns without marking anything.
    if (!inv.toMany) {
        target->setToOne(d.inverse, this);
        return;
    }
    if (m_toMany[size_t(d.slot)].contains(target))
        return;
    rawLink(rel, target);
    target->rawLink(d.inverse, this);
    markChanged(propertyOfRelationship(rel));
    target->markChanged(target->propertyOfRelationship(d.inverse));
}

void Record::removeFromMany(int rel, Record *target)
{
    if (!m_store || !target)
        return;
    const auto &d = m_entity->relationships[size_t(rel)];
    if (!d.toMany)
        return;
    const auto &inv = target->m_entity->relationships[size_t(d.inverse)];
    if (!inv.toMany) {
        // A target now held by another record must keep that link, so it is cleared only if it
        // points here. setToOne() then takes it out of this set and marks both records.
        if (target->toOne(d.inverse) == this)
            target->setToOne(d.inverse, nullptr);
        return;
    }
    if (!m_toMany[size_t(d.slot)].contains(target))
        return;
    rawUnlink(rel, target);
    target->rawUnlink(d.inverse, this);
    markChanged(propertyOfRelationship(rel));
    target->markChanged(target->propertyOfRelationship(d.inverse));
}

void Record::setToMany(int rel, const std::vector<Record *> &targets)
{
    // A copy, because removeFromMany() changes the set that toMany() refers to while the loop runs
    // over it.
    const std::vector<Record *> current = toMany(rel);
    for (Record *r : current)
        if (std::find(targets.begin(), targets.end(), r) == targets.end())
            removeFromMany(rel, r);
    // Targets already in the set keep their place and repeated ones are added once, so the result
    // follows the order of linking, not that of targets: {A, B} set to {C, B} ends as {B, C}.
    for (Record *r : targets)
        addToMany(rel, r);
}
