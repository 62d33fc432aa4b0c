#pragma once

#include <QString>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class ObjectStore;
class Record;

// What the global search reads, kept in memory per store: for every indexed
// record its search rows folded as TextFold does, in UTF-8, joined by U+001F
// (so a text never matches across two rows), and each kind's records in
// display order with their texts end to end in one buffer, so that a search
// is one pass over contiguous memory without a sort. Built from the stored
// rows: read, folded and put in order on a thread of its own as soon as the
// store opens (prepare(); the store's thread only tells it which records
// there are and hooks the result up), else on first use after the store
// (re)loads; the index writer hands it every record whose rows it writes or
// deletes. The rows are read from the file, not into the store's graph, so a
// search leaves the store's memory as it was.
class SearchCache
{
public:
    // The result groups, in the order they are shown.
    enum Group { Tasks, Projects, Contacts, Companies, Notes, GroupCount };
    static constexpr char16_t Separator = 0x1F;
    // Ends each record's text in a group's buffer and fills what a shorter
    // new text leaves of its place: a byte no UTF-8 text holds, so no match
    // reaches it.
    static constexpr char End = char(0xFF);

    struct Entry {
        Record *record = nullptr;
        quint32 slot = 0; // the record's Record::slot()
        qint64 primaryKey = 0;
        QString identifier;
        QString display;     // the record's display text (a contact's full name)
        QString sortKey;     // display, case folded
        std::string pending; // its text while not (yet) in the group's buffer
        size_t begin = 0;    // its place in the group's buffer, End bytes after the text included
        size_t end = 0;
        int group = 0;
        bool placed = false;  // at its place in the group's order
        bool removed = false; // no rows any more: freed at the next read unless they come back
        bool dropped = false; // in m_dropped
        bool inText = false;  // its text is at begin..end
    };

    // A group's records in display order and their texts: record i's text
    // is text[starts[i], starts[i + 1] - 1), followed by End (and any End
    // left by a shorter new text).
    struct Texts {
        std::string text;
        std::vector<size_t> starts; // one more than records: the last is text.size()
    };

    // A group's records in display order as results show them; never
    // changed once made, so results keep it while the cache moves on.
    struct Listing {
        std::vector<QString> identifiers;
        std::vector<QString> displays;
    };

    // The cache of the store, built now when the store loaded since the last
    // use (a build prepare() began is finished, waiting for its reader if
    // need be); nullptr without an open store.
    static SearchCache *of(ObjectStore *store);
    // Begins the store's cache: its rows are read from the file and made
    // into the cache's texts and order on a thread of their own at once,
    // and hooked up to the records on this thread once that is done (or by
    // the first of(), which waits for the rest of it, or reads them itself
    // when no thread could start). Nothing when the store's cache of this
    // load exists, or the store has changes not saved yet (of() then
    // builds it from the store's records).
    static void prepare(ObjectStore *store);
    // The record's rows were written or deleted: its entry follows them (no
    // rows, or a deleted record: no entry). Nothing when no cache is built.
    static void rowsChanged(Record *record);
    // Forgets every cache.
    static void clear();

    ObjectStore *store() const { return m_store; }
    // The group's entries in display order: case-insensitive, ties by
    // primary key. Re-sorted when the contact name order changed.
    const std::vector<Entry *> &ordered(int group);
    // The texts of ordered(group), record by record.
    const Texts &texts(int group);
    // The slots (Record::slot()) of ordered(group)'s records, for reading
    // their columns without touching them.
    const std::vector<quint32> &recordSlots(int group);
    // The identifiers and display texts of ordered(group).
    std::shared_ptr<const Listing> listing(int group);
    // Differs after every change of the entries; entries and texts seen
    // under one generation stay valid while it is the same.
    quint64 generation() const { return m_generation; }
    size_t size() const { return m_count; }

    // The result group of a record's kind; -1 for a kind without rows.
    static int groupOf(const Record *record);
    // The record kind of a group.
    static int entityOf(int group);
    // The text a result shows: a title, a contact's full name.
    static QString displayText(const Record *record, int nameOrder);
    // Appends row folded as TextFold does, in UTF-8.
    static void appendFolded(std::string &out, QStringView row);

    ~SearchCache();
    SearchCache(const SearchCache &) = delete;
    SearchCache &operator=(const SearchCache &) = delete;

private:
    // The folded texts read from the file, by identifier text.
    struct Harvest;

    explicit SearchCache(ObjectStore *store);
    // From the file when the store's rows were not read into records and
    // nothing is pending, else from the records.
    void build();
    void buildFromRecords();
    // What the reader needs of the store's records: each one's slot,
    // primary key and display text (read on this thread).
    void describeRecords(Harvest &harvest) const;
    // On any thread: the entries, order and texts of what was read, made
    // without touching the store.
    static void stage(Harvest &harvest);
    // Takes the staged cache and gives its entries their records; false
    // when the read failed.
    bool install(Harvest &harvest);
    // The prepared build: waits for the reader (or reads now when it has
    // not begun), then makes the entries and follows the records changed
    // meanwhile.
    void completeBuild();
    static SearchCache *waiting(quint64 token);
    static void startReading(quint64 token);
    void update(Record *record);
    void settle(int group);
    Entry *entryOf(int group, quint32 slot) const;
    Entry *addEntry(int group, Record *record, const QString &identifier);
    Entry *placeEntry(int group, quint32 slot, qint64 primaryKey, const QString &identifier, QString display);
    // Makes the group's texts, slots and listing from its order; entries in
    // text have theirs at begin..end of from.
    void rebuildGroup(int group, const std::string &from);
    void followNameOrder();
    void touch();

    ObjectStore *m_store;
    quint64 m_loadId = 0;
    // A prepared build under way: the reader fills m_harvest; the records
    // whose rows changed meanwhile are followed once it is done.
    std::unique_ptr<Harvest> m_harvest;
    std::thread m_reader;
    std::atomic<bool> m_harvested{false};
    std::vector<Record *> m_changedWhileReading;
    bool m_building = false;
    int m_nameOrder = 0;
    quint64 m_generation = 0;
    std::vector<std::unique_ptr<Entry>> m_bySlot[GroupCount]; // by Record::slot()
    size_t m_count = 0;
    std::vector<Entry *> m_order[GroupCount];
    // Made from m_order by rebuildGroup() when stale.
    Texts m_texts[GroupCount];
    std::vector<quint32> m_slots[GroupCount];
    std::shared_ptr<const Listing> m_listing[GroupCount];
    bool m_stale[GroupCount] = {};
    std::vector<Entry *> m_unplaced[GroupCount]; // new or re-keyed, placed at the next read
    std::vector<Entry *> m_dropped[GroupCount];  // lost their rows, looked at again at the next read
};
