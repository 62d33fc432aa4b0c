/*
 * Builds the description of the record kinds that the store works from, and looks up its parts by
 * name. Entities, attributes and relationships are known by their position, so the order of the
 * add calls fixes the indexes that callers use later. Both kinds of a relationship must be added
 * before it is. The lookups by name walk the lists and answer -1 when nothing matches.
 */
#include "platform/objectstore/Schema.h"

int EntityDescription::attributeIndex(const QString &n) const
{
    for (size_t i = 0; i < attributes.size(); ++i)
        if (attributes[i].name == n)
            return int(i);
    return -1;
}

int EntityDescription::relationshipIndex(const QString &n) const
{
    for (size_t i = 0; i < relationships.size(); ++i)
        if (relationships[i].name == n)
            return int(i);
    return -1;
}

// Takes the joint numbering in which relationships follow the attributes: with 5 attributes,
// property 7 is relationship 2. A number outside both lists gives a null string.
QString EntityDescription::propertyName(int p) const
{
    if (p < 0)
        return {};
    if (p < int(attributes.size()))
        return attributes[size_t(p)].name;
    p -= int(attributes.size());
    if (p < int(relationships.size()))
        return relationships[size_t(p)].name;
    return {};
}

int Schema::addEntity(const QString &name, RecordFactory factory)
{
    EntityDescription e;
    e.index = int(m_entities.size());
    e.name = name;
    e.factory = std::move(factory);
    m_entities.push_back(std::move(e));
    return m_entities.back().index;
}

int Schema::addAttribute(int entity, const QString &name, AttributeType type, bool indexed)
{
    auto &e = m_entities[size_t(entity)];
    // Text and numeric attributes are counted apart, each count indexing its own list of columns:
    // Text, Integer, Text get columns 0, 0 and 1.
    const int column = type == AttributeType::Text ? e.textCount++ : e.numericCount++;
    // The index request is dropped without notice for a type other than Text.
    e.attributes.push_back({name, type, indexed && type == AttributeType::Text, column});
    return int(e.attributes.size()) - 1;
}

int Schema::addRelationship(int entity, const QString &name, bool toMany, int target,
                            const QString &inverseName, bool inverseToMany)
{
    auto &a = m_entities[size_t(entity)];
    RelationshipDescription ra;
    ra.name = name;
    ra.target = target;
    ra.toMany = toMany;
    ra.slot = toMany ? a.toManyCount++ : a.toOneCount++;
    const int ia = int(a.relationships.size());
    a.relationships.push_back(ra);

    auto &b = m_entities[size_t(target)];
    RelationshipDescription rb;
    rb.name = inverseName;
    rb.target = entity;
    rb.toMany = inverseToMany;
    rb.slot = inverseToMany ? b.toManyCount++ : b.toOneCount++;
    const int ib = int(b.relationships.size());
    b.relationships.push_back(rb);

    // Looked up again by position, because when a kind is related to itself the second push_back
    // may have moved the first description.
    auto &ra2 = m_entities[size_t(entity)].relationships[size_t(ia)];
    auto &rb2 = m_entities[size_t(target)].relationships[size_t(ib)];
    ra2.inverse = ib;
    rb2.inverse = ia;
    // Exactly one end is marked as storing the link. Between a to-one and a to-many end it is the
    // to-one end, which has a single target to note.
    if (!toMany && inverseToMany)
        ra2.storesLink = true;
    else if (toMany && !inverseToMany)
        rb2.storesLink = true;
    else
        ra2.storesLink = true; // one-to-one and many-to-many: the first end
    return ia;
}

void Schema::loadOnDemand(int entity)
{
    m_entities[size_t(entity)].loadedOnDemand = true;
}

bool Schema::keepApart(int entity, int attr)
{
    auto &e = m_entities[size_t(entity)];
    auto &a = e.attributes[size_t(attr)];
    // apartMask has one bit per attribute in 64 bits, so attribute 63 is the last that fits.
    if (a.type == AttributeType::Text || attr >= 64)
        return false;
    a.apart = true;
    e.apartMask |= quint64(1) << attr;
    return true;
}

bool Schema::shareAtLoad(int entity, int attr)
{
    auto &attributes = m_entities[size_t(entity)].attributes;
    if (attr < 0 || attr >= int(attributes.size()))
        return false;
    auto &a = attributes[size_t(attr)];
    // Only indexed texts qualify; the refusal leaves the description unchanged.
    if (a.type != AttributeType::Text || !a.indexed)
        return false;
    a.sharedAtLoad = true;
    return true;
}

bool Schema::keepStrings(int entity, int attr)
{
    auto &attributes = m_entities[size_t(entity)].attributes;
    if (attr < 0 || attr >= int(attributes.size()) || attributes[size_t(attr)].type != AttributeType::Text)
        return false;
    attributes[size_t(attr)].keptAsStrings = true;
    return true;
}

bool Schema::setOnInsert(int entity, int attr)
{
    auto &attributes = m_entities[size_t(entity)].attributes;
    if (attr < 0 || attr >= int(attributes.size()) || attributes[size_t(attr)].type == AttributeType::Text)
        return false;
    attributes[size_t(attr)].setOnInsert = true;
    return true;
}

int Schema::entityIndex(const QString &name) const
{
    for (const auto &e : m_entities)
        if (e.name == name)
            return e.index;
    return -1;
}

void Schema::addDataStep(int version, DataStep step)
{
    // Steps stay in the order they were added; they are not sorted by version here.
    m_dataSteps.emplace_back(version, std::move(step));
}
