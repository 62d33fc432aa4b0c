#pragma once

#include "notes_search/SearchCache.h"

#include <QString>
#include <vector>

class ObjectStore;

// One found record: its identifier (resolved again when it is opened) and
// the text shown for it.
struct SearchHit {
    QString identifier;
    QString display;
};

// The found records of one kind, under its header.
struct SearchGroup {
    int group = 0; // SearchCache::Group
    QString header;
    std::vector<SearchHit> hits;
};

// The global search without widgets: a text gives the tasks, projects,
// contacts, companies and notes whose search rows contain it, ignoring case
// and diacritics, the text taken as typed (no trimming, no words). Each
// record comes once, each kind in display order; tasks of system calendars
// the user has not chosen are left out, except in the sample store. One
// query object serves one search field: when the new text contains the last
// one and the index did not change, only the last hits are searched again.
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

    // 27 + 40 per record for each group, kept within 40 and 466.
    static int height(const std::vector<SearchGroup> &groups);
    // "TASK", "PROJECT", "CONTACT", "COMPANY", "NOTE" in the interface's language.
    static QString header(int group);

private:
    bool matches(const SearchCache::Entry *entry, const QString &needle) const;

    const ObjectStore *m_store = nullptr;
    quint64 m_generation = 0;
    QString m_needle;
    std::vector<SearchCache::Entry *> m_hits[SearchCache::GroupCount];
};
