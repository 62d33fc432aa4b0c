#include "platform/objectstore/Record.h"

#include "platform/objectstore/ObjectStore.h"

#include <algorithm>

namespace
{
bool sameValue(const Record::Value &a, const Record::Value &b)
{
    if (a.index() != b.index())
        return false;
    if (const auto *s = std::get_if<QString>(&a)) {
        const auto &t = std::get<QString>(b);
        // A present empty text differs from an absent one.
        return s->isNull() == t.isNull() && *s == t;
    }
    return a == b;
}
} // namespace

Record::~Record() = default;

void Record::init(ObjectStore *store, const EntityDescription *entity, qint64 pk)
{
    m_store = store;
    m_entity = entity;
    m_pk = pk;
    m_values.resize(entity->attributes.size());
    m_toOne.assign(size_t(entity->toOneCount), nullptr);
    m_toMany.resize(size_t(entity->toManyCount));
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
    const auto &v = m_values[size_t(attr)];
    if (const auto *d = std::get_if<double>(&v))
        return *d;
    if (const auto *i = std::get_if<qint64>(&v))
        return double(*i);
    return 0.0;
}

QDateTime Record::date(int attr) const
{
    if (const auto *i = std::get_if<qint64>(&m_values[size_t(attr)]))
        return QDateTime::fromMSecsSinceEpoch(*i);
    return {};
}

QVariant Record::value(int attr) const
{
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
    auto &slot = m_values[size_t(attr)];
    if (sameValue(slot, v))
        return;
    Value old = std::move(slot);
    slot = std::move(v);
    if (m_entity->attributes[size_t(attr)].indexed)
        m_store->indexUpdate(this, attr, old, slot);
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

void Record::markChanged(int property)
{
    m_store->noteChanged(this, property);
}

void Record::rawLink(int rel, Record *target)
{
    const auto &d = m_entity->relationships[size_t(rel)];
    if (!d.toMany) {
        m_toOne[size_t(d.slot)] = target;
        return;
    }
    auto &v = m_toMany[size_t(d.slot)];
    if (std::find(v.begin(), v.end(), target) == v.end())
        v.push_back(target);
}

void Record::rawUnlink(int rel, Record *target)
{
    const auto &d = m_entity->relationships[size_t(rel)];
    if (!d.toMany) {
        if (m_toOne[size_t(d.slot)] == target)
            m_toOne[size_t(d.slot)] = nullptr;
        return;
    }
    auto &v = m_toMany[size_t(d.slot)];
    auto it = std::find(v.begin(), v.end(), target);
    if (it != v.end())
        v.erase(it);
}

void Record::setToOne(int rel, Record *target)
{
    if (!m_store || isDeleted())
        return;
    const auto &d = m_entity->relationships[size_t(rel)];
    if (d.toMany)
        return;
    if (target && (target->isDeleted() || target->m_store != m_store || target->entityIndex() != d.target))
        target = nullptr;
    Record *old = m_toOne[size_t(d.slot)];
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
        target->rawLink(d.inverse, this);
        target->markChanged(target->propertyOfRelationship(d.inverse));
    }
    m_toOne[size_t(d.slot)] = target;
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
    if (!inv.toMany) {
        target->setToOne(d.inverse, this);
        return;
    }
    auto &v = m_toMany[size_t(d.slot)];
    if (std::find(v.begin(), v.end(), target) != v.end())
        return;
    v.push_back(target);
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
        if (target->toOne(d.inverse) == this)
            target->setToOne(d.inverse, nullptr);
        return;
    }
    auto &v = m_toMany[size_t(d.slot)];
    auto it = std::find(v.begin(), v.end(), target);
    if (it == v.end())
        return;
    v.erase(it);
    target->rawUnlink(d.inverse, this);
    markChanged(propertyOfRelationship(rel));
    target->markChanged(target->propertyOfRelationship(d.inverse));
}

void Record::setToMany(int rel, const std::vector<Record *> &targets)
{
    const std::vector<Record *> current = toMany(rel);
    for (Record *r : current)
        if (std::find(targets.begin(), targets.end(), r) == targets.end())
            removeFromMany(rel, r);
    for (Record *r : targets)
        addToMany(rel, r);
}
