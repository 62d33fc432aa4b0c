#include "notes_search/SearchCache.h"

#include "platform/objectstore/ObjectStore.h"
#include "platform/objectstore/TextFold.h"
#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/EntityNote.h"
#include "store/EntityProject.h"
#include "store/EntitySearchIndex.h"
#include "store/EntityTask.h"
#include "store/StoreHooks.h"
#include "store/StoreStacks.h"

#include <algorithm>
#include <atomic>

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
    return a->record->primaryKey() < b->record->primaryKey();
}

void appendRow(QString &folded, const QString &row)
{
    if (!folded.isEmpty())
        folded += QChar(SearchCache::Separator);
    folded += TextFold::fold(row);
}

} // namespace

SearchCache::SearchCache(ObjectStore *store) : m_store(store) {}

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
    for (auto &c : caches())
        if (c->m_store == record->store() && c->m_loadId == record->store()->loadId())
            c->update(record);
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

void SearchCache::build()
{
    m_loadId = m_store->loadId();
    m_nameOrder = StoreHooks::displayOrder();
    touch();
    const QString *lastId = nullptr;
    Entry *last = nullptr;
    for (Record *r : m_store->records(EntitySearchIndex::EntityIndex)) {
        const QString &id = r->textRef(EntitySearchIndex::Attr::objectId);
        // Rows of one record share their identifier's text and mostly follow
        // each other: one look-up per record.
        if (!lastId || id.constData() != lastId->constData() || id.size() != lastId->size()) {
            lastId = &id;
            last = nullptr;
            Record *owner = m_store->recordForIdentifier(id);
            const int group = groupOf(owner);
            if (group < 0)
                continue;
            auto &slot = m_entries[owner];
            if (!slot) {
                slot = std::make_unique<Entry>();
                slot->record = owner;
                slot->identifier = id;
                slot->group = group;
                slot->display = displayText(owner, m_nameOrder);
                slot->sortKey = slot->display.toCaseFolded();
            }
            last = slot.get();
        }
        if (last)
            appendRow(last->folded, r->textRef(EntitySearchIndex::Attr::string));
    }
    for (auto &[record, e] : m_entries) {
        e->placed = true;
        m_order[e->group].push_back(e.get());
    }
    for (auto &order : m_order)
        std::sort(order.begin(), order.end(), before);
}

void SearchCache::update(Record *record)
{
    const int group = groupOf(record);
    if (group < 0)
        return;
    touch();
    QString folded;
    bool rows = false;
    if (!record->isDeleted()) {
        for (Record *row : m_store->find(EntitySearchIndex::EntityIndex, EntitySearchIndex::Attr::objectId,
                                         record->identifier())) {
            appendRow(folded, row->textRef(EntitySearchIndex::Attr::string));
            rows = true;
        }
    }
    auto it = m_entries.find(record);
    if (!rows) {
        if (it == m_entries.end())
            return;
        it->second->removed = true;
        m_removed[group].push_back(std::move(it->second));
        m_entries.erase(it);
        return;
    }
    const bool fresh = it == m_entries.end();
    if (fresh) {
        auto made = std::make_unique<Entry>();
        made->record = record;
        made->identifier = record->identifier();
        made->group = group;
        it = m_entries.emplace(record, std::move(made)).first;
    }
    Entry *e = it->second.get();
    e->folded = folded;
    e->display = displayText(record, m_nameOrder);
    const QString key = e->display.toCaseFolded();
    if (fresh) {
        e->sortKey = key;
        m_unplaced[group].push_back(e);
    } else if (key != e->sortKey) {
        // Out of its place until the next read of the order.
        e->sortKey = key;
        if (e->placed) {
            e->placed = false;
            m_unplaced[group].push_back(e);
        }
    }
}

void SearchCache::settle(int group)
{
    auto &unplaced = m_unplaced[size_t(group)];
    auto &removed = m_removed[size_t(group)];
    if (unplaced.empty() && removed.empty())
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
    removed.clear();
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
    std::sort(m_order[Contacts].begin(), m_order[Contacts].end(), before);
}

const std::vector<SearchCache::Entry *> &SearchCache::ordered(int group)
{
    if (group == Contacts)
        followNameOrder();
    settle(group);
    return m_order[size_t(group)];
}
