#include "notes_search/SearchCache.h"

#include "platform/StepPacer.h"
#include "platform/ThreadPriority.h"
#include "platform/objectstore/ColumnScan.h"
#include "platform/objectstore/ObjectStore.h"
#include "platform/objectstore/StoredTextRows.h"
#include "platform/objectstore/TextFold.h"
#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/EntityNote.h"
#include "store/EntityProject.h"
#include "store/EntitySearchIndex.h"
#include "store/EntityTask.h"
#include "store/StoreHooks.h"
#include "store/StoreStacks.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <numeric>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace
{

std::vector<std::unique_ptr<SearchCache>> &caches()
{
    static std::vector<std::unique_ptr<SearchCache>> all;
    return all;
}

// One sequence for every cache: a generation is never seen twice.
quint64 nextGeneration()
{
    static std::atomic<quint64> sequence{0};
    return ++sequence;
}

constexpr quint32 None = 0xFFFFFFFFu;

template <class T> using Array = SearchCache::Array<T>;

// The order of records by display text case folded, ties by primary key:
// the indices `which` of displays and keys sorted. The first twelve UTF-16
// units of each folded text, as three numbers, order most pairs without a
// string compare; only the records of one run of equal beginnings have
// their whole folded texts at a time (all of them at once would take as
// much memory again as the displays, while the search texts are read).
template <class Strings, class Keys, class Which>
Which displayOrder(const Strings &displays, const Keys &keys, Which which)
{
    struct Keyed {
        quint64 prefix[3];
        quint32 index;
    };
    const auto samePrefix = [](const Keyed &a, const Keyed &b) {
        return a.prefix[0] == b.prefix[0] && a.prefix[1] == b.prefix[1] && a.prefix[2] == b.prefix[2];
    };
    Array<Keyed> keyed;
    keyed.reserve(which.size());
    for (quint32 i : which) {
        const QString folded = displays[i].toCaseFolded();
        const auto length = quint32(folded.size());
        Keyed k{{0, 0, 0}, i};
        for (quint32 part = 0, c = 0; part < 3; ++part) {
            quint64 p = 0;
            for (int n = 0; n < 4; ++n, ++c)
                p = (p << 16) | (c < length ? folded[c].unicode() : 0u);
            k.prefix[part] = p;
        }
        keyed.push_back(k);
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        for (int part = 0; part < 3; ++part)
            if (a.prefix[part] != b.prefix[part])
                return a.prefix[part] < b.prefix[part];
        return false;
    });
    std::vector<QString> folded;
    std::vector<quint32> run;
    for (size_t begin = 0; begin < keyed.size();) {
        size_t end = begin + 1;
        while (end < keyed.size() && samePrefix(keyed[begin], keyed[end]))
            ++end;
        if (end - begin > 1) {
            folded.clear();
            run.clear();
            for (size_t j = begin; j < end; ++j) {
                folded.push_back(displays[keyed[j].index].toCaseFolded());
                run.push_back(keyed[j].index);
            }
            std::vector<quint32> order(end - begin);
            std::iota(order.begin(), order.end(), 0u);
            std::sort(order.begin(), order.end(), [&](quint32 a, quint32 b) {
                const int c = QStringView(folded[a]).compare(QStringView(folded[b]));
                return c != 0 ? c < 0 : keys[run[a]] < keys[run[b]];
            });
            for (size_t j = 0; j < order.size(); ++j)
                keyed[begin + j].index = run[order[j]];
        }
        begin = end;
    }
    for (size_t i = 0; i < keyed.size(); ++i)
        which[i] = keyed[i].index;
    return which;
}

// A record put into a group's texts: where its text is and what it lists.
struct Piece {
    const char *text;
    size_t length;
    quint32 slot;
    qint64 key;
    QString display;
    quint32 from = None; // where the old texts store it (its text read there); None: a new text
};

// The group's listing, slots and places made for count records in display
// order: slotKeyOf(i) is the i-th one's slot and key, displayOf(i) its
// display (asked once).
template <class SlotKeyOf, class DisplayOf>
void listPlaces(size_t count, SlotKeyOf slotKeyOf, DisplayOf displayOf, const QString &prefix,
                size_t slotCount, std::vector<quint32> &slotOf,
                std::shared_ptr<const SearchCache::Listing> &listing, std::vector<quint32> &placeOf)
{
    for (size_t i = 0; i < count; ++i)
        slotCount = std::max(slotCount, size_t(slotKeyOf(i).first) + 1);
    auto made = std::make_shared<SearchCache::Listing>();
    made->prefix = prefix;
    made->keys.reserve(count);
    made->displays.reserve(count);
    std::vector<quint32> slotList;
    slotList.reserve(count);
    std::vector<quint32> places(slotCount, None);
    for (size_t i = 0; i < count; ++i) {
        const std::pair<quint32, qint64> p = slotKeyOf(i);
        made->keys.push_back(p.second);
        made->displays.push_back(displayOf(i));
        slotList.push_back(p.first);
        places[p.first] = quint32(i);
    }
    slotOf = std::move(slotList);
    listing = std::move(made);
    placeOf = std::move(places);
}

// How many texts are stored.
size_t storedCount(const SearchCache::Texts &texts)
{
    return texts.starts.empty() ? 0 : texts.starts.size() - 1;
}

// A stored text without the End bytes a shorter new text left.
size_t textLength(const SearchCache::Texts &texts, size_t stored)
{
    const char *at = texts.text.data() + texts.starts[stored];
    const size_t room = texts.starts[stored + 1] - texts.starts[stored];
    const void *stop = std::memchr(at, SearchCache::End, room);
    return stop ? size_t(static_cast<const char *>(stop) - at) : room;
}

// The group's arrays made from pieces in display order. The texts are
// stored in the order of the old ones the pieces come from, then the new
// ones: each is read and written in one pass, not gathered from all over
// the old texts.
template <class Pieces>
void assemble(Pieces &pieces, const SearchCache::Texts &old, const QString &prefix, size_t slotCount,
              SearchCache::Texts &texts, std::vector<quint32> &slotOf,
              std::shared_ptr<const SearchCache::Listing> &listing, std::vector<quint32> &placeOf)
{
    const size_t count = pieces.size();
    size_t total = 0;
    Array<quint32> placeOfStored(storedCount(old), None);
    for (quint32 i = 0; i < count; ++i) {
        const quint32 from = pieces[i].from;
        if (from == None) {
            total += pieces[i].length + 1;
        } else {
            // At most its room: its length is read as it is copied.
            total += old.starts[from + 1] - old.starts[from];
            placeOfStored[from] = i;
        }
    }
    SearchCache::Texts fresh;
    fresh.text.reserve(total);
    fresh.starts.reserve(count + 1);
    fresh.starts.push_back(0);
    fresh.storedAt.resize(count);
    fresh.placeAt.reserve(count);
    const auto put = [&](quint32 i) {
        const Piece &p = pieces[i];
        if (p.from == None)
            fresh.text.append(p.text, p.length);
        else
            fresh.text.append(old.text.data() + old.starts[p.from], textLength(old, p.from));
        fresh.text += SearchCache::End;
        fresh.storedAt[i] = quint32(fresh.placeAt.size());
        fresh.placeAt.push_back(i);
        fresh.starts.push_back(fresh.text.size());
    };
    for (quint32 i : placeOfStored)
        if (i != None)
            put(i);
    for (quint32 i = 0; i < count; ++i)
        if (pieces[i].from == None)
            put(i);
    bool inOrder = true;
    for (quint32 i = 0; i < count && inOrder; ++i)
        inOrder = fresh.storedAt[i] == i;
    if (inOrder) {
        fresh.storedAt = {};
        fresh.placeAt = {};
    }
    listPlaces(
        count, [&](size_t i) { return std::pair<quint32, qint64>(pieces[i].slot, pieces[i].key); },
        [&](size_t i) { return std::move(pieces[i].display); }, prefix, slotCount, slotOf, listing, placeOf);
    texts = std::move(fresh);
}

// Whether (display folded, key) a comes before b.
bool before(const QString &aFolded, qint64 aKey, const QString &bFolded, qint64 bKey)
{
    const int c = aFolded.compare(bFolded);
    return c != 0 ? c < 0 : aKey < bKey;
}

// What precedes the primary key's digits in the record's identifier.
QString identifierPrefix(const Record *record)
{
    const QString id = record->identifier();
    return id.left(id.size() - QString::number(record->primaryKey()).size());
}

// The test hold of the reader (see SearchCache::holdReader).
struct ReaderGate {
    std::mutex mutex;
    std::condition_variable changed;
    int holdAt = -1;
    int rowsPerSlice = 0;
    int parts = 0;
    bool holdStaging = false;
    bool released = false;

    // Waits while held, unless the reader's cache goes.
    void reached(int slices, const std::atomic<bool> &cancelled)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return holdAt < 0 || slices < holdAt || released || cancelled; });
    }
    void cancel(std::atomic<bool> &cancelled)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            cancelled = true;
        }
        changed.notify_all();
    }
    int sliceRows()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return rowsPerSlice > 0 ? rowsPerSlice : 8192;
    }
    // Once the first slice's texts are stored: waits while held, unless
    // the reader's cache goes.
    void staging(const std::atomic<bool> &cancelled)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return !holdStaging || released || cancelled; });
    }
    int forcedParts()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return parts;
    }
    // Whether a test holds the reader or sets its slices.
    bool held()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return holdAt >= 0 || rowsPerSlice > 0;
    }
};

ReaderGate &gate()
{
    static ReaderGate g;
    return g;
}

// TextFold::fold of each character from U+0080 to U+00FF, in UTF-8. A text
// of Latin-1 characters folds character by character: their decompositions
// add only combining marks, which the fold drops, so nothing is reordered
// across two characters.
const std::array<QByteArray, 128> &latin1Folds()
{
    static const std::array<QByteArray, 128> folds = [] {
        std::array<QByteArray, 128> out;
        for (int c = 0x80; c < 0x100; ++c)
            out[size_t(c - 0x80)] = TextFold::fold(QString(QChar(c))).toUtf8();
        return out;
    }();
    return folds;
}

template <class Out> void appendRow(Out &folded, QStringView row)
{
    if (!folded.empty())
        folded += char(SearchCache::Separator);
    SearchCache::appendFolded(folded, row);
}

} // namespace

// The rows read, slice by slice: each record's rows that follow each other
// in the file (most do) become one item, its rows folded and joined in the
// slice's texts. A published slice is searched as it is while the rest is
// read; stage() joins the items of each record and puts them in order.
struct SearchCache::Harvest {
    // The records the store held when the read began, per group: each
    // live one's slot, primary key and display text, and the text its
    // identifiers begin with (the primary key follows it). A record is
    // known by its index in these (the rows name it by key: byKey).
    struct Known {
        QString prefix;
        QByteArray prefixUtf8;
        quint32 slotCount = 0;
        size_t count = 0; // records known
        // By index, until the records are put in display order: then they
        // are inOrder's and slotInOrder's, and these go (while the rows
        // are read, their memory is not held twice).
        Array<quint32> slotOf;
        Array<qint64> keys;
        Array<QString> displays;
        // Made by the reader before any row.
        Array<std::pair<qint64, quint32>> byKey; // sorted
        Array<quint32> placeOf;                  // by index: its place in display order
        // Every record in display order, and each one's slot: a search
        // while the rows are read answers with places in it, not with a
        // listing of its own (its copies of a hundred thousand display
        // texts cost the window's thread tens of ms).
        std::shared_ptr<const Listing> inOrder;
        Array<quint32> slotInOrder;

        qint64 indexOf(qint64 key) const
        {
            const auto at = std::lower_bound(byKey.begin(), byKey.end(), std::pair<qint64, quint32>(key, 0));
            return at != byKey.end() && at->first == key ? qint64(at->second) : -1;
        }
    };
    struct Slice {
        ReadTexts texts;
        Array<qint8> group;   // per item; -1: the identifier names no known record
        Array<quint32> index; // in the group's Known, or in unknown
        std::vector<QByteArray> unknown;
        size_t rows = 0;
        int part = 0; // of the file's rows, in key order
    };
    // Where one reader is: the slice it fills.
    struct Cursor {
        std::unique_ptr<Slice> slice;
        bool open = false; // an item without its End yet
        int part = 0;
    };

    int nameOrder = 0;
    Known known[GroupCount];
    bool ok = false;
    bool onThread = false;                // read by the reader thread (tests may hold it)
    std::atomic<bool> cancelled{false};   // its cache goes: a held reader goes on
    std::atomic<bool> stagingHeld{false}; // by a test, once the first slice is stored
    std::atomic<bool> staging{false};     // every row is read: the read is about to end
    // Published slices; a search reads them while the reader adds more.
    std::mutex lock;
    std::vector<std::unique_ptr<Slice>> slices;
    bool ordered = false;
    bool released = false; // staged, slices and records gone
    // Made by stage(): the groups without their records, and the
    // identifiers of rows naming records the reader did not know.
    GroupData staged[GroupCount];
    std::vector<QString> unknown;
    // The known record of each text stored in staged, and how many of them
    // a search may read (under lock).
    Array<quint32> storedIndex[GroupCount];
    size_t stored[GroupCount] = {};

    static StoredTextRows rows(const ObjectStore &store)
    {
        return StoredTextRows(store, EntitySearchIndex::EntityIndex,
                              {EntitySearchIndex::Attr::objectId, EntitySearchIndex::Attr::string});
    }

    // The known records by key and in display order, before any row is
    // read.
    void order()
    {
        orderByKey();
        orderByDisplay();
    }

    void orderByKey()
    {
        for (Known &k : known) {
            k.byKey.reserve(k.keys.size());
            for (quint32 i = 0; i < k.keys.size(); ++i)
                k.byKey.emplace_back(k.keys[i], i);
            std::sort(k.byKey.begin(), k.byKey.end());
        }
    }

    // Lets a search answer from the slices read (findWhileReading()).
    void orderByDisplay()
    {
        for (Known &k : known) {
            Array<quint32> all(k.count);
            for (quint32 i = 0; i < all.size(); ++i)
                all[i] = i;
            const Array<quint32> sorted = displayOrder(k.displays, k.keys, std::move(all));
            auto listing = std::make_shared<Listing>();
            listing->prefix = k.prefix;
            listing->keys.reserve(sorted.size());
            listing->displays.reserve(sorted.size());
            k.slotInOrder.reserve(sorted.size());
            k.placeOf.assign(k.count, None);
            for (quint32 index : sorted) {
                k.placeOf[index] = quint32(listing->keys.size());
                listing->keys.push_back(k.keys[index]);
                listing->displays.push_back(std::move(k.displays[index]));
                k.slotInOrder.push_back(k.slotOf[index]);
            }
            k.inOrder = std::move(listing);
            // What the listing now holds: no search reads it (not ordered yet).
            k.slotOf = Array<quint32>();
            k.keys = Array<qint64>();
            k.displays = Array<QString>();
        }
        {
            std::lock_guard<std::mutex> hold(lock);
            ordered = true;
        }
        if (onThread)
            gate().reached(0, cancelled);
    }

    // Reads every row of the file on threads of their own (a large file by
    // parts of its keys) while this one puts the records in display order.
    // A test's hold reads it here, after the order.
    void read(const StoredTextRows &from)
    {
        const int forced = gate().forcedParts();
        if (gate().held() && !forced) {
            order();
            Cursor cursor;
            ok = readPart(from, nullptr, cursor);
            return;
        }
        const std::pair<qint64, qint64> range = from.keyRange();
        const int parts = forced ? forced : partsFor(range);
        const qint64 step = (range.second - range.first + parts - 1) / parts;
        std::vector<char> done(size_t(parts), 0);
        std::vector<std::thread> readers;
        const auto readOne = [&](int part) {
            // The last part takes any row added since the range was read.
            const std::pair<qint64, qint64> keys(
                part == 0 ? std::numeric_limits<qint64>::min() : range.first + step * part,
                part == parts - 1 ? std::numeric_limits<qint64>::max() : range.first + step * (part + 1));
            Cursor cursor;
            cursor.part = part;
            done[size_t(part)] = readPart(from, &keys, cursor);
        };
        // Every part finds its records by key.
        orderByKey();
        try {
            for (int part = 0; part < parts; ++part)
                readers.emplace_back(readOne, part);
        } catch (const std::system_error &) {
            // Fewer threads: this one reads what none took.
        }
        orderByDisplay();
        for (int part = int(readers.size()); part < parts; ++part)
            readOne(part);
        for (std::thread &t : readers)
            t.join();
        ok = std::all_of(done.begin(), done.end(), [](char d) { return d != 0; });
        // Each record's rows chained in the file's order by stage().
        std::lock_guard<std::mutex> hold(lock);
        std::stable_sort(slices.begin(), slices.end(),
                         [](const auto &a, const auto &b) { return a->part < b->part; });
    }

    // How many readers share a file of these keys: one per 150,000 rows
    // or so, up to four, and no more than half the cores this process may
    // run on (each reader has its own connection and pages: a few cores are
    // left for the interface).
    static int partsFor(const std::pair<qint64, qint64> &keys)
    {
        const qint64 rows = keys.second - keys.first;
        const int half = std::max(1, QThread::idealThreadCount() / 2);
        return int(std::clamp<qint64>(rows / 150000, 1, std::min(4, half)));
    }

    bool readPart(const StoredTextRows &from, const std::pair<qint64, qint64> *keys, Cursor &cursor)
    {
        QByteArray lastId; // the identifier of the row before, as the file holds it
        bool first = true;
        const auto row = [&](const QByteArrayView *values) {
            const QByteArrayView id = values[0];
            if (first || id != QByteArrayView(lastId)) {
                first = false;
                lastId = id.toByteArray();
                beginItem(cursor, id);
            }
            beginRow(cursor);
            appendFoldedUtf8(cursor.slice->texts.text, values[1]);
        };
        const bool read = keys ? from.read(row, keys->first, keys->second) : from.read(row);
        publish(cursor);
        return read;
    }

    // Reads the rows of the store's graph.
    void read(const ObjectStore &store)
    {
        const ColumnScan rows(store, EntitySearchIndex::EntityIndex);
        const TextColumn::Values ids = rows.texts(EntitySearchIndex::Attr::objectId);
        const TextColumn::Values strings = rows.texts(EntitySearchIndex::Attr::string);
        // Rows of one record mostly share their identifier's text.
        const QChar *lastId = nullptr;
        qsizetype lastIdSize = -1;
        Cursor cursor;
        for (quint32 slot = 0; slot < rows.size(); ++slot) {
            if (!rows.record(slot))
                continue;
            const QString &id = ids[slot];
            if (id.constData() != lastId || id.size() != lastIdSize) {
                lastId = id.constData();
                lastIdSize = id.size();
                beginItem(cursor, id.toUtf8());
            }
            beginRow(cursor);
            appendFolded(cursor.slice->texts.text, strings[slot]);
        }
        ok = true;
        publish(cursor);
    }

    // On any thread once read: each group's texts, order and listing, made
    // without touching the store. The texts are stored as read, slice by
    // slice, each slice going once its texts are stored (so the read's
    // texts are held about once), and the display order is made a list of
    // where each record's text is. A search meanwhile reads the texts
    // stored and the slices left.
    void stage()
    {
        staging = true;
        if (!ok)
            return;
        // How many items each record has (2: two or more, its rows came
        // apart in the file), and what each group's texts take.
        Array<quint8> items[GroupCount];
        for (int g = 0; g < GroupCount; ++g)
            items[g].assign(known[g].count, 0);
        size_t bytes[GroupCount] = {};
        size_t count[GroupCount] = {};
        bool cameApart = false;
        for (const auto &slice : slices)
            for (quint32 i = 0; i < slice->group.size(); ++i) {
                const int g = slice->group[i];
                if (g < 0) {
                    unknown.push_back(QString::fromUtf8(slice->unknown[slice->index[i]]));
                    continue;
                }
                quint8 &n = items[g][slice->index[i]];
                cameApart = cameApart || n == 1;
                n = quint8(std::min(2, n + 1));
                bytes[g] += slice->texts.starts[i + 1] - slice->texts.starts[i];
                ++count[g];
            }
        // A record whose rows came apart is stored once more, joined: no
        // longer than its parts.
        if (cameApart)
            for (const auto &slice : slices)
                for (quint32 i = 0; i < slice->group.size(); ++i) {
                    const int g = slice->group[i];
                    if (g >= 0 && items[g][slice->index[i]] == 2) {
                        bytes[g] += slice->texts.starts[i + 1] - slice->texts.starts[i];
                        ++count[g];
                    }
                }
        // Sized at once: the texts never move while a search reads them.
        for (int g = 0; g < GroupCount; ++g) {
            Texts &t = staged[g].texts;
            t.text.reserve(bytes[g]);
            t.starts.reserve(count[g] + 1);
            t.starts.push_back(0);
            storedIndex[g].reserve(count[g]);
        }
        for (auto &held : slices) {
            const Slice &slice = *held;
            for (quint32 i = 0; i < slice.group.size(); ++i) {
                const int g = slice.group[i];
                if (g < 0)
                    continue;
                Texts &t = staged[g].texts;
                const size_t begin = slice.texts.starts[i];
                t.text.append(slice.texts.text.data() + begin, slice.texts.starts[i + 1] - begin);
                t.starts.push_back(t.text.size());
                storedIndex[g].push_back(slice.index[i]);
            }
            std::unique_ptr<Slice> gone;
            {
                std::lock_guard<std::mutex> hold(lock);
                gone = std::move(held);
                for (int g = 0; g < GroupCount; ++g)
                    stored[g] = storedIndex[g].size();
            }
            if (onThread && &held == &slices.front()) {
                stagingHeld = true;
                gate().staging(cancelled);
                stagingHeld = false;
            }
        }
        for (int g = 0; g < GroupCount; ++g) {
            const Known &k = known[g];
            GroupData &d = staged[g];
            Texts &t = d.texts;
            // Each record's text: the last stored for it.
            Array<quint32> storedOf(k.count, None);
            Array<std::pair<quint32, quint32>> parts; // index, stored: of records that came apart
            for (quint32 at = 0; at < storedIndex[g].size(); ++at) {
                const quint32 index = storedIndex[g][at];
                if (items[g][index] == 2)
                    parts.emplace_back(index, at);
                else
                    storedOf[index] = at;
            }
            // Their parts joined in the file's order, each by a separator.
            std::sort(parts.begin(), parts.end());
            for (size_t p = 0; p < parts.size();) {
                const quint32 index = parts[p].first;
                bool any = false;
                for (; p < parts.size() && parts[p].first == index; ++p) {
                    const size_t begin = t.starts[parts[p].second];
                    const size_t length = t.starts[parts[p].second + 1] - begin - 1;
                    if (length == 0)
                        continue;
                    if (any)
                        t.text += char(Separator);
                    t.text.append(t.text.data() + begin, length);
                    any = true;
                }
                t.text += End;
                t.starts.push_back(t.text.size());
                storedOf[index] = quint32(storedIndex[g].size());
                storedIndex[g].push_back(index);
            }
            if (!parts.empty()) {
                std::lock_guard<std::mutex> hold(lock);
                stored[g] = storedIndex[g].size();
            }
            // Each record's text by its place in display order (a record
            // without rows has none).
            Array<quint32> storedByPlace(k.count, None);
            for (quint32 index = 0; index < k.count; ++index)
                storedByPlace[k.placeOf[index]] = storedOf[index];
            storedOf = Array<quint32>();
            // The places: the records with rows in display order (their
            // places in the listing of all).
            Array<quint32> placed;
            placed.reserve(k.count);
            for (quint32 p = 0; p < k.count; ++p)
                if (storedByPlace[p] != None)
                    placed.push_back(p);
            bool inOrder = parts.empty();
            for (quint32 p = 0; p < placed.size() && inOrder; ++p)
                inOrder = storedByPlace[placed[p]] == p;
            if (!inOrder) {
                t.storedAt.resize(placed.size());
                t.placeAt.assign(storedIndex[g].size(), NoPlace);
                for (quint32 p = 0; p < placed.size(); ++p) {
                    t.storedAt[p] = storedByPlace[placed[p]];
                    t.placeAt[t.storedAt[p]] = p;
                }
            }
            if (k.inOrder && placed.size() == k.count) {
                // Every record has rows: the listing made for searches while
                // reading is this one (not made twice, nor held twice).
                d.slotOf.assign(k.slotInOrder.begin(), k.slotInOrder.end());
                size_t slotCount = k.slotCount;
                for (quint32 slot : d.slotOf)
                    slotCount = std::max(slotCount, size_t(slot) + 1);
                d.placeOf.assign(slotCount, None);
                for (quint32 p = 0; p < d.slotOf.size(); ++p)
                    d.placeOf[d.slotOf[p]] = p;
                d.listing = k.inOrder;
                continue;
            }
            listPlaces(
                placed.size(),
                [&](size_t p) {
                    return std::pair<quint32, qint64>(k.slotInOrder[placed[p]], k.inOrder->keys[placed[p]]);
                },
                [&](size_t p) { return k.inOrder->displays[placed[p]]; }, k.prefix, k.slotCount, d.slotOf,
                d.listing, d.placeOf);
        }
    }

    // Once staged: what only the read and a search during it needed goes,
    // on the reader's thread. (Its pages are not forced back: on this
    // system a page faulted in again costs more than it saves.)
    void release()
    {
        std::vector<std::unique_ptr<Slice>> gone;
        {
            std::lock_guard<std::mutex> hold(lock);
            gone.swap(slices);
            released = true;
        }
        gone.clear();
        for (Known &k : known)
            k = Known();
        for (Array<quint32> &s : storedIndex)
            s = Array<quint32>();
    }

    // Each row that follows: its item is that of the identifier.
    void beginItem(Cursor &cursor, QByteArrayView id)
    {
        closeItem(cursor);
        if (cursor.slice && cursor.slice->rows >= m_sliceRows)
            publish(cursor);
        if (!cursor.slice) {
            cursor.slice = std::make_unique<Slice>();
            cursor.slice->part = cursor.part;
            cursor.slice->texts.text.reserve(m_sliceRows * 40);
        }
        Slice &s = *cursor.slice;
        s.texts.starts.push_back(s.texts.text.size());
        cursor.open = true;
        for (int g = 0; g < GroupCount; ++g) {
            const Known &k = known[g];
            if (k.prefixUtf8.isEmpty() || !id.startsWith(k.prefixUtf8))
                continue;
            const QByteArrayView digits = id.sliced(k.prefixUtf8.size());
            bool ok = !digits.isEmpty();
            for (char c : digits)
                ok = ok && c >= '0' && c <= '9';
            const qint64 key = ok ? digits.toLongLong(&ok) : 0;
            const qint64 index = ok ? k.indexOf(key) : -1;
            if (index >= 0) {
                s.group.push_back(qint8(g));
                s.index.push_back(quint32(index));
                return;
            }
            break;
        }
        s.group.push_back(-1);
        s.index.push_back(quint32(s.unknown.size()));
        s.unknown.push_back(id.toByteArray());
    }

    // A row of the open item: apart from the one before by a separator.
    void beginRow(Cursor &cursor)
    {
        Slice &s = *cursor.slice;
        if (s.texts.text.size() > s.texts.starts.back())
            s.texts.text += char(Separator);
        ++s.rows;
    }

    // Makes the slice searchable.
    void publish(Cursor &cursor)
    {
        if (!cursor.slice)
            return;
        closeItem(cursor);
        cursor.slice->texts.starts.push_back(cursor.slice->texts.text.size());
        releaseTail(cursor.slice->texts.text);
        int published = 0;
        {
            std::lock_guard<std::mutex> hold(lock);
            slices.push_back(std::move(cursor.slice));
            published = int(slices.size());
        }
        if (onThread)
            gate().reached(published, cancelled);
    }

    // A row as the file holds it, folded as appendFolded() folds its text.
    template <class Out> static void appendFoldedUtf8(Out &out, QByteArrayView row)
    {
        const char *from = row.data();
        const qsizetype n = row.size();
        for (qsizetype i = 0; i < n; ++i)
            if (uchar(from[i]) >= 0x80) {
                appendFolded(out, QString::fromUtf8(row));
                return;
            }
        const size_t at = out.size();
        out.resize(at + size_t(n));
        char *to = out.data() + at;
        for (qsizetype i = 0; i < n; ++i) {
            const char c = from[i];
            to[i] = c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
        }
    }

private:
    // A published slice is only read: the pages its reserve took past its
    // text go back to the system. (shrink_to_fit would map and fill new
    // pages for a copy of every slice's text.)
    static void releaseTail(Bytes &text)
    {
        const size_t allocated = text.capacity() + 1; // with the terminating NUL
        if (allocated < Pages<char>::Threshold) {
            text.shrink_to_fit();
            return;
        }
        // Mapped whole by Pages: data() is the mapping's page-aligned start.
        const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
        const auto base = reinterpret_cast<uintptr_t>(text.data());
        const uintptr_t used = (base + text.size() + 1 + page - 1) & ~(page - 1);
        const uintptr_t end = (base + allocated + page - 1) & ~(page - 1);
        if (end > used)
            ::madvise(reinterpret_cast<void *>(used), end - used, MADV_DONTNEED);
    }

    static void closeItem(Cursor &cursor)
    {
        if (cursor.open)
            cursor.slice->texts.text += End;
        cursor.open = false;
    }

    size_t m_sliceRows = size_t(gate().sliceRows());
};

SearchCache::SearchCache(ObjectStore *store) : m_store(store) {}

SearchCache::~SearchCache()
{
    if (m_reader.joinable()) {
        gate().cancel(m_harvest->cancelled);
        m_reader.join();
    }
    tellWaiters();
}

void SearchCache::prepare(ObjectStore *store)
{
    if (!store || !store->isOpen() || store->hasChanges() || store->isLoaded(EntitySearchIndex::EntityIndex))
        return;
    auto &all = caches();
    for (auto &c : all)
        if (c->m_store == store && c->m_loadId == store->loadId())
            return;
    all.erase(std::remove_if(all.begin(), all.end(), [&](const auto &c) { return c->m_store == store; }),
              all.end());
    all.push_back(std::unique_ptr<SearchCache>(new SearchCache(store)));
    // Read at once: a search typed right after the window shows finds the
    // texts ready, and the thread leaves this one free for the launch.
    all.back()->start();
}

void SearchCache::start()
{
    m_loadId = m_store->loadId();
    if (m_store->isLoaded(EntitySearchIndex::EntityIndex) || m_store->hasChanges()) {
        buildFromRecords();
        return;
    }
    m_building = true;
    m_harvest = std::make_unique<Harvest>();
    describeRecords(*m_harvest);
    size_t records = 0;
    for (const auto &known : m_harvest->known)
        records += known.count;
    m_fewRecords = records <= 2000;
    const quint64 token = nextGeneration();
    m_generation = token;
    startReading(token);
    if (!m_reader.joinable()) {
        // No thread could start: read now.
        m_harvest->read(Harvest::rows(*m_store));
        m_harvest->stage();
        m_harvested = true;
        completeBuild();
    }
}

// The cache of this token, while its store is still open in a stack (the
// store of another may be gone) and its build waits.
SearchCache *SearchCache::waiting(quint64 token)
{
    const ObjectStore *user = StoreStacks::openUserStore();
    const ObjectStore *sample = StoreStacks::openSampleStore();
    for (auto &cache : caches())
        if (cache->m_building && cache->m_generation == token &&
            (cache->m_store == user || cache->m_store == sample))
            return cache.get();
    return nullptr;
}

void SearchCache::startReading(quint64 token)
{
    SearchCache *c = waiting(token);
    if (!c || c->m_reader.joinable() || c->m_harvested)
        return;
    const StoredTextRows rows = Harvest::rows(*c->m_store);
    Harvest *harvest = c->m_harvest.get();
    harvest->onThread = true;
    try {
        c->m_reader = std::thread([c, harvest, rows, token] {
            // The window's thread comes first (its readers inherit this).
            ThreadPriority::lowerForBackgroundWork();
            harvest->read(rows);
            harvest->stage();
            harvest->release();
            {
                std::lock_guard<std::mutex> lock(c->m_harvestedLock);
                c->m_harvested = true;
            }
            c->m_harvestedChanged.notify_all();
            // Finished on the store's thread as soon as it is free.
            if (QCoreApplication *app = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    app,
                    [token] {
                        if (SearchCache *cache = waiting(token))
                            cache->completeBuild();
                    },
                    Qt::QueuedConnection);
        });
    } catch (const std::system_error &) {
        // No thread: start() reads the rows.
        harvest->onThread = false;
    }
}

SearchCache *SearchCache::of(ObjectStore *store)
{
    if (!store || !store->isOpen())
        return nullptr;
    auto &all = caches();
    // Only the two stacks' stores (and the one asked for) keep a cache.
    const ObjectStore *user = StoreStacks::openUserStore();
    const ObjectStore *sample = StoreStacks::openSampleStore();
    all.erase(std::remove_if(all.begin(), all.end(),
                             [&](const auto &c) {
                                 return c->m_store != store && c->m_store != user && c->m_store != sample;
                             }),
              all.end());
    for (auto &c : all) {
        if (c->m_store != store)
            continue;
        if (c->m_loadId != store->loadId()) {
            // Another load (or another store at the same place): start over.
            c.reset(new SearchCache(store));
            c->start();
        } else if (c->m_building && c->m_harvested) {
            // Read, not hooked up yet: no wait.
            c->completeBuild();
        }
        if (!c->m_toFollow.empty())
            c->followNow();
        return c.get();
    }
    all.push_back(std::unique_ptr<SearchCache>(new SearchCache(store)));
    all.back()->start();
    return all.back().get();
}

void SearchCache::finish()
{
    for (int g = 0; g < GroupCount; ++g)
        caughtUp(g, true);
    if (!m_building) {
        followNow();
        return;
    }
    if (m_reader.joinable())
        m_reader.join();
    completeBuild();
    followNow();
}

bool SearchCache::finishWithin(int ms)
{
    if (!m_building)
        return true;
    if (ms == Adaptive)
        // Waiting while rows are still read would only delay the partial
        // answer (a large store's read lasts half a second or more).
        ms = m_fewRecords ? UntilRead : m_harvest && m_harvest->staging ? 5 : 0;
    if (m_reader.joinable()) {
        std::unique_lock<std::mutex> lock(m_harvestedLock);
        const auto done = [&] { return m_harvested.load(); };
        if (ms == UntilRead)
            m_harvestedChanged.wait(lock, done);
        else if (!m_harvestedChanged.wait_for(lock, std::chrono::milliseconds(ms), done))
            return false;
    }
    completeBuild();
    if (!m_building)
        followNow();
    return !m_building;
}

namespace
{
std::atomic<int> g_searchWait{SearchCache::Adaptive};
}

int SearchCache::searchWait()
{
    return g_searchWait;
}

void SearchCache::setSearchWait(int ms)
{
    g_searchWait = ms;
}

void SearchCache::whenReady(QObject *context, std::function<void()> f)
{
    if (!context)
        return;
    if (ready() && !catchingUp()) {
        QMetaObject::invokeMethod(context, std::move(f), Qt::QueuedConnection);
        return;
    }
    m_waiters.emplace_back(context, std::move(f));
}

void SearchCache::tellWaiters()
{
    auto waiters = std::move(m_waiters);
    m_waiters.clear();
    if (!QCoreApplication::instance())
        return;
    for (auto &[context, f] : waiters)
        if (context)
            QMetaObject::invokeMethod(context.data(), std::move(f), Qt::QueuedConnection);
}

void SearchCache::rowsChanged(Record *record)
{
    if (!record || !record->store())
        return;
    for (auto &c : caches()) {
        if (c->m_store != record->store() || c->m_loadId != record->store()->loadId())
            continue;
        if (c->m_building)
            c->m_changedWhileReading.push_back(record);
        else
            c->update(record);
    }
}

bool SearchCache::takesRowsAsGiven(const ObjectStore *store)
{
    if (!store)
        return false;
    for (auto &c : caches())
        if (c->m_store == store && c->m_loadId == store->loadId())
            return !c->m_building;
    return false;
}

void SearchCache::rowsWritten(Record *record, const std::vector<QString> &rows)
{
    if (!record || !record->store())
        return;
    for (auto &c : caches())
        if (c->m_store == record->store() && c->m_loadId == record->store()->loadId() && !c->m_building)
            c->update(record, &rows);
}

void SearchCache::clear()
{
    caches().clear();
}

size_t SearchCache::size() const
{
    size_t n = 0;
    for (const GroupData &d : m_groups)
        n += d.slotOf.size();
    return n;
}

size_t SearchCache::bytesHeld() const
{
    size_t n = sizeof(*this);
    for (const GroupData &d : m_groups) {
        n += d.texts.text.capacity() + d.texts.starts.capacity() * sizeof(size_t) +
             (d.texts.storedAt.capacity() + d.texts.placeAt.capacity() + d.slotOf.capacity() +
              d.placeOf.capacity()) *
                 sizeof(quint32);
        if (d.listing) {
            n += sizeof(Listing) + d.listing->keys.capacity() * sizeof(qint64) +
                 d.listing->displays.capacity() * sizeof(QString);
            for (const QString &display : d.listing->displays)
                if (display.isDetached())
                    n += 16 + size_t(display.capacity()) * sizeof(QChar);
        }
        for (const auto &[slot, change] : d.changes)
            n += 64 + change.text.capacity() + size_t(change.display.capacity()) * sizeof(QChar);
    }
    return n;
}

void SearchCache::holdReader(int slices, int rowsPerSlice)
{
    ReaderGate &g = gate();
    {
        std::lock_guard<std::mutex> lock(g.mutex);
        g.holdAt = slices;
        g.rowsPerSlice = rowsPerSlice;
        g.released = false;
    }
    g.changed.notify_all();
}

void SearchCache::releaseReader()
{
    ReaderGate &g = gate();
    {
        std::lock_guard<std::mutex> lock(g.mutex);
        g.released = true;
    }
    g.changed.notify_all();
}

void SearchCache::readInParts(int parts)
{
    ReaderGate &g = gate();
    std::lock_guard<std::mutex> lock(g.mutex);
    g.parts = std::max(0, parts);
}

void SearchCache::holdStaging(bool hold)
{
    ReaderGate &g = gate();
    {
        std::lock_guard<std::mutex> lock(g.mutex);
        g.holdStaging = hold;
        g.released = false;
    }
    g.changed.notify_all();
}

bool SearchCache::heldWhileStaging(ObjectStore *store)
{
    for (auto &c : caches())
        if (c->m_store == store && c->m_harvest)
            return c->m_harvest->stagingHeld;
    return false;
}

int SearchCache::slicesRead(ObjectStore *store)
{
    for (auto &c : caches())
        if (c->m_store == store && c->m_harvest) {
            std::lock_guard<std::mutex> lock(c->m_harvest->lock);
            return c->m_harvest->ordered ? int(c->m_harvest->slices.size()) : -1;
        }
    return -1;
}

void SearchCache::describeRecords(Harvest &harvest) const
{
    harvest.nameOrder = StoreHooks::displayOrder();
    for (int g = 0; g < GroupCount; ++g) {
        Harvest::Known &known = harvest.known[g];
        const ColumnScan scan(*m_store, entityOf(g));
        known.slotCount = scan.size();
        known.slotOf.reserve(scan.size());
        known.keys.reserve(scan.size());
        known.displays.reserve(scan.size());
        for (quint32 slot = 0; slot < scan.size(); ++slot) {
            const Record *r = scan.record(slot);
            if (!r)
                continue;
            if (known.prefix.isEmpty()) {
                // "…/p<primary key>": what precedes the key's digits.
                known.prefix = identifierPrefix(r);
                known.prefixUtf8 = known.prefix.toUtf8();
            }
            known.slotOf.push_back(slot);
            known.keys.push_back(r->primaryKey());
            known.displays.push_back(displayText(r, harvest.nameOrder));
        }
        known.count = known.keys.size();
    }
}

void SearchCache::buildFromRecords()
{
    Harvest harvest;
    describeRecords(harvest);
    harvest.order();
    harvest.read(*m_store);
    harvest.stage();
    install(harvest);
}

namespace
{
std::atomic<int> g_followSliceMs{8};
}

void SearchCache::completeBuild()
{
    if (!m_building)
        return;
    if (m_reader.joinable())
        m_reader.join();
    m_building = false;
    const std::unique_ptr<Harvest> harvest = std::move(m_harvest);
    // A load since the read began voids it; of() starts over then.
    if (m_loadId != m_store->loadId()) {
        tellWaiters();
        return;
    }
    if (!install(*harvest))
        buildFromRecords();
    // Rows written meanwhile may be in the file's copy read or not: their
    // records are read again. A deleted one only leaves.
    std::vector<Record *> changed;
    changed.swap(m_changedWhileReading);
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    m_toFollow.clear();
    m_followed = 0;
    for (Record *r : changed) {
        if (r->isDeleted())
            update(r);
        else
            m_toFollow.push_back(r->identifier());
    }
    if (followSome(QDeadlineTimer(StepPacer::slice(g_followSliceMs), Qt::PreciseTimer)) || !QCoreApplication::instance()) {
        followNow();
        return;
    }
    // The rest in steps of the loop, after the input and paints waiting.
    if (!m_followPacer)
        m_followPacer = std::make_unique<StepPacer>([this] {
            if (followSome(QDeadlineTimer(StepPacer::slice(g_followSliceMs), Qt::PreciseTimer)))
                tellWhenCaughtUp();
            else
                m_followPacer->next();
        });
    m_followPacer->next();
}

bool SearchCache::followSome(const QDeadlineTimer &deadline)
{
    constexpr size_t LookEvery = 16;
    while (m_followed < m_toFollow.size()) {
        // Gone since: its deletion was followed as it came.
        if (Record *r = m_store->recordForIdentifier(m_toFollow[m_followed]))
            update(r);
        if (++m_followed % LookEvery == 0 && m_followed < m_toFollow.size() && deadline.hasExpired())
            return false;
    }
    m_toFollow.clear();
    m_followed = 0;
    return true;
}

void SearchCache::followNow()
{
    if (m_followPacer)
        m_followPacer->stop();
    if (m_building)
        return;
    followSome(QDeadlineTimer(QDeadlineTimer::Forever));
    tellWhenCaughtUp();
}

bool SearchCache::install(Harvest &harvest)
{
    if (!harvest.ok)
        return false;
    m_nameOrder = harvest.nameOrder;
    touch();
    for (int g = 0; g < GroupCount; ++g) {
        caughtUp(g, true); // it reads the group's arrays
        GroupData &d = m_groups[g];
        d = std::move(harvest.staged[g]);
        d.changes.clear();
        // A record deleted since the reader was told of it (its slot empty
        // or taken by another) goes at the group's next use.
        const ColumnScan scan(*m_store, entityOf(g));
        if (d.placeOf.size() < scan.size())
            d.placeOf.resize(scan.size(), NoPlace);
        const std::vector<qint64> &keys = d.listing->keys;
        for (size_t p = 0; p < d.slotOf.size(); ++p) {
            const quint32 slot = d.slotOf[p];
            const Record *r = slot < scan.size() ? scan.record(slot) : nullptr;
            if (!r || r->primaryKey() != keys[p])
                d.changes[slot] = Change{};
        }
    }
    {
        std::lock_guard<std::mutex> hold(harvest.lock);
        harvest.slices.clear();
    }
    // Rows naming records the reader did not know (made since it was told).
    std::sort(harvest.unknown.begin(), harvest.unknown.end());
    harvest.unknown.erase(std::unique(harvest.unknown.begin(), harvest.unknown.end()), harvest.unknown.end());
    for (const QString &id : harvest.unknown)
        if (Record *r = m_store->recordForIdentifier(id))
            update(r);
    return true;
}

bool SearchCache::findWhileReading(const Scanner &scan, Found out[GroupCount])
{
    for (int g = 0; g < GroupCount; ++g)
        out[g] = {};
    if (!m_building || !m_harvest)
        return false;
    Harvest &h = *m_harvest;
    // The reader waits to add rows (or let them go) until this is done.
    std::lock_guard<std::mutex> hold(h.lock);
    if (h.released)
        return false;
    // Records whose rows changed since the read began: their current rows
    // count, not those read.
    std::vector<Record *> changed = m_changedWhileReading;
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    // The known records found, by place in their group's display order.
    std::vector<quint32> chosen[GroupCount];
    if (h.ordered) {
        // By place in display order.
        std::vector<char> skip[GroupCount];
        std::vector<char> found[GroupCount];
        for (int g = 0; g < GroupCount; ++g) {
            skip[g].assign(h.known[g].count, 0);
            found[g].assign(h.known[g].count, 0);
        }
        for (Record *r : changed) {
            const int g = groupOf(r);
            const qint64 index = g < 0 ? -1 : h.known[g].indexOf(r->primaryKey());
            if (index >= 0)
                skip[g][h.known[g].placeOf[size_t(index)]] = 1;
        }
        size_t count[GroupCount] = {};
        const auto mark = [&](int g, quint32 index) {
            if (g < 0)
                return;
            const quint32 place = h.known[g].placeOf[index];
            if (!skip[g][place] && !found[g][place]) {
                found[g][place] = 1;
                ++count[g];
            }
        };
        for (const auto &slice : h.slices)
            if (slice)
                for (quint32 place : scan(viewOf(slice->texts)))
                    mark(slice->group[place], slice->index[place]);
        // The texts stored so far, their slices gone.
        for (int g = 0; g < GroupCount; ++g) {
            const Texts &t = h.staged[g].texts;
            if (h.stored[g])
                for (quint32 at : scan({t.text.data(), t.starts[h.stored[g]], t.starts.data()}))
                    mark(g, h.storedIndex[g][at]);
        }
        for (int g = 0; g < GroupCount; ++g) {
            const Harvest::Known &k = h.known[g];
            const ColumnScan columns(*m_store, entityOf(g));
            chosen[g].reserve(count[g]);
            const std::vector<qint64> &keys = k.inOrder->keys;
            for (quint32 p = 0; p < k.count; ++p) {
                if (!found[g][p])
                    continue;
                // Left out when deleted since.
                const quint32 slot = k.slotInOrder[p];
                const Record *r = slot < columns.size() ? columns.record(slot) : nullptr;
                if (r && r->primaryKey() == keys[p])
                    chosen[g].push_back(p);
            }
        }
    }
    // The changed records by their rows now, each placed before the first
    // chosen one that comes after it.
    struct Extra {
        QString folded;
        size_t at;
        quint32 slot;
        qint64 key;
        QString display;
    };
    std::vector<Extra> extra[GroupCount];
    QString prefix[GroupCount];
    for (int g = 0; g < GroupCount; ++g)
        prefix[g] = h.known[g].prefix;
    for (Record *r : changed) {
        const int g = groupOf(r);
        if (g < 0 || r->isDeleted() || r->store() != m_store)
            continue;
        ReadTexts texts;
        for (Record *row : m_store->find(EntitySearchIndex::EntityIndex, EntitySearchIndex::Attr::objectId,
                                         r->identifier()))
            appendRow(texts.text, row->textRef(EntitySearchIndex::Attr::string));
        texts.text += End;
        texts.starts = {0, texts.text.size()};
        if (scan(viewOf(texts)).empty())
            continue;
        if (prefix[g].isEmpty())
            prefix[g] = identifierPrefix(r);
        Extra e{{}, 0, r->slot(), r->primaryKey(), displayText(r, h.nameOrder)};
        e.folded = e.display.toCaseFolded();
        const Harvest::Known &k = h.known[g];
        const auto at = std::lower_bound(chosen[g].begin(), chosen[g].end(), 0, [&](quint32 p, int) {
            return before(k.inOrder->displays[p].toCaseFolded(), k.inOrder->keys[p], e.folded, e.key);
        });
        e.at = size_t(at - chosen[g].begin());
        extra[g].push_back(std::move(e));
    }
    for (int g = 0; g < GroupCount; ++g) {
        const Harvest::Known &k = h.known[g];
        auto &extras = extra[g];
        std::sort(extras.begin(), extras.end(), [](const Extra &a, const Extra &b) {
            return a.at != b.at ? a.at < b.at : before(a.folded, a.key, b.folded, b.key);
        });
        const size_t n = chosen[g].size() + extras.size();
        if (n == 0)
            continue;
        if (extras.empty()) {
            // The places found in the listing of them all.
            out[g].listing = k.inOrder;
            out[g].slotOf.assign(k.slotInOrder.begin(), k.slotInOrder.end());
            out[g].places = std::move(chosen[g]);
            continue;
        }
        auto listing = std::make_shared<Listing>();
        listing->prefix = prefix[g];
        listing->keys.reserve(n);
        listing->displays.reserve(n);
        out[g].slotOf.reserve(n);
        size_t e = 0;
        for (size_t i = 0; i <= chosen[g].size(); ++i) {
            for (; e < extras.size() && extras[e].at == i; ++e) {
                listing->keys.push_back(extras[e].key);
                listing->displays.push_back(std::move(extras[e].display));
                out[g].slotOf.push_back(extras[e].slot);
            }
            if (i == chosen[g].size())
                break;
            const quint32 p = chosen[g][i];
            listing->keys.push_back(k.inOrder->keys[p]);
            listing->displays.push_back(k.inOrder->displays[p]);
            out[g].slotOf.push_back(k.slotInOrder[p]);
        }
        out[g].places.resize(n);
        std::iota(out[g].places.begin(), out[g].places.end(), 0u);
        out[g].listing = std::move(listing);
    }
    return true;
}

void SearchCache::update(Record *record, const std::vector<QString> *given)
{
    const int group = groupOf(record);
    if (group < 0)
        return;
    touch();
    std::string folded;
    bool rows = false;
    if (given && !record->isDeleted()) {
        for (const QString &row : *given) {
            appendRow(folded, row);
            rows = true;
        }
    } else if (!record->isDeleted()) {
        // A record never saved has its rows in memory only: no look in the
        // file per new record (a large import makes thousands per save).
        const ObjectStore::Look look =
            record->isInserted() ? ObjectStore::Look::HeldOnly : ObjectStore::Look::FileToo;
        for (Record *row : m_store->find(EntitySearchIndex::EntityIndex, EntitySearchIndex::Attr::objectId,
                                         record->identifier(), look)) {
            appendRow(folded, row->textRef(EntitySearchIndex::Attr::string));
            rows = true;
        }
    }
    GroupData &d = m_groups[group];
    const quint32 slot = record->slot();
    const quint32 place = slot < d.placeOf.size() ? d.placeOf[slot] : NoPlace;
    if (!rows) {
        // Dropped at the group's next use, unless its rows come back first:
        // the did-save upkeep deletes a record's rows and then writes them again.
        if (place != NoPlace || d.changes.count(slot) || d.catchUp)
            d.changes[slot] = Change{};
        return;
    }
    if (d.prefix.isEmpty() && d.listing->prefix.isEmpty())
        d.prefix = identifierPrefix(record);
    QString display = displayText(record, m_nameOrder);
    const size_t stored = place != NoPlace ? d.texts.stored(place) : 0;
    // Not while a catch-up reads the texts.
    if (!d.catchUp && place != NoPlace && d.listing->keys[place] == record->primaryKey() &&
        d.listing->displays[place] == display &&
        folded.size() < d.texts.starts[stored + 1] - d.texts.starts[stored]) {
        // Same place and text shown, and the new text fits where the old
        // one was.
        char *at = d.texts.text.data() + d.texts.starts[stored];
        std::copy(folded.begin(), folded.end(), at);
        std::fill(at + folded.size(), d.texts.text.data() + d.texts.starts[stored + 1], End);
        d.changes.erase(slot);
        return;
    }
    Change &c = d.changes[slot];
    c.text = std::move(folded);
    c.display = std::move(display);
    c.key = record->primaryKey();
    c.rows = true;
}

SearchCache::Merged SearchCache::merged(const GroupData &d, const QString &prefixOfNew,
                                        std::map<quint32, Change> &changes)
{
    const Listing &old = *d.listing;
    const size_t n = d.slotOf.size();
    // Out go the places of changed records; in, at their place in the
    // order, those that still have rows.
    Array<char> gone(n, 0);
    struct Insert {
        QString folded;
        Change *change;
        quint32 slot;
        size_t at;
    };
    std::vector<Insert> inserts;
    for (auto &[slot, change] : changes) {
        const quint32 place = slot < d.placeOf.size() ? d.placeOf[slot] : NoPlace;
        if (place != NoPlace)
            gone[place] = 1;
        if (!change.rows)
            continue;
        Insert in{change.display.toCaseFolded(), &change, slot, 0};
        // The first old place that comes after it.
        size_t lo = 0, hi = n;
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            if (before(old.displays[mid].toCaseFolded(), old.keys[mid], in.folded, change.key))
                lo = mid + 1;
            else
                hi = mid;
        }
        in.at = lo;
        inserts.push_back(std::move(in));
    }
    std::sort(inserts.begin(), inserts.end(), [](const Insert &a, const Insert &b) {
        return a.at != b.at ? a.at < b.at : before(a.folded, a.change->key, b.folded, b.change->key);
    });
    std::vector<Piece> pieces;
    pieces.reserve(n + inserts.size());
    size_t k = 0;
    for (size_t p = 0; p <= n; ++p) {
        for (; k < inserts.size() && inserts[k].at == p; ++k) {
            Change &c = *inserts[k].change;
            pieces.push_back({c.text.data(), c.text.size(), inserts[k].slot, c.key, c.display});
        }
        if (p < n && !gone[p]) {
            pieces.push_back(
                {nullptr, 0, d.slotOf[p], old.keys[p], old.displays[p], quint32(d.texts.stored(p))});
        }
    }
    const QString prefix = old.prefix.isEmpty() ? prefixOfNew : old.prefix;
    // Made beside the old arrays, which the pieces point into.
    Merged m;
    assemble(pieces, d.texts, prefix, d.placeOf.size(), m.texts, m.slotOf, m.listing, m.placeOf);
    return m;
}

void SearchCache::put(GroupData &d, Merged &&m)
{
    d.texts = std::move(m.texts);
    d.slotOf = std::move(m.slotOf);
    d.listing = std::move(m.listing);
    d.placeOf = std::move(m.placeOf);
}

namespace
{
std::atomic<size_t> g_catchUpBeside{SearchCache::DefaultCatchUpBeside};
}

struct SearchCache::CatchUp {
    std::thread worker;
    std::map<quint32, Change> changes;
    QString prefix;
    Merged result;
    std::atomic<bool> done{false};
    ~CatchUp()
    {
        if (worker.joinable())
            worker.join();
    }
};

void SearchCache::setFollowSliceMs(int ms)
{
    g_followSliceMs = ms;
}

void SearchCache::setCatchUpBeside(size_t records)
{
    g_catchUpBeside = records;
}

void SearchCache::settle(int group, bool beside)
{
    GroupData &d = m_groups[size_t(group)];
    // Until the changes under way are in, the group answers from what it
    // had; those since wait for the next catch-up.
    if (d.catchUp || d.changes.empty())
        return;
    if (beside && d.slotOf.size() >= g_catchUpBeside) {
        // The pass of a calendar sync changes records between any two
        // keystrokes: merged here, each keystroke waited for the whole group.
        auto job = std::make_shared<CatchUp>();
        job->changes.swap(d.changes);
        job->prefix = d.prefix;
        CatchUp *raw = job.get();
        const GroupData *data = &d;
        const std::weak_ptr<int> alive = m_alive;
        try {
            job->worker = std::thread([raw, data, alive, this, group] {
                ThreadPriority::lowerForBackgroundWork();
                raw->result = merged(*data, raw->prefix, raw->changes);
                raw->done = true;
                if (QCoreApplication *app = QCoreApplication::instance())
                    QMetaObject::invokeMethod(
                        app,
                        [alive, this, group] {
                            if (alive.expired())
                                return;
                            caughtUp(group, false);
                            tellWhenCaughtUp();
                        },
                        Qt::QueuedConnection);
            });
            d.catchUp = std::move(job);
            return;
        } catch (const std::system_error &) {
            d.changes.swap(job->changes); // no thread: merged here
        }
    }
    put(d, merged(d, d.prefix, d.changes));
    d.changes.clear();
}

bool SearchCache::caughtUp(int group, bool wait)
{
    GroupData &d = m_groups[size_t(group)];
    if (!d.catchUp)
        return true;
    if (!wait && !d.catchUp->done)
        return false;
    const std::shared_ptr<CatchUp> job = std::move(d.catchUp);
    job->worker.join();
    touch();
    // The changes made since it began name records by slot: they still hold.
    put(d, std::move(job->result));
    return true;
}

bool SearchCache::catchingUp() const
{
    for (const GroupData &d : m_groups)
        if (d.catchUp)
            return true;
    return false;
}

void SearchCache::tellWhenCaughtUp()
{
    if (ready() && !catchingUp())
        tellWaiters();
}

void SearchCache::followNameOrder()
{
    const int order = StoreHooks::displayOrder();
    if (order == m_nameOrder)
        return;
    m_nameOrder = order;
    touch();
    caughtUp(Contacts, true);
    settle(Contacts, false);
    GroupData &d = m_groups[Contacts];
    const Listing &old = *d.listing;
    const ColumnScan columns(*m_store, entityOf(Contacts));
    std::vector<QString> displays(d.slotOf.size());
    std::vector<quint32> all(d.slotOf.size());
    for (quint32 p = 0; p < d.slotOf.size(); ++p) {
        const Record *r = d.slotOf[p] < columns.size() ? columns.record(d.slotOf[p]) : nullptr;
        displays[p] = r ? displayText(r, order) : old.displays[p];
        all[p] = p;
    }
    std::vector<Piece> pieces;
    pieces.reserve(all.size());
    for (quint32 p : displayOrder(displays, old.keys, std::move(all))) {
        pieces.push_back(
            {nullptr, 0, d.slotOf[p], old.keys[p], std::move(displays[p]), quint32(d.texts.stored(p))});
    }
    Texts texts;
    std::vector<quint32> slotOf;
    std::shared_ptr<const Listing> listing;
    std::vector<quint32> placeOf;
    assemble(pieces, d.texts, old.prefix, d.placeOf.size(), texts, slotOf, listing, placeOf);
    d.texts = std::move(texts);
    d.slotOf = std::move(slotOf);
    d.listing = std::move(listing);
    d.placeOf = std::move(placeOf);
}

std::vector<quint32> SearchCache::Texts::places(std::vector<quint32> found) const
{
    if (storedAt.empty())
        return found;
    const size_t n = storedAt.size();
    if (found.size() * 16 < n) {
        // Few: each one's place, sorted.
        size_t kept = 0;
        for (quint32 at : found)
            if (placeAt[at] != NoPlace)
                found[kept++] = placeAt[at];
        found.resize(kept);
        std::sort(found.begin(), found.end());
        return found;
    }
    // Many: marked by place and gathered in one walk, without a branch per
    // place.
    std::vector<char> hit(n + 1, 0);
    for (quint32 at : found)
        hit[std::min<size_t>(placeAt[at], n)] = 1; // NoPlace: the last, not gathered
    found.resize(n);
    size_t count = 0;
    for (quint32 p = 0; p < n; ++p) {
        found[count] = p;
        count += size_t(hit[p]);
    }
    found.resize(count);
    return found;
}

const SearchCache::Texts &SearchCache::texts(int group)
{
    if (group == Contacts)
        followNameOrder();
    settle(group);
    return m_groups[size_t(group)].texts;
}

const std::vector<quint32> &SearchCache::recordSlots(int group)
{
    texts(group);
    return m_groups[size_t(group)].slotOf;
}

std::shared_ptr<const SearchCache::Listing> SearchCache::listing(int group)
{
    texts(group);
    return m_groups[size_t(group)].listing;
}

int SearchCache::groupOf(const Record *record)
{
    if (!record)
        return -1;
    switch (record->entityIndex()) {
    case EntityTask::EntityIndex:
        return Tasks;
    case EntityProject::EntityIndex:
        return Projects;
    case EntityContacts::EntityIndex:
        return Contacts;
    case EntityCompany::EntityIndex:
        return Companies;
    case EntityNote::EntityIndex:
        return Notes;
    default:
        return -1;
    }
}

int SearchCache::entityOf(int group)
{
    static const int kinds[GroupCount] = {EntityTask::EntityIndex, EntityProject::EntityIndex,
                                          EntityContacts::EntityIndex, EntityCompany::EntityIndex,
                                          EntityNote::EntityIndex};
    return kinds[size_t(group)];
}

QString SearchCache::displayText(const Record *record, int nameOrder)
{
    switch (groupOf(record)) {
    case Tasks:
        return record->text(EntityTask::Attr::title);
    case Projects:
        return record->text(EntityProject::Attr::title);
    case Contacts:
        return static_cast<const EntityContacts *>(record)->fullName(nameOrder);
    case Companies:
        return record->text(EntityCompany::Attr::title);
    case Notes:
        return record->text(EntityNote::Attr::title);
    default:
        return {};
    }
}

void SearchCache::touch()
{
    m_generation = nextGeneration();
}

namespace
{
template <class Out> void foldInto(Out &out, QStringView row);
}

void SearchCache::appendFolded(std::string &out, QStringView row)
{
    foldInto(out, row);
}

void SearchCache::appendFolded(Bytes &out, QStringView row)
{
    foldInto(out, row);
}

namespace
{
template <class Out> void foldInto(Out &out, QStringView row)
{
    // Most rows are ASCII: folded they are lower case, byte for byte.
    const qsizetype n = row.size();
    const QChar *from = row.constData();
    const size_t at = out.size();
    out.resize(at + size_t(n));
    char *to = out.data() + at;
    qsizetype i = 0;
    for (; i < n; ++i) {
        const char16_t c = from[i].unicode();
        if (c >= 0x80)
            break;
        to[i] = char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    if (i == n)
        return;
    out.resize(at);
    bool latin1 = true;
    for (qsizetype k = i; k < n && latin1; ++k)
        latin1 = from[k].unicode() < 0x100;
    if (!latin1) {
        const QByteArray folded = TextFold::fold(row.toString()).toUtf8();
        out.append(folded.constData(), size_t(folded.size()));
        return;
    }
    const auto &folds = latin1Folds();
    for (qsizetype k = 0; k < n; ++k) {
        const char16_t c = from[k].unicode();
        if (c < 0x80) {
            out += char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        } else {
            const QByteArray &folded = folds[size_t(c - 0x80)];
            out.append(folded.constData(), size_t(folded.size()));
        }
    }
}
} // namespace
