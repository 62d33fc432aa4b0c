/*
 * Checks the look-ups, the ordering and the saving done by DBWorker and the entity classes. Each
 * test fills the fixture's store with a few records, often created out of order or differing only
 * in case, and then compares what comes back. Some calls save by themselves, which the tests
 * detect by asking the store for pending changes. The last tests cover the display name of a
 * contact and the conditions of a contact group.
 */
#include "StoreFixture.h"

#include "store/DBWorker.h"
#include "store/EntityAddressType.h"
#include "store/EntityCategory.h"
#include "store/EntityCompany.h"
#include "store/EntityContactCategory.h"
#include "store/EntityContactGroup.h"
#include "store/EntityContacts.h"
#include "store/EntityLocation.h"
#include "store/EntityPhoneType.h"
#include "store/EntitySearchIndex.h"
#include "store/EntityTask.h"

namespace
{
// Keeps the order of the records, so a comparison checks the sorting too. A record without a title
// contributes an empty string.
template <class T> QStringList titles(const std::vector<T *> &v)
{
    QStringList out;
    for (auto *r : v)
        out << r->title();
    return out;
}
} // namespace

TEST_F(StoreFixture, SaveContextWithNothingToSaveWritesNothing)
{
    int didSaves = 0;
    // Registered before the call, so that any save would be counted. Having nothing to save is
    // still reported as success.
    store()->observeDidSave([&](const DidSaveInfo &) { ++didSaves; });
    EXPECT_TRUE(DBWorker::saveContext().ok());
    EXPECT_EQ(didSaves, 0);
}

TEST_F(StoreFixture, GetObjectFromIdRoundTripAndTypedForm)
{
    auto *task = store()->create<EntityTask>();
    ASSERT_TRUE(DBWorker::saveContext().ok());
    const QString id = DBWorker::getIdFromObject(task);
    EXPECT_EQ(DBWorker::getObjectFromId(id), task);
    EXPECT_EQ(DBWorker::getObjectFromId<EntityTask>(id), task);
    // The typed form gives null for a record of another class instead of a pointer of the wrong
    // type.
    EXPECT_EQ(DBWorker::getObjectFromId<EntityCategory>(id), nullptr);
    EXPECT_EQ(DBWorker::getIdFromObject(nullptr), QString());
}

TEST_F(StoreFixture, AllCategoriesByModeAndLocalisedTitle)
{
    const auto make = [&](const char *title, int index, bool withTask) {
        auto *c = store()->create<EntityCategory>();
        c->setTitle(QString::fromUtf8(title));
        c->setIndex(index);
        if (withTask)
            store()->create<EntityTask>()->setCategory(c);
        return c;
    };
    make("work", 7, true);
    make("General", 0, false);
    make("Zoo", 8, false);
    make("alpha", 9, true);
    // Mode 0 gives categories with tasks, 1 those without and -1 all. The order ignores case and
    // the index: "alpha" has index 9 but precedes "work" with 7, and in the full list it also
    // precedes "General".
    EXPECT_EQ(titles(DBWorker::allCategories(0)), (QStringList{"alpha", "work"}));
    EXPECT_EQ(titles(DBWorker::allCategories(1)), (QStringList{"General", "Zoo"}));
    EXPECT_EQ(titles(DBWorker::allCategories(-1)), (QStringList{"alpha", "General", "work", "Zoo"}));
    EXPECT_TRUE(DBWorker::categoryExists(QStringLiteral("Zoo")));
    EXPECT_FALSE(DBWorker::categoryExists(QStringLiteral("zoo")));
}

TEST_F(StoreFixture, TitleOrderedLookUpsAreCaseSensitive)
{
    // Created out of order, so the expected list cannot come from the order of creation. "Alpha"
    // precedes "alpha" because the upper-case letter has the lower code.
    for (const char *t : {"beta", "Alpha", "alpha"})
        store()->create<EntityCompany>()->setTitle(QString::fromUtf8(t));
    store()->create<EntityCompany>(); // no title: first
    EXPECT_EQ(titles(DBWorker::allCompany()), (QStringList{QString(), "Alpha", "alpha", "beta"}));
}

TEST_F(StoreFixture, ContactGroupsByForm)
{
    // The flag has three states. Only an explicit false makes a private group; both unset and true
    // count as a list.
    const auto make = [&](const char *title, std::optional<bool> general) {
        auto *g = store()->create<EntityContactGroup>();
        g->setTitle(QString::fromUtf8(title));
        g->setUseGeneralFilter(general);
        return g;
    };
    make("b hand", false);
    make("a hand", false);
    make("list unset", std::nullopt);
    make("list set", true);
    EXPECT_EQ(titles(DBWorker::allContactPrivateGroup()), (QStringList{"a hand", "b hand"}));
    EXPECT_EQ(titles(DBWorker::allContactPrivateList()), (QStringList{"list set", "list unset"}));
}

TEST_F(StoreFixture, SaveLocationReturnsTheFirstLocationOfATitle)
{
    EntityLocation *first = DBWorker::saveLocation(QStringLiteral("Office"), 52.5, 13.4);
    ASSERT_TRUE(first);
    EXPECT_FALSE(store()->hasChanges()); // saved
    // The second call finds the title and returns the existing record. Its coordinates are
    // ignored, so latitude stays at 52.5 and no second location appears.
    EXPECT_EQ(DBWorker::saveLocation(QStringLiteral("Office"), 1.0, 2.0), first);
    EXPECT_DOUBLE_EQ(first->latitude(), 52.5);
    EXPECT_EQ(DBWorker::allLocations().size(), 1u);
}

TEST_F(StoreFixture, SearchIgnoresCaseAndDiacritics)
{
    for (const char *s : {"Résumé of the year", "a task for later", "nothing"})
        store()->create<EntitySearchIndex>()->setString(QString::fromUtf8(s));
    ASSERT_EQ(DBWorker::searchEntityWithString(QStringLiteral("resume")).size(), 1u);
    // The word stands in the middle of the text, so the search is not limited to the beginning.
    // Case and accents are folded in the query as well as in the stored text.
    ASSERT_EQ(DBWorker::searchEntityWithString(QStringLiteral("TASK")).size(), 1u);
    EXPECT_EQ(DBWorker::searchEntityWithString(QStringLiteral("RÉSUMÉ")).size(), 1u);
    EXPECT_TRUE(DBWorker::searchEntityWithString(QStringLiteral("xyz")).empty());
}

TEST_F(StoreFixture, AllTypesOrdersByNumberNotText)
{
    // As text, "10" would sort before "9"; by number the order is 1, 9, 10.
    for (int index : {10, 9, 1})
        store()->create<EntityPhoneType>()->setIndex(index);
    const auto types = EntityPhoneType::allTypes();
    ASSERT_EQ(types.size(), 3u);
    EXPECT_EQ(types[0]->index(), 1);
    EXPECT_EQ(types[1]->index(), 9);
    EXPECT_EQ(types[2]->index(), 10);
    EXPECT_EQ(DBWorker::allAddressType().size(), 0u);
}

TEST_F(StoreFixture, DefaultCategoryIsUniqueAndSaved)
{
    auto *a = store()->create<EntityCategory>();
    auto *b = store()->create<EntityCategory>();
    a->setTitle(QStringLiteral("General"));
    // Bearing the title "General" does not make a category the default; that takes a call of
    // setCustom().
    EXPECT_EQ(EntityCategory::getCustom(), nullptr);
    a->setCustom();
    EXPECT_EQ(EntityCategory::getCustom(), a);
    // setCustom() saves by itself, and the two categories created above are written along with it.
    EXPECT_FALSE(store()->hasChanges());
    b->setCustom();
    EXPECT_EQ(EntityCategory::getCustom(), b);
    // Choosing b clears the flag on a, which keeps at most one default.
    EXPECT_FALSE(a->defaultCategory());
    EXPECT_EQ(EntityCategory::title(QStringLiteral("General")), a);
    EXPECT_EQ(EntityCategory::title(QStringLiteral("general")), nullptr);
}

// A null name means that the setter is not called, while "" sets an empty name. Both must lead to
// the same display.
struct NameCase {
    const char *first;
    const char *last;
    int order;
    const char *shown;
};

// The store fixture is already a test class, so the parameter is added through the interface and
// not through TestWithParam, which would bring in a second test base.
class FullNameTest : public StoreFixture, public ::testing::WithParamInterface<NameCase>
{
};

TEST_P(FullNameTest, ByNameOrder)
{
    const NameCase c = GetParam();
    // The display order comes from this hook, so it has to be set before fullName() is called. It
    // refers to c, which lives until the end of the body.
    StoreHooks::contactsDisplayOrder = [&] { return c.order; };
    auto *p = store()->create<EntityContacts>();
    if (c.first)
        p->setFirstName(QString::fromUtf8(c.first));
    if (c.last)
        p->setLastName(QString::fromUtf8(c.last));
    EXPECT_EQ(p->fullName(), QString::fromUtf8(c.shown));
}

// Orders 1 and 2 both put the last name first. When one part is missing or empty, the other stands
// alone without a stray space.
INSTANTIATE_TEST_SUITE_P(
    Names, FullNameTest,
    ::testing::Values(NameCase{"Anna", "Berg", 0, "Anna Berg"}, NameCase{"Anna", "Berg", 1, "Berg Anna"},
                      NameCase{"Anna", "Berg", 2, "Berg Anna"}, NameCase{nullptr, "Berg", 0, "Berg"},
                      NameCase{"", "Berg", 1, "Berg"}, NameCase{"Anna", nullptr, 1, "Anna"},
                      NameCase{nullptr, nullptr, 0, ""}, NameCase{"", "", 1, ""}));

TEST_F(StoreFixture, CompanyEmployeesAndLookUps)
{
    auto *co = store()->create<EntityCompany>();
    co->setTitle(QStringLiteral("Acme"));
    // The text is a count followed by a fixed word, so one contact gives "1 employees". The count
    // follows setCompany() without a save in between.
    EXPECT_EQ(co->employees(), QStringLiteral("0 employees"));
    auto *p = store()->create<EntityContacts>();
    p->setFirstName(QStringLiteral("Anna"));
    p->setLastName(QStringLiteral("Berg"));
    p->setCompany(co);
    EXPECT_EQ(co->employees(), QStringLiteral("1 employees"));
    EXPECT_EQ(EntityCompany::name(QStringLiteral("Acme")), co);
    EXPECT_EQ(EntityContacts::firstName(QStringLiteral("Anna"), QStringLiteral("Berg")), p);
    EXPECT_EQ(EntityContacts::firstName(QStringLiteral("Anna"), QStringLiteral("berg")), nullptr);
    EXPECT_EQ(EntityContacts::contacts().size(), 1u);
}

TEST_F(StoreFixture, ListGroupConditions)
{
    auto *acme = store()->create<EntityCompany>();
    auto *vip = store()->create<EntityContactCategory>();
    // The four people cover each mix of company and category, and two of them have a task. They
    // are created out of alphabetical order, while the lists expected below are sorted by first
    // name.
    const auto person = [&](const char *first, EntityCompany *co, EntityContactCategory *cat, bool withTask) {
        auto *p = store()->create<EntityContacts>();
        p->setFirstName(QString::fromUtf8(first));
        p->setCompany(co);
        p->setContactCategory(cat);
        if (withTask)
            store()->create<EntityTask>()->setDelegateToUser(p);
        return p;
    };
    auto *dora = person("Dora", nullptr, nullptr, false);
    auto *bert = person("Bert", acme, vip, true);
    auto *carl = person("Carl", acme, nullptr, false);
    auto *anna = person("Anna", nullptr, vip, true);

    auto *g = store()->create<EntityContactGroup>();
    // Evaluates the group anew on each call, so every check below sees the settings made just
    // before it.
    const auto members = [&] { return g->allDelegateds(); };
    // criteria 0, all companies and categories unset, companies empty:
    // only contacts without company and without category.
    EXPECT_EQ(members(), (std::vector<EntityContacts *>{dora}));
    // Categories no longer matter, but the empty company list still asks for people without a
    // company. Anna joins Dora despite her category.
    g->setAllCategories(true);
    EXPECT_EQ(members(), (std::vector<EntityContacts *>{anna, dora}));
    // With a company listed, only its people remain, and those without one drop out.
    g->addCompaniesObject(acme);
    EXPECT_EQ(members(), (std::vector<EntityContacts *>{bert, carl}));
    // Criteria 1 keeps people who have a delegated task and 2 those who have none; Bert and Carl
    // differ in just that.
    g->setCriteria(1);
    EXPECT_EQ(members(), (std::vector<EntityContacts *>{bert}));
    g->setCriteria(2);
    EXPECT_EQ(members(), (std::vector<EntityContacts *>{carl}));
    // The listed company stays in the group but no longer counts. With criteria 0 and all
    // categories allowed, no condition is left and all four people match.
    g->setAllCompanies(true);
    g->setCriteria(0);
    EXPECT_EQ(g->predicateContactsArray().size(), 0u);
    EXPECT_EQ(members().size(), 4u);
    // Now only the category restricts: Anna and Bert carry it, and that Anna has no company makes
    // no difference.
    g->setAllCategories(false);
    g->addCategoriesObject(vip);
    EXPECT_EQ(members(), (std::vector<EntityContacts *>{anna, bert}));
}
