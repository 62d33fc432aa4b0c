#pragma once

#include <QString>
#include <memory>
#include <unordered_map>
#include <vector>

class ObjectStore;
class Record;

// What the global search reads, kept in memory per store: for every indexed
// record its search rows folded as TextFold does and joined by U+001F (so a
// text never matches across two rows), and each kind's records in display
// order, so that a search is one pass without a sort. Built from the stored
// rows on first use after the store (re)loads; the index writer hands it
// every record whose rows it writes or deletes.
class SearchCache
{
public:
    // The result groups, in the order they are shown.
    enum Group { Tasks, Projects, Contacts, Companies, Notes, GroupCount };
    static constexpr char16_t Separator = 0x1F;

    struct Entry {
        Record *record = nullptr;
        QString identifier;
        QString display; // the record's display text (a contact's full name)
        QString sortKey; // display, case folded
        QString folded;  // the rows, folded, joined by Separator
        int group = 0;
        bool placed = false;  // at its place in the group's order
        bool removed = false; // no rows any more
    };

    // The cache of the store, built now when the store loaded since the last
    // use; nullptr without an open store.
    static SearchCache *of(ObjectStore *store);
    // The record's rows were written or deleted: its entry follows them (no
    // rows, or a deleted record: no entry). Nothing when no cache is built.
    static void rowsChanged(Record *record);
    // Forgets every cache.
    static void clear();

    ObjectStore *store() const { return m_store; }
    // The group's entries in display order: case-insensitive, ties by
    // primary key. Re-sorted when the contact name order changed.
    const std::vector<Entry *> &ordered(int group);
    // Differs after every change of the entries; entries seen under one
    // generation stay valid while it is the same.
    quint64 generation() const { return m_generation; }
    size_t size() const { return m_entries.size(); }

    // The result group of a record's kind; -1 for a kind without rows.
    static int groupOf(const Record *record);
    // The text a result shows: a title, a contact's full name.
    static QString displayText(const Record *record, int nameOrder);

private:
    explicit SearchCache(ObjectStore *store);
    void build();
    void update(Record *record);
    void settle(int group);
    void followNameOrder();
    void touch();

    ObjectStore *m_store;
    quint64 m_loadId = 0;
    int m_nameOrder = 0;
    quint64 m_generation = 0;
    std::unordered_map<const Record *, std::unique_ptr<Entry>> m_entries;
    std::vector<Entry *> m_order[GroupCount];
    std::vector<Entry *> m_unplaced[GroupCount];               // new or re-keyed, placed at the next read
    std::vector<std::unique_ptr<Entry>> m_removed[GroupCount]; // freed at the next read
};
