#pragma once

#include "platform/objectstore/AttributeColumns.h"
#include "platform/objectstore/Schema.h"
#include "platform/objectstore/ToManySet.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <bit>
#include <optional>
#include <variant>
#include <vector>

class ObjectStore;

// One stored record: a plain object (not a QObject) owned by its
// ObjectStore. Record classes (EntityTask, ...) derive from it and add typed
// getters and setters over the generic access below, addressing attributes
// and relationships by their index in the record kind's description.
//
// Setting one end of a relationship updates the other end. A deleted record
// stays allocated until the store is closed or reloaded: its fields keep
// their values, isDeleted() answers true, setters do nothing.
class Record
{
public:
    using Value = std::variant<std::monostate, qint64, double, QString>;

    virtual ~Record();
    Record(const Record &) = delete;
    Record &operator=(const Record &) = delete;

    ObjectStore *store() const { return m_store; }
    const EntityDescription &entity() const { return *m_entity; }
    int entityIndex() const { return m_entity->index; }
    // Given at insert, never reused within a store file.
    qint64 primaryKey() const { return m_pk; }
    // The record's slot in its kind's AttributeColumns (see ColumnScan).
    quint32 slot() const { return m_slot; }

    bool isDeleted() const { return m_flags & Deleted; }
    // Inserted since the last save (no row in the file yet).
    bool isInserted() const { return m_flags & Inserted; }
    bool hasChanges() const { return m_changed != 0 || (m_flags & (Inserted | DeletePending)); }
    // The identifier text "quillmate://<store-uuid>/<Entity>/p<pk>".
    QString identifier() const;

    // Attributes. Absent values read as null QString / null QDateTime / 0.
    bool isNull(int attr) const
    {
        const auto &d = m_entity->attributes[size_t(attr)];
        if (d.type == AttributeType::Text)
            return m_columns->text[size_t(d.column)].isNull(m_slot);
        return m_columns->numeric[size_t(d.column)][m_slot] == AttributeColumns::Absent;
    }
    QString text(int attr) const
    {
        const auto &d = m_entity->attributes[size_t(attr)];
        return d.type == AttributeType::Text ? m_columns->text[size_t(d.column)][m_slot] : QString();
    }
    // The text as the store keeps it, without a copy (see
    // TextColumn::stored()); valid until the next change of the store.
    std::optional<QAnyStringView> storedText(int attr) const
    {
        const auto &d = m_entity->attributes[size_t(attr)];
        if (d.type != AttributeType::Text)
            return std::nullopt;
        return m_columns->text[size_t(d.column)].stored(m_slot);
    }
    // The stored text without a copy (a null QString when absent); valid
    // until the next change of the store. Only for the texts kept as
    // strings (Schema::keepStrings); the others are read with text().
    const QString &textRef(int attr) const
    {
        static const QString none;
        const auto &d = m_entity->attributes[size_t(attr)];
        if (d.type != AttributeType::Text)
            return none;
        return m_columns->text[size_t(d.column)].ref(m_slot);
    }
    qint64 integer(int attr) const
    {
        const auto &d = m_entity->attributes[size_t(attr)];
        if (d.type == AttributeType::Text)
            return 0;
        const qint64 v = m_columns->numeric[size_t(d.column)][m_slot];
        if (v == AttributeColumns::Absent)
            return 0;
        return d.type == AttributeType::Decimal ? qint64(std::bit_cast<double>(v)) : v;
    }
    std::optional<qint64> optionalInteger(int attr) const;
    bool boolean(int attr) const { return integer(attr) != 0; }
    std::optional<bool> optionalBoolean(int attr) const;
    double decimal(int attr) const;
    // Dates come back in local time (QDateTime::fromMSecsSinceEpoch).
    QDateTime date(int attr) const;
    // The raw instant in UTC milliseconds, for fast comparisons and sorts.
    std::optional<qint64> dateMSecs(int attr) const
    {
        const auto &d = m_entity->attributes[size_t(attr)];
        if (d.type != AttributeType::Date)
            return std::nullopt;
        const qint64 v = m_columns->numeric[size_t(d.column)][m_slot];
        return v == AttributeColumns::Absent ? std::nullopt : std::optional<qint64>(v);
    }
    QVariant value(int attr) const;

    // A null QString / invalid QDateTime / std::nullopt stores "absent".
    void setText(int attr, const QString &v);
    void setInteger(int attr, qint64 v);
    void setOptionalInteger(int attr, std::optional<qint64> v);
    void setBoolean(int attr, bool v) { setInteger(attr, v ? 1 : 0); }
    void setOptionalBoolean(int attr, std::optional<bool> v);
    void setDecimal(int attr, double v);
    void setDate(int attr, const QDateTime &v);
    void setNull(int attr);
    void setValue(int attr, const QVariant &v); // converted by the attribute's type

    // Relationships (index among the kind's relationships).
    Record *toOne(int rel) const
    {
        return m_columns->toOne[size_t(m_entity->relationships[size_t(rel)].slot)][m_slot];
    }
    void setToOne(int rel, Record *target); // nullptr clears
    // The to-many set (no duplicates; order of linking). The reference is
    // invalidated by any change of that set.
    const std::vector<Record *> &toMany(int rel) const
    {
        return m_toMany[size_t(m_entity->relationships[size_t(rel)].slot)].items();
    }
    void addToMany(int rel, Record *target);
    void removeFromMany(int rel, Record *target);
    // Replaces the whole set.
    void setToMany(int rel, const std::vector<Record *> &targets);

protected:
    Record() = default;

private:
    friend class ObjectStore;
    friend class ObjectStoreImpl;
    friend class RecordArena;
    enum Flag : quint8 { Inserted = 1, Updated = 2, Deleted = 4, DeletePending = 8, Persisted = 16 };

    void init(ObjectStore *store, const EntityDescription *entity, qint64 pk, AttributeColumns *columns,
              quint32 slot);
    void assign(int attr, Value v);
    Value rawValue(int attr) const;
    void markChanged(int property);
    // One side only, no tracking.
    // absent: the caller knows a to-many set does not hold target yet.
    void rawLink(int rel, Record *target, bool absent = false);
    void rawUnlink(int rel, Record *target);
    int propertyOfRelationship(int rel) const { return int(m_entity->attributes.size()) + rel; }
    Record *&toOneSlot(int slot) { return m_columns->toOne[size_t(slot)][m_slot]; }

    // The flags share the slot's word: 64 bytes a record instead of 72
    // (a hundred thousand tasks are 1.6 MB less, their to-many sets beside).
    ObjectStore *m_store = nullptr;
    const EntityDescription *m_entity = nullptr;
    qint64 m_pk = 0;
    quint64 m_changed = 0;
    AttributeColumns *m_columns = nullptr;
    quint32 m_slot = 0;
    quint8 m_flags = 0;
    // The kind's to-many sets, one per to-many relationship (in the record's
    // RecordArena slot).
    ToManySet *m_toMany = nullptr;
};
