#include "notes_search/SearchQuery.h"

#include "platform/Localization.h"
#include "platform/objectstore/ObjectStore.h"
#include "platform/objectstore/TextFold.h"
#include "store/DBWorker.h"
#include "store/EntitySearchIndex.h"
#include "store/EntityTask.h"

#include <algorithm>

std::vector<SearchGroup> SearchQuery::run(const QString &text)
{
    return run(text, DBWorker::store());
}

std::vector<SearchGroup> SearchQuery::run(const QString &text, ObjectStore *store)
{
    const QString needle = TextFold::fold(text);
    SearchCache *cache = needle.isEmpty() ? nullptr : SearchCache::of(store);
    if (!cache) {
        m_store = nullptr;
        return {};
    }
    const std::vector<SearchCache::Entry *> *orders[SearchCache::GroupCount];
    for (int g = 0; g < SearchCache::GroupCount; ++g)
        orders[g] = &cache->ordered(g);
    // A text that contains the last one matches a subset of its hits.
    const bool narrow = m_store == store && m_generation == cache->generation() && !m_needle.isEmpty() &&
                        needle.contains(m_needle);
    for (int g = 0; g < SearchCache::GroupCount; ++g) {
        std::vector<SearchCache::Entry *> hits;
        if (narrow) {
            for (SearchCache::Entry *e : m_hits[g])
                if (matches(e, needle))
                    hits.push_back(e);
        } else {
            for (SearchCache::Entry *e : *orders[g])
                if (matches(e, needle))
                    hits.push_back(e);
        }
        m_hits[g] = std::move(hits);
    }
    m_store = store;
    m_generation = cache->generation();
    m_needle = needle;

    std::vector<SearchGroup> out;
    for (int g = 0; g < SearchCache::GroupCount; ++g) {
        std::vector<SearchCache::Entry *> shown;
        shown.reserve(m_hits[g].size());
        for (SearchCache::Entry *e : m_hits[g])
            if (!e->record->isDeleted())
                shown.push_back(e);
        if (g == SearchCache::Tasks && !shown.empty()) {
            // The chosen calendars are read once for the whole list.
            std::vector<EntityTask *> tasks;
            tasks.reserve(shown.size());
            for (SearchCache::Entry *e : shown)
                tasks.push_back(static_cast<EntityTask *>(e->record));
            const std::vector<EntityTask *> visible = DBWorker::hideNotAccessTasksFromArray(tasks);
            if (visible.size() != tasks.size()) {
                // The visible tasks keep their order: walk both lists together.
                std::vector<SearchCache::Entry *> kept;
                kept.reserve(visible.size());
                size_t v = 0;
                for (SearchCache::Entry *e : shown)
                    if (v < visible.size() && e->record == visible[v]) {
                        kept.push_back(e);
                        ++v;
                    }
                shown = std::move(kept);
            }
        }
        if (shown.empty())
            continue;
        SearchGroup group;
        group.group = g;
        group.header = header(g);
        group.hits.reserve(shown.size());
        for (const SearchCache::Entry *e : shown)
            group.hits.push_back({e->identifier, e->display});
        out.push_back(std::move(group));
    }
    return out;
}

bool SearchQuery::matches(const SearchCache::Entry *entry, const QString &needle) const
{
    if (!needle.contains(QChar(SearchCache::Separator)))
        return entry->folded.contains(needle);
    // The separator itself was typed: only a row may hold the whole text.
    ObjectStore *store = entry->record->store();
    if (!store)
        return false;
    for (Record *row :
         store->find(EntitySearchIndex::EntityIndex, EntitySearchIndex::Attr::objectId, entry->identifier))
        if (TextFold::fold(row->textRef(EntitySearchIndex::Attr::string)).contains(needle))
            return true;
    return false;
}

int SearchQuery::height(const std::vector<SearchGroup> &groups)
{
    qint64 h = 0;
    for (const SearchGroup &g : groups)
        h += HeaderHeight + qint64(RowHeight) * qint64(g.hits.size());
    return int(std::clamp<qint64>(h, MinimumHeight, MaximumHeight));
}

QString SearchQuery::header(int group)
{
    static const char *const titles[SearchCache::GroupCount] = {"Task", "Project", "Contact", "Company",
                                                                "Note"};
    if (group < 0 || group >= SearchCache::GroupCount)
        return {};
    return QMLocalized(titles[group]).toUpper();
}
