#pragma once

#include <QString>
#include <QVariant>
#include <map>
#include <memory>
#include <vector>

class ObjectStore;
class Record;
class Schema;
struct EntityDescription;

// An editor's buffer over one record of the store: a new record of a kind,
// or a bound one. Reads of unset properties go through to the record (a new
// copy reads nulls); a set marks its property. Typed items (a contact's
// phones, ...) are child copies, new or bound, with a removal queue.
// apply() writes the changed properties and the children into the store and
// never saves; dropping the copy drops the edits, so nothing unfinished ever
// reaches the store.
//
// A bound copy keeps the record's values as they were when the edit began
// (its base): a property counts as changed only while its value differs
// from the base, so a field typed and restored writes nothing and reads the
// record's newest value. A to-many link set is kept as the user's change to
// the base (what was added, what was removed): what was linked or unlinked
// elsewhere meanwhile stays so, in reads and in apply(). Another writer's
// save is taken in with takeRecordChanges().
class EditCopy
{
public:
    // A copy of a record that does not exist yet (made by apply()).
    EditCopy(ObjectStore *store, int entityIndex);
    // The same before a store is chosen: apply() makes the record in the
    // open store (StoreStacks::managedObjectContext()).
    explicit EditCopy(int entityIndex);
    // A copy bound to a stored record.
    explicit EditCopy(Record *record);
    ~EditCopy();
    EditCopy(const EditCopy &) = delete;
    EditCopy &operator=(const EditCopy &) = delete;

    ObjectStore *store() const { return m_store; }
    const EntityDescription &entity() const { return *m_entity; }
    int entityIndex() const;
    // The bound record; for a new copy nullptr until apply() made it.
    Record *record() const { return m_record; }
    bool isNew() const { return m_new; }

    QVariant value(int attr) const;
    QString text(int attr) const { return value(attr).toString(); }
    void setValue(int attr, const QVariant &v);
    Record *toOne(int rel) const;
    void setToOne(int rel, Record *target);
    std::vector<Record *> toMany(int rel) const;
    void setToMany(int rel, const std::vector<Record *> &targets);
    bool isAttributeMarked(int attr) const { return m_values.count(attr) != 0; }
    bool isRelationshipMarked(int rel) const { return m_toOne.count(rel) || m_toMany.count(rel); }
    // Whether the value set differs from the base (for a new copy: whether
    // it is set at all).
    bool isAttributeChanged(int attr) const;
    bool isRelationshipChanged(int rel) const;
    // Whether anything is changed, queued or added.
    bool hasEdits() const;

    // After another writer changed the bound record: the properties the
    // user left as they were (or put back) follow the record from now on,
    // the link sets keep the user's additions and removals over the record's
    // newest set, and the record's values become the base. Children too.
    void takeRecordChanges();
    // After Undo or another writer deleted records the user chose here: a
    // to-one link chosen so goes back to the record's own, a to-many set
    // loses them, and a set that only they were left in goes back to the
    // record's. Answers the records dropped (none: nothing changed).
    std::vector<Record *> dropDeletedChoices();

    // The live child copies of the to-many relationship `rel` (typed items):
    // one bound copy per stored child (made at first look), then the new
    // ones, in that order; removed ones are left out.
    std::vector<EditCopy *> children(int rel);
    // A new child of the relationship's target kind, inserted by apply().
    EditCopy *addChild(int rel);
    // The child copy of a stored child of `rel`.
    EditCopy *childFor(int rel, Record *stored);
    // A stored child is deleted by apply(); a new one is just dropped.
    void removeChild(EditCopy *child);
    // Stored children queued for deletion.
    std::vector<Record *> removalQueue() const;

    // Writes into the store: marked attributes (setValue), marked links
    // (setToOne/setToMany, leaving out deleted targets), new children
    // inserted and linked, queued children deleted, changed children
    // written. Nothing is written, and false returned, when the bound record
    // (or a bound child) was deleted meanwhile. Never saves.
    bool apply(QString *error = nullptr);

private:
    struct Child {
        int rel = -1;
        std::unique_ptr<EditCopy> copy;
        bool removed = false;
    };
    bool checkApplicable(QString *error) const;
    void writeInto(Record *target) const;
    int childEntity(int rel) const;
    // The record's values now become the base.
    void takeBase();
    // The user's set over the record's newest one.
    std::vector<Record *> mergedToMany(int rel, const std::vector<Record *> &mine) const;

    ObjectStore *m_store = nullptr;
    std::shared_ptr<const Schema> m_schema; // a detached copy's kinds
    const EntityDescription *m_entity = nullptr;
    Record *m_record = nullptr;
    bool m_new = false;
    std::map<int, QVariant> m_values;
    std::map<int, Record *> m_toOne;
    std::map<int, std::vector<Record *>> m_toMany;
    std::vector<Child> m_children;
    // The bound record's values the edit started from (empty for a new copy).
    std::vector<QVariant> m_baseValues;
    std::vector<Record *> m_baseToOne;
    std::map<int, std::vector<Record *>> m_baseToMany;
};
