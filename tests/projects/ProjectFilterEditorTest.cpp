/*
 * Checks the editor of the projects filter against the dictionary it keeps in the user defaults.
 * Each test starts from the first-run filter; open() builds an editor, fills its items and loads
 * that dictionary. A change then writes the matching entry and reports the whole filter through a
 * callback, whose calls are collected in told. Opening a second editor shows whether a stored
 * value finds its way back to the same selection.
 */
#include "ProjectsFixture.h"

#include "platform/UserDefaults.h"
#include "projects/ProjectFilterEditor.h"
#include "store/FilterRecord.h"
#include "tasks/TaskFilterEditor.h"

namespace
{
class ProjectFilterEditorTest : public ProjectsFixture
{
protected:
    void SetUp() override
    {
        ProjectsFixture::SetUp();
        // A fixed date, because the editor shows it as the start of the period again once the
        // period has been cleared.
        UserDefaults::standard().setValue(QStringLiteral("FirstRun"), firstRun);
        UserDefaults::standard().setValue(QStringLiteral("ProjectsFilters"),
                                          FilterRecord::firstRun(FilterRecord::Kind::Projects).toMap());
    }
    // The callback is set before loading, so a report made by the loading itself would land in
    // told as well. All editors of a test report into that one list.
    std::unique_ptr<ProjectFilterEditor> open()
    {
        auto editor = std::make_unique<ProjectFilterEditor>();
        editor->changeDataFilterProjects = [this](const QVariantMap &filter) { told << filter; };
        editor->fillItems();
        editor->load();
        return editor;
    }
    // Reads the defaults at each call, so it shows what has really been written and not what an
    // editor holds.
    static QVariantMap stored()
    {
        return UserDefaults::standard().dictionaryForKey(QStringLiteral("ProjectsFilters"));
    }
    // The filter keeps its entries as a list of maps under "Array", each named by its "Key". A key
    // that is not found gives an empty map, whose values then fail the comparison.
    static QVariantMap entry(const char *key)
    {
        for (const QVariant &e : stored().value(QStringLiteral("Array")).toList())
            if (e.toMap().value(QStringLiteral("Key")).toString() == QLatin1String(key))
                return e.toMap();
        return {};
    }
    static QStringList titles(const QList<TaskFilterItem> &items)
    {
        QStringList out;
        for (const TaskFilterItem &i : items)
            out << i.title;
        return out;
    }

    // With a fraction of a second that the shown date drops.
    const QDateTime firstRun{QDate(2024, 4, 2), QTime(9, 15, 30, 250)};
    QList<QVariantMap> told;
};
} // namespace

TEST_F(ProjectFilterEditorTest, TheFirstRunFilterLoadsWithoutWriting)
{
    const QVariantMap before = stored();
    auto editor = open();
    const ProjectFilterEditor::Shown &shown = editor->shown();
    EXPECT_TRUE(shown.title.isEmpty());
    for (int p : shown.popUps)
        EXPECT_EQ(p, 0);
    // The stored date ends in 30.250 seconds and is shown as 30.
    EXPECT_EQ(shown.from, QDateTime(QDate(2024, 4, 2), QTime(9, 15, 30)));
    EXPECT_EQ(shown.to, at(2024, 5, 2, 10));
    EXPECT_TRUE(shown.selectedAll);
    EXPECT_EQ(TaskFilterEditor::pickListTitle(shown.selectedAll, int(shown.chosen.size())), "All");
    EXPECT_EQ(stored(), before);
    EXPECT_TRUE(told.isEmpty());
    EXPECT_EQ(titles(editor->items(ProjectFilterEditor::Status)),
              (QStringList{"All", "Open", "In Progress", "Pending", "Done"}));
    EXPECT_EQ(titles(editor->items(ProjectFilterEditor::Priority)),
              (QStringList{"All", "No Priority", "High", "Medium", "Low"}));
}

TEST_F(ProjectFilterEditorTest, EachChangeIsStoredAtOnceAndTold)
{
    auto editor = open();
    editor->changeTitle("a");
    editor->changeTitle("ab");
    // Two changes to one field give two reports; they are not gathered into one.
    ASSERT_EQ(told.size(), 2);
    EXPECT_EQ(entry("Title").value("Value"), "ab");
    EXPECT_EQ(entry("Title").value("Enabled"), 1);
    EXPECT_EQ(stored().value("Enabled"), 1);
    EXPECT_EQ(told.last(), stored());

    // The stored number is not the position. For a status it is one less, as "All" comes first;
    // "No Priority" at position 1 is stored as 3 and "High" at 2 as 0. "All" itself is stored as a
    // text.
    const struct {
        ProjectFilterEditor::PopUp popUp;
        const char *key;
        int index;
        QVariant value;
    } cases[] = {
        {ProjectFilterEditor::Priority, "Priority", 1, qint64(3)}, // No Priority
        {ProjectFilterEditor::Priority, "Priority", 2, qint64(0)}, // High
        {ProjectFilterEditor::Status, "Status", 1, qint64(0)},     // Open
        {ProjectFilterEditor::Status, "Status", 4, qint64(3)},     // Done
        {ProjectFilterEditor::Status, "Status", 0, QString::fromUtf8("\u00b1#")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        editor->changePopUp(c.popUp, c.index);
        EXPECT_EQ(entry(c.key).value("Value"), c.value);
        EXPECT_EQ(entry(c.key).value("Enabled"), 1);
        // "All" again keeps the filter on.
        EXPECT_EQ(stored().value("Enabled"), 1);
        // A new editor has to turn the stored value back into the position it was chosen by.
        EXPECT_EQ(open()->shown().popUps[c.popUp], c.index);
    }
}

TEST_F(ProjectFilterEditorTest, CategoriesByPositionAndAStaleOneShowsAll)
{
    category("Home", 1);
    EntityCategory *second = category("Home", 2);
    EntityCategory *gone = category("Old", 3);
    auto editor = open();
    EXPECT_EQ(titles(editor->items(ProjectFilterEditor::Category)), (QStringList{"All", "Home", "Home ", "Old"}));
    editor->changePopUp(ProjectFilterEditor::Category, 2);
    // The id is stored, not the title, which keeps the two categories called Home apart.
    EXPECT_EQ(entry("Category").value("Value"), DBWorker::getIdFromObject(second));

    editor->changePopUp(ProjectFilterEditor::Category, 3);
    // Deleted after it was chosen, so the filter now holds an id that no longer leads to a
    // category.
    store()->deleteRecord(gone);
    const QVariantMap before = stored();
    EXPECT_EQ(open()->shown().popUps[ProjectFilterEditor::Category], 0);
    // Shown as "All", still stored until changed.
    EXPECT_EQ(stored(), before);
}

TEST_F(ProjectFilterEditorTest, ContactsNoneAllOrTheTicked)
{
    EntityContacts *anna = contact("Anna", "Berg");
    EntityContacts *mia = contact("Mia", "Laurent");
    auto editor = open();
    // Nothing ticked is a choice of its own and is stored as an empty list, unlike "All".
    editor->pickListDone({}, false);
    EXPECT_EQ(entry("Delegate").value("Value").toList(), QVariantList{});
    EXPECT_EQ(TaskFilterEditor::pickListTitle(editor->shown().selectedAll, 0), "None");
    // With the flag for all set, the ids passed along are not stored; the same text as for "All"
    // in the popups is written instead.
    editor->pickListDone({DBWorker::getIdFromObject(anna), DBWorker::getIdFromObject(mia)}, true);
    EXPECT_EQ(entry("Delegate").value("Value"), QString::fromUtf8("\u00b1#"));
    editor->pickListDone({DBWorker::getIdFromObject(mia)}, false);
    EXPECT_EQ(entry("Delegate").value("Value").toList(), QVariantList{DBWorker::getIdFromObject(mia)});
    EXPECT_EQ(open()->shown().chosen, QStringList{DBWorker::getIdFromObject(mia)});
    // One report for each of the three picks; the editor opened just above to read the filter back
    // adds none.
    EXPECT_EQ(told.size(), 3);
}

TEST_F(ProjectFilterEditorTest, PeriodBoundsToTheSecondAndClear)
{
    auto editor = open();
    // The 900 milliseconds are dropped before storing, and setting one bound is enough to enable
    // the period.
    editor->changeFrom(QDateTime(QDate(2024, 4, 10), QTime(8, 0, 5, 900)));
    EXPECT_EQ(entry("Period").value("From").toDateTime(), QDateTime(QDate(2024, 4, 10), QTime(8, 0, 5)));
    EXPECT_EQ(entry("Period").value("Enabled"), 1);
    editor->changeTo(at(2024, 4, 20));
    EXPECT_EQ(entry("Period").value("To").toDateTime(), at(2024, 4, 20));
    EXPECT_EQ(told.size(), 2);

    // Clearing disables the period and empties both bounds, but the filter as a whole stays
    // enabled. The editor then shows the same dates as after the first run.
    editor->clearPeriod();
    EXPECT_EQ(entry("Period").value("Enabled"), 0);
    EXPECT_EQ(entry("Period").value("From"), QString::fromUtf8("\u00b1#"));
    EXPECT_EQ(entry("Period").value("To"), QString::fromUtf8("\u00b1#"));
    EXPECT_EQ(stored().value("Enabled"), 1);
    EXPECT_EQ(editor->shown().from, QDateTime(QDate(2024, 4, 2), QTime(9, 15, 30)));
    EXPECT_EQ(editor->shown().to, at(2024, 5, 2, 10));
}

TEST_F(ProjectFilterEditorTest, AMissingFilterStoresNothingYetTheListIsTold)
{
    // With the dictionary gone there is no entry for a change to go into, and the editor must not
    // create one.
    UserDefaults::standard().remove(QStringLiteral("ProjectsFilters"));
    auto editor = open();
    editor->changeTitle("x");
    editor->changeFrom(at(2024, 4, 1));
    EXPECT_TRUE(stored().isEmpty());
    // Two changes lead to a single report here, while with a filter in place each of them is
    // reported.
    EXPECT_EQ(told.size(), 1);
}
