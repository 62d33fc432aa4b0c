#include "store/EditCopy.h"

#include "platform/objectstore/ObjectStore.h"
#include "platform/objectstore/Record.h"
#include "store/StoreSchema.h"
#include "store/StoreStacks.h"

#include <algorithm>

EditCopy::EditCopy(ObjectStore *store, int entityIndex)
    : m_store(store), m_entity(&store->schema().entity(entityIndex)), m_new(true)
{
}

EditCopy::EditCopy(int entityIndex)
    : m_schema(StoreSchema::schema()), m_entity(&m_schema->entity(entityIndex)), m_new(true)
{
}

EditCopy::EditCopy(Record *record) : m_store(record->store()), m_entity(&record->entity()), m_record(record)
{
}

EditCopy::~EditCopy() = default;

int EditCopy::entityIndex() const
{
    return m_entity->index;
}

QVariant EditCopy::value(int attr) const
{
    if (const auto it = m_values.find(attr); it != m_values.end())
        return it->second;
    if (!m_record || attr < 0 || attr >= int(m_entity->attributes.size()))
        return QVariant();
    return m_record->value(attr);
}

void EditCopy::setValue(int attr, const QVariant &v)
{
    if (attr >= 0 && attr < int(m_entity->attributes.size()))
        m_values[attr] = v;
}

Record *EditCopy::toOne(int rel) const
{
    if (const auto it = m_toOne.find(rel); it != m_toOne.end())
        return it->second;
    if (!m_record || rel < 0 || rel >= int(m_entity->relationships.size()) ||
        m_entity->relationships[size_t(rel)].toMany)
        return nullptr;
    return m_record->toOne(rel);
}

void EditCopy::setToOne(int rel, Record *target)
{
    if (rel >= 0 && rel < int(m_entity->relationships.size()) && !m_entity->relationships[size_t(rel)].toMany)
        m_toOne[rel] = target;
}

std::vector<Record *> EditCopy::toMany(int rel) const
{
    if (const auto it = m_toMany.find(rel); it != m_toMany.end())
        return it->second;
    if (!m_record || rel < 0 || rel >= int(m_entity->relationships.size()) ||
        !m_entity->relationships[size_t(rel)].toMany)
        return {};
    return m_record->toMany(rel);
}

void EditCopy::setToMany(int rel, const std::vector<Record *> &targets)
{
    if (rel < 0 || rel >= int(m_entity->relationships.size()) || !m_entity->relationships[size_t(rel)].toMany)
        return;
    std::vector<Record *> unique;
    for (Record *r : targets)
        if (r && std::find(unique.begin(), unique.end(), r) == unique.end())
            unique.push_back(r);
    m_toMany[rel] = unique;
}

bool EditCopy::hasEdits() const
{
    if (!m_values.empty() || !m_toOne.empty() || !m_toMany.empty())
        return true;
    for (const Child &c : m_children)
        if (c.removed || c.copy->isNew() || c.copy->hasEdits())
            return true;
    return false;
}

int EditCopy::childEntity(int rel) const
{
    if (rel < 0 || rel >= int(m_entity->relationships.size()) || !m_entity->relationships[size_t(rel)].toMany)
        return -1;
    return m_entity->relationships[size_t(rel)].target;
}

std::vector<EditCopy *> EditCopy::children(int rel)
{
    if (childEntity(rel) < 0)
        return {};
    // Bound copies of the stored children first, in the store's order.
    std::vector<EditCopy *> out;
    if (m_record)
        for (Record *stored : m_record->toMany(rel))
            if (!stored->isDeleted())
                if (EditCopy *copy = childFor(rel, stored))
                    out.push_back(copy);
    for (const Child &c : m_children)
        if (c.rel == rel && c.copy->isNew() && !c.removed)
            out.push_back(c.copy.get());
    return out;
}

EditCopy *EditCopy::addChild(int rel)
{
    const int kind = childEntity(rel);
    if (kind < 0)
        return nullptr;
    m_children.push_back(Child{
        rel, m_store ? std::make_unique<EditCopy>(m_store, kind) : std::make_unique<EditCopy>(kind), false});
    return m_children.back().copy.get();
}

EditCopy *EditCopy::childFor(int rel, Record *stored)
{
    if (!stored || childEntity(rel) != stored->entityIndex())
        return nullptr;
    for (const Child &c : m_children)
        if (c.rel == rel && c.copy->record() == stored)
            return c.removed ? nullptr : c.copy.get();
    m_children.push_back(Child{rel, std::make_unique<EditCopy>(stored), false});
    return m_children.back().copy.get();
}

void EditCopy::removeChild(EditCopy *child)
{
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        if (it->copy.get() != child)
            continue;
        if (child->isNew())
            m_children.erase(it);
        else
            it->removed = true;
        return;
    }
}

std::vector<Record *> EditCopy::removalQueue() const
{
    std::vector<Record *> out;
    for (const Child &c : m_children)
        if (c.removed && c.copy->record())
            out.push_back(c.copy->record());
    return out;
}

bool EditCopy::checkApplicable(QString *error) const
{
    if (!m_store || m_store->schema().entity(m_entity->index).name != m_entity->name) {
        if (error)
            *error = QStringLiteral("The record has no store.");
        return false;
    }
    if (m_record && m_record->isDeleted()) {
        if (error)
            *error = QStringLiteral("The record was deleted meanwhile.");
        return false;
    }
    return true;
}

void EditCopy::writeInto(Record *target) const
{
    for (const auto &[attr, v] : m_values)
        target->setValue(attr, v);
    for (const auto &[rel, to] : m_toOne)
        target->setToOne(rel, to && !to->isDeleted() ? to : nullptr);
    for (const auto &[rel, set] : m_toMany) {
        std::vector<Record *> live;
        for (Record *r : set)
            if (!r->isDeleted())
                live.push_back(r);
        target->setToMany(rel, live);
    }
}

bool EditCopy::apply(QString *error)
{
    if (!m_store)
        m_store = StoreStacks::managedObjectContext();
    if (!checkApplicable(error))
        return false;
    if (!m_record)
        m_record = m_store->insert(m_entity->index);
    if (!m_record) {
        if (error)
            *error = QStringLiteral("The record could not be made.");
        return false;
    }
    writeInto(m_record);
    for (Child &c : m_children) {
        EditCopy &child = *c.copy;
        if (c.removed) {
            if (child.record() && !child.record()->isDeleted())
                m_store->deleteRecord(child.record());
            continue;
        }
        if (child.record() && child.record()->isDeleted())
            continue; // gone meanwhile: nothing of it to write
        const bool inserted = !child.record();
        if (!child.m_store)
            child.m_store = m_store;
        if (!child.apply(error))
            return false;
        if (inserted)
            m_record->addToMany(c.rel, child.record());
    }
    // The copy now stands for the stored record with nothing pending.
    m_new = false;
    m_values.clear();
    m_toOne.clear();
    m_toMany.clear();
    std::erase_if(m_children, [](const Child &c) { return c.removed; });
    return true;
}
