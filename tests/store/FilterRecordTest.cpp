/*
 * Stores filter records in the user defaults, changes them through FilterWriter and checks what
 * can be read back. A writer holds an in-memory copy of one record; a store call changes that copy
 * and the defaults together, so the tests compare the two. The helpers read the defaults afresh on
 * each call and never look at the copy. Every test begins with the first-run task filters in
 * place, and those that need a missing, damaged or other kind of record put it there before they
 * build the writer.
 */
#include "StoreFixture.h"

#include "store/DBWorker.h"
#include "store/EntityContacts.h"
#include "store/EntityTask.h"
#include "store/FilterRecord.h"
#include "store/FilterWriter.h"

namespace
{
// Built from code points, so the encoding of the source cannot alter the markers. Both hold the
// same two characters and differ only in their order.
const QString kAny = QString(QChar(0x00B1)) + QChar(0x0023);
const QString kNone = QString(QChar(0x0023)) + QChar(0x00B1);

QVariantMap taskFilters()
{
    return UserDefaults::standard().dictionaryForKey(QStringLiteral("TaskFilters"));
}

// A list that is not stored gives an empty map, since an invalid QVariant converts to one.
QVariantMap listRecord(const char *list)
{
    return taskFilters().value(QString::fromLatin1(list)).toMap();
}

// Finds the first entry with the key. An item that is no map converts to an empty one and is
// passed over; no match gives an empty map, whose values then fail the comparison in the calling
// test.
QVariantMap storedEntry(const QVariantMap &record, const QString &key)
{
    for (const QVariant &e : record.value(QStringLiteral("Array")).toList())
        if (e.toMap().value(QStringLiteral("Key")).toString() == key)
            return e.toMap();
    return {};
}

// Comparing numbers instead of text makes a swapped order of the two marker characters plain in a
// failure message.
QList<uint> codePoints(const QVariant &v)
{
    QList<uint> out;
    for (const uint c : v.toString().toUcs4())
        out << c;
    return out;
}
} // namespace

class FilterRecordTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // This has to be stored before a test builds its FilterWriter: a writer for a record that
        // is missing refuses to store values.
        UserDefaults::standard().setValue(QStringLiteral("TaskFilters"), FilterRecord::firstRunTaskFilters());
    }
};

TEST_F(FilterRecordTest, MarkersAreTheirCodePoints)
{
    EXPECT_EQ(codePoints(FilterValue::anyMarker()), (QList<uint>{0xB1, 0x23}));
    EXPECT_EQ(codePoints(FilterValue::noneMarker()), (QList<uint>{0x23, 0xB1}));
    EXPECT_EQ(codePoints(FilterValue::any().toVariant()), (QList<uint>{0xB1, 0x23}));
}

TEST_F(FilterRecordTest, FirstRunTaskFiltersAreFiveEqualRecordsWithOnlyStatusOn)
{
    const QVariantMap all = FilterRecord::firstRunTaskFilters();
    // QVariantMap keeps its keys sorted, so this list can be compared in a fixed order. The keys
    // are not consecutive: 4 and 5 are absent.
    ASSERT_EQ(all.keys(), (QStringList{"0", "1", "2", "3", "6"}));
    // Once every record equals the first, the checks below need to look at only that one.
    for (const QVariant &r : all)
        EXPECT_EQ(r, all.first());
    const FilterRecord r = FilterRecord::read(all.first(), FilterRecord::Kind::Tasks);
    EXPECT_FALSE(r.enabled());
    // The check above looks only at truth and would pass for a stored bool as well, so the raw
    // type is tested by itself.
    EXPECT_EQ(all.first().toMap().value(QStringLiteral("Enabled")).typeId(), QMetaType::Int);
    QStringList keys, on;
    for (const FilterEntry &e : r.entries()) {
        keys << e.key();
        if (e.enabled())
            on << e.key();
    }
    // The order counts here as well as the set of keys, because entries are also addressed by
    // position.
    EXPECT_EQ(keys, (QStringList{"Title", "Type", "Category", "Status", "Priority", "Tags", "Period",
                                 "Location", "Delegate", "Company", "Project"}));
    EXPECT_EQ(on, QStringList{"Status"});
    // The period has no single "Value"; its bounds are "From" and "To", so the raw entry is opened
    // to reach one of them.
    EXPECT_EQ(codePoints(r.entry("Period")->toVariant().toMap().value("From")), (QList<uint>{0xB1, 0x23}));
    EXPECT_EQ(r.entry("Title")->value(), FilterValue::text(""));
}

TEST_F(FilterRecordTest, ValuesReadInTheFormOfTheirKey)
{
    using K = FilterValue::Kind;
    using F = FilterValue::Form;
    // One row gives a raw stored value, the form its key asks for and the kind expected from
    // reading it. The form decides the outcome: the "none" marker is None for a reference, but
    // Unreadable for a number or a list.
    struct Case {
        const char *name;
        QVariant stored;
        F form;
        K kind;
    } cases[] = {
        {"any in a number key", kAny, F::Number, K::Any},
        {"whole number", 2, F::Number, K::Number},
        {"number as text", "2", F::Number, K::Number},
        {"boolean as number", false, F::Number, K::Number},
        {"none in a number key", kNone, F::Number, K::Unreadable},
        {"list in a number key", QVariantList{1}, F::Number, K::Unreadable},
        {"none in a reference key", kNone, F::Reference, K::None},
        {"identifier", "quillmate://x/EntityProject/p1", F::Reference, K::Reference},
        {"number in a reference key", 4, F::Reference, K::Unreadable},
        {"empty list", QVariantList{}, F::ReferenceList, K::ReferenceList},
        {"any in a list key", kAny, F::ReferenceList, K::Any},
        {"other text in a list key", kNone, F::ReferenceList, K::Unreadable},
        {"date", QDateTime(QDate(2026, 5, 1), QTime(9, 0)), F::Date, K::Date},
        {"date as ISO text", "2026-05-01T09:00:00", F::Date, K::Date},
        {"text in a date key", "soon", F::Date, K::Unreadable},
        {"text", "ab", F::Text, K::Text},
        {"number in a text key", 3, F::Text, K::Unreadable},
        {"nothing", QVariant(), F::Text, K::Absent},
    };
    // EXPECT lets the loop go on after a mismatch, and the name tells which row failed.
    for (const Case &c : cases)
        EXPECT_EQ(FilterValue::read(c.stored, c.form).kind(), c.kind) << c.name;
    // The reversed marker is no "any".
    EXPECT_FALSE(FilterValue::read(QString(QChar(0x23)) + QChar(0xB1), F::Reference).isAny());
}

TEST_F(FilterRecordTest, CodecKeepsOrderUnknownKeysAndUnreadableValues)
{
    // Mixes what the codec must carry through: an extra field on the record and on an entry, a key
    // it does not know, a number where "Project" wants a reference, and an item that is no entry
    // at all.
    const QVariantMap stored{
        {"Enabled", 1},
        {"Note", "kept"},
        {"Array", QVariantList{QVariantMap{{"Key", "Project"}, {"Enabled", 1}, {"Value", 7}, {"Extra", "x"}},
                               "not an entry",
                               QVariantMap{{"Key", "Colour"}, {"Enabled", 0}, {"Value", QVariantList{1}}},
                               QVariantMap{{"Key", "Title"}, {"Enabled", 1}, {"Value", "a"}}}}};
    FilterRecord r = FilterRecord::read(stored, FilterRecord::Kind::Tasks);
    EXPECT_EQ(r.toMap(), stored);
    // Positions count every item of the stored array. "Title" is at 3 because the plain text at 1
    // keeps its place.
    EXPECT_EQ(r.indexOf("Title"), 3);
    // An enabled entry is still returned when its value cannot be read, so a caller has to look at
    // the kind before using the value.
    EXPECT_EQ(r.activeEntry("Project")->value().kind(), FilterValue::Kind::Unreadable);
    // This is a copy. Changing it leaves the record as it was until replaceEntry() puts it back at
    // the same position.
    FilterEntry title = r.entries()[3];
    title.setValue(FilterValue::text("ab"));
    r.replaceEntry(3, title);
    const QVariantList array = r.toMap().value("Array").toList();
    // Writing one entry must not normalise the others: this one keeps its number 7 and its "Extra"
    // field.
    EXPECT_EQ(array[0], stored.value("Array").toList()[0]);
    EXPECT_EQ(array[1], QVariant("not an entry"));
    EXPECT_EQ(array[3].toMap().value("Value"), QVariant("ab"));
    EXPECT_EQ(r.toMap().value("Note"), QVariant("kept"));
    // Unreadable values and records skip, never throw.
    EXPECT_EQ(DBWorker::predicateTasks(stored).size(), 1u); // only the title
    // A value that is no map does not count as a record, while a map whose "Array" is text simply
    // reads as having no entries.
    EXPECT_FALSE(FilterRecord::read(QVariant("x"), FilterRecord::Kind::Tasks).exists());
    EXPECT_TRUE(FilterRecord::read(QVariantMap{{"Enabled", 1}, {"Array", "x"}}, FilterRecord::Kind::Tasks)
                    .entries()
                    .isEmpty());
}

TEST_F(FilterRecordTest, StoringAllEnablesEntryAndRecord)
{
    FilterWriter w = FilterWriter::taskList(1);
    // At first run both the record and its "Type" entry are off, so the two ones checked below
    // come from this call.
    ASSERT_TRUE(w.storeValue("Type", FilterValue::any()));
    const QVariantMap today = listRecord("1");
    EXPECT_EQ(today.value("Enabled"), QVariant(1));
    const QVariantMap type = storedEntry(today, "Type");
    EXPECT_EQ(type.value("Enabled"), QVariant(1));
    EXPECT_EQ(codePoints(type.value("Value")), (QList<uint>{0xB1, 0x23}));
    // The in-memory copy is the stored record, and nothing else moved.
    EXPECT_EQ(w.dictionary(), today);
    // The lists share one dictionary in the defaults, so a write to list 1 could damage list 0.
    EXPECT_EQ(listRecord("0"), FilterRecord::firstRunTaskFilters().value("0"));
    // It restricts nothing, yet the record counts as enabled.
    EXPECT_TRUE(DBWorker::predicateTasks(today).empty());
}

TEST_F(FilterRecordTest, WritesTakeTheEntryListOfTheInMemoryCopy)
{
    // The writer has to be built before the defaults change below; it then holds the eleven
    // first-run entries while the store holds none.
    FilterWriter w = FilterWriter::taskList(2);
    // Someone else changes the stored record meanwhile: its entries give way
    // to the copy's, its other fields stay.
    QVariantMap all = taskFilters();
    QVariantMap scheduled = all.value("2").toMap();
    scheduled.insert("Note", "other writer");
    scheduled.insert("Array", QVariantList{});
    all.insert("2", scheduled);
    UserDefaults::standard().setValue("TaskFilters", all);
    ASSERT_TRUE(w.storeValue("Title", FilterValue::text("a")));
    const QVariantMap back = listRecord("2");
    EXPECT_EQ(back.value("Note"), QVariant("other writer"));
    // All eleven entries come from the copy, although the stored array was empty, whereas "Note"
    // was only ever in the store.
    EXPECT_EQ(back.value("Array").toList().size(), 11);
    EXPECT_EQ(storedEntry(back, "Title").value("Value"), QVariant("a"));
}

TEST_F(FilterRecordTest, MissingRecordOrKeyStoresNothing)
{
    UserDefaults::standard().remove("TaskFilters");
    FilterWriter none = FilterWriter::taskList(3);
    EXPECT_FALSE(none.record().exists());
    EXPECT_FALSE(none.storeValue("Title", FilterValue::text("a")));
    EXPECT_FALSE(none.storeFrom(FilterValue::date(QDateTime::currentDateTime())));
    // A refused write must not leave an empty dictionary behind either.
    EXPECT_FALSE(UserDefaults::standard().contains("TaskFilters"));

    QVariantMap all = FilterRecord::firstRunTaskFilters();
    // Here the record exists but has no entries. A store call changes an entry that is present and
    // adds none, so it fails for "Project" too.
    all.insert("3", QVariantMap{{"Enabled", 0}, {"Array", QVariantList{}}});
    UserDefaults::standard().setValue("TaskFilters", all);
    FilterWriter empty = FilterWriter::taskList(3);
    EXPECT_FALSE(empty.storeValue("Project", FilterValue::none()));
    EXPECT_EQ(taskFilters(), all);
}

TEST_F(FilterRecordTest, ClearingThePeriodOfEachKind)
{
    const QDateTime from(QDate(2026, 5, 1), QTime(9, 30));
    FilterWriter tasks = FilterWriter::taskList(6);
    ASSERT_TRUE(tasks.storeFrom(FilterValue::date(from)));
    // A second active criterion, so that clearing the period does not leave the record without
    // one.
    ASSERT_TRUE(tasks.storeValue("Location", FilterValue::none()));
    ASSERT_TRUE(tasks.clearPeriod());
    QVariantMap notDone = listRecord("6");
    EXPECT_EQ(notDone.value("Enabled"), QVariant(1)) << "still filtered by Location";
    const QVariantMap period = storedEntry(notDone, "Period");
    // Clearing switches the entry off and also puts both bounds back to "any"; the old date does
    // not linger in the disabled entry.
    EXPECT_EQ(period.value("Enabled"), QVariant(0));
    EXPECT_EQ(codePoints(period.value("From")), (QList<uint>{0xB1, 0x23}));
    EXPECT_EQ(codePoints(period.value("To")), (QList<uint>{0xB1, 0x23}));

    // On a record that is off, a task list's clear keeps it off ...
    FilterWriter inbox = FilterWriter::taskList(0);
    // The call succeeds even though no period was set. The "Status" entry is on from first run,
    // yet that does not switch the record on.
    ASSERT_TRUE(inbox.clearPeriod());
    EXPECT_EQ(listRecord("0").value("Enabled"), QVariant(0));
    // ... and the projects' turns it on.
    UserDefaults::standard().setValue("ProjectsFilters",
                                      FilterRecord::firstRun(FilterRecord::Kind::Projects).toMap());
    FilterWriter projects = FilterWriter::projects();
    ASSERT_TRUE(projects.clearPeriod());
    EXPECT_EQ(UserDefaults::standard().dictionaryForKey("ProjectsFilters").value("Enabled"), QVariant(1));
}

TEST_F(FilterRecordTest, ContactFilterKeepsTheEntrysEnabled)
{
    QVariantMap contacts = FilterRecord::firstRun(FilterRecord::Kind::Contacts).toMap();
    QVariantList array = contacts.value("Array").toList();
    // Values taken out of a QVariant are copies, so the changed entry goes back into the array,
    // and the array back into the record, before storing.
    QVariantMap companies = array[1].toMap();
    companies.insert("Enabled", 0);
    array[1] = companies;
    contacts.insert("Array", array);
    UserDefaults::standard().setValue("ContactsFilters", contacts);
    FilterWriter w = FilterWriter::contacts();
    // Unlike a task list, where storing a value also enables the entry, this turns on the record
    // and leaves the entry's own switch at 0.
    ASSERT_TRUE(w.storeValue("Companies", FilterValue::references({})));
    const QVariantMap back = UserDefaults::standard().dictionaryForKey("ContactsFilters");
    EXPECT_EQ(back.value("Enabled"), QVariant(1));
    const QVariantMap entry = back.value("Array").toList()[1].toMap();
    EXPECT_EQ(entry.value("Enabled"), QVariant(0));
    // An empty selection is stored as an empty list and not dropped, since the two mean different
    // things when read.
    EXPECT_EQ(entry.value("Value"), QVariant(QVariantList{}));
}

TEST_F(FilterRecordTest, ResetOfOneListLeavesTheOthers)
{
    FilterWriter today = FilterWriter::taskList(1);
    ASSERT_TRUE(today.storeValue("Title", FilterValue::text("x")));
    FilterWriter inbox = FilterWriter::taskList(0);
    ASSERT_TRUE(inbox.storeValue("Priority", FilterValue::number(0)));
    // Taken after the inbox was changed. Had it stayed at its first-run state, a reset that
    // wrongly covered every list would go unnoticed.
    const QVariantMap inboxBefore = listRecord("0");
    today.reset();
    EXPECT_EQ(listRecord("1"), FilterRecord::firstRunTaskFilters().value("1"));
    EXPECT_EQ(listRecord("0"), inboxBefore);
    // The reset renews the in-memory copy as well; otherwise the next store call would write the
    // old entries back.
    EXPECT_EQ(today.dictionary(), listRecord("1"));
    EXPECT_EQ(taskFilters().keys(), (QStringList{"0", "1", "2", "3", "6"}));
}

TEST_F(FilterRecordTest, DelegateListMeansNoneWhenEmptyAndAnyWhenMarked)
{
    auto *anna = store()->create<EntityContacts>();
    auto *alone = store()->create<EntityTask>();
    alone->setTitle("alone");
    auto *shared = store()->create<EntityTask>();
    shared->setTitle("shared");
    shared->setDelegateToUser(anna);
    FilterWriter w = FilterWriter::taskList(0);
    // Passes the writer's present dictionary on each call, so one lambda serves after every
    // change. The titles are sorted because the order of the list is not under test.
    const auto titles = [&] {
        QStringList out;
        for (EntityTask *t : DBWorker::allInboxTasks(w.dictionary()))
            out << t->title();
        out.sort();
        return out;
    };
    // "Status" is on from first run; with "any" it restricts nothing, and only the delegate
    // decides the results below.
    ASSERT_TRUE(w.storeValue("Status", FilterValue::any()));
    ASSERT_TRUE(w.storeValue("Delegate", FilterValue::references({})));
    // An empty list asks for tasks without a delegate, so "shared" drops out. It does not mean
    // that the criterion is unset.
    EXPECT_EQ(titles(), QStringList{"alone"});
    ASSERT_TRUE(w.storeValue("Delegate", FilterValue::references({anna->identifier()})));
    EXPECT_EQ(titles(), QStringList{"shared"});
    ASSERT_TRUE(w.storeValue("Delegate", FilterValue::any()));
    EXPECT_EQ(titles(), (QStringList{"alone", "shared"}));
}

TEST_F(FilterRecordTest, WrittenRecordSurvivesARestartByCodePointAndType)
{
    // The seconds are not zero, so a format that dropped them would fail the comparison below.
    const QDateTime from(QDate(2026, 5, 3), QTime(8, 30, 15));
    FilterWriter w = FilterWriter::taskList(3);
    ASSERT_TRUE(w.storeValue("Project", FilterValue::none()));
    ASSERT_TRUE(w.storeValue("Type", FilterValue::number(1)));
    ASSERT_TRUE(w.storeFrom(FilterValue::date(from)));
    // First write out, then read in again: the values compared below have been through storage and
    // are not those left in memory.
    UserDefaults::standard().synchronize();
    UserDefaults::standard().reload();
    const QVariantMap back = listRecord("3");
    EXPECT_EQ(back, w.dictionary());
    EXPECT_EQ(codePoints(storedEntry(back, "Project").value("Value")), (QList<uint>{0x23, 0xB1}));
    EXPECT_EQ(codePoints(storedEntry(back, "Category").value("Value")), (QList<uint>{0xB1, 0x23}));
    // Qt compares integers by value across their types, so the equality of the maps above would
    // not reveal a changed type.
    EXPECT_EQ(storedEntry(back, "Type").value("Value").typeId(), QMetaType::LongLong);
    const QVariant fromBack = storedEntry(back, "Period").value("From");
    EXPECT_EQ(fromBack.typeId(), QMetaType::QDateTime);
    EXPECT_EQ(fromBack.toDateTime(), from);
    const FilterRecord r = FilterRecord::read(back, FilterRecord::Kind::Tasks);
    EXPECT_TRUE(r.activeEntry("Project")->value().isNone());
    // Only "From" was stored. The other bound keeps its first-run "any", so a period may be open
    // at one end.
    EXPECT_EQ(r.activeEntry("Period")->to().kind(), FilterValue::Kind::Any);
}
