#include "notes_search/SearchCache.h"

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
#include <QHash>
#include <QMetaObject>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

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

bool before(const SearchCache::Entry *a, const SearchCache::Entry *b)
{
    const int c = a->sortKey.compare(b->sortKey);
    if (c != 0)
        return c < 0;
    return a->primaryKey < b->primaryKey;
}

// The first twelve UTF-16 units of a sort key as three numbers: ordering by
// them first, then by before(), is before()'s order with few string compares.
struct Keyed {
    quint64 prefix[3];
    SearchCache::Entry *entry;

    explicit Keyed(SearchCache::Entry *e) : entry(e)
    {
        const QString &key = e->sortKey;
        for (qsizetype part = 0, i = 0; part < 3; ++part) {
            quint64 p = 0;
            for (int k = 0; k < 4; ++k, ++i)
                p = (p << 16) | (i < key.size() ? key[i].unicode() : 0u);
            prefix[part] = p;
        }
    }
    bool operator<(const Keyed &o) const
    {
        for (int part = 0; part < 3; ++part)
            if (prefix[part] != o.prefix[part])
                return prefix[part] < o.prefix[part];
        return before(entry, o.entry);
    }
};

void sortOrder(std::vector<SearchCache::Entry *> &order)
{
    std::vector<Keyed> keyed;
    keyed.reserve(order.size());
    for (SearchCache::Entry *e : order)
        keyed.emplace_back(e);
    std::sort(keyed.begin(), keyed.end());
    for (size_t i = 0; i < keyed.size(); ++i)
        order[i] = keyed[i].entry;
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

void appendRow(std::string &folded, QStringView row)
{
    if (!folded.empty())
        folded += char(SearchCache::Separator);
    SearchCache::appendFolded(folded, row);
}

} // namespace

// Each identifier's rows folded, read in the file's order (a plain scan of
// the table): the rows of one record mostly follow each other and their
// text is written straight into one buffer; stage() joins the texts of a
// record whose rows came apart.
struct SearchCache::Harvest {
    struct Item {
        QString identifier;
        size_t begin = 0; // its text in texts
        size_t end = 0;
    };
    // The records the store held when the read began, per group: each
    // live one's slot, primary key and display text, and the text its
    // identifiers begin with (the primary key follows it).
    struct Known {
        QString prefix;
        quint32 slotCount = 0;
        std::vector<quint32> slotOf;
        std::vector<qint64> keys;
        std::vector<QString> displays;
    };
    std::string texts;
    std::vector<Item> items;
    Known known[GroupCount];
    int nameOrder = 0;
    bool ok = false;
    // Made by stage(): the cache without its records, and the items of
    // records the reader did not know (looked up on the store's thread).
    std::unique_ptr<SearchCache> staged;
    std::vector<size_t> unknown;

    static StoredTextRows rows(const ObjectStore &store)
    {
        return StoredTextRows(store, EntitySearchIndex::EntityIndex,
                              {EntitySearchIndex::Attr::objectId, EntitySearchIndex::Attr::string});
    }

    void read(const StoredTextRows &rows)
    {
        QByteArray lastId; // the identifier of the row before, as the file holds it
        texts.reserve(1 << 20);
        ok = rows.read([&](const QByteArrayView *values) {
            const QByteArrayView id = values[0];
            if (items.empty() || id != QByteArrayView(lastId)) {
                lastId = id.toByteArray();
                items.push_back({QString::fromUtf8(id), texts.size(), texts.size()});
            }
            Item &item = items.back();
            if (item.end > item.begin)
                texts += char(Separator);
            appendFoldedUtf8(texts, values[1]);
            item.end = texts.size();
        });
    }

    // A row as the file holds it, folded as appendFolded() folds its text.
    static void appendFoldedUtf8(std::string &out, QByteArrayView row)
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
};

SearchCache::SearchCache(ObjectStore *store) : m_store(store) {}

SearchCache::~SearchCache()
{
    if (m_reader.joinable())
        m_reader.join();
}

void SearchCache::prepare(ObjectStore *store)
{
    if (!store || !store->isOpen() || store->hasChanges() ||
        store->isLoaded(EntitySearchIndex::EntityIndex))
        return;
    auto &all = caches();
    for (auto &c : all)
        if (c->m_store == store && c->m_loadId == store->loadId())
            return;
    all.erase(std::remove_if(all.begin(), all.end(), [&](const auto &c) { return c->m_store == store; }),
              all.end());
    auto cache = std::unique_ptr<SearchCache>(new SearchCache(store));
    SearchCache *c = cache.get();
    c->m_loadId = store->loadId();
    c->m_building = true;
    c->m_harvest = std::make_unique<Harvest>();
    c->describeRecords(*c->m_harvest);
    const quint64 token = nextGeneration();
    c->m_generation = token;
    all.push_back(std::move(cache));
    // Read at once: a search typed right after the window shows finds the
    // texts ready, and the thread leaves this one free for the launch.
    startReading(token);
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
    try {
        c->m_reader = std::thread([c, rows, token] {
            c->m_harvest->read(rows);
            stage(*c->m_harvest);
            c->m_harvested = true;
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
        // No thread: the first search reads the rows.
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
            c->build();
        } else if (c->m_building) {
            c->completeBuild();
        }
        return c.get();
    }
    all.push_back(std::unique_ptr<SearchCache>(new SearchCache(store)));
    all.back()->build();
    return all.back().get();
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

void SearchCache::clear()
{
    caches().clear();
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

void SearchCache::appendFolded(std::string &out, QStringView row)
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

SearchCache::Entry *SearchCache::entryOf(int group, quint32 slot) const
{
    const auto &bySlot = m_bySlot[size_t(group)];
    return slot < bySlot.size() ? bySlot[slot].get() : nullptr;
}

SearchCache::Entry *SearchCache::addEntry(int group, Record *record, const QString &identifier)
{
    Entry *e = placeEntry(group, record->slot(), record->primaryKey(), identifier,
                          displayText(record, m_nameOrder));
    e->record = record;
    return e;
}

SearchCache::Entry *SearchCache::placeEntry(int group, quint32 slot, qint64 primaryKey,
                                            const QString &identifier, QString display)
{
    auto &bySlot = m_bySlot[size_t(group)];
    if (slot >= bySlot.size())
        bySlot.resize(slot + 1);
    auto &owned = bySlot[slot];
    owned = std::make_unique<Entry>();
    ++m_count;
    Entry *e = owned.get();
    e->slot = slot;
    e->primaryKey = primaryKey;
    e->identifier = identifier;
    e->group = group;
    e->display = std::move(display);
    e->sortKey = e->display.toCaseFolded();
    return e;
}

void SearchCache::build()
{
    m_loadId = m_store->loadId();
    if (!m_store->isLoaded(EntitySearchIndex::EntityIndex) && !m_store->hasChanges()) {
        Harvest harvest;
        describeRecords(harvest);
        harvest.read(Harvest::rows(*m_store));
        stage(harvest);
        if (install(harvest))
            return;
    }
    buildFromRecords();
}

void SearchCache::completeBuild()
{
    if (!m_building)
        return;
    if (m_reader.joinable())
        m_reader.join();
    else if (!m_harvested && m_loadId == m_store->loadId()) {
        // No thread could start: read now.
        m_harvest->read(Harvest::rows(*m_store));
        stage(*m_harvest);
    }
    m_harvested = true;
    m_building = false;
    const std::unique_ptr<Harvest> harvest = std::move(m_harvest);
    // A load since the read began voids it; of() starts over then.
    if (m_loadId != m_store->loadId())
        return;
    if (!install(*harvest))
        buildFromRecords();
    // Rows written meanwhile may be in the file's copy read or not: their
    // records are read again.
    std::vector<Record *> changed;
    changed.swap(m_changedWhileReading);
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    for (Record *r : changed)
        update(r);
}

void SearchCache::describeRecords(Harvest &harvest) const
{
    harvest.nameOrder = StoreHooks::displayOrder();
    for (int g = 0; g < GroupCount; ++g) {
        Harvest::Known &known = harvest.known[g];
        const ColumnScan scan(*m_store, entityOf(g));
        known.slotCount = scan.size();
        for (quint32 slot = 0; slot < scan.size(); ++slot) {
            const Record *r = scan.record(slot);
            if (!r)
                continue;
            if (known.prefix.isEmpty()) {
                // "…/p<primary key>": what precedes the key's digits.
                const QString id = r->identifier();
                known.prefix = id.left(id.size() - QString::number(r->primaryKey()).size());
            }
            known.slotOf.push_back(slot);
            known.keys.push_back(r->primaryKey());
            known.displays.push_back(displayText(r, harvest.nameOrder));
        }
    }
}

void SearchCache::stage(Harvest &harvest)
{
    if (!harvest.ok)
        return;
    auto staged = std::unique_ptr<SearchCache>(new SearchCache(nullptr));
    SearchCache &c = *staged;
    c.m_nameOrder = harvest.nameOrder;
    QHash<qint64, quint32> byKey[GroupCount]; // primary key -> index in known
    for (int g = 0; g < GroupCount; ++g) {
        const Harvest::Known &known = harvest.known[g];
        c.m_bySlot[g].resize(known.slotCount);
        byKey[g].reserve(qsizetype(known.keys.size()));
        for (quint32 i = 0; i < known.keys.size(); ++i)
            byKey[g].insert(known.keys[i], i);
    }
    // The record an identifier names, among the known ones.
    const auto find = [&](const QString &id, int *group) -> qint64 {
        for (int g = 0; g < GroupCount; ++g) {
            const QString &prefix = harvest.known[g].prefix;
            if (prefix.isEmpty() || !id.startsWith(prefix))
                continue;
            const QStringView digits = QStringView(id).mid(prefix.size());
            bool ok = !digits.isEmpty();
            for (QChar ch : digits)
                ok = ok && ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
            const qint64 key = ok ? digits.toLongLong(&ok) : 0;
            const auto at = ok ? byKey[g].constFind(key) : byKey[g].constEnd();
            if (at == byKey[g].constEnd())
                return -1;
            *group = g;
            return *at;
        }
        return -1;
    };
    for (size_t k = 0; k < harvest.items.size(); ++k) {
        Harvest::Item &item = harvest.items[k];
        int group = 0;
        const qint64 known = find(item.identifier, &group);
        if (known < 0) {
            harvest.unknown.push_back(k);
            continue;
        }
        const Harvest::Known &in = harvest.known[group];
        const quint32 slot = in.slotOf[size_t(known)];
        Entry *e = c.entryOf(group, slot);
        if (!e) {
            e = c.placeEntry(group, slot, in.keys[size_t(known)], item.identifier, in.displays[size_t(known)]);
            e->inText = true;
            e->begin = item.begin;
            e->end = item.end;
            continue;
        }
        // Another text naming the same record: their texts joined.
        if (e->inText) {
            e->pending.assign(harvest.texts, e->begin, e->end - e->begin);
            e->inText = false;
        }
        if (item.end > item.begin) {
            if (!e->pending.empty())
                e->pending += char(Separator);
            e->pending.append(harvest.texts, item.begin, item.end - item.begin);
        }
    }
    for (int g = 0; g < GroupCount; ++g) {
        auto &order = c.m_order[g];
        for (const auto &e : c.m_bySlot[g])
            if (e) {
                e->placed = true;
                order.push_back(e.get());
            }
        sortOrder(order);
        c.rebuildGroup(g, harvest.texts);
        // What the reader was told is no longer needed.
        harvest.known[g] = {};
    }
    harvest.staged = std::move(staged);
}

bool SearchCache::install(Harvest &harvest)
{
    if (!harvest.ok || !harvest.staged)
        return false;
    SearchCache &staged = *harvest.staged;
    m_nameOrder = staged.m_nameOrder;
    touch();
    m_count = staged.m_count;
    for (int g = 0; g < GroupCount; ++g) {
        m_bySlot[g] = std::move(staged.m_bySlot[g]);
        m_order[g] = std::move(staged.m_order[g]);
        m_texts[g] = std::move(staged.m_texts[g]);
        m_slots[g] = std::move(staged.m_slots[g]);
        m_listing[g] = std::move(staged.m_listing[g]);
        m_stale[g] = false;
        // Each entry gets the record in its slot; one deleted since the
        // reader was told of it (its slot empty or taken by another) goes.
        const ColumnScan scan(*m_store, entityOf(g));
        if (m_bySlot[g].size() < scan.size())
            m_bySlot[g].resize(scan.size());
        bool gone = false;
        for (Entry *e : m_order[g]) {
            Record *r = e->slot < scan.size() ? scan.record(e->slot) : nullptr;
            if (r && r->primaryKey() == e->primaryKey)
                e->record = r;
            else
                gone = true;
        }
        if (gone) {
            auto &order = m_order[g];
            order.erase(std::remove_if(order.begin(), order.end(),
                                       [&](Entry *e) {
                                           if (e->record)
                                               return false;
                                           m_bySlot[g][e->slot].reset();
                                           --m_count;
                                           return true;
                                       }),
                        order.end());
            m_stale[g] = true;
        }
    }
    // Records the reader did not know (made since it was told): their rows
    // are read from the store.
    for (size_t k : harvest.unknown)
        if (Record *r = m_store->recordForIdentifier(harvest.items[k].identifier))
            update(r);
    return true;
}

void SearchCache::buildFromRecords()
{
    m_nameOrder = StoreHooks::displayOrder();
    touch();
    for (int g = 0; g < GroupCount; ++g)
        m_bySlot[g].resize(m_store->columns(entityOf(g)).size);
    // The rows are read from their columns. A record's rows mostly follow
    // each other: its text is written straight into one buffer, and only a
    // record whose rows come apart gathers its text on its own.
    const ColumnScan rows(*m_store, EntitySearchIndex::EntityIndex);
    const TextColumn::Values ids = rows.texts(EntitySearchIndex::Attr::objectId);
    const TextColumn::Values strings = rows.texts(EntitySearchIndex::Attr::string);
    std::string texts;
    texts.reserve(size_t(rows.size()) * 32);
    const QChar *lastId = nullptr;
    qsizetype lastIdSize = -1;
    Entry *last = nullptr; // the record of the row before
    Entry *tail = nullptr; // the record whose text ends texts
    for (quint32 slot = 0; slot < rows.size(); ++slot) {
        if (!rows.record(slot))
            continue;
        const QString &id = ids[slot];
        // Rows of one record mostly share their identifier's text: one
        // look-up per record.
        if (id.constData() != lastId || id.size() != lastIdSize) {
            lastId = id.constData();
            lastIdSize = id.size();
            last = nullptr;
            Record *owner = m_store->recordForIdentifier(id);
            const int group = groupOf(owner);
            if (group < 0)
                continue;
            last = entryOf(group, owner->slot());
            if (!last) {
                last = addEntry(group, owner, id);
                last->begin = last->end = texts.size();
                last->inText = true;
                tail = last;
            } else if (last != tail && last->inText) {
                last->pending.assign(texts, last->begin, last->end - last->begin);
                last->inText = false;
            }
        }
        if (!last)
            continue;
        if (last->inText) {
            if (last->end > last->begin)
                texts += char(Separator);
            appendFolded(texts, strings[slot]);
            last->end = texts.size();
        } else {
            appendRow(last->pending, strings[slot]);
        }
    }
    for (int g = 0; g < GroupCount; ++g) {
        auto &order = m_order[g];
        for (const auto &e : m_bySlot[g])
            if (e) {
                e->placed = true;
                order.push_back(e.get());
            }
        sortOrder(order);
        rebuildGroup(g, texts);
    }
}

void SearchCache::update(Record *record)
{
    const int group = groupOf(record);
    if (group < 0)
        return;
    touch();
    std::string folded;
    bool rows = false;
    if (!record->isDeleted()) {
        for (Record *row : m_store->find(EntitySearchIndex::EntityIndex, EntitySearchIndex::Attr::objectId,
                                         record->identifier())) {
            appendRow(folded, row->textRef(EntitySearchIndex::Attr::string));
            rows = true;
        }
    }
    Entry *e = entryOf(group, record->slot());
    if (!rows) {
        if (!e || e->removed)
            return;
        // Kept until the next read: the did-save upkeep deletes a record's
        // rows and then writes them again.
        e->removed = true;
        if (!e->dropped) {
            e->dropped = true;
            m_dropped[group].push_back(e);
        }
        return;
    }
    const bool fresh = !e;
    if (fresh) {
        e = addEntry(group, record, record->identifier());
        m_unplaced[group].push_back(e);
    } else {
        e->removed = false;
        QString display = displayText(record, m_nameOrder);
        const bool sameDisplay = display == e->display;
        e->display = std::move(display);
        const QString key = e->display.toCaseFolded();
        if (key != e->sortKey) {
            // Out of its place until the next read of the order.
            e->sortKey = key;
            if (e->placed) {
                e->placed = false;
                m_unplaced[group].push_back(e);
            }
        }
        if (sameDisplay && e->placed && e->inText && folded.size() < e->end - e->begin) {
            // Same place and text shown, and the new text fits where the old
            // one was.
            char *at = m_texts[group].text.data() + e->begin;
            std::copy(folded.begin(), folded.end(), at);
            std::fill(at + folded.size(), at + (e->end - e->begin), End);
            return;
        }
    }
    e->inText = false;
    e->pending = std::move(folded);
    m_stale[group] = true;
}

void SearchCache::settle(int group)
{
    auto &unplaced = m_unplaced[size_t(group)];
    auto &dropped = m_dropped[size_t(group)];
    dropped.erase(std::remove_if(dropped.begin(), dropped.end(),
                                 [](Entry *e) {
                                     e->dropped = e->removed;
                                     return !e->removed;
                                 }),
                  dropped.end());
    if (unplaced.empty() && dropped.empty())
        return;
    auto &order = m_order[size_t(group)];
    // Drop what moved or went, then merge the moved and new ones back in.
    order.erase(
        std::remove_if(order.begin(), order.end(), [](const Entry *e) { return !e->placed || e->removed; }),
        order.end());
    unplaced.erase(
        std::remove_if(unplaced.begin(), unplaced.end(), [](const Entry *e) { return e->removed; }),
        unplaced.end());
    std::sort(unplaced.begin(), unplaced.end(), before);
    for (Entry *e : unplaced)
        e->placed = true;
    const size_t middle = order.size();
    order.insert(order.end(), unplaced.begin(), unplaced.end());
    std::inplace_merge(order.begin(), order.begin() + std::ptrdiff_t(middle), order.end(), before);
    unplaced.clear();
    for (Entry *e : dropped) {
        m_bySlot[size_t(group)][e->slot].reset();
        --m_count;
    }
    dropped.clear();
    m_stale[size_t(group)] = true;
}

void SearchCache::rebuildGroup(int group, const std::string &from)
{
    const auto &order = m_order[size_t(group)];
    // Each text's length: its pending text, or what precedes the first End
    // of its place in the old buffer.
    std::vector<size_t> lengths(order.size());
    size_t total = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        const Entry *e = order[i];
        size_t n = e->pending.size();
        if (e->inText) {
            // Up to its first End, if any.
            const char *at = from.data() + e->begin;
            const void *stop = std::memchr(at, End, e->end - e->begin);
            n = stop ? size_t(static_cast<const char *>(stop) - at) : e->end - e->begin;
        }
        lengths[i] = n;
        total += n + 1;
    }
    Texts fresh;
    fresh.text.resize(total);
    auto listing = std::make_shared<Listing>();
    listing->identifiers.reserve(order.size());
    listing->displays.reserve(order.size());
    std::vector<quint32> slotList;
    slotList.reserve(order.size());
    fresh.starts.resize(order.size() + 1);
    char *to = fresh.text.data();
    size_t at = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        Entry *e = order[i];
        std::memcpy(to + at, e->inText ? from.data() + e->begin : e->pending.data(), lengths[i]);
        fresh.starts[i] = at;
        e->begin = at;
        at += lengths[i];
        to[at++] = End;
        e->end = at;
        e->inText = true;
        std::string().swap(e->pending);
        listing->identifiers.push_back(e->identifier);
        listing->displays.push_back(e->display);
        slotList.push_back(e->slot);
    }
    fresh.starts[order.size()] = at;
    m_texts[size_t(group)] = std::move(fresh);
    m_slots[size_t(group)] = std::move(slotList);
    m_listing[size_t(group)] = std::move(listing);
    m_stale[size_t(group)] = false;
}

void SearchCache::followNameOrder()
{
    const int order = StoreHooks::displayOrder();
    if (order == m_nameOrder)
        return;
    m_nameOrder = order;
    touch();
    settle(Contacts);
    for (Entry *e : m_order[Contacts]) {
        e->display = displayText(e->record, order);
        e->sortKey = e->display.toCaseFolded();
    }
    sortOrder(m_order[Contacts]);
    m_stale[Contacts] = true;
}

const std::vector<SearchCache::Entry *> &SearchCache::ordered(int group)
{
    if (group == Contacts)
        followNameOrder();
    settle(group);
    if (m_stale[size_t(group)])
        rebuildGroup(group, m_texts[size_t(group)].text);
    return m_order[size_t(group)];
}

const SearchCache::Texts &SearchCache::texts(int group)
{
    ordered(group);
    return m_texts[size_t(group)];
}

const std::vector<quint32> &SearchCache::recordSlots(int group)
{
    ordered(group);
    return m_slots[size_t(group)];
}

std::shared_ptr<const SearchCache::Listing> SearchCache::listing(int group)
{
    ordered(group);
    return m_listing[size_t(group)];
}
