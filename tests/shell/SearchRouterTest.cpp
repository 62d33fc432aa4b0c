/*
 * Checks which sidebar row a found record belongs to, and that the main window goes there when a
 * result is clicked. The first tests call SearchRouter::route() directly with a fixed end of day.
 * The others post "ClickTableSearch" with the record and look at the list title, the expanded
 * groups and the records handed to the list. For that, the real lists are replaced through
 * ListRegistry before the window is created, so that the window builds the recording ones.
 */
#include "support/TaskValueArg.h"
#include "ShellFixture.h"

#include "platform/NotificationCenter.h"
#include "shell/main_window/OutlineViewExtended.h"
#include "shell/main_window/TabsViewController.h"
#include "shell/search/SearchRouter.h"
#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/EntityNote.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"

#include <QPointer>
#include <QTreeWidgetItem>
#include <optional>

namespace
{

// The values are the stored type numbers, as they are passed on to setType().
enum Type { ToDo = 0, Appointment = 1, EmailCall = 2 };

// Today is 2026-03-11 in the fixture; E is its 23:59:59.
const QDateTime E(QDate(2026, 3, 11), QTime(23, 59, 59));
QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute));
}

// One task and the sidebar row expected for it. An empty optional means that the setter is not
// called at all, so the date stays unset.
struct TaskCase {
    const char *name;
    TaskTypeArg type;
    TaskStatusArg status;
    bool someday;
    std::optional<QDateTime> start;
    std::optional<QDateTime> due;
    const char *row;
};

// Each list records the records it was asked to select.
class RecordingList : public TabsViewController
{
public:
    RecordingList(QWidget *parent, QList<Record *> *asked) : TabsViewController(parent), m_asked(asked) {}
    // Only notes the record and does not call the base class, so no real selection takes place.
    void selectItem(Record *record) override { m_asked->append(record); }

private:
    QList<Record *> *m_asked;
};

} // namespace

class SearchRouterTest : public ShellFixture
{
protected:
    void TearDown() override
    {
        // The window and its lists go before the base fixture is torn down, while the members they
        // point to still exist.
        delete window.data();
        ShellFixture::TearDown();
    }
    // Does not read the expected row, so callers that only need the record may leave it empty.
    EntityTask *task(const TaskCase &c)
    {
        auto *t = store()->create<EntityTask>();
        t->setTitle(QString::fromLatin1(c.name));
        t->setType(c.type);
        t->setStatus(c.status);
        t->setDueSomeDay(c.someday);
        if (c.start)
            t->setStartDate(*c.start);
        if (c.due)
            t->setDueDate(*c.due);
        return t;
    }
    // Must run before anything is posted, since it also creates the window that reacts. The title
    // is captured by value; it points to a string literal and so outlives the loop.
    void openWindowWithLists()
    {
        for (const char *title : {"Home", "Inbox", "Today", "Scheduled", "Someday", "Not Done", "Done",
                                  "People", "Companies", "Projects", "Notes", "Calendar"})
            ListRegistry::registerList(QString::fromLatin1(title),
                                       [this, title](QWidget *parent, EntityContactGroup *) {
                                           shown << QString::fromLatin1(title);
                                           return new RecordingList(parent, &asked);
                                       });
        window = new MainWindowController;
        window->show();
        QApplication::processEvents();
    }
    // Also false when the sidebar has no such row.
    bool expanded(const QString &group) const
    {
        QTreeWidgetItem *row = window->outlineViewListItem()->itemFor(SidebarItem{group});
        return row && row->isExpanded();
    }

    QPointer<MainWindowController> window;
    QList<Record *> asked;
    QStringList shown;
};

TEST_F(SearchRouterTest, TasksGoToTheListThatHoldsThem)
{
    const std::nullopt_t none = std::nullopt;
    // Done wins over someday, and someday over any date. E itself still counts as today, while 12
    // March 00:00 does not. Later starts go to "Scheduled" with a due date and to "Not Done"
    // without one. For calls the due date decides: started on 1 March but due on the 12th is
    // "Scheduled", while a start on the 20th with a due time on the 11th is "Today". A to-do
    // without a start stays in "Inbox" even if it is due later.
    const TaskCase cases[] = {
        {"todo without start", ToDo, 0, false, none, none, "Inbox"},
        {"todo without start, due later", ToDo, 1, false, none, at(20, 9), "Inbox"},
        {"appointment without start", Appointment, 0, false, none, none, "Today"},
        {"appointment today 23:59", Appointment, 0, false, at(11, 23, 59), none, "Today"},
        {"appointment at E exactly", Appointment, 0, false, E, at(12, 1), "Today"},
        {"appointment tomorrow 00:00 with due", Appointment, 0, false, at(12, 0), at(12, 1), "Scheduled"},
        {"appointment tomorrow without due", Appointment, 0, false, at(12, 0), none, "Not Done"},
        {"todo started last week", ToDo, 2, false, at(4, 9), none, "Today"},
        {"todo starting tomorrow without due", ToDo, 0, false, at(12, 9), none, "Not Done"},
        {"todo starting tomorrow with due", ToDo, 0, false, at(12, 9), at(13, 9), "Scheduled"},
        {"call due yesterday", EmailCall, 0, false, none, at(10, 9), "Today"},
        {"call without any date", EmailCall, 0, false, none, none, "Today"},
        {"call due tomorrow", EmailCall, 0, false, at(1, 9), at(12, 9), "Scheduled"},
        {"call started later, due today", EmailCall, 0, false, at(20, 9), at(11, 18), "Today"},
        {"someday todo with dates", ToDo, 0, true, at(1, 9), at(2, 9), "Someday"},
        {"someday call due tomorrow", EmailCall, 1, true, none, at(12, 9), "Someday"},
        {"done todo", ToDo, 3, false, none, none, "Done"},
        {"done someday appointment", Appointment, 3, true, at(20, 9), at(21, 9), "Done"},
        {"done call", EmailCall, 3, false, none, at(1, 9), "Done"},
    };
    for (const TaskCase &c : cases) {
        // The end of the day is passed in, so the result does not depend on the clock.
        const SearchRoute r = SearchRouter::route(task(c), E);
        EXPECT_EQ(r.group, "Tasks") << c.name;
        EXPECT_EQ(r.row, QString::fromLatin1(c.row)) << c.name;
    }
}

TEST_F(SearchRouterTest, OtherRecordsAndNothing)
{
    // The group is the parent row to expand. It is empty for projects and notes, whose rows stand
    // outside any group.
    EXPECT_EQ(SearchRouter::route(store()->create<EntityContacts>(), E), (SearchRoute{"Contacts", "People"}));
    EXPECT_EQ(SearchRouter::route(store()->create<EntityCompany>(), E),
              (SearchRoute{"Contacts", "Companies"}));
    EXPECT_EQ(SearchRouter::route(store()->create<EntityProject>(), E), (SearchRoute{"", "Projects"}));
    EXPECT_EQ(SearchRouter::route(store()->create<EntityNote>(), E), (SearchRoute{"", "Notes"}));
    EXPECT_FALSE(SearchRouter::route(nullptr, E).isValid());
    // A category has no list of its own, so its route is as invalid as that of a null record.
    EXPECT_FALSE(SearchRouter::route(store()->insert(StoreEntity::Category), E).isValid());
    Record *gone = store()->create<EntityProject>();
    store()->deleteRecord(gone);
    EXPECT_FALSE(SearchRouter::route(gone, E).isValid()) << "a deleted record is not shown";
}

TEST_F(SearchRouterTest, FoundRecordSelectsItsRowAndAsksTheList)
{
    openWindowWithLists();
    auto *contact = store()->create<EntityContacts>();
    // The group has to start collapsed, or finding it expanded afterwards would prove nothing.
    ASSERT_FALSE(expanded("Contacts"));
    NotificationCenter::defaultCenter().post("ClickTableSearch", QVariant::fromValue(contact));
    EXPECT_TRUE(expanded("Contacts"));
    EXPECT_EQ(window->listTitle(), "People");
    // Exactly one request, so the list is not asked twice for one click.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first(), contact);

    auto *project = store()->create<EntityProject>();
    // Remembered instead of assumed, since the test only needs this state to stay as it was.
    const bool tasksExpanded = expanded("Tasks");
    NotificationCenter::defaultCenter().post("ClickTableSearch", QVariant::fromValue(project));
    EXPECT_EQ(window->listTitle(), "Projects");
    EXPECT_EQ(expanded("Tasks"), tasksExpanded) << "a project expands nothing";
    EXPECT_EQ(asked.last(), project);

    // Starts tomorrow and has no due date, so the route is "Not Done" within "Tasks".
    EntityTask *later = task({"todo starting tomorrow", ToDo, 0, false, at(12, 9), std::nullopt, ""});
    NotificationCenter::defaultCenter().post("ClickTableSearch", QVariant::fromValue(later));
    EXPECT_TRUE(expanded("Tasks"));
    EXPECT_EQ(window->listTitle(), "Not Done");
    EXPECT_EQ(asked.last(), later);
    const QList<QTreeWidgetItem *> selected = window->outlineViewListItem()->selectedItems();
    ASSERT_EQ(selected.size(), 1) << "exactly the row, not an extended selection";
    EXPECT_EQ(OutlineViewExtended::sidebarItem(selected.first()).title, "Not Done");
}

TEST_F(SearchRouterTest, SomethingElseChangesNothing)
{
    openWindowWithLists();
    // The first list appears only once events are processed. Waiting for it means that the check
    // at the end sees a settled window.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->listTitle() == "Home"; }, 2000));
    // Three payloads that lead nowhere: a value that is not a record, no value at all, and a
    // record without a route.
    NotificationCenter::defaultCenter().post("ClickTableSearch", QVariant::fromValue(QStringLiteral("text")));
    NotificationCenter::defaultCenter().post("ClickTableSearch");
    auto *category = store()->insert(StoreEntity::Category);
    NotificationCenter::defaultCenter().post("ClickTableSearch", QVariant::fromValue(category));
    EXPECT_EQ(window->listTitle(), "Home");
    EXPECT_TRUE(asked.isEmpty());
}
