/*
 * Holds a user's edits apart from the store until they are applied. Setters collect values and
 * links in maps, while a base snapshot keeps what the record held when the copy was bound.
 * Comparing the two tells which entries are real changes, so getters pass everything else through
 * to the live record and writing touches only what was changed. Child copies hang below their
 * parent and are edited, compared and applied with it. The base must be renewed whenever the
 * record's newer state is accepted, which happens after an apply and in takeRecordChanges.
 */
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

// Works without a store: the entity comes from m_schema, and apply picks the store later.
EditCopy::EditCopy(int entityIndex)
    : m_schema(StoreSchema::schema()), m_entity(&m_schema->entity(entityIndex)), m_new(true)
{
}

EditCopy::EditCopy(Record *record) : m_store(record->store()), m_entity(&record->entity()), m_record(record)
{
    takeBase();
}

namespace
{
// Order is ignored. Equal sizes plus a one-way search suffice only while neither list repeats a
// record: {A, A} against {A, B} would pass as equal. setToMany therefore removes repeats.
bool sameSet(const std::vector<Record *> &a, const std::vector<Record *> &b)
{
    if (a.size() != b.size())
        return false;
    for (Record *r : a)
        if (std::find(b.begin(), b.end(), r) == b.end())
            return false;
    return true;
}

bool holds(const std::vector<Record *> &list, Record *r)
{
    return std::find(list.begin(), list.end(), r) != list.end();
}
} // namespace

void EditCopy::takeBase()
{
    m_baseValues.clear();
    m_baseToOne.clear();
    m_baseToMany.clear();
    // Without a record the base stays empty, which the change checks read as "everything set is a
    // change".
    if (!m_record)
        return;
    const int attributes = int(m_entity->attributes.size());
    m_baseValues.reserve(size_t(attributes));
    for (int a = 0; a < attributes; ++a)
        m_baseValues.push_back(m_record->value(a));
    const int relationships = int(m_entity->relationships.size());
    // One slot per relationship, so `rel` indexes it directly; the slots of to-many relationships
    // stay null and their sets go into the map.
    m_baseToOne.assign(size_t(relationships), nullptr);
    for (int r = 0; r < relationships; ++r) {
        if (m_entity->relationships[size_t(r)].toMany)
            m_baseToMany[r] = m_record->toMany(r);
        else
            m_baseToOne[size_t(r)] = m_record->toOne(r);
    }
}

// Three-way merge of the base, the user's set and the record's present set. With base {A, B}, mine
// {A, C} and now {A, B, D}, the result is {A, D, C}: B was taken away by the user, D came from
// elsewhere and stays, C is added last.
std::vector<Record *> EditCopy::mergedToMany(int rel, const std::vector<Record *> &mine) const
{
    const auto base = m_baseToMany.find(rel);
    // During the first apply of a new copy the record already exists but no base was taken, so the
    // user's set counts as it is.
    if (!m_record || base == m_baseToMany.end())
        return mine;
    const std::vector<Record *> &was = base->second;
    const std::vector<Record *> &now = m_record->toMany(rel);
    // The newest set, less what the user took away, plus what the user added.
    std::vector<Record *> out;
    for (Record *r : now)
        if (!holds(was, r) || holds(mine, r))
            out.push_back(r);
    for (Record *r : mine)
        if (!holds(was, r) && !holds(out, r))
            out.push_back(r);
    return out;
}

// Measured against the base, not the live record. If the base is "a", the record has since become
// "b" and the user typed "a" again, nothing counts as changed and "b" stays.
bool EditCopy::isAttributeChanged(int attr) const
{
    const auto it = m_values.find(attr);
    if (it == m_values.end())
        return false;
    if (m_baseValues.empty())
        return true;
    return it->second != m_baseValues[size_t(attr)];
}

bool EditCopy::isRelationshipChanged(int rel) const
{
    if (const auto it = m_toOne.find(rel); it != m_toOne.end())
        return m_baseToOne.empty() || it->second != m_baseToOne[size_t(rel)];
    if (const auto it = m_toMany.find(rel); it != m_toMany.end()) {
        const auto base = m_baseToMany.find(rel);
        return base == m_baseToMany.end() || !sameSet(it->second, base->second);
    }
    return false;
}

EditCopy::~EditCopy() = default;

int EditCopy::entityIndex() const
{
    return m_entity->index;
}

// An unchanged attribute is read from the live record rather than the base, so a value written
// elsewhere meanwhile shows through.
QVariant EditCopy::value(int attr) const
{
    if (isAttributeChanged(attr))
        return m_values.at(attr);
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
    if (isRelationshipChanged(rel))
        return m_toOne.at(rel);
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
    // Even a set equal to the base goes through the merge, which then yields just the record's
    // present set.
    if (const auto it = m_toMany.find(rel); it != m_toMany.end())
        return mergedToMany(rel, it->second);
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

// A new child counts as an edit even while it is blank. A new child that was removed again leaves
// no trace, since removeChild erases it.
bool EditCopy::hasEdits() const
{
    for (const auto &[attr, v] : m_values)
        if (isAttributeChanged(attr))
            return true;
    for (const auto &[rel, to] : m_toOne)
        if (isRelationshipChanged(rel))
            return true;
    for (const auto &[rel, set] : m_toMany)
        if (isRelationshipChanged(rel))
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

// Not a plain read: childFor adds a copy to m_children for each stored child met for the first
// time. Later calls return the same copies, so edits made in them are kept.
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
    // The copy is held through a unique_ptr, so the pointer returned here stays good when
    // m_children grows.
    m_children.push_back(Child{
        rel, m_store ? std::make_unique<EditCopy>(m_store, kind) : std::make_unique<EditCopy>(kind), false});
    return m_children.back().copy.get();
}

// At most one copy exists per stored record and relationship. Its base is taken at the first
// request, which may be later than the parent's. A child marked as removed gives null and is not
// bound a second time.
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
        // A new child has nothing stored, so its copy is destroyed at once and `child` must not be
        // used afterwards. A stored one is only marked; apply deletes its record.
        if (child->isNew())
            m_children.erase(it);
        else
            it->removed = true;
        return;
    }
}

// Lists direct children only; removals inside a child's own copy are not included.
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
    // The entity may come from a schema other than the store's, so the index alone proves nothing
    // and the name at that index has to match as well.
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
    // Only what the user changed: every other value keeps the newest one,
    // whoever wrote it.
    for (const auto &[attr, v] : m_values)
        if (isAttributeChanged(attr))
            target->setValue(attr, v);
    // A target deleted since it was chosen is written as no link.
    for (const auto &[rel, to] : m_toOne)
        if (isRelationshipChanged(rel))
            target->setToOne(rel, to && !to->isDeleted() ? to : nullptr);
    for (const auto &[rel, set] : m_toMany) {
        if (!isRelationshipChanged(rel))
            continue;
        std::vector<Record *> live;
        for (Record *r : mergedToMany(rel, set))
            if (!r->isDeleted())
                live.push_back(r);
        // Compared with the target's present set, so a merge that ends where the record already
        // stands writes nothing.
        if (!sameSet(live, target->toMany(rel)))
            target->setToMany(rel, live);
    }
}

void EditCopy::takeRecordChanges()
{
    if (!m_record || m_record->isDeleted())
        return;
    // Entries equal to the old base must go before the new one is taken. With base "a", an entry
    // "a" and the record now at "b", a kept entry would differ from the new base and later write
    // "a" over "b".
    std::erase_if(m_values, [this](const auto &entry) { return !isAttributeChanged(entry.first); });
    std::erase_if(m_toOne, [this](const auto &entry) { return !isRelationshipChanged(entry.first); });
    for (auto it = m_toMany.begin(); it != m_toMany.end();) {
        if (!isRelationshipChanged(it->first)) {
            it = m_toMany.erase(it);
            continue;
        }
        // Merged while the old base is still there. Left at {A, C} against a new base {A, B, D},
        // the set would look as if the user had removed D too.
        it->second = mergedToMany(it->first, it->second);
        ++it;
    }
    takeBase();
    // A set that now equals the record's is no change any more.
    std::erase_if(m_toMany, [this](const auto &entry) { return !isRelationshipChanged(entry.first); });
    for (Child &c : m_children)
        if (!c.copy->isNew())
            c.copy->takeRecordChanges();
}

// Gives up links the user picked whose records have been deleted since, and returns them. A record
// picked in several relationships is listed once for each; the choices of child copies are not
// searched.
std::vector<Record *> EditCopy::dropDeletedChoices()
{
    std::vector<Record *> dropped;
    for (auto it = m_toOne.begin(); it != m_toOne.end();) {
        Record *to = it->second;
        if (to && to->isDeleted() && isRelationshipChanged(it->first)) {
            dropped.push_back(to);
            it = m_toOne.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_toMany.begin(); it != m_toMany.end();) {
        const auto base = m_baseToMany.find(it->first);
        const auto wasLinked = [&](Record *r) {
            return base != m_baseToMany.end() && holds(base->second, r);
        };
        std::vector<Record *> &mine = it->second;
        const size_t before = dropped.size();
        // A deleted record the base already held was not picked by the user, so it stays here
        // unreported; writeInto filters it out.
        std::erase_if(mine, [&](Record *r) {
            if (!r->isDeleted() || wasLinked(r))
                return false;
            dropped.push_back(r);
            return true;
        });
        if (dropped.size() != before && mine.empty())
            it = m_toMany.erase(it);
        else
            ++it;
    }
    return dropped;
}

// Writes the edits into the store's records without calling a save. The checks run before anything
// is inserted, so a copy whose record was deleted fails with the store untouched by it.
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
        // Read before the child's apply, which gives a new child its record. Only such a child
        // needs linking; a stored one already hangs on the relationship.
        const bool inserted = !child.record();
        // Without this, the child's own apply would ask StoreStacks for a store instead of using
        // the parent's.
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
    // Ends the life of the copies marked as removed; pointers to them are invalid from here on.
    std::erase_if(m_children, [](const Child &c) { return c.removed; });
    // Has to follow the child loop, so that the new base includes the children just linked.
    takeBase();
    return true;
}
