/*
 * Sets up a store whose saves also write search rows, with a search that waits for its full
 * answer, and offers short helpers to build records and read their rows back. SetUp connects the
 * index functions to the store's hooks before a test can save. TearDown puts the shared search
 * settings back before the store goes.
 */
#pragma once

#include "store/StoreFixture.h"

#include "notes_search/SearchCache.h"
#include "notes_search/SearchIndex.h"
#include "notes_search/SearchQuery.h"
#include "store/DBWorker.h"
#include "store/EntityAddress.h"
#include "store/EntityCategory.h"
#include "store/EntityCompany.h"
#include "store/EntityContactCategory.h"
#include "store/EntityContacts.h"
#include "store/EntityEmail.h"
#include "store/EntityLocation.h"
#include "store/EntityNote.h"
#include "store/EntityPhone.h"
#include "store/EntityProject.h"
#include "store/EntitySearchIndex.h"
#include "store/EntityTask.h"
#include "store/EntityURL.h"
#include "store/StoreStacks.h"

#include <QStringList>

// A fresh user store with the real search index and its upkeep.
class SearchFixture : public StoreFixture
{
protected:
    // Each group as its header followed by its records' texts.
    static QStringList shown(const std::vector<SearchGroup> &groups)
    {
        // Flattens the groups so one comparison covers headers, hits and their order: a group with
        // two hits gives three strings.
        QStringList out;
        for (const SearchGroup &g : groups) {
            out << g.header;
            for (const SearchHit &h : g.hits)
                out << h.display;
        }
        return out;
    }
    void SetUp() override
    {
        StoreFixture::SetUp();
        // The cache is shared between tests and must not answer from the store of an earlier one.
        SearchCache::clear();
        // Whole answers: a search waits for the rows read beside it.
        SearchCache::setSearchWait(SearchCache::UntilRead);
        // Without these hooks a save would write the records but no search rows for them.
        StoreHooks::addSearchIndex = &SearchIndex::addIndexWithObject;
        StoreHooks::deleteSearchIndex = &SearchIndex::deleteIndexWithObjects;
    }
    void TearDown() override
    {
        SearchCache::clear();
        SearchCache::setSearchWait(SearchCache::Adaptive);
        // SetUp leaves this setting and the next one alone; they are put back here in case a test
        // changed them.
        SearchCache::readInParts(0);
        SearchCache::holdStaging(false);
        StoreFixture::TearDown();
    }

    // The record's rows, in the order they were written.
    static QStringList rowsOf(const Record *r)
    {
        QStringList out;
        // Rows are tied to a record by its identifier string, not by a relationship, so this
        // lookup also works for a record whose delete has been saved.
        for (Record *row : r->store()->find(EntitySearchIndex::EntityIndex, EntitySearchIndex::Attr::objectId,
                                            r->identifier()))
            out << static_cast<EntitySearchIndex *>(row)->string();
        return out;
    }
    EntityTask *task(const QString &title, const QString &details = {})
    {
        auto *t = store()->create<EntityTask>();
        t->setTitle(title);
        // Empty details are left unset instead of being stored as an empty string; contact()
        // treats the last name the same way.
        if (!details.isEmpty())
            t->setDetails(details);
        return t;
    }
    EntityContacts *contact(const QString &first, const QString &last = {})
    {
        auto *c = store()->create<EntityContacts>();
        c->setFirstName(first);
        if (!last.isEmpty())
            c->setLastName(last);
        return c;
    }
    template <class T> T *titled(const QString &title)
    {
        auto *r = store()->create<T>();
        r->setTitle(title);
        return r;
    }
    // A failed assertion leaves this helper but not the test that called it, so the test runs on
    // and is reported as failed.
    void save() { ASSERT_TRUE((DBWorker::saveContext()).ok()); }
};
