/*
 * Checks the pop-up fields of the task editor, for the new-task window and the panel, against an
 * in-memory task. A typical test builds records or fake calendars, sets up the shared task, fills
 * a pop-up, then compares its items, selection, preview text and row height. It then chooses items
 * by position and reads the result back from the task, so both directions between task and pop-up
 * are covered. Filling comes before choosing, and anything the fill depends on, such as dates,
 * calendar access or the stored calendar choice, has to be set before it.
 */
#include "../model/ModelFixture.h"

#include "model/QMTask.h"
#include "platform/UserDefaults.h"
#include "recurrence/RepeatPickerModel.h"
#include "store/EntityCategory.h"
#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/EntityProject.h"
#include "support/ScriptedAlerts.h"
#include "task_editor/TaskFieldPopups.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMString.h"

namespace
{
// Tests that loop over this array state behaviour common to both editors; where the two differ,
// the expectation branches on the kind inside the loop.
const TaskEditorKind kinds[] = {TaskEditorKind::NewTask, TaskEditorKind::Panel};

QString kindName(TaskEditorKind kind)
{
    return kind == TaskEditorKind::NewTask ? QStringLiteral("new task") : QStringLiteral("panel");
}

// Fixture holding the one task and the one repeat picker that the pop-ups under test work on, with
// helpers that create records and turn pop-up content into comparable text.
class TaskFieldPopupsTest : public ModelFixture
{
protected:
    // The returned object works on the fixture's own task, so a choice made through it is read
    // back from task directly. Editing is switched on unless the caller passes false, which the
    // tests of previews and collapsed rows do.
    std::unique_ptr<TaskFieldPopups> popups(TaskEditorKind kind, bool editing = true)
    {
        auto p = std::make_unique<TaskFieldPopups>(kind, task, picker);
        p->panelState().editing = editing;
        return p;
    }
    // The colour parts are fractions of powers of two, so they are held exactly in floating point.
    // The index does not decide the order in the pop-up by itself: Errands with index 7 is
    // expected ahead of Work with index 6.
    EntityCategory *category(const QString &title, int index)
    {
        auto *c = store()->create<EntityCategory>();
        c->setTitle(title);
        c->setIndex(index);
        c->setColorR(0.5);
        c->setColorG(0.25);
        c->setColorB(0.125);
        c->setColorA(1);
        return c;
    }
    EntityContacts *contact(const QString &first, const QString &last, EntityCompany *company = nullptr)
    {
        auto *c = store()->create<EntityContacts>();
        c->setFirstName(first);
        c->setLastName(last);
        c->setCompany(company);
        return c;
    }
    EntityCompany *company(const QString &title)
    {
        auto *c = store()->create<EntityCompany>();
        c->setTitle(title);
        return c;
    }
    // Flattens a pop-up to one text per item, keeping positions intact: a separator becomes "---",
    // a heading is put in square brackets, and other items give their plain title. A vector index
    // here is therefore the same number that the change methods take.
    static std::vector<QString> titles(const PopUpContent &c)
    {
        std::vector<QString> out;
        for (const PopUpItem &item : c.items)
            out.push_back(item.kind == PopUpItem::Kind::Separator ? QStringLiteral("---")
                          : item.kind == PopUpItem::Kind::Heading ? "[" + item.title + "]"
                                                                  : item.title);
        return out;
    }
    // Chooses the fake's calendars by identifier; the choice names them by
    // their identifier texts.
    void chooseCalendars(const QStringList &ids)
    {
        QStringList texts;
        for (const QString &id : ids)
            for (const SystemCalendar &c : calendar.calendarList)
                if (c.identifier == id)
                    texts << CalendarEvent::identifierOfCalendar(c);
        // The stored choice is a single string with a Greek capital omega between the entries, so
        // this separator must match the one used where the setting is read. An identifier that
        // matches no calendar in the fake's list adds nothing.
        UserDefaults::standard().setValue(QStringLiteral("savedChooseCalendars"),
                                          texts.join(QString::fromUtf8("\u03a9")));
    }

    // Shared by the pop-ups of a test. Loops assign a fresh QMTask to it instead of declaring a
    // new one, which clears the previous pass while the object the pop-ups refer to stays the
    // same.
    QMTask task;
    // Outlives the pop-up objects made inside loops, so its state can carry over from one pass to
    // the next within a test.
    RepeatPickerModel picker;
};
} // namespace

// ---------------------------------------------------------------- category

TEST_F(TaskFieldPopupsTest, CategoryItemsSelectionAndPreviewWithAndWithoutSample)
{
    // The sample store offers no "None" item, so a task without a category previews as the first
    // category there and as "None" in the user store.
    struct Case {
        bool sample;
        std::vector<QString> items;
        QString preview; // of a task without category
    };
    const Case cases[] = {
        {false, {"None", "Errands", "Work"}, "None"},
        {true, {"Errands", "Work"}, "Errands"},
    };
    for (const Case &c : cases) {
        // Switching comes before the records are created, so that the two categories belong to the
        // store this case is about.
        StoreStacks::switchTo(c.sample ? StoreStacks::Sample : StoreStacks::User);
        category("Work", 6);
        category("Errands", 7);
        for (TaskEditorKind kind : kinds) {
            SCOPED_TRACE((kindName(kind) + (c.sample ? " sample" : "")).toStdString());
            task = QMTask();
            // Not editing, because the preview texts are what the panel shows in that mode.
            auto p = popups(kind, false);
            p->fillCategory();
            const PopUpContent &content = p->content(TaskRow::Category);
            EXPECT_EQ(titles(content), c.items);
            EXPECT_EQ(content.selected, 0);
            EXPECT_TRUE(content.items.front().circle.has_value());
            if (kind == TaskEditorKind::Panel) {
                EXPECT_EQ(p->preview().category, c.preview);
                if (!c.sample) {
                    EXPECT_EQ(p->preview().categoryColor, QMColor::colorNone());
                }
            }
            // Item 0 is no category outside the sample, the first one inside.
            p->changeCategory(0);
            EXPECT_EQ(task.category() ? task.category()->title() : QString(), c.sample ? "Errands" : "");
            // The last item is Work in both stores, though at different positions: 3 items give
            // position 2 in the user store, 2 items give position 1 in the sample.
            p->changeCategory(int(content.items.size()) - 1);
            EXPECT_EQ(task.category()->title(), "Work");
        }
        StoreStacks::closeAll();
    }
}

TEST_F(TaskFieldPopupsTest, CategoriesTitledAlikeEachGetTheirOwnItem)
{
    EntityCategory *first = category("Home", 6);
    EntityCategory *second = category("Home", 7);
    for (TaskEditorKind kind : kinds) {
        SCOPED_TRACE((kindName(kind)).toStdString());
        task = QMTask();
        task.setCategory(second);
        auto p = popups(kind);
        p->fillCategory();
        const PopUpContent &content = p->content(TaskRow::Category);
        // The second "Home" gets a trailing space, which keeps the two titles distinct. The
        // selection and both choices below must still reach the right record, so they cannot rest
        // on the category's own title.
        ASSERT_EQ(titles(content), (std::vector<QString>{"None", "Home", "Home "}));
        EXPECT_EQ(content.selected, 2);
        p->changeCategory(1);
        EXPECT_EQ(task.category(), first);
        p->changeCategory(2);
        EXPECT_EQ(task.category(), second);
    }
}

// ---------------------------------------------------------------- calendar

TEST_F(TaskFieldPopupsTest, NewTaskCalendarWithoutCalendarsIsADisabledNone)
{
    // No calendars are chosen in either case, so the pop-up is reduced to a disabled "None" both
    // times. What differs is the tool tip: missing access is reported first, otherwise the user is
    // pointed to the preferences.
    struct Case {
        bool access;
        QString toolTip;
    };
    const Case cases[] = {
        {false, "The app does not have access to the system calendar"},
        {true, "Choose calendars to sync with in Quillmate > Preferences"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.access);
        calendar.twoSources();
        calendar.access = c.access;
        task = QMTask();
        auto p = popups(TaskEditorKind::NewTask);
        p->fillCalendar();
        const PopUpContent &content = p->content(TaskRow::Calendar);
        EXPECT_EQ(titles(content), std::vector<QString>{"None"});
        EXPECT_FALSE(content.enabled);
        EXPECT_FALSE(content.showArrow);
        EXPECT_FALSE(content.items.front().circle.has_value());
        EXPECT_EQ(content.toolTip, c.toolTip);
        // The system's default still names the copy's calendar.
        EXPECT_EQ(task.typeCalendarID(), c.access ? "Work" : "");
    }
}

TEST_F(TaskFieldPopupsTest, CalendarsOfTwoSourcesAreGroupedUnderHeadings)
{
    calendar.twoSources();
    calendar.access = true;
    // Birthdays is chosen on purpose although it is read-only: it must be missing from the list
    // below.
    chooseCalendars({"work", "home", "errands", "birthdays"});
    auto p = popups(TaskEditorKind::NewTask);
    p->fillCalendar();
    const PopUpContent &content = p->content(TaskRow::Calendar);
    // Only writable chosen calendars; sources by title descending.
    ASSERT_EQ(titles(content),
              (std::vector<QString>{"[iCloud]", "Home", "Work", "---", "[On My Mac]", "Errands"}));
    EXPECT_TRUE(content.enabled);
    // The system's default is selected, named in the copy and remembered.
    EXPECT_EQ(content.selected, 2);
    EXPECT_EQ(task.typeCalendarID(), "Work");
    EXPECT_EQ(UserDefaults::standard().stringForKey("defaultCalendar"), "Work");
    // Headings and separators choose nothing; item i is always entry i.
    for (int heading : {0, 3, 4}) {
        p->changeCalendar(heading);
        EXPECT_EQ(task.typeCalendarID(), "Work");
    }
    // Positions count headings and separators too. The list is heading 0, Home 1, Work 2,
    // separator 3, heading 4, Errands 5, so 5 picks Errands and 1 picks Home.
    p->changeCalendar(5);
    EXPECT_EQ(task.typeCalendarID(), "Errands");
    p->changeCalendar(1);
    EXPECT_EQ(task.typeCalendarID(), "Home");
}

TEST_F(TaskFieldPopupsTest, DefaultCalendarMustBeAmongTheChosenOnes)
{
    calendar.twoSources();
    calendar.access = true;
    chooseCalendars({"home"});
    // The remembered default names a calendar that exists but was not chosen. The fill must then
    // select nothing (-1) and leave the task's calendar empty, not fall back to Home.
    UserDefaults::standard().setValue("defaultCalendar", "Work");
    auto p = popups(TaskEditorKind::NewTask);
    p->fillCalendar();
    EXPECT_EQ(titles(p->content(TaskRow::Calendar)), (std::vector<QString>{"[iCloud]", "Home"}));
    EXPECT_EQ(p->content(TaskRow::Calendar).selected, -1);
    EXPECT_TRUE(task.typeCalendarID().isEmpty());
}

TEST_F(TaskFieldPopupsTest, PanelCalendarShowsTheCopysCalendar)
{
    calendar.twoSources();
    calendar.access = true;
    chooseCalendars({"work", "home"});
    struct Case {
        QString typeCalendarID;
        int selected;
        QString preview;
    };
    // Home is item 1 because the source heading takes position 0. An empty title and a title that
    // matches no listed calendar are treated alike: no selection, and "None" in the preview.
    const Case cases[] = {{"Home", 1, "Home"}, {"", -1, "None"}, {"Gone", -1, "None"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typeCalendarID.toStdString());
        task = QMTask();
        task.setTypeCalendarID(c.typeCalendarID);
        auto p = popups(TaskEditorKind::Panel, false);
        p->fillCalendar();
        EXPECT_EQ(p->content(TaskRow::Calendar).selected, c.selected);
        EXPECT_EQ(p->preview().calendar, c.preview);
        EXPECT_TRUE(p->content(TaskRow::Calendar).enabled);
    }
    // The panel never disables its pop-up; without access it says why.
    calendar.access = false;
    // A new object is needed for empty items to mean something, since the earlier ones were
    // already filled while access was granted.
    auto p = popups(TaskEditorKind::Panel);
    p->fillCalendar();
    EXPECT_TRUE(p->content(TaskRow::Calendar).items.empty());
    EXPECT_EQ(p->content(TaskRow::Calendar).toolTip, "The app does not have access to the system calendar");
}

TEST_F(TaskFieldPopupsTest, CalendarIdentifiersOfWritableAndReadOnlyCalendars)
{
    calendar.twoSources();
    calendar.access = true;
    chooseCalendars({"work"});
    // Copied while access is still on; the read-only calendar is the fourth in the fake's list and
    // is not among the chosen ones.
    const SystemCalendar birthdays = calendar.calendarList[3];
    const QString readOnly = CalendarEvent::identifierOfCalendar(birthdays);
    // A read-only calendar is identified by title, a marker and its system identifier, whereas a
    // writable one is identified by its title alone, here "Work". The longer form is resolved
    // without the calendar having been chosen.
    EXPECT_EQ(readOnly, QString::fromUtf8("Birthdays[<\u00b1>]birthdays"));
    EXPECT_EQ(CalendarEvent::calendarOfIdentifier(readOnly)->identifier, "birthdays");
    EXPECT_EQ(CalendarEvent::calendarOfIdentifier("Work")->identifier, "work");
    // A writable calendar is found by title among the chosen ones only.
    EXPECT_FALSE(CalendarEvent::calendarOfIdentifier("Home").has_value());
    EXPECT_FALSE(CalendarEvent::calendarOfIdentifier("").has_value());
    // Without access even the chosen calendar that was found a moment ago gives no result, and
    // there is no default calendar either.
    calendar.access = false;
    EXPECT_FALSE(CalendarEvent::calendarOfIdentifier("Work").has_value());
    EXPECT_FALSE(CalendarEvent::getDefaultAccessCalendar().has_value());
}

// ---------------------------------------------------------------- enumerations

TEST_F(TaskFieldPopupsTest, TypeChangeClearsDatesAndAlertsInEitherEditor)
{
    for (TaskEditorKind kind : kinds) {
        // Type 1 is the type the task already has, so this also pins down that choosing the
        // current type again clears the dates and alerts just as a real change does.
        for (int type : {0, 1, 2}) {
            SCOPED_TRACE((kindName(kind) + QString::number(type)).toStdString());
            task = QMTask();
            task.setType(TaskType::Appointment);
            task.setStartDate(at(2024, 5, 3, 9));
            task.setDueDate(at(2024, 5, 3, 10));
            task.setAlert(at(2024, 5, 3, 8));
            task.setSecondAlert(at(2024, 5, 3, 8, 30));
            auto p = popups(kind);
            p->fillType();
            EXPECT_EQ(p->content(TaskRow::Type).selected, 1);
            p->changeType(type);
            EXPECT_EQ(task.type(), taskTypeFromNumber(type));
            EXPECT_FALSE(task.startDate().isValid());
            EXPECT_FALSE(task.dueDate().isValid());
            EXPECT_FALSE(task.alert().isValid());
            EXPECT_FALSE(task.secondAlert().isValid());
            // The window shows its start picker for types 0 and 1 and hides it for type 2. The
            // panel is checked through its preview, whose title sits at the same position as the
            // type number.
            if (kind == TaskEditorKind::NewTask)
                EXPECT_EQ(p->startPickerVisible(), type != 2);
            else
                EXPECT_EQ(p->preview().type, TaskFieldPopups::typeTitles()[type]);
        }
    }
}

TEST_F(TaskFieldPopupsTest, StatusAndPriorityChoices)
{
    for (TaskEditorKind kind : kinds) {
        SCOPED_TRACE((kindName(kind)).toStdString());
        task = QMTask();
        task.setStatus(TaskStatus::InProgress);
        task.setPriority(TaskPriority::High);
        auto p = popups(kind);
        p->fillStatus();
        p->fillPriority();
        // The new-task window leaves item 0; the panel shows the copy's values.
        EXPECT_EQ(p->content(TaskRow::Status).selected, kind == TaskEditorKind::Panel ? 1 : 0);
        EXPECT_EQ(p->content(TaskRow::Priority).selected, kind == TaskEditorKind::Panel ? 1 : 0);
        // Choosing Done also stamps an expiration date and ticks the check box. Moving on to
        // Pending unticks it again, so the box follows the status in both directions.
        p->changeStatus(3);
        EXPECT_EQ(task.status(), TaskStatus::Done);
        EXPECT_TRUE(task.expirationDate().isValid());
        EXPECT_TRUE(p->checkBoxDone());
        p->changeStatus(2);
        EXPECT_EQ(task.status(), TaskStatus::Pending);
        EXPECT_FALSE(p->checkBoxDone());
        p->changePriority(3);
        EXPECT_EQ(task.priority(), TaskPriority::Low);
        p->changePriority(0);
        EXPECT_EQ(task.priority(), TaskPriority::None);
    }
}

TEST_F(TaskFieldPopupsTest, PanelRowHeightsFollowModeAndWritability)
{
    struct Case {
        bool editing, writable;
        int priority;
        double type, priorityRow;
    };
    // Editing gives the rows their height of 40 even when the event is not writable. Outside
    // editing a writable event keeps them, except that the priority row collapses for number 3 and
    // stays for number 1. Neither editing nor writable collapses all of them, whatever the
    // priority.
    const Case cases[] = {
        {true, false, 3, 40, 40}, {false, true, 3, 40, 0}, {false, true, 1, 40, 40}, {false, false, 1, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(QString("%1 %2 %3").arg(c.editing).arg(c.writable).arg(c.priority).toStdString());
        task = QMTask();
        task.setPriority(taskPriorityFromNumber(c.priority));
        auto p = popups(TaskEditorKind::Panel, c.editing);
        p->panelState().allowsModifyEvent = c.writable;
        p->fillAll();
        EXPECT_EQ(p->rowHeights().at(TaskRow::Type), c.type);
        EXPECT_EQ(p->rowHeights().at(TaskRow::Category), c.type);
        EXPECT_EQ(p->rowHeights().at(TaskRow::Status), c.type);
        EXPECT_EQ(p->rowHeights().at(TaskRow::Priority), c.priorityRow);
        // The task has no project, so this row has height only while editing; being writable is
        // not enough.
        EXPECT_EQ(p->rowHeights().at(TaskRow::Project), c.editing ? 40 : 0);
    }
}

// ---------------------------------------------------------------- records

TEST_F(TaskFieldPopupsTest, ProjectOutsideTheTasksDatesIsRefused)
{
    // Early ends on 30 April 2024 while the task below starts on 6 May, so assigning it breaks the
    // date rule. Open has no dates and therefore nothing to conflict with.
    auto *early = store()->create<EntityProject>();
    early->setTitle("Early");
    early->setStartDate(at(2024, 4, 1));
    early->setDueDate(at(2024, 4, 30));
    auto *open = store()->create<EntityProject>();
    open->setTitle("Open");
    for (TaskEditorKind kind : kinds) {
        SCOPED_TRACE((kindName(kind)).toStdString());
        // Created anew in each pass, so the count of shown alerts starts at zero for each editor.
        // The answer is queued before the choice that raises the alert.
        ScriptedAlerts alerts;
        alerts.answer(1000);
        task = QMTask();
        task.setStartDate(at(2024, 5, 6, 9));
        task.setDueDate(at(2024, 5, 6, 10));
        task.setProject(open);
        auto p = popups(kind);
        p->fillProject();
        // The panel lists every project once its pop-up is about to open.
        p->prepareProject();
        // The items are None, Early and Open, so position 2 is Open and position 1, chosen next,
        // is the project to be refused.
        EXPECT_EQ(p->content(TaskRow::Project).selected, 2);
        p->changeProject(1);
        ASSERT_EQ(alerts.shown().size(), 1);
        EXPECT_EQ(alerts.shown()[0].title, "Invalid Start Date");
        EXPECT_EQ(alerts.shown()[0].message, "Start Date can't be more than project Due Date!");
        // A refusal must undo both sides: the task keeps its former project and the pop-up goes
        // back to that project's item.
        EXPECT_EQ(task.project(), open);
        EXPECT_EQ(p->content(TaskRow::Project).selectedTitle(), "Open");
        p->changeProject(0);
        EXPECT_EQ(task.project(), nullptr);
        EXPECT_EQ(p->content(TaskRow::Project).selected, 0);
    }
}

TEST_F(TaskFieldPopupsTest, ContactsWithOneNameEachGetAnItem)
{
    EntityCompany *acme = company("Acme");
    contact("Anna", "Berg");
    // The two contacts differ only in their company, which the item title does not show.
    EntityContacts *second = contact("Anna", "Berg", acme);
    for (TaskEditorKind kind : kinds) {
        SCOPED_TRACE((kindName(kind)).toStdString());
        task = QMTask();
        task.setDelegateToUser(second);
        auto p = popups(kind);
        p->fillDelegate();
        p->prepareDelegate(); // the panel's pop-up about to open
        EXPECT_EQ(titles(p->content(TaskRow::Contacts)),
                  (std::vector<QString>{"None", "Anna Berg", "Anna Berg"}));
        // Selected by title: the first of the two.
        EXPECT_EQ(p->content(TaskRow::Contacts).selected, 1);
        // Choosing goes by position and not by title, so item 2 gives the second contact even
        // though item 1 reads the same.
        p->changeDelegate(2);
        EXPECT_EQ(task.delegateToUser(), second);
        p->changeDelegate(0);
        EXPECT_EQ(task.delegateToUser(), nullptr);
    }
}

// The panel's Delegate pop-up holds the delegate alone until it is about
// to open; then it lists every contact, and a choice is a position of that
// list. Its fills after a choice (and after Done) hold the delegate alone
// again. The new-task window lists them all at once.
TEST_F(TaskFieldPopupsTest, PanelDelegatePopUpListsTheContactsWhenAboutToOpen)
{
    EntityCompany *acme = company("Acme");
    // Created out of alphabetical order, so the sorted list expected below cannot come from the
    // order of creation.
    EntityContacts *zed = contact("Zed", "Young");
    EntityContacts *anna = contact("Anna", "Berg", acme);
    EntityContacts *cleo = contact("Cleo", "Park");
    const std::vector<QString> every{"None", "Anna Berg", "Cleo Park", "Zed Young"};
    const struct {
        const char *name;
        EntityContacts *delegate;
        std::vector<QString> filled;
        int selected;
    } cases[] = {
        {"with a delegate", zed, {"None", "Zed Young"}, 1},
        {"without", nullptr, {"None"}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        task = QMTask();
        task.setDelegateToUser(c.delegate);
        auto p = popups(TaskEditorKind::Panel);
        p->fillAll();
        EXPECT_EQ(titles(p->content(TaskRow::Contacts)), c.filled);
        EXPECT_EQ(p->content(TaskRow::Contacts).selected, c.selected);
        EXPECT_EQ(p->preview().contact, c.delegate ? "Zed Young" : "None");
        // After this call the list is complete and the selection is worked out again: Zed moves
        // from position 1 of the short list to position 3 of the full one.
        p->prepareDelegate();
        EXPECT_EQ(titles(p->content(TaskRow::Contacts)), every);
        EXPECT_EQ(p->content(TaskRow::Contacts).selected, c.delegate ? 3 : 0);
        p->changeDelegate(1);
        EXPECT_EQ(task.delegateToUser(), anna);
        // Choosing a contact also sets the task's company to that contact's company.
        EXPECT_EQ(task.company(), acme);
        EXPECT_EQ(titles(p->content(TaskRow::Contacts)), (std::vector<QString>{"None", "Anna Berg"}));
        EXPECT_EQ(p->content(TaskRow::Contacts).selected, 1);
        // Not listed yet: the position is still one of the whole list.
        p->fillDelegate();
        // The pop-up holds just None and Anna Berg at this point, so position 2 lies past its end.
        // It still means Cleo Park, the third entry of the full list.
        p->changeDelegate(2);
        EXPECT_EQ(task.delegateToUser(), cleo);
        p->changeDelegate(0);
        EXPECT_EQ(task.delegateToUser(), nullptr);
    }
    task = QMTask();
    auto window = popups(TaskEditorKind::NewTask);
    window->fillDelegate();
    EXPECT_EQ(titles(window->content(TaskRow::Contacts)), every);
}

TEST_F(TaskFieldPopupsTest, PanelDelegateFillBringsTheDelegatesCompany)
{
    EntityCompany *acme = company("Acme");
    company("Beta");
    EntityContacts *anna = contact("Anna", "Berg", acme);
    task.setDelegateToUser(anna);
    auto p = popups(TaskEditorKind::Panel, false);
    // The task was given a delegate but no company. Filling writes the delegate's company into the
    // task, even though the panel is not being edited, and the company pop-up and preview then
    // show it.
    p->fillAll();
    EXPECT_EQ(task.company(), acme);
    EXPECT_EQ(p->content(TaskRow::Company).selected, 1);
    EXPECT_EQ(p->preview().contact, "Anna Berg");
    EXPECT_EQ(p->preview().contactTitle, "Delegate to user");
    EXPECT_EQ(p->preview().company, "Acme");
    // Both rows stay visible outside editing because each has a value to show.
    EXPECT_EQ(p->rowHeights().at(TaskRow::Contacts), 40);
    EXPECT_EQ(p->rowHeights().at(TaskRow::Company), 40);
}

TEST_F(TaskFieldPopupsTest, ReadOnlyPanelShowsTheInvitationsOrganizer)
{
    EntityContacts *organizer = contact("Olga", "Meyer");
    struct Case {
        bool attendees;
        EntityContacts *contact;
        QString name;
        QString shown;
        bool button;
        bool image;
    };
    // A known contact gives its full name and an enabled button. A bare name is shown as text with
    // a picture but no button. With neither, the text is empty and there is no picture.
    const Case cases[] = {
        {true, organizer, "", "Olga Meyer", true, true},
        {true, nullptr, "boss@example.org", "boss@example.org", false, true},
        {true, nullptr, "", "", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        task = QMTask();
        auto p = popups(TaskEditorKind::Panel, false);
        p->panelState() = {false, false, c.attendees, c.contact, c.name};
        p->fillDelegate();
        EXPECT_EQ(p->preview().contactTitle, "Invitation from");
        EXPECT_EQ(p->preview().contact, c.shown);
        EXPECT_EQ(p->preview().contactButtonEnabled, c.button);
        EXPECT_EQ(p->preview().contactPhoto.has_value(), c.image);
        EXPECT_TRUE(p->content(TaskRow::Contacts).items.empty()); // left alone
        // With attendees the fill records no height for this row at all, which is different from
        // recording 0, as it does below when there are no attendees.
        EXPECT_EQ(p->rowHeights().count(TaskRow::Contacts), 0u);
    }
    auto p = popups(TaskEditorKind::Panel, false);
    p->panelState() = {false, false, false, nullptr, QString()};
    p->fillDelegate();
    EXPECT_EQ(p->rowHeights().at(TaskRow::Contacts), 0);
}

// ---------------------------------------------------------------- repeat

TEST_F(TaskFieldPopupsTest, RepeatRulesSelectTheirItems)
{
    // 2 May 2024 is a Thursday.
    struct Case {
        QString repeat;
        int panelItem;
    };
    // Items 1 to 6 are the presets and 8 is the custom item. With a Thursday start, BYDAY=TH says
    // the same as plain weekly and gives 2, while BYDAY=MO differs from the start day and gives 8.
    // COUNT=10 does not stop a daily rule from being item 1, but INTERVAL=3 fits no preset.
    const Case cases[] = {
        {"RRULE:FREQ=WEEKLY;BYDAY=TH", 2},
        {"RRULE:FREQ=WEEKLY", 2},
        {"RRULE:FREQ=WEEKLY;BYDAY=MO", 8},
        {"RRULE:FREQ=DAILY;INTERVAL=3", 8},
        {"RRULE:FREQ=DAILY;COUNT=10", 1},
        {"RRULE:FREQ=WEEKLY;INTERVAL=2", 3},
        {"RRULE:FREQ=MONTHLY;BYMONTHDAY=2", 4},
        {"RRULE:FREQ=YEARLY", 5},
        {"RRULE:FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", 6},
        {"X RRULE FREQ=DAILY", 1},
        // Texts that give no rule show "never" and never reach a classifier.
        {"", 0},
        {"FREQ=DAILY", 0},
        {"garbage", 0},
        {"X RRULE ", 0},
        {"RRULE:", 0},
    };
    const QStringList titles = TaskFieldPopups::repeatTitles(TaskEditorKind::Panel);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.repeat.toStdString());
        task = QMTask();
        task.setStartDate(at(2024, 5, 2, 9));
        task.setRepeat(c.repeat);
        auto p = popups(TaskEditorKind::Panel, false);
        p->fillRepeat();
        const PopUpContent &content = p->content(TaskRow::Repeat);
        ASSERT_EQ(content.items.size(), 9u);
        EXPECT_EQ(content.items[7].kind, PopUpItem::Kind::Separator);
        EXPECT_EQ(content.selected, c.panelItem);
        // A custom rule has no fixed title to show, so the preview carries the picker's
        // description of the rule, which requires the fill to have passed the rule on to the
        // picker.
        if (c.panelItem == 8) {
            EXPECT_FALSE(p->preview().repeat.isEmpty());
            EXPECT_EQ(p->preview().repeat, picker.recurrenceRuleToTextForUser());
        } else {
            EXPECT_EQ(p->preview().repeat, titles[c.panelItem]);
        }
    }
}

TEST_F(TaskFieldPopupsTest, RepeatItemTitlesAndEmptyPanelWithoutDates)
{
    const QString custom = QMString::localizedPicker("RecurrencePicker.textLabel.custom");
    // The two editors' titles for the custom item differ by one trailing space, so they are not
    // interchangeable in comparisons.
    EXPECT_EQ(TaskFieldPopups::repeatTitles(TaskEditorKind::NewTask).last(), custom + "... ");
    EXPECT_EQ(TaskFieldPopups::repeatTitles(TaskEditorKind::Panel).last(), custom + "...");
    task.setRepeat("RRULE:FREQ=DAILY");
    auto p = popups(TaskEditorKind::Panel);
    // The task has a rule but no dates, so the panel leaves the pop-up empty and records no row
    // height. Choosing an item then must not touch the existing rule.
    p->fillRepeat();
    EXPECT_TRUE(p->content(TaskRow::Repeat).items.empty());
    EXPECT_EQ(p->rowHeights().count(TaskRow::Repeat), 0u);
    p->changeRepeat(1);
    EXPECT_EQ(task.repeat(), "RRULE:FREQ=DAILY");
}

TEST_F(TaskFieldPopupsTest, ChoosingPresetsWritesTheirRules)
{
    for (TaskEditorKind kind : kinds) {
        SCOPED_TRACE((kindName(kind)).toStdString());
        task = QMTask();
        auto p = popups(kind);
        p->fillRepeat();
        // Without an occurrence date nothing happens.
        p->changeRepeat(2);
        EXPECT_TRUE(task.repeat().isEmpty());
        task.setStartDate(at(2024, 5, 2, 9));
        // Filled again because the first fill ran without a date; the preset rule is built once
        // there is a start date.
        p->fillRepeat();
        p->changeRepeat(2);
        EXPECT_TRUE(task.repeat().contains("FREQ=WEEKLY"));
        EXPECT_EQ(p->content(TaskRow::Repeat).selected, 2);
        // Classifying the rule just written must lead back to the item that was chosen, otherwise
        // the next fill would select a different one.
        EXPECT_EQ(p->classifyRepeat(), 2);
        p->changeRepeat(0);
        EXPECT_EQ(task.repeat(), "");
        EXPECT_EQ(p->content(TaskRow::Repeat).selected, 0);
    }
}

TEST_F(TaskFieldPopupsTest, CustomRuleConfirmedAndCancelled)
{
    for (TaskEditorKind kind : kinds) {
        SCOPED_TRACE((kindName(kind)).toStdString());
        task = QMTask();
        task.setStartDate(at(2024, 5, 2, 9));
        auto p = popups(kind);
        int opened = 0;
        // Counts the requests to open the picker. Choosing the custom item only asks for it; the
        // task's rule stays empty until the picker reports a result.
        p->openRepeatPicker = [&opened] { ++opened; };
        p->fillRepeat();
        p->changeRepeat(TaskFieldPopups::kCustomRepeatItem);
        EXPECT_EQ(opened, 1);
        EXPECT_TRUE(task.repeat().isEmpty());
        // OK with a rule equal to the daily preset.
        picker.customRepeatChanged("RRULE:FREQ=DAILY");
        EXPECT_EQ(task.repeat(), "RRULE:FREQ=DAILY");
        // The panel classifies the confirmed rule anew and lands on the daily preset, item 1,
        // while the new-task window stays on the custom item the user came from.
        EXPECT_EQ(p->content(TaskRow::Repeat).selected, kind == TaskEditorKind::Panel ? 1 : 8);

        // Cancel after changes keeps the rule and shows its item again.
        task.setRepeat("RRULE:FREQ=WEEKLY;BYDAY=MO");
        p->fillRepeat();
        p->changeRepeat(TaskFieldPopups::kCustomRepeatItem);
        // Changes the rule being worked on in the picker, so that cancelling has something to
        // discard. The task must still hold the Monday rule, which matches no preset for a
        // Thursday start and so selects item 8 in both editors.
        picker.frequencyChanged(3);
        picker.cancel();
        EXPECT_EQ(task.repeat(), "RRULE:FREQ=WEEKLY;BYDAY=MO");
        EXPECT_EQ(p->content(TaskRow::Repeat).selected, 8);
    }
}
