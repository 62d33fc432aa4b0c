#include "StoreFixture.h"

#include "store/ContactOrder.h"
#include "store/DBWorker.h"
#include "store/EntityContacts.h"

#include <functional>

namespace
{
struct Name {
    const char *first; // nullptr: none
    const char *last;
};

QString text(const char *t)
{
    return t ? QString::fromUtf8(t) : QString();
}

// Contacts listed, then contacts added in bulk (their keys taken as an
// import takes them, from the names it gives), merged: the People list a
// full sort gives, or nothing when the merge cannot be sure of it.
class ContactOrderTest : public StoreFixture
{
protected:
    EntityContacts *make(const Name &n)
    {
        auto *c = store()->create<EntityContacts>();
        c->setFirstName(text(n.first));
        c->setLastName(text(n.last));
        return c;
    }
    void list(std::initializer_list<Name> names)
    {
        for (const Name &n : names)
            make(n);
        listed = DBWorker::allDelegateds();
    }
    void add(std::initializer_list<Name> names)
    {
        added = ContactOrder::Keys(StoreHooks::displayOrder());
        for (const Name &n : names)
            added.add(make(n), text(n.first), text(n.last));
        added.sort();
    }
    std::optional<std::vector<EntityContacts *>> merged()
    {
        return ContactOrder::merged(listed, added, store()->all<EntityContacts>().size());
    }
    static QStringList names(const std::vector<EntityContacts *> &contacts)
    {
        QStringList out;
        for (EntityContacts *c : contacts)
            out << (c->firstName().isNull() ? QStringLiteral("-") : c->firstName()) + QLatin1Char('/') +
                       c->lastName();
        return out;
    }

    std::vector<EntityContacts *> listed;
    ContactOrder::Keys added;
};
} // namespace

// Full names in either display order, first names breaking ties (a missing
// one first), nameless contacts first and the store's order among equals.
TEST_F(ContactOrderTest, MergedAsAFullSortListsThem)
{
    for (const int order : {0, 1}) {
        SCOPED_TRACE(order);
        SetUp();
        listed.clear();
        added = ContactOrder::Keys();
        StoreHooks::contactsDisplayOrder = [order] { return order; };
        list({{"anna", nullptr},
              {"Zed", ""},
              {"", ""},
              {"Bob", "Marsh"},
              {nullptr, "Lee Ann"},
              {"Ann Lee", nullptr},
              {"Carl", "Marsh"}});
        add({{"Ann", "Lee"},
             {"Lee", "Ann"},
             {nullptr, ""},
             {"Bob", "Marsh "},
             {"zed", ""},
             {"Ann", "Lee "},
             {"Émile", "Zola"},
             {"Ann", "Lee"}});
        const auto merged = this->merged();
        ASSERT_TRUE(merged);
        EXPECT_EQ(names(*merged), names(DBWorker::allDelegateds()));
        EXPECT_EQ(*merged, DBWorker::allDelegateds());
        TearDown();
    }
}

// Whatever the merge cannot be sure of leaves the list to sort them all.
TEST_F(ContactOrderTest, NothingWhenTheListedRowsAreNotWhatTheyWere)
{
    struct Case {
        const char *what;
        std::function<void()> meanwhile;
    };
    const Case cases[] = {
        {"a listed contact renamed", [this] { listed.front()->setFirstName(QStringLiteral("Zzz")); }},
        {"a listed contact deleted", [this] { store()->deleteRecord(listed.back()); }},
        {"an added contact deleted", [this] { store()->deleteRecord(added.contact(0)); }},
        {"a contact made besides",
         [this] {
             make({"Other", "One"});
         }},
        {"another display order", [this] { StoreHooks::contactsDisplayOrder = [] { return 1; }; }},
        {"an added contact with a listed one's names", [this] {
             added.add(make({"Bob", "Marsh"}), QStringLiteral("Bob"), QStringLiteral("Marsh"));
             added.sort();
         }}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        listed.clear();
        added = ContactOrder::Keys();
        list({{"Bob", "Marsh"}, {"anna", nullptr}, {"Carl", "Marsh"}});
        add({{"Ann", "Lee"}, {"Dora", "Marsh"}});
        ASSERT_TRUE(merged());
        c.meanwhile();
        EXPECT_FALSE(merged());
        TearDown();
    }
}
