#pragma once

#include "notes_search/SearchCache.h"

#include <QString>
#include <memory>
#include <vector>

class ObjectStore;

// One found record: its identifier (resolved again when it is opened) and
// the text shown for it.
struct SearchHit {
    QString identifier;
    QString display;
};

// The found records of one kind in display order, read from the search
// texts' listing of the moment (kept by the results).
class SearchHits
{
public:
    SearchHits() = default;
    SearchHits(std::shared_ptr<const SearchCache::Listing> listing, std::vector<quint32> places)
        : m_listing(std::move(listing)), m_places(std::move(places))
    {
    }

    size_t size() const { return m_places.size(); }
    bool empty() const { return m_places.empty(); }
    QString identifier(size_t i) const { return m_listing->identifier(m_places[i]); }
    const QString &display(size_t i) const { return m_listing->displays[m_places[i]]; }
    SearchHit operator[](size_t i) const { return {identifier(i), display(i)}; }

    class const_iterator
    {
    public:
        using value_type = SearchHit;
        using difference_type = std::ptrdiff_t;
        const_iterator(const SearchHits *hits, size_t i) : m_hits(hits), m_i(i) {}
        SearchHit operator*() const { return (*m_hits)[m_i]; }
        const_iterator &operator++()
        {
            ++m_i;
            return *this;
        }
        bool operator==(const const_iterator &other) const { return m_i == other.m_i; }

    private:
        const SearchHits *m_hits;
        size_t m_i;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    std::shared_ptr<const SearchCache::Listing> m_listing;
    std::vector<quint32> m_places; // in the listing
};

// The found records of one kind, under its header.
struct SearchGroup {
    int group = 0; // SearchCache::Group
    QString header;
    SearchHits hits;
};

// The global search without widgets: a text gives the tasks, projects,
// contacts, companies and notes whose search rows contain it, ignoring case
// and diacritics, the text taken as typed (no trimming, no words). Each
// record comes once, each kind in display order; tasks of system calendars
// the user has not chosen are left out, except in the sample store. One
// query object serves one search field: when the new text contains the last
// one and the index did not change, only the last hits are searched again.
// While the store's rows are still being read (right after it opens) a
// search answers at once from the rows read so far, the records in their
// order, and says so (partial()); the same text searched once the cache is
// ready (SearchCache::whenReady) gives the whole answer. So does a search
// while a large group's changes (a calendar sync's tasks) are merged in
// beside the window's thread: it answers from the texts as they were before
// them, and says so.
class SearchQuery
{
public:
    static constexpr int HeaderHeight = 27;
    static constexpr int RowHeight = 40;
    static constexpr int MinimumHeight = 40;
    static constexpr int MaximumHeight = 466;

    // The non-empty groups for text in the active store; none for an empty text.
    std::vector<SearchGroup> run(const QString &text);
    std::vector<SearchGroup> run(const QString &text, ObjectStore *store);
    // Whether the last run answered from part of the rows only, or without
    // the changes being merged in.
    bool partial() const { return m_partial; }

    // 27 + 40 per record for each group, kept within 40 and 466.
    static int height(const std::vector<SearchGroup> &groups);
    // "TASK", "PROJECT", "CONTACT", "COMPANY", "NOTE" in the interface's language.
    static QString header(int group);

private:
    // Whether one of the rows of the record named by identifier, folded,
    // contains needle.
    static bool rowMatches(ObjectStore *store, const QString &identifier, const QString &needle);
    // Of hits (places in a group's order, slotOf giving each place's slot),
    // those shown: not deleted, and tasks only of the chosen calendars.
    static std::vector<quint32> shownOf(int group, const ObjectStore &store, const quint32 *slotOf,
                                        const std::vector<quint32> &hits);

    const ObjectStore *m_store = nullptr;
    quint64 m_generation = 0;
    QString m_needle;
    bool m_partial = false;
    std::vector<quint32> m_hits[SearchCache::GroupCount]; // places in the group's order
};
