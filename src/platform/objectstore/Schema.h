#pragma once

#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <vector>

class ObjectStore;
class Record;

// The kinds of stored attribute. Dates are absolute instants (kept as UTC
// milliseconds); Booleans are 0/1 whole numbers.
enum class AttributeType { Text, Date, Integer, Boolean, Decimal };

struct AttributeDescription {
    QString name;
    AttributeType type = AttributeType::Text;
    // Text attributes only: the store keeps a hash index value -> records,
    // so ObjectStore::find() answers without a scan, and equal values share
    // one text.
    bool indexed = false;
    // Index of the attribute's array in AttributeColumns (text arrays for
    // Text, numeric arrays for the other kinds).
    int column = -1;
    // Its values live in a table of their own, not in the kind's rows (see
    // Schema::keepApart).
    bool apart = false;
    // Indexed texts only: equal values share one text from the load on (see
    // Schema::shareAtLoad).
    bool sharedAtLoad = false;
    // Texts only: kept as a QString each, read by reference (see
    // Schema::keepStrings); the others are packed (see TextColumn).
    bool keptAsStrings = false;
    // Numbers only: given a value by every new record, its column keeps its
    // memory after a load without values (see Schema::setOnInsert).
    bool setOnInsert = false;
};

struct RelationshipDescription {
    QString name;
    int target = -1; // entity index of the other end
    bool toMany = false;
    int inverse = -1; // relationship index of the other end, in the target
    int slot = -1;    // index into the record's to-one or to-many storage
    // Where the link is written: the to-one end of a one-to-many pair (its
    // foreign-key column), the first-declared end of a one-to-one pair, and
    // the first-declared end of a many-to-many pair (a join table).
    bool storesLink = false;
};

using RecordFactory = std::function<std::unique_ptr<Record>()>;
// Makes a record of a kind in the memory given (RecordArena).
using RecordPlacer = Record *(*)(void *memory);

// One record kind. Properties are numbered attributes first, then
// relationships; change tracking uses these numbers as bit positions.
struct EntityDescription {
    int index = -1;
    QString name;
    std::vector<AttributeDescription> attributes;
    std::vector<RelationshipDescription> relationships;
    RecordFactory factory;
    // Set by Schema::addEntity<T>: the kind's records are made in place in
    // its RecordArena, recordSize bytes each.
    RecordPlacer place = nullptr;
    size_t recordSize = 0;
    int toOneCount = 0;
    int toManyCount = 0;
    // Its rows are read when first asked for, not at open (see
    // Schema::loadOnDemand).
    bool loadedOnDemand = false;
    int textCount = 0;
    int numericCount = 0;
    // The attributes kept apart (Schema::keepApart), as property bits.
    quint64 apartMask = 0;

    int attributeIndex(const QString &name) const;    // -1 when unknown
    int relationshipIndex(const QString &name) const; // -1 when unknown
    int propertyCount() const { return int(attributes.size() + relationships.size()); }
    // Name of property bit p (attribute or relationship).
    QString propertyName(int p) const;
};

// The description of every record kind of one store, given once and shared
// by persistence, change tracking and inverse upkeep.
class Schema
{
public:
    explicit Schema(int version = 1) : m_version(version) {}

    // The schema version written to the file's user_version.
    int version() const { return m_version; }

    int addEntity(const QString &name, RecordFactory factory);
    // A kind whose records are T: made in place, many to a block.
    template <class T> int addEntity(const QString &name)
    {
        static_assert(alignof(T) <= alignof(std::max_align_t));
        const int e = addEntity(name, [] { return std::unique_ptr<Record>(new T); });
        m_entities[size_t(e)].place = [](void *memory) -> Record * { return new (memory) T; };
        m_entities[size_t(e)].recordSize = sizeof(T);
        return e;
    }
    int addAttribute(int entity, const QString &name, AttributeType type, bool indexed = false);
    // Declares one relationship by both of its ends; returns the index of the
    // first end in `entity` (the second end's index is in `target`).
    int addRelationship(int entity, const QString &name, bool toMany, int target, const QString &inverseName,
                        bool inverseToMany);

    // Reads the rows of a kind without relationships when they are first
    // needed instead of at open: a look-up of an indexed text or of a key
    // reads the rows it names (the file keeps an index of each indexed text),
    // inserts and deletes read nothing, and the first call that asks for
    // every record (records(), columns(), a look-up of a text that is not
    // indexed) reads the rest. For a large kind that most sessions only add
    // to (the search rows). A kind with relationships is always read at open.
    void loadOnDemand(int entity);

    // Keeps the values of a number, date or Boolean attribute in a narrow
    // table of their own (the record's key -> the value; an absent value has
    // no row) instead of in the kind's rows. Read at open into the same
    // column, written there by every save: for an attribute that one save
    // changes in thousands of records (a list's order), so that the save
    // writes a few pages of the file instead of every changed record's row.
    // Files with the values still in the kind's rows move them once at open.
    // A kind with such an attribute is read at open. Text attributes stay in
    // the rows (false is returned).
    bool keepApart(int entity, int attr);

    // An indexed text whose index is made right after the load instead of at
    // the first look-up, so that equal values share one text from the start:
    // for a text of few distinct values that scans tell apart by their data
    // (a task's calendar). False for an attribute that is not an indexed text.
    bool shareAtLoad(int entity, int attr);
    // The attribute's texts are kept as QStrings, for readers that hold
    // them (or their data's address) beyond a read: Record::textRef() and
    // TextColumn::Values::operator[] answer for these only. Others take a
    // third of the memory.
    bool keepStrings(int entity, int attr);
    // A number attribute every new record of the kind is given a value of.
    // After a load, a number attribute without values gives its column's
    // memory back until a value is set, which then writes the whole column
    // again: for one set on every insert that would only move the cost to
    // the first insert. False for a text attribute.
    bool setOnInsert(int entity, int attr);

    // A step that brings the records of an older file up to `version`. It
    // runs on the loaded graph when a file of an earlier version opens; its
    // changes and the new version are written in one transaction, after the
    // file was copied aside. Steps run in the order they were added.
    using DataStep = std::function<void(ObjectStore &)>;
    void addDataStep(int version, DataStep step);
    const std::vector<std::pair<int, DataStep>> &dataSteps() const { return m_dataSteps; }

    int entityCount() const { return int(m_entities.size()); }
    const EntityDescription &entity(int index) const { return m_entities[size_t(index)]; }
    int entityIndex(const QString &name) const; // -1 when unknown

private:
    int m_version;
    std::vector<EntityDescription> m_entities;
    std::vector<std::pair<int, DataStep>> m_dataSteps;
};
