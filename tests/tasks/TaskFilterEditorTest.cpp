/*
 * Drives the task filter editor and checks it from three sides: the record it stores in the user
 * defaults, the record it hands to its reload callback, and what a second editor opened on the
 * same list shows. Handed-on records are also run through the inbox query to see which tasks they
 * let through. Texts made of the two marker characters are compared by code point, because the
 * same pair means "All" in one order and "None" in the other.
 */
#include "TaskFilterFixture.h"

#include "tasks/TaskFilterEditor.h"

namespace
{
QStringList titles(const QList<TaskFilterItem> &items)
{
    QStringList out;
    for (const TaskFilterItem &i : items)
        out << i.title;
    return out;
}
} // namespace

class TaskFilterEditorTest : public TaskFilterFixture
{
protected:
    // The editor of Inbox, opened as the button opens it, recording reloads.
    std::unique_ptr<TaskFilterEditor> open(int list = 0)
    {
        auto editor = std::make_unique<TaskFilterEditor>(list);
        // The list belongs to the fixture, so reloads from all editors opened in one test add up
        // in it. Opening and loading an editor adds none.
        editor->reloadBlock = [this](const QVariantMap &record) { reloads << record; };
        editor->fillItems();
        editor->load();
        return editor;
    }
    QStringList inboxTitles(const QVariantMap &record)
    {
        QStringList out;
        for (EntityTask *t : DBWorker::allInboxTasks(record))
            out << t->title();
        // Sorted so that the expected titles do not depend on the order the query returns.
        out.sort();
        return out;
    }
    QList<QVariantMap> reloads;
};

TEST_F(TaskFilterEditorTest, FixedPopUpsOfferTheirItemsAndValues)
{
    auto editor = open();
    EXPECT_EQ(titles(editor->items(TaskFilterEditor::Type)),
              (QStringList{"All", "ToDo", "Appointment", "Email/Call"}));
    EXPECT_EQ(titles(editor->items(TaskFilterEditor::Status)),
              (QStringList{"All", "Open", "In Progress", "Pending"}));
    EXPECT_EQ(titles(editor->items(TaskFilterEditor::Priority)),
              (QStringList{"All", "No Priority", "High", "Medium", "Low"}));
    // The stored value cannot be worked out from the index in one way for all pop-ups: Type at 2
    // stores 1 and Status at 3 stores 2, but Priority at 1 stores 3 and at 2 stores 0. An index
    // beyond the items stores the same marker as "All".
    struct Case {
        TaskFilterEditor::PopUp popUp;
        int index;
        QVariant stored;
    } cases[] = {
        {TaskFilterEditor::Type, 2, qint64(1)},     {TaskFilterEditor::Status, 3, qint64(2)},
        {TaskFilterEditor::Priority, 1, qint64(3)}, {TaskFilterEditor::Priority, 2, qint64(0)},
        {TaskFilterEditor::Location, 1, "#±"},      {TaskFilterEditor::Project, 0, "±#"},
        {TaskFilterEditor::Type, 9, "±#"}, // not among the items
    };
    for (const Case &c : cases) {
        editor->changePopUp(c.popUp, c.index);
        const QString key = TaskFilterEditor::keyOf(c.popUp);
        EXPECT_EQ(storedValue(0, key.toLatin1()), c.stored) << key.toStdString() << " " << c.index;
        // Read back, the same item is selected (an index past the end selects "All").
        EXPECT_EQ(open()->shown().popUps[c.popUp], c.index < 9 ? c.index : 0) << key.toStdString();
    }
}

TEST_F(TaskFilterEditorTest, AllStillMarksTheListFiltered)
{
    auto editor = open();
    editor->changePopUp(TaskFilterEditor::Category, 0);
    // Choosing "All" does not switch the list's filter off: the marker is stored for the key and
    // the record as a whole is enabled.
    EXPECT_EQ(storedRecord(0).value("Enabled"), QVariant(1));
    EXPECT_EQ(codePoints(storedValue(0, "Category")), (QList<uint>{0xB1, 0x23}));
    ASSERT_EQ(reloads.size(), 1);
    EXPECT_EQ(reloads.last(), storedRecord(0));
}

TEST_F(TaskFilterEditorTest, NoneInLocationKeepsOnlyTasksWithoutOne)
{
    auto editor = open();
    editor->changePopUp(TaskFilterEditor::Location, 1);
    EXPECT_EQ(codePoints(storedValue(0, "Location")), (QList<uint>{0x23, 0xB1}));
    ASSERT_EQ(reloads.size(), 1);
    // The fixture gives only one of its two tasks a location, so "None" leaves the other.
    EXPECT_EQ(inboxTitles(reloads.last()), QStringList{"Plain"});
    // The record of the office: by position, not by title.
    editor->changePopUp(TaskFilterEditor::Location, 2);
    EXPECT_EQ(inboxTitles(reloads.last()), QStringList{"Located"});
}

TEST_F(TaskFilterEditorTest, RepeatedTitlesStayApartByPosition)
{
    auto *first = store()->create<EntityProject>();
    first->setTitle("Launch");
    auto *second = store()->create<EntityProject>();
    second->setTitle("Launch");
    auto *third = store()->create<EntityProject>();
    third->setTitle("Launch");
    plain->setProject(third);
    ASSERT_TRUE(store()->save().ok());
    auto editor = open();
    const QList<TaskFilterItem> &items = editor->items(TaskFilterEditor::Project);
    // Two fixed items come first, so three projects make five items and take positions 2 to 4.
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(QSet<QString>({items[2].title, items[3].title, items[4].title}).size(), 3)
        << "titles shown apart";
    // Looked up by record, because the titles are equal and nothing here fixes the order in which
    // the three projects are listed.
    const int thirdAt = int(
        std::find_if(items.begin(), items.end(), [&](const TaskFilterItem &i) { return i.record == third; }) -
        items.begin());
    editor->changePopUp(TaskFilterEditor::Project, thirdAt);
    // What is stored is the record's identifier, so the choice does not depend on the title or on
    // the position in the pop-up.
    EXPECT_EQ(storedValue(0, "Project"), QVariant(third->identifier()));
    EXPECT_EQ(inboxTitles(reloads.last()), QStringList{"Plain"});
    EXPECT_EQ(open()->shown().popUps[TaskFilterEditor::Project], thirdAt);
}

TEST_F(TaskFilterEditorTest, ReferencesOfDeletedRecordsSelectAllAndAreDropped)
{
    auto *gone = store()->create<EntityProject>();
    gone->setTitle("Gone");
    auto *anna = contact("Anna");
    auto *bert = contact("Bert");
    ASSERT_TRUE(store()->save().ok());
    auto editor = open();
    editor->changePopUp(TaskFilterEditor::Project, 2);
    editor->pickListDone(TaskFilterEditor::Delegate, {anna->identifier(), bert->identifier()}, false);
    // The records are deleted only after the filter has stored their identifiers, so the next
    // editor loads a record that names a project and a contact which no longer exist.
    store()->deleteRecord(gone);
    store()->deleteRecord(bert);
    ASSERT_TRUE(store()->save().ok());
    auto again = open();
    EXPECT_EQ(again->shown().popUps[TaskFilterEditor::Project], 0);
    // Only the dead reference goes: Anna stays chosen although Bert was stored beside her.
    EXPECT_EQ(again->shown().chosen[TaskFilterEditor::Delegate], QStringList{anna->identifier()});
}

TEST_F(TaskFilterEditorTest, PickListsStoreAnyAListOrNone)
{
    auto editor = open();
    editor->pickListDone(TaskFilterEditor::Delegate, {}, true);
    EXPECT_EQ(codePoints(storedValue(0, "Delegate")), (QList<uint>{0xB1, 0x23}));
    editor->pickListDone(TaskFilterEditor::Company, {}, false);
    // No contact chosen is stored as an empty list, which is distinct from the text marker that
    // stands for all of them.
    EXPECT_EQ(storedValue(0, "Company"), QVariant(QVariantList{}));
    EXPECT_EQ(storedRecord(0).value("Enabled"), QVariant(1));
    EXPECT_EQ(reloads.size(), 2);
    // The first letter is U+0421, the Cyrillic capital that looks like a Latin C. Typing "Choose"
    // on a Latin keyboard gives a different string, and the comparison would fail.
    const QString choose = QString(QChar(0x0421)) + "hoose";
    struct Case {
        bool all;
        int count;
        QString title;
    } cases[] = {
        {true, 0, "All"},
        {true, 4, "All"},
        {false, 0, "None"},
        {false, 1, choose + " 1 item"},
        {false, 3, choose + " 3 items"},
    };
    // The flag outranks the count, so four chosen items still read "All" when it is set.
    for (const Case &c : cases)
        EXPECT_EQ(TaskFilterEditor::pickListTitle(c.all, c.count), c.title) << c.count;
    EXPECT_EQ(TaskFilterEditor::pickListTitle(false, 3).at(0).unicode(), 0x0421);
}

TEST_F(TaskFilterEditorTest, PeriodLoadsMarkersAndDatesAndClears)
{
    auto editor = open();
    // The first-run record: "±#" and "±#" show the first launch and now.
    EXPECT_EQ(editor->shown().from, firstRun);
    EXPECT_EQ(editor->shown().to, now);
    const QDateTime from(QDate(2026, 5, 1), QTime(8, 0));
    editor->changeFrom(from);
    // A second condition besides the period, so that clearing the period can be seen to leave the
    // list filtered.
    editor->changePopUp(TaskFilterEditor::Status, 1);
    EXPECT_EQ(storedValue(0, "Period", "From"), QVariant(from));
    EXPECT_EQ(storedValue(0, "Period", "Enabled"), QVariant(1));
    EXPECT_EQ(open()->shown().from, from);
    editor->clearPeriod();
    EXPECT_EQ(editor->shown().from, firstRun);
    EXPECT_EQ(editor->shown().to, now);
    EXPECT_EQ(storedValue(0, "Period", "Enabled"), QVariant(0));
    EXPECT_EQ(codePoints(storedValue(0, "Period", "To")), (QList<uint>{0xB1, 0x23}));
    EXPECT_EQ(storedRecord(0).value("Enabled"), QVariant(1)) << "still filtered by Status";
    // One reload for each of the three changes: the start date, the status and the clearing.
    // Opening another editor to read back adds none.
    EXPECT_EQ(reloads.size(), 3);
}

TEST_F(TaskFilterEditorTest, WithoutARecordNothingIsStored)
{
    QVariantMap all = FilterRecord::firstRunTaskFilters();
    // The other lists keep their records, so list 3 is the only one the editor finds nothing for.
    all.remove("3");
    UserDefaults::standard().setValue("TaskFilters", all);
    auto editor = open(3);
    // Without a record both ends of the period show the current time; the first launch is shown
    // only when a record holds the marker.
    EXPECT_EQ(editor->shown().from, now);
    EXPECT_EQ(editor->shown().to, now);
    EXPECT_TRUE(editor->enabledRowKeys().isEmpty());
    editor->changeTitle("a");
    editor->changePopUp(TaskFilterEditor::Type, 1);
    editor->changeFrom(now.addDays(-2));
    // The whole map is compared, so neither a new record for list 3 nor a change to another list
    // would go unnoticed.
    EXPECT_EQ(UserDefaults::standard().dictionaryForKey("TaskFilters"), all);
    // Text and pop-up changes still hand the (empty) record on; a date does not.
    ASSERT_EQ(reloads.size(), 2);
    EXPECT_TRUE(reloads.last().isEmpty());
}

TEST_F(TaskFilterEditorTest, EveryKeyOfTheFirstRunRecordHasARow)
{
    auto editor = open(6);
    // The counterpart of the test above: with a first-run record every row is enabled, without one
    // none is.
    EXPECT_EQ(editor->enabledRowKeys(), TaskFilterEditor::rowKeys());
    EXPECT_FALSE(TaskFilterEditor::rowKeys().contains("Tags"));
}
