/*
 * Checks what a first start puts into the store and the user defaults, and that repeating it
 * leaves alone what is already there. startValueUserDefaults() works on the shared store and
 * settings and saves its records; seedRecords() fills a store handed to it and leaves the saving
 * to the caller. Several tests call the first one, change the clock, the store or a record, and
 * call it again, so that the second call shows what it takes to be missing.
 */
#include "ShellFixture.h"

#include "platform/Localization.h"
#include "shell/welcome/StartWindowController.h"
#include "store/EntityAddressType.h"
#include "store/EntityCategory.h"
#include "store/EntityContactCategory.h"
#include "store/EntityEmailType.h"
#include "store/EntityPhoneType.h"
#include "store/EntityURLType.h"
#include "store/StoreSchema.h"
#include "support/ReadsAsKey.h"

#include <QTemporaryDir>

namespace
{

// The settings that hold dictionaries. FirstRun is a date and is handled on its own.
const QStringList FilterKeys{QStringLiteral("TaskFilters"), QStringLiteral("ProjectsFilters"),
                             QStringLiteral("ContactsFilters"), QStringLiteral("TaskGrouped")};

// The expected sum is 22: 6 URL, 9 phone, 4 email and 3 address types.
int typeRecords(ObjectStore *s)
{
    return int(s->records(StoreEntity::URLType).size() + s->records(StoreEntity::PhoneType).size() +
               s->records(StoreEntity::EmailType).size() + s->records(StoreEntity::AddressType).size());
}

// Keeps the order in which allTypes() returns the records and does not sort, so comparing with a
// list checks the order as well as the titles.
template <class T> QStringList titlesByIndex()
{
    QStringList out;
    for (T *t : T::allTypes())
        out << t->title();
    return out;
}

} // namespace

// The tests count records exactly and look for absent keys, so each one relies on the fixture to
// start it with an empty store and no stored defaults.
class FirstRunDefaults : public ShellFixture
{
};

TEST_F(FirstRunDefaults, FreshStoreGetsEveryDefaultAndSecondCallAddsNothing)
{
    StartWindowController::startValueUserDefaults();
    ObjectStore *s = store();
    EXPECT_EQ(typeRecords(s), 22);
    EXPECT_EQ(s->records(StoreEntity::Category).size(), 5u);
    EXPECT_EQ(s->records(StoreEntity::ContactCategory).size(), 12u);
    EXPECT_FALSE(s->hasChanges()) << "the seeds are saved";
    UserDefaults &d = UserDefaults::standard();
    // Comparing with a second reading of the clock works only while the clock stands still.
    EXPECT_EQ(d.dateForKey(QStringLiteral("FirstRun")), Clock::now());
    for (const QString &key : FilterKeys)
        EXPECT_TRUE(d.contains(key)) << key.toStdString();

    // The lambda is called on the spot, which lets the snapshot of the settings be const.
    const QVariantMap before = [&] {
        QVariantMap m;
        for (const QString &key : FilterKeys + QStringList{QStringLiteral("FirstRun")})
            m.insert(key, d.value(key));
        return m;
    }();
    // Moving the clock three days on makes a rewritten FirstRun visible; with the same time,
    // writing it again would go unnoticed.
    Clock::setFixed(Clock::now().addDays(3));
    StartWindowController::startValueUserDefaults();
    EXPECT_EQ(typeRecords(s), 22);
    EXPECT_EQ(s->records(StoreEntity::Category).size(), 5u);
    EXPECT_EQ(s->records(StoreEntity::ContactCategory).size(), 12u);
    for (auto it = before.begin(); it != before.end(); ++it)
        EXPECT_EQ(d.value(it.key()), it.value()) << it.key().toStdString();
}

TEST_F(FirstRunDefaults, SeedsSurviveARestartOfTheStore)
{
    StartWindowController::startValueUserDefaults();
    // Closing the stores makes the next call work on records read back from disk. If it did not
    // recognise them, the counts would be 44 and 10. The store is asked for again below, because a
    // pointer taken earlier would no longer be valid.
    StoreStacks::closeAll();
    StartWindowController::startValueUserDefaults();
    EXPECT_EQ(typeRecords(store()), 22);
    EXPECT_EQ(store()->records(StoreEntity::Category).size(), 5u);
}

TEST_F(FirstRunDefaults, FilterValuesHaveTheirExactForm)
{
    StartWindowController::startValueUserDefaults();
    UserDefaults &d = UserDefaults::standard();
    const QVariantMap tasks = d.dictionaryForKey(QStringLiteral("TaskFilters"));
    // QVariantMap keeps its keys sorted, so the lists of keys here and below can be compared
    // directly.
    EXPECT_EQ(tasks.keys(), (QStringList{"0", "1", "2", "3", "6"}));
    const QVariantMap inbox = tasks.value(QStringLiteral("0")).toMap();
    EXPECT_EQ(inbox.value(QStringLiteral("Enabled")).toInt(), 0);
    const QVariantList entries = inbox.value(QStringLiteral("Array")).toList();
    // The loop indexes the list of eleven keys by entry, so the size must be right before it
    // starts.
    ASSERT_EQ(entries.size(), 11);
    const QStringList keys{"Title",  "Type",     "Category", "Status",  "Priority", "Tags",
                           "Period", "Location", "Delegate", "Company", "Project"};
    for (int i = 0; i < entries.size(); ++i) {
        const QVariantMap e = entries[i].toMap();
        EXPECT_EQ(e.value(QStringLiteral("Key")).toString(), keys[i]);
        // Status is the one entry switched on, while the filter as a whole is off.
        EXPECT_EQ(e.value(QStringLiteral("Enabled")).toInt(), keys[i] == QLatin1String("Status") ? 1 : 0);
        // Period is a range and has From and To where the other entries have a single Value. Title
        // is the only one whose value starts out as empty text.
        if (keys[i] == QLatin1String("Period")) {
            EXPECT_EQ(e.keys(), (QStringList{"Enabled", "From", "Key", "To"}));
            EXPECT_EQ(e.value(QStringLiteral("From")).toString(), QStringLiteral("±#"));
        } else {
            EXPECT_EQ(e.keys(), (QStringList{"Enabled", "Key", "Value"}));
            EXPECT_EQ(e.value(QStringLiteral("Value")).toString(),
                      keys[i] == QLatin1String("Title") ? QString("") : QStringLiteral("±#"));
        }
    }
    const QVariantList contacts =
        d.dictionaryForKey(QStringLiteral("ContactsFilters")).value(QStringLiteral("Array")).toList();
    ASSERT_EQ(contacts.size(), 3);
    for (const QVariant &e : contacts)
        EXPECT_EQ(e.toMap().value(QStringLiteral("Enabled")).toInt(), 1);
    EXPECT_EQ(
        d.dictionaryForKey(QStringLiteral("ProjectsFilters")).value(QStringLiteral("Array")).toList().size(),
        6);
    const QVariantMap grouped = d.dictionaryForKey(QStringLiteral("TaskGrouped"));
    EXPECT_EQ(grouped.keys(), (QStringList{"0", "1", "2", "3"}));
    // Iterating the map yields its values, one for each of the four lists.
    for (const QVariant &v : grouped)
        EXPECT_EQ(v.toInt(), -1);
}

TEST_F(FirstRunDefaults, PresentValuesAreNeverTouched)
{
    UserDefaults &d = UserDefaults::standard();
    const QDateTime firstRun(QDate(2020, 1, 2), QTime(3, 4));
    d.setValue(QStringLiteral("FirstRun"), firstRun);
    // This is deliberately not the shape of a filter: a key that is present is kept whatever it
    // holds.
    const QVariantMap odd{{QStringLiteral("0"), QStringLiteral("not a filter")}};
    d.setValue(QStringLiteral("TaskFilters"), odd);
    StartWindowController::startValueUserDefaults();
    EXPECT_EQ(d.dateForKey(QStringLiteral("FirstRun")), firstRun);
    EXPECT_EQ(d.dictionaryForKey(QStringLiteral("TaskFilters")), odd);
    // A key that was not there is still filled in, so finding one present value does not end the
    // work for the others.
    EXPECT_TRUE(d.contains(QStringLiteral("ProjectsFilters")));
}

TEST_F(FirstRunDefaults, MissingTypeGetsItsListPositionAndImportOrderHolds)
{
    ObjectStore *s = store();
    // Home gets index 0 and work index 1, the places they also have in the full list.
    for (const char *t : {"home", "work"}) {
        auto *type = s->create<EntityPhoneType>();
        type->setTitle(QString::fromLatin1(t));
        type->setIndex(t[0] == 'h' ? 0 : 1);
    }
    StartWindowController::startValueUserDefaults();
    // Two types were there, so seven are added. A missing type goes to its own place in the list:
    // "iPhone" to 2, "pager" to 7 and "other" to 8, the end.
    EXPECT_EQ(s->records(StoreEntity::PhoneType).size(), 9u);
    const QStringList phones = titlesByIndex<EntityPhoneType>();
    EXPECT_EQ(phones.indexOf(QStringLiteral("iPhone")), 2);
    EXPECT_EQ(phones.value(7), QStringLiteral("pager"));
    EXPECT_EQ(phones.last(), QStringLiteral("other"));
    EXPECT_EQ(titlesByIndex<EntityURLType>(),
              (QStringList{"home", "work", "Facebook", "Twitter", "LinkedIn", "other"}));
    EXPECT_EQ(titlesByIndex<EntityEmailType>(), (QStringList{"home", "work", "iCloud", "other"}));
    EXPECT_EQ(titlesByIndex<EntityAddressType>(), (QStringList{"home", "work", "other"}));
}

TEST_F(FirstRunDefaults, DeletedContactCategoryComesBackWithItsColour)
{
    StartWindowController::startValueUserDefaults();
    ObjectStore *s = store();
    for (EntityContactCategory *c : s->all<EntityContactCategory>())
        if (c->title() == QLatin1String("Lead"))
            s->deleteRecord(c);
    // The deletion is saved first, so the second call meets a store in which the title is really
    // gone.
    ASSERT_TRUE(s->save().ok());
    StartWindowController::startValueUserDefaults();
    EntityContactCategory *lead = nullptr;
    for (EntityContactCategory *c : s->all<EntityContactCategory>())
        if (c->title() == QLatin1String("Lead"))
            lead = c;
    ASSERT_NE(lead, nullptr);
    // Colour parts are stored as fractions of 255, so 110 becomes about 0.431. Dividing by 255.0
    // and not 255 avoids an integer division, which would give 0.
    EXPECT_DOUBLE_EQ(lead->colorR(), 110 / 255.0);
    EXPECT_DOUBLE_EQ(lead->colorG(), 220 / 255.0);
    EXPECT_DOUBLE_EQ(lead->colorB(), 188 / 255.0);
    EXPECT_DOUBLE_EQ(lead->colorA(), 1.0);
}

TEST_F(FirstRunDefaults, GeneralIsTheOneDefaultCategoryUnlessOneIsMarked)
{
    StartWindowController::startValueUserDefaults();
    // Adds up the marks of all categories; a sum of 1 means that exactly one is the default.
    int defaults = 0;
    for (EntityCategory *c : store()->all<EntityCategory>())
        defaults += c->defaultCategory();
    EXPECT_EQ(defaults, 1);
    ASSERT_NE(EntityCategory::getCustom(), nullptr);
    EXPECT_EQ(EntityCategory::getCustom()->title(), QStringLiteral("General"));
    EXPECT_EQ(EntityCategory::title(QStringLiteral("HomeCategory"))->index(), 3);

    // A category the user marked keeps the mark.
    EntityCategory::title(QStringLiteral("Work"))->setCustom();
    // General gets the mark only when no category has it, so this call must leave Work as the
    // default.
    StartWindowController::startValueUserDefaults();
    EXPECT_EQ(EntityCategory::getCustom()->title(), QStringLiteral("Work"));
}

TEST_F(FirstRunDefaults, SeedsGoIntoAGivenStoreWithoutUserDefaults)
{
    // Declared before the store so that it is destroyed after it: the database closes before its
    // directory is deleted.
    QTemporaryDir dir;
    ObjectStore other(StoreSchema::schema());
    ASSERT_TRUE(other.open(dir.filePath(QStringLiteral("other.sqlite"))).ok());
    StartWindowController::seedRecords(&other);
    EXPECT_EQ(typeRecords(&other), 22);
    EXPECT_EQ(other.records(StoreEntity::Category).size(), 5u);
    EXPECT_TRUE(other.hasChanges()) << "the caller saves";
    // Neither key may appear, which shows that seedRecords() deals with records alone.
    EXPECT_FALSE(UserDefaults::standard().contains(QStringLiteral("FirstRun")));
    EXPECT_FALSE(UserDefaults::standard().contains(QStringLiteral("TaskFilters")));
}

TEST_F(FirstRunDefaults, EverySeededTitleShowsThroughTheTableAsText)
{
    StartWindowController::startValueUserDefaults();
    ObjectStore *s = store();
    // Every seeded record's title, whatever the seeds hold: the screens show
    // each one through the table, never the key itself.
    QStringList titles;
    // The null pointer passed in is never followed. It only carries the record type, which
    // decltype turns back into the template argument for all().
    const auto collect = [&titles, s](auto *kind) {
        for (auto *r : s->all<std::remove_pointer_t<decltype(kind)>>())
            titles << r->title();
    };
    collect(static_cast<EntityURLType *>(nullptr));
    collect(static_cast<EntityPhoneType *>(nullptr));
    collect(static_cast<EntityEmailType *>(nullptr));
    collect(static_cast<EntityAddressType *>(nullptr));
    collect(static_cast<EntityCategory *>(nullptr));
    collect(static_cast<EntityContactCategory *>(nullptr));
    // The total of 39 makes sure that no kind was left out of the calls above; otherwise the loop
    // would pass over its titles unnoticed.
    ASSERT_EQ(titles.size(), 22 + 5 + 12);
    for (const QString &title : titles) {
        const QString shown = Localization::localized(title);
        EXPECT_FALSE(shown.isEmpty()) << title.toStdString();
        EXPECT_FALSE(readsAsKey(shown)) << title.toStdString() << " shows as its key";
    }
    // The category has a key of its own because the phone type already uses "home", and the two
    // are shown with different capitals.
    EXPECT_EQ(Localization::localized(QStringLiteral("HomeCategory")), QStringLiteral("Home"));
    EXPECT_EQ(Localization::localized(QStringLiteral("home")), QStringLiteral("home"))
        << "the home phone type keeps its own text";
}
