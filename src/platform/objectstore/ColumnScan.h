#pragma once

#include "platform/objectstore/ObjectStore.h"

// Reads the values of every record of one kind slot by slot, straight from
// the kind's AttributeColumns: a list that tests a few fields of many
// records touches only those arrays and the records it keeps.
//
//   const ColumnScan scan(store, EntityTask::EntityIndex);
//   const NumberColumn::Values status = scan.numbers(EntityTask::Attr::status);
//   const TextColumn::Values titles = scan.texts(EntityTask::Attr::title);
//   for (quint32 i = 0; i < scan.size(); ++i)
//       if (scan.record(i) && status[i] == 3) ...
//
// Slots are in the order of ObjectStore::records(), that is by primary key.
// The pointers are valid until the next insert of that kind.
class ColumnScan
{
public:
    ColumnScan(const ObjectStore &store, int entity)
        : m_entity(&store.schema().entity(entity)), m_columns(&store.columns(entity))
    {
    }

    quint32 size() const { return m_columns->size; }
    // The live record in the slot; nullptr once it is deleted.
    Record *record(quint32 slot) const { return m_columns->records[slot]; }
    Record *const *records() const { return m_columns->records.data(); }
    // The raw values of a Date, Integer or Boolean attribute (dates in UTC
    // milliseconds), read as numbers(attr)[slot]; AttributeColumns::Absent
    // marks a missing value. Valid until a value is set in the attribute
    // (a column may then widen, or take values after having none): take
    // them again after setting values.
    NumberColumn::Values numbers(int attr) const
    {
        return m_columns->numeric[size_t(m_entity->attributes[size_t(attr)].column)].values();
    }
    // A Text attribute's values, read as texts(attr)[slot] (a null QString
    // when absent).
    TextColumn::Values texts(int attr) const
    {
        return m_columns->text[size_t(m_entity->attributes[size_t(attr)].column)].values();
    }
    // A to-one relationship's targets.
    Record *const *links(int rel) const
    {
        return m_columns->toOne[size_t(m_entity->relationships[size_t(rel)].slot)].data();
    }

    // A whole number as Record::integer() reads it (absent: 0).
    static qint64 whole(qint64 raw) { return raw == AttributeColumns::Absent ? 0 : raw; }

private:
    const EntityDescription *m_entity;
    const AttributeColumns *m_columns;
};
