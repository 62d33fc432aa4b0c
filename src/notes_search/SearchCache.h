#pragma once

#include <QPointer>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/mman.h>

class ObjectStore;
class QDeadlineTimer;
class StepPacer;
class QObject;
class Record;

// What the global search reads, kept in memory per store: for every indexed
// record its search rows folded as TextFold does, in UTF-8, joined by U+001F
// (so a text never matches across two rows), and each kind's records in
// display order with their texts end to end in one buffer (in the order
// read, the display order a list of where each is), so that a search is one
// pass over contiguous memory and a walk over its places. Per record it
// keeps only its text, slot, primary key (its identifier is the kind's
// prefix and the key) and display text (shared with the store's own).
//
// Built from the stored rows: read, folded and put in order on a thread of
// its own as soon as the store opens (prepare(), else on first use after
// the store (re)loads). A search never waits for that read: until it ends
// the cache answers from the rows read so far (findWhileReading()), and
// tells whoever asked (whenReady()) once it is complete. The index writer
// hands it every record whose rows it writes or deletes. The rows are read
// from the file, not into the store's graph, so a search leaves the store's
// memory as it was; a store whose rows are in its graph (or that has
// changes not saved yet) is read from its records at once.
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
    static constexpr quint32 NoPlace = 0xFFFFFFFFu;

    // Large arrays take pages of their own (mapped at once), given back
    // whole when freed: the read's passing arrays leave no holes in the
    // heap that the allocator would keep.
    template <class T> struct Pages {
        using value_type = T;
        static constexpr size_t Threshold = 64 * 1024;
        Pages() = default;
        template <class U> Pages(const Pages<U> &) {}
        T *allocate(size_t n)
        {
            if (n * sizeof(T) < Threshold)
                return std::allocator<T>().allocate(n);
            void *p = ::mmap(nullptr, n * sizeof(T), PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
            if (p == MAP_FAILED)
                throw std::bad_alloc();
            return static_cast<T *>(p);
        }
        void deallocate(T *p, size_t n)
        {
            if (n * sizeof(T) < Threshold)
                std::allocator<T>().deallocate(p, n);
            else
                ::munmap(p, n * sizeof(T));
        }
        template <class U> bool operator==(const Pages<U> &) const { return true; }
    };
    using Bytes = std::basic_string<char, std::char_traits<char>, Pages<char>>;
    template <class T> using Array = std::vector<T, Pages<T>>;

    // Records' texts end to end, as read (so they are never copied into
    // another order): the text stored at s is text[starts[s], starts[s + 1]
    // - 1), followed by End (and any End left by a shorter new text). The
    // record at place p (in display order) has its text stored at
    // stored(p); a text stored for no place (a part of a record whose rows
    // came apart in the file, joined after it) matches nothing.
    struct Texts {
        std::string text;
        std::vector<size_t> starts;    // one more than texts stored: the last is text.size()
        std::vector<quint32> storedAt; // by place; empty when each place's text is stored there
        std::vector<quint32> placeAt;  // by stored text: its place, or NoPlace

        size_t stored(size_t place) const { return storedAt.empty() ? place : storedAt[place]; }
        // The places of the texts stored at `found` (in stored order), in order.
        std::vector<quint32> places(std::vector<quint32> found) const;
    };
    // Texts laid out as Texts are, while the rows are read.
    struct ReadTexts {
        Bytes text;
        Array<size_t> starts;
    };
    // Texts as a search scans them: text[0, size), the i-th one from
    // starts[i] to starts[i + 1].
    struct TextsView {
        const char *text;
        size_t size;
        const size_t *starts;
    };
    static TextsView viewOf(const Texts &texts)
    {
        return {texts.text.data(), texts.text.size(), texts.starts.data()};
    }
    static TextsView viewOf(const ReadTexts &texts)
    {
        return {texts.text.data(), texts.text.size(), texts.starts.data()};
    }

    // Records of a group in display order as results show them; never
    // changed once made, so results keep it while the cache moves on.
    struct Listing {
        QString prefix; // of the identifiers: each is the prefix and the primary key
        std::vector<qint64> keys;
        std::vector<QString> displays;
        QString identifier(size_t i) const { return prefix + QString::number(keys[i]); }
    };

    // The records of one group a search found while the rows were read, in
    // display order: their places in the listing, whose records' slots
    // slotOf holds place by place.
    struct Found {
        std::shared_ptr<const Listing> listing;
        std::vector<quint32> slotOf;
        std::vector<quint32> places;
    };
    // The places of the texts that hold what is searched for, in order.
    using Scanner = std::function<std::vector<quint32>(const TextsView &)>;

    // The store's cache (nullptr without an open store); never waits. Made
    // when the store loaded since the last use: read on a thread (not
    // ready() until then) or, from the store's records, at once.
    static SearchCache *of(ObjectStore *store);
    // Begins the store's cache: its rows are read from the file and made
    // into the cache's texts and order on a thread of their own at once,
    // and hooked up to the records on this thread once that is done.
    // Nothing when the store's cache of this load exists, or the store has
    // changes not saved yet (of() then builds it from the store's records).
    static void prepare(ObjectStore *store);
    // The record's rows were written or deleted: its entry follows them (no
    // rows, or a deleted record: no entry). Nothing when no cache is built.
    static void rowsChanged(Record *record);
    // Whether the store's cache is built for its load and not reading: a
    // record's rows can then be handed over as written (rowsWritten()),
    // not looked up among the store's records.
    static bool takesRowsAsGiven(const ObjectStore *store);
    // The record's rows were written as these texts, in order (rows with
    // no record of their own): its entry follows them.
    static void rowsWritten(Record *record, const std::vector<QString> &rows);
    // Forgets every cache.
    static void clear();

    ObjectStore *store() const { return m_store; }
    // Whether every row is read: texts(), recordSlots() and listing() hold
    // every record. Until then a search uses findWhileReading().
    bool ready() const { return !m_building && m_toFollow.empty(); }
    // Whether its read is short (a store of few records): a search waits
    // for it (searchWait() Adaptive).
    bool readIsShort() const { return m_fewRecords; }
    // Waits for the read under way and completes the cache (benchmarks,
    // tests; a search waits searchWait() at most).
    void finish();
    // How long a search waits for a read under way before it answers from
    // what is read so far, in ms, or:
    enum Wait : int {
        UntilRead = -1,
        // Until read in a store of few records (their read is over in
        // moments), else 5 ms once every row is read (a large store's read
        // that is about to end), else not at all.
        Adaptive = -2,
    };
    // Completes the cache if its read ends within ms (or Wait); whether it
    // is ready.
    bool finishWithin(int ms);
    // What a search waits (Adaptive; tests set UntilRead for whole
    // answers, or 0).
    static int searchWait();
    static void setSearchWait(int ms);
    // Calls f on context's thread once the cache is ready (and no group's
    // changes are still being merged in beside the window's thread), or is
    // dropped before that (a new load, a closed store); nothing if context
    // is gone.
    void whenReady(QObject *context, std::function<void()> f);
    // Whether a group's changes are being merged in beside the window's
    // thread: its texts, order and listing are those before them until then.
    bool catchingUp() const;
    // A group of at least this many records merges its changes in beside
    // the window's thread (tests set it lower; SIZE_MAX: never).
    static constexpr size_t DefaultCatchUpBeside = 20000;
    static void setCatchUpBeside(size_t records);
    // Whether records changed while the rows were read are still being
    // followed, a step of the loop at a time (a search follows them first).
    bool following() const { return !m_toFollow.empty(); }
    // How long a step of that following runs (tests: 0 takes a few
    // records a step).
    static void setFollowSliceMs(int ms);
    // While not ready: the records whose texts read so far, or whose rows
    // changed since (their current rows), scan finds, in display order;
    // false (nothing found) when the read has just ended: finishWithin(0)
    // then completes the cache.
    bool findWhileReading(const Scanner &scan, Found out[GroupCount]);

    // The texts of the group's records, their places in display order:
    // case-insensitive, ties by primary key. Re-sorted when the contact
    // name order changed.
    const Texts &texts(int group);
    // The slots (Record::slot()) of texts(group)'s records, for reading
    // their columns without touching them.
    const std::vector<quint32> &recordSlots(int group);
    // The identifiers and display texts of texts(group)'s records.
    std::shared_ptr<const Listing> listing(int group);
    // Differs after every change of the records' texts or order; places
    // seen under one generation stay valid while it is the same.
    quint64 generation() const { return m_generation; }
    size_t size() const;
    // The bytes the texts, order and listings hold (display texts shared
    // with the store's not counted).
    size_t bytesHeld() const;

    // The result group of a record's kind; -1 for a kind without rows.
    static int groupOf(const Record *record);
    // The record kind of a group.
    static int entityOf(int group);
    // The text a result shows: a title, a contact's full name.
    static QString displayText(const Record *record, int nameOrder);
    // Appends row folded as TextFold does, in UTF-8.
    static void appendFolded(std::string &out, QStringView row);
    static void appendFolded(Bytes &out, QStringView row);

    // For tests: the reader makes rows searchable rowsPerSlice at a time
    // and stops once it has made `slices` of them (0: before the first)
    // until releaseReader(); holdReader(-1, 0) ends that.
    static void holdReader(int slices, int rowsPerSlice);
    static void releaseReader();
    // For tests: the reader reads the file in this many parts at once (0:
    // as many as its size calls for).
    static void readInParts(int parts);
    // For tests: the reader stops once the first slice's texts are stored
    // (its rows then read from the texts stored, the other slices still
    // held), until releaseReader().
    static void holdStaging(bool hold);
    // For tests: whether the reader of the store's cache is stopped so.
    static bool heldWhileStaging(ObjectStore *store);
    // The slices the reader of the store's cache has made searchable.
    static int slicesRead(ObjectStore *store);

    ~SearchCache();
    SearchCache(const SearchCache &) = delete;
    SearchCache &operator=(const SearchCache &) = delete;

private:
    // The rows read, by slices, and what they are made into.
    struct Harvest;
    // A record whose rows changed since its group was last put in order:
    // followed (moved, re-read or dropped) at the next use of the group.
    struct Change {
        std::string text;
        QString display;
        qint64 key = 0;
        bool rows = false;
    };
    // A group's changes merged into a new order on a thread of its own (a
    // large group: rebuilding its texts and order holds the window's thread
    // for tens of milliseconds). Meanwhile the group answers from what it
    // had, which stays as it was; the result is put in on this thread.
    struct CatchUp;
    struct Merged {
        Texts texts;
        std::vector<quint32> slotOf;
        std::shared_ptr<const Listing> listing;
        std::vector<quint32> placeOf;
    };
    struct GroupData {
        Texts texts;
        std::vector<quint32> slotOf; // by place
        std::shared_ptr<const Listing> listing;
        std::vector<quint32> placeOf; // by slot; NoPlace without a text
        // By slot. A tree, not a hash: the changes of a long sync pass (a
        // hundred thousand records between two searches) never wait for a
        // rehash of them all in one save.
        std::map<quint32, Change> changes;
        QString prefix;                   // of identifiers, when the listing has none yet
        std::shared_ptr<CatchUp> catchUp; // under way
    };

    explicit SearchCache(ObjectStore *store);
    // From the file when the store's rows were not read into records and
    // nothing is pending (on a thread when one can start), else from the
    // records at once.
    void start();
    void buildFromRecords();
    // What the reader needs of the store's records (read on this thread).
    void describeRecords(Harvest &harvest) const;
    // Takes the harvest's groups and gives them the records; false when the
    // read failed.
    bool install(Harvest &harvest);
    // Once the reader is done: installs what it made, follows the records
    // changed meanwhile and tells the waiters.
    void completeBuild();
    void tellWaiters();
    static SearchCache *waiting(quint64 token);
    static void startReading(quint64 token);
    // From the rows given, else from the store's.
    void update(Record *record, const std::vector<QString> *given = nullptr);
    // Merges the group's changes in; a large group's beside this thread,
    // unless beside is false.
    void settle(int group, bool beside = true);
    // The group's texts and order with these changes merged in.
    static Merged merged(const GroupData &d, const QString &prefix, std::map<quint32, Change> &changes);
    static void put(GroupData &d, Merged &&m);
    // A catch-up done is put in (waiting for it with wait); false while
    // one is still under way.
    bool caughtUp(int group, bool wait);
    void tellWhenCaughtUp();
    void followNameOrder();
    void touch();

    ObjectStore *m_store;
    quint64 m_loadId = 0;
    // A build under way: the reader fills m_harvest; the records whose rows
    // changed meanwhile are followed once it is done.
    std::unique_ptr<Harvest> m_harvest;
    std::thread m_reader;
    std::atomic<bool> m_harvested{false};
    std::mutex m_harvestedLock;
    std::condition_variable m_harvestedChanged;
    std::vector<Record *> m_changedWhileReading;
    // Those records, by identifier, once the read is installed: each is
    // looked up in the file, and a calendar pass during the read leaves
    // thousands, so they are followed a part at a time (followSome), and
    // at once before anyone reads the cache (followNow).
    std::vector<QString> m_toFollow;
    size_t m_followed = 0;
    std::unique_ptr<StepPacer> m_followPacer;
    // True once every record is followed.
    bool followSome(const QDeadlineTimer &deadline);
    void followNow();
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> m_waiters;
    bool m_building = false;
    bool m_fewRecords = false; // its read is short
    int m_nameOrder = 0;
    quint64 m_generation = 0;
    GroupData m_groups[GroupCount];
    // Expires with the cache: a catch-up's news that comes later is dropped.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
