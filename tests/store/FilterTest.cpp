/*
 * Applies filter dictionaries to a small set of records and checks which ones remain. The set-up
 * gives three tasks different properties, so that each criterion splits them in a known way, and
 * fixes the clock because open periods are measured from now. Small helpers build the
 * dictionaries; the conditions made from them are applied to each task, or the dictionary goes
 * straight to the DBWorker list functions. Besides ordinary matches, the cases cover "any",
 * "none", deleted records and values of the wrong type.
 */
#include "StoreFixture.h"

#include "platform/Clock.h"
#include "store/DBWorker.h"
#include "store/EntityCategory.h"
#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/EntityProject.h"
#include "store/EntityTags.h"
#include "store/EntityTask.h"

namespace
{
// "Enabled" is a bool here, where the first-run records hold an int; a filter is accepted with
// either.
QVariantMap filterOf(const QVariantList &entries, bool enabled = true)
{
    return {{"Enabled", enabled}, {"Array", entries}};
}

// The value goes in unchecked and in whatever type it has, which lets the table pass wrong types
// on purpose.
QVariantMap on(const char *key, const QVariant &value)
{
    return {{"Key", QString::fromLatin1(key)}, {"Enabled", true}, {"Value", value}};
}

QVariantMap period(const QVariant &from, const QVariant &to)
{
    return {{"Key", "Period"}, {"Enabled", true}, {"From", from}, {"To", to}};
}
} // namespace

// Tasks that the filter table picks from, by title.
class FilterTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // With now at noon on 4 May, a period of the last week begins at noon on 27 April.
        Clock::setFixed(QDateTime(QDate(2026, 5, 4), QTime(12, 0)));
        work = store()->create<EntityCategory>();
        acme = store()->create<EntityCompany>();
        anna = store()->create<EntityContacts>();
        tag = store()->create<EntityTags>();
        report = task("Report");
        repertoire = task("répertoire");
        other = task("Other");
        report->setCategory(work);
        report->setCompany(acme);
        report->setDelegateToUser(anna);
        report->addTagsObject(tag);
        repertoire->setPriority(TaskPriority::High);
        // If this fails, the test body is not run, though TearDown() still is.
        ASSERT_TRUE(store()->save().ok());
    }
    void TearDown() override
    {
        // The fixed time is not part of the fixture object and would carry over into later tests.
        Clock::reset();
        StoreFixture::TearDown();
    }
    EntityTask *task(const char *title)
    {
        auto *t = store()->create<EntityTask>();
        t->setTitle(QString::fromUtf8(title));
        // The creation date lies months before the fixed now, so a task falls outside the last
        // week unless a test moves its date.
        t->setCreationDate(QDateTime(QDate(2026, 1, 1), QTime(8, 0)));
        t->setPriority(TaskPriority::None);
        return t;
    }
    // A task must meet every condition. With no conditions std::all_of is true, so a filter that
    // restricts nothing returns all tasks. The titles keep the order of the store, and the
    // expected texts below depend on it.
    QStringList matching(const QVariantMap &filter)
    {
        const auto conditions = DBWorker::predicateTasks(filter);
        QStringList out;
        for (auto *t : store()->all<EntityTask>())
            if (std::all_of(conditions.begin(), conditions.end(), [t](const auto &c) { return c(t); }))
                out << t->title();
        return out;
    }
    // The store creates these records and the fixture only points at them; it deletes none itself.
    EntityCategory *work;
    EntityCompany *acme;
    EntityContacts *anna;
    EntityTags *tag;
    EntityTask *report, *repertoire, *other;
};

TEST_F(FilterTest, TaskCriteriaTable)
{
    const QString all = QStringLiteral("Report,répertoire,Other");
    // Names a record that is not in this store. As the only delegate it matches nothing, next to
    // anna it adds nothing, and as a single "Project" value it gives no condition.
    const QString foreign =
        QStringLiteral("quillmate://00000000-0000-0000-0000-000000000000/EntityContacts/p1");
    // The expected titles are joined by commas, in store order. In the row with two criteria, "r"
    // leaves Report and répertoire, and priority 3, the code of TaskPriority::None, leaves only
    // Report, since répertoire has High, code 0.
    struct Case {
        const char *name;
        QVariantMap filter;
        QString expected;
    } cases[] = {
        {"no filter", {}, all},
        {"switched off", filterOf({on("Title", "rep")}, false), all},
        {"entry off", filterOf({QVariantMap{{"Key", "Title"}, {"Enabled", false}, {"Value", "rep"}}}), all},
        {"title prefix folds case and marks", filterOf({on("Title", "rep")}), "Report,répertoire"},
        {"empty title", filterOf({on("Title", "")}), all},
        {"category none", filterOf({on("Category", "#±")}), "répertoire,Other"},
        {"category any", filterOf({on("Category", "±#")}), all},
        {"category record", filterOf({on("Category", work->identifier())}), "Report"},
        {"priority code", filterOf({on("Priority", 0)}), "répertoire"},
        {"priority as text", filterOf({on("Priority", "0")}), "répertoire"},
        {"priority any", filterOf({on("Priority", "±#")}), all},
        {"tags empty list", filterOf({on("Tags", QVariantList())}), "répertoire,Other"},
        {"tags any text", filterOf({on("Tags", "±#")}), all},
        {"tags listed", filterOf({on("Tags", QVariantList{tag->identifier()})}), "Report"},
        {"delegate foreign only", filterOf({on("Delegate", QVariantList{foreign})}), ""},
        {"delegate listed", filterOf({on("Delegate", QVariantList{anna->identifier(), foreign})}), "Report"},
        {"company none", filterOf({on("Company", QVariantList())}), "répertoire,Other"},
        {"project foreign", filterOf({on("Project", foreign)}), all},
        {"two criteria", filterOf({on("Title", "r"), on("Priority", 3)}), "Report"},
        // Wrong types never throw and give no condition.
        {"number where a list belongs", filterOf({on("Delegate", 7)}), all},
        {"list where a code belongs", filterOf({on("Status", QVariantList{1})}), all},
        {"text where a record belongs", filterOf({on("Category", QVariantList{1, 2})}), all},
        {"array not a list", QVariantMap{{"Enabled", true}, {"Array", "x"}}, all},
    };
    for (const Case &c : cases)
        EXPECT_EQ(matching(c.filter).join(QLatin1Char(',')), c.expected) << c.name;
}

TEST_F(FilterTest, DeletedRecordsIdentifierIsMetByNoRecord)
{
    // The identifiers have to be read while the records still exist.
    const QString categoryId = work->identifier();
    const QString contactId = anna->identifier();
    store()->deleteRecord(work);
    store()->deleteRecord(anna);
    // Not even the tasks without a category match: the identifier of a deleted record is neither
    // "none" nor ignored.
    EXPECT_EQ(matching(filterOf({on("Category", categoryId)})), QStringList());
    EXPECT_EQ(matching(filterOf({on("Delegate", QVariantList{contactId})})), QStringList());
    // A new record never takes the deleted one's place.
    report->setCategory(store()->create<EntityCategory>());
    EXPECT_EQ(matching(filterOf({on("Category", categoryId)})), QStringList());
}

TEST_F(FilterTest, PeriodCriterion)
{
    // 1 May lies between 27 April and 4 May, so this task alone is within the last week; the other
    // two were created on 1 January.
    other->setCreationDate(QDateTime(QDate(2026, 5, 1), QTime(10, 0)));
    // Without "FirstRun", "±#" spans from a week ago to now.
    EXPECT_EQ(matching(filterOf({period("±#", "±#")})), QStringList{"Other"});
    // Now the open start reaches back to 1 December, before all three creation dates.
    UserDefaults::standard().setValue(QStringLiteral("FirstRun"), QDateTime(QDate(2025, 12, 1), QTime(0, 0)));
    EXPECT_EQ(matching(filterOf({period("±#", "±#")})).size(), 3);

    // From 09:00: a ToDo due at 08:00 that day counts (its whole day); an
    // Appointment at 08:00 does not.
    const QDateTime from(QDate(2026, 6, 1), QTime(9, 0));
    const QDateTime to(QDate(2026, 6, 2), QTime(9, 0));
    report->setDueDate(QDateTime(QDate(2026, 6, 1), QTime(8, 0)));
    // An appointment is judged by its hours: it ends at 08:00, one hour before the period starts.
    // Report is due at the same time but counts for its whole day.
    repertoire->setType(TaskType::Appointment);
    repertoire->setStartDate(QDateTime(QDate(2026, 6, 1), QTime(7, 0)));
    repertoire->setDueDate(QDateTime(QDate(2026, 6, 1), QTime(8, 0)));
    EXPECT_EQ(matching(filterOf({period(from, to)})), QStringList{"Report"});
    // The same bounds as ISO text.
    EXPECT_EQ(matching(filterOf({period(from.toString(Qt::ISODate), to.toString(Qt::ISODate))})),
              QStringList{"Report"});
    // A "To" that is no date matches nothing; a "From" that is none falls back.
    EXPECT_TRUE(matching(filterOf({period(from, "soon")})).isEmpty());
    // The other two tasks are now due in June, after the fixed now at which the period ends.
    EXPECT_EQ(matching(filterOf({period(42, "±#")})), QStringList{"Other"});
}

TEST_F(FilterTest, FilteredListsAndIndexObject)
{
    // The key appears twice to show that the first position is returned; a key that is not there
    // gives -1.
    const QVariantList entries{on("Title", "rep"), on("Title", "x")};
    EXPECT_EQ(DBWorker::indexObject(QStringLiteral("Title"), entries), 0);
    EXPECT_EQ(DBWorker::indexObject(QStringLiteral("Status"), entries), -1);
    EXPECT_EQ(DBWorker::allInboxTasks(filterOf({on("Title", "rep")})).size(), 2u);
    EXPECT_EQ(DBWorker::allInboxTasks().size(), 3u);
}

TEST_F(FilterTest, ContactAndProjectCriteria)
{
    auto *bert = store()->create<EntityContacts>();
    bert->setFirstName(QStringLiteral("Bert"));
    anna->setFirstName(QStringLiteral("Anna"));
    bert->setCompany(acme);
    const auto names = [](const std::vector<EntityContacts *> &v) {
        QStringList out;
        for (auto *c : v)
            out << c->fullName();
        return out;
    };
    // anna has the task Report from the set-up and bert has none, which is what "Active" tells
    // apart.
    EXPECT_EQ(names(DBWorker::allDelegateds(filterOf({on("Active", false)}))), QStringList{"Bert"});
    EXPECT_EQ(names(DBWorker::allDelegateds(filterOf({on("Active", true)}))), QStringList{"Anna"});
    EXPECT_EQ(names(DBWorker::allDelegateds(filterOf({on("Active", "±#")}))), (QStringList{"Anna", "Bert"}));
    EXPECT_EQ(names(DBWorker::allDelegateds(filterOf({on("Companies", QVariantList{acme->identifier()})}))),
              QStringList{"Bert"});
    // Neither contact was given a category, so the empty list, which asks for those without one,
    // keeps both.
    EXPECT_EQ(names(DBWorker::allDelegateds(filterOf({on("Categories", QVariantList())}))),
              (QStringList{"Anna", "Bert"}));

    // A dueDay of 0 leaves the due date unset, and done sets an expiration date.
    const auto project = [&](const char *title, int dueDay, bool done) {
        auto *p = store()->create<EntityProject>();
        p->setTitle(QString::fromUtf8(title));
        if (dueDay)
            p->setDueDate(QDateTime(QDate(2026, 6, dueDay), QTime(12, 0)));
        if (done)
            p->setExpirationDate(QDateTime(QDate(2026, 5, 1), QTime(12, 0)));
        return p;
    };
    project("late", 20, false)->addDelegateToUserObject(anna);
    project("early", 2, false);
    project("undated", 0, false);
    project("done early", 1, true);
    QStringList titles;
    for (auto *p : DBWorker::allProjectsSortDueDate())
        titles << p->title();
    // Open projects come first by due date, then those without one. The finished project is last
    // although its date, 1 June, is the earliest of all.
    EXPECT_EQ(titles, (QStringList{"early", "late", "undated", "done early"}));
    const auto withAnna =
        DBWorker::allProjectsSortDueDate(filterOf({on("Delegate", QVariantList{anna->identifier()})}));
    ASSERT_EQ(withAnna.size(), 1u);
    EXPECT_EQ(withAnna[0]->title(), QStringLiteral("late"));
}
