// A command that closes a panel in Edit stores the panel's typing first, as
// the user's own Undo step before the command's: Undo of the command leaves
// the typing, and a second Undo takes the typing back.
#include "ShellFixture.h"

#include "app/AppWiring.h"
#include "calendar_sync/CalendarEvent.h"
#include "calendar_sync/InboundSyncRun.h"
#include "cards/CardPanel.h"
#include "cards/LinkedRecordRow.h"
#include "platform/calendar/VdirEventStore.h"
#include "shell/app/AppDelegate.h"
#include "shell/app/StoreUndo.h"
#include "shell/lists/ListTab.h"
#include "shell/main_window/OutlineViewExtended.h"
#include "shell/main_window/RecordPanel.h"
#include "shell/menus/MenuEdit.h"
#include "shell/menus/MenuFile.h"
#include "shell/sample/SampleStore.h"
#include "store/DBWorker.h"
#include "store/EntityCompany.h"
#include "store/EntityContactGroup.h"
#include "store/EntityContacts.h"
#include "store/EntityNote.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"
#include "uikit/rows/ItemListProject.h"
#include "uikit/rows/LongTextEdit.h"
#include "uikit/views/RecordRoles.h"
#include "uikit/views/TableViewExtended.h"

#include <QPointer>
#include <QPushButton>
#include <QTreeWidgetItemIterator>

namespace undo_with_editing_panels_test
{

// The app as it runs, wired as main() wires it, without calendar access, on
// a store of the companies "Acme" and "Beta", Acme's employees "Ada Ångström"
// and "Bob Berg", a contact "Cleo Cole", a group "Friends" of Ada, the
// projects "Plan" and "Other" (delegated to Ada), a note "Memo" about Ada
// and an Inbox task "Call".
class UndoWithEditingPanelsTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        RecordPanel::setBackSlideDuration(0);
        QDir(calendars()).removeRecursively();
        QDir().mkpath(calendars());
        QFile denied(calendars() + QStringLiteral("/.system-calendar.json"));
        ASSERT_TRUE(denied.open(QIODevice::WriteOnly));
        denied.write(R"({"authorization": "denied"})");
        denied.close();
        launch();

        auto company = [this](const QString &title) {
            auto *c = store()->create<EntityCompany>();
            c->setTitle(title);
            return c;
        };
        acme = company(QStringLiteral("Acme"));
        company(QStringLiteral("Beta"));
        ada = contact(QStringLiteral("Ada"), QStringLiteral("Ångström"));
        ada->setCompany(acme);
        bob = contact(QStringLiteral("Bob"), QStringLiteral("Berg"));
        bob->setCompany(acme);
        contact(QStringLiteral("Cleo"), QStringLiteral("Cole"));
        friends = store()->create<EntityContactGroup>();
        friends->setTitle(QStringLiteral("Friends"));
        friends->setUseGeneralFilter(false);
        friends->addContactsObject(ada);
        for (const QString &title : {QStringLiteral("Plan"), QStringLiteral("Other")}) {
            plan = store()->create<EntityProject>();
            plan->setTitle(title);
        }
        plan->addDelegateToUserObject(ada);
        memo = store()->create<EntityNote>();
        memo->setTitle(QStringLiteral("Memo"));
        memo->setContact(ada);
        call = store()->create<EntityTask>();
        call->setTitle(QStringLiteral("Call"));
        call->setStatus(TaskStatus::Open);
        ASSERT_TRUE(DBWorker::saveContext().ok());

        // The user starts the app on this store: nothing to undo yet.
        delegate->applicationWillTerminate();
        delegate.reset();
        StoreStacks::closeAll();
        CalendarEvent::reset();
        launch();
        acme = named<EntityCompany>([](auto *r) { return r->title() == QLatin1String("Acme"); });
        ada = named<EntityContacts>([](auto *r) { return r->firstName() == QLatin1String("Ada"); });
        bob = named<EntityContacts>([](auto *r) { return r->firstName() == QLatin1String("Bob"); });
        friends = named<EntityContactGroup>([](auto *r) { return r->title() == QLatin1String("Friends"); });
        plan = named<EntityProject>([](auto *r) { return r->title() == QLatin1String("Other"); });
        memo = named<EntityNote>([](auto *r) { return r->title() == QLatin1String("Memo"); });
        call = named<EntityTask>([](auto *r) { return r->title() == QLatin1String("Call"); });
        for (const Record *r :
             std::initializer_list<const Record *>{acme, ada, bob, friends, plan, memo, call})
            ASSERT_NE(r, nullptr);
    }
    void launch()
    {
        AppWiring::install();
        delegate = std::make_unique<AppDelegate>();
        ASSERT_TRUE(delegate->launch());
        ASSERT_TRUE(QTest::qWaitFor(
            [] { return !CalendarEvent::isReadingCalendars() && !InboundSyncRun::isRunning(); }, 20000));
        QTest::qWait(5);
    }
    template <class T> T *named(const std::function<bool(T *)> &is)
    {
        for (T *r : store()->all<T>())
            if (!r->isDeleted() && is(r))
                return r;
        return nullptr;
    }
    void TearDown() override
    {
        delegate.reset();
        CalendarEvent::reset();
        QDir(calendars()).removeRecursively();
        ShellFixture::TearDown();
    }
    static QString calendars() { return VdirEventStore::defaultRoot(); }

    EntityContacts *contact(const QString &first, const QString &last)
    {
        auto *c = store()->create<EntityContacts>();
        c->setFirstName(first);
        c->setLastName(last);
        return c;
    }
    MainWindowController *main() const { return delegate->mainWindow(); }
    DetailPanelStack &stack() const { return main()->detailStack(); }

    TabsViewController *openList(const SidebarItem &item)
    {
        EXPECT_TRUE(main()->selectSidebarItem(item)) << item.title.toStdString();
        return main()->listOnShow();
    }
    static TableViewExtended *tableOf(TabsViewController *list)
    {
        return list ? list->findChild<TableViewExtended *>() : nullptr;
    }
    static int rowOf(TableViewExtended *table, const Record *record)
    {
        for (int i = 0; table && i < table->model()->rowCount(); ++i)
            if (RecordRoles::recordAt(table->model()->index(i, 0)) == record)
                return i;
        return -1;
    }
    // The row of the record selected, as a click does; its panel, for a
    // list that shows one beside itself.
    RecordPanel *select(TabsViewController *list, const Record *record)
    {
        TableViewExtended *table = tableOf(list);
        const int row = rowOf(table, record);
        EXPECT_GE(row, 0);
        if (row < 0)
            return nullptr;
        table->selectRowAlone(row);
        auto *tab = qobject_cast<ListTab *>(list);
        return tab ? qobject_cast<RecordPanel *>(tab->shownPanel()) : nullptr;
    }
    // The record's panel pushed by `asking`, as the panels' links push one.
    RecordPanel *push(Record *record, ShellController *asking)
    {
        return qobject_cast<RecordPanel *>(PanelFactories::showPanel(&stack(), record, asking));
    }
    // Edit, then text typed at the end of the field.
    static void type(RecordPanel *panel, const char *field, const QString &text)
    {
        ASSERT_NE(panel, nullptr);
        panel->buttonEdit()->click();
        ASSERT_TRUE(panel->editing());
        auto *edit = panel->findChild<LongTextEdit *>(QString::fromLatin1(field));
        ASSERT_NE(edit, nullptr) << field;
        edit->setFocus();
        edit->moveCursor(QTextCursor::End);
        QTest::keyClicks(edit, text);
        QTest::qWait(5);
    }
    // Delete on the list's row of the record, "Delete" answered (then the
    // alerts that follow, if any).
    void deleteFromList(TabsViewController *list, const Record *record, const QStringList &then = {})
    {
        TableViewExtended *table = tableOf(list);
        const int row = rowOf(table, record);
        ASSERT_GE(row, 0);
        table->selectRowAlone(row);
        table->setFocus();
        alerts.answer(QStringLiteral("Delete"));
        for (const QString &answer : then)
            alerts.answer(answer);
        QTest::keyClick(table, Qt::Key_Delete);
    }
    // Ctrl+Z or Edit > Undo with no text field at the keyboard, once the
    // turn of the last change is over.
    void undo()
    {
        QTest::qWait(5);
        if (QWidget *focus = QApplication::focusWidget())
            focus->clearFocus();
        MenuEdit::perform(EditCommand::Undo);
        QTest::qWait(5);
    }
    void redo()
    {
        QTest::qWait(5);
        if (QWidget *focus = QApplication::focusWidget())
            focus->clearFocus();
        MenuEdit::perform(EditCommand::Redo);
        QTest::qWait(5);
    }
    QTreeWidgetItem *groupRow(const EntityContactGroup *group) const
    {
        for (QTreeWidgetItemIterator it(main()->outlineViewListItem()); *it; ++it)
            if (OutlineViewExtended::sidebarItem(*it).group == group)
                return *it;
        return nullptr;
    }

    std::unique_ptr<AppDelegate> delegate;
    EntityCompany *acme = nullptr;
    EntityContacts *ada = nullptr;
    EntityContacts *bob = nullptr;
    EntityContactGroup *friends = nullptr;
    EntityProject *plan = nullptr;
    EntityNote *memo = nullptr;
    EntityTask *call = nullptr;
};

// The company's panel, Ada pushed from its employees (›), Edit, a few
// letters typed into the last name; the company deleted from the list. Ada's
// panel goes and the typing is stored; Undo brings the company and its
// employees' links back and leaves the typing, Redo deletes it again, and
// the next Undo after the company's takes the typing back.
TEST_F(UndoWithEditingPanelsTest, UndoOfACompanyDeletedFromTheListKeepsThePushedContactsTyping)
{
    TabsViewController *companies = openList({QStringLiteral("Companies")});
    auto *companyPanel = qobject_cast<CardPanel *>(select(companies, acme));
    ASSERT_NE(companyPanel, nullptr);
    const std::vector<Record *> employees = companyPanel->linkedRow().shown();
    const auto at = std::find(employees.begin(), employees.end(), ada);
    ASSERT_NE(at, employees.end());
    ItemListProject *line = companyPanel->linkedRow().line(size_t(at - employees.begin()));
    ASSERT_NE(line, nullptr);
    line->buttonGoToItemDetail()->click();
    ASSERT_FALSE(stack().detailViewControllersArray().empty());
    QPointer<RecordPanel> adaPanel = qobject_cast<RecordPanel *>(stack().detailViewControllersArray().back());
    ASSERT_TRUE(adaPanel);
    ASSERT_EQ(adaPanel->shownRecord(), ada);
    type(adaPanel, "textFieldLastName", QStringLiteral("Typed"));
    ASSERT_EQ(ada->lastName(), QStringLiteral("Ångström")) << "typing is the panel's until Done";

    const qsizetype asked = alerts.shown().size();
    deleteFromList(companies, acme);
    ASSERT_EQ(alerts.shown().size(), asked + 1) << "the question alone";
    EXPECT_TRUE(acme->isDeleted());
    EXPECT_EQ(ada->company(), nullptr);
    EXPECT_TRUE(!adaPanel || !adaPanel->isVisible()) << "Ada's panel goes";
    EXPECT_EQ(ada->lastName(), QStringLiteral("ÅngströmTyped")) << "its Done stored the typing";

    undo();
    EXPECT_FALSE(acme->isDeleted());
    EXPECT_EQ(ada->company(), acme);
    EXPECT_EQ(bob->company(), acme);
    EXPECT_EQ(ada->lastName(), QStringLiteral("ÅngströmTyped")) << "Undo of the delete leaves the typing";
    EXPECT_FALSE(store()->hasChanges());

    redo();
    EXPECT_TRUE(acme->isDeleted());
    EXPECT_EQ(ada->lastName(), QStringLiteral("ÅngströmTyped"));

    undo();
    ASSERT_FALSE(acme->isDeleted());
    undo();
    EXPECT_EQ(ada->lastName(), QStringLiteral("Ångström")) << "the typing is the step before";
    EXPECT_FALSE(acme->isDeleted());
    EXPECT_EQ(ada->company(), acme);
}

// Every other command that closes a panel in Edit: the panel's typing is
// stored as a step of its own before the command's, so Undo of the command
// leaves it. A list change is no step: Undo after it takes the typing back
// alone. A store switch ends Undo: the typing is stored in its own store.
TEST_F(UndoWithEditingPanelsTest, EveryCommandThatClosesAPanelInEditStoresItsTypingAsAStepOfItsOwn)
{
    enum class Command { DeleteContact, DeleteProject, DeleteNote, DeleteTask, DeleteGroup, ListChange };
    struct Case {
        const char *name;
        Command command;
    };
    const Case cases[] = {
        {"a contact deleted from People, its company's panel pushed", Command::DeleteContact},
        {"a project deleted from Projects, its delegate's panel pushed", Command::DeleteProject},
        {"a note deleted from Notes, its own panel in Edit", Command::DeleteNote},
        {"a task deleted from the Inbox, its own panel in Edit", Command::DeleteTask},
        {"a group deleted from the sidebar, its member's panel in Edit", Command::DeleteGroup},
        {"another sidebar row, a pushed panel in Edit", Command::ListChange},
    };
    bool first = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!first) {
            TearDown();
            SetUp();
            if (HasFatalFailure())
                return;
        }
        first = false;
        // The panel typed into, the field and what it holds before and after.
        Record *typed = ada;
        Record *gone = nullptr;
        std::function<QString()> value = [this] { return ada->lastName(); };
        QString before = QStringLiteral("Ångström");
        QPointer<RecordPanel> panel;
        TabsViewController *list = nullptr;
        switch (c.command) {
        case Command::DeleteContact:
            list = openList({QStringLiteral("People")});
            panel = push(acme, select(list, bob));
            type(panel, "textFieldName", QStringLiteral("Typed"));
            typed = acme;
            gone = bob;
            value = [this] { return acme->title(); };
            before = QStringLiteral("Acme");
            break;
        case Command::DeleteProject:
            list = openList({QStringLiteral("Projects")});
            panel = push(ada, select(list, plan));
            type(panel, "textFieldLastName", QStringLiteral("Typed"));
            gone = plan;
            break;
        case Command::DeleteNote:
            list = openList({QStringLiteral("Notes")});
            {
                TableViewExtended *table = tableOf(list);
                const int row = rowOf(table, memo);
                ASSERT_GE(row, 0);
                emit table->rowClicked(row);
                panel = qobject_cast<RecordPanel *>(qobject_cast<ListTab *>(list)->shownPanel());
            }
            type(panel, "textFieldTitle", QStringLiteral("Typed"));
            typed = gone = memo;
            value = [this] { return memo->title(); };
            before = QStringLiteral("Memo");
            break;
        case Command::DeleteTask:
            list = openList({QStringLiteral("Inbox")});
            panel = push(call, list);
            type(panel, "textFieldTitle", QStringLiteral("Typed"));
            typed = gone = call;
            value = [this] { return call->title(); };
            before = QStringLiteral("Call");
            break;
        case Command::DeleteGroup:
            list = openList({QString(), friends});
            panel = select(list, ada);
            type(panel, "textFieldLastName", QStringLiteral("Typed"));
            gone = friends;
            break;
        case Command::ListChange:
            list = openList({QStringLiteral("Companies")});
            panel = push(ada, select(list, acme));
            type(panel, "textFieldLastName", QStringLiteral("Typed"));
            break;
        }
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(panel);
        ASSERT_EQ(panel->shownRecord(), typed);
        ASSERT_TRUE(panel->editing());
        ASSERT_EQ(value(), before);
        const QString after = before + QStringLiteral("Typed");

        switch (c.command) {
        case Command::DeleteGroup: {
            QTreeWidgetItem *row = groupRow(friends);
            ASSERT_NE(row, nullptr);
            alerts.answer(QStringLiteral("Delete"));
            main()->outlineViewDidRemoveRow(row);
            break;
        }
        case Command::ListChange:
            openList({QStringLiteral("Inbox")});
            break;
        default:
            deleteFromList(list, gone);
            break;
        }
        EXPECT_TRUE(!panel || !panel->isVisible()) << "the panel goes";
        EXPECT_EQ(value(), after) << "its Done stored the typing";
        if (gone)
            EXPECT_TRUE(gone->isDeleted());

        undo();
        if (gone) {
            EXPECT_FALSE(gone->isDeleted()) << "Undo brings the record back";
            EXPECT_EQ(value(), after) << "and leaves the typing";
            undo();
            EXPECT_FALSE(gone->isDeleted());
        }
        EXPECT_EQ(value(), before) << "the typing is a step of its own";
        EXPECT_FALSE(acme->isDeleted());
        EXPECT_FALSE(ada->isDeleted());
    }
}

// A panel whose Done refuses keeps the delete from going on: it says why,
// and the record, the panel and its typing stay as they were.
TEST_F(UndoWithEditingPanelsTest, ADoneRefusedByAClosingPanelLeavesTheDeleteUndone)
{
    TabsViewController *inbox = openList({QStringLiteral("Inbox")});
    QPointer<RecordPanel> panel = push(call, inbox);
    ASSERT_TRUE(panel);
    panel->buttonEdit()->click();
    auto *title = panel->findChild<LongTextEdit *>(QStringLiteral("textFieldTitle"));
    ASSERT_NE(title, nullptr);
    title->setFocus();
    title->selectAll();
    QTest::keyClick(title, Qt::Key_Delete);
    ASSERT_TRUE(title->text().isEmpty());

    deleteFromList(inbox, call, {QStringLiteral("OK")});
    EXPECT_EQ(alerts.titles().back(), QStringLiteral("The task needs a title"));
    EXPECT_FALSE(call->isDeleted());
    EXPECT_EQ(call->title(), QStringLiteral("Call"));
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->editing());
    EXPECT_TRUE(title->text().isEmpty());
    EXPECT_FALSE(StoreUndo::canUndo()) << "nothing was changed";
}

// "Open Main Window" while the sample store's window shows a panel in Edit:
// the window is made anew on the same store, and the panel's typing is
// stored in it first.
TEST_F(UndoWithEditingPanelsTest, OpenMainWindowOnTheSampleStoreStoresTheTypingOfItsPanels)
{
    StoreStacks::switchTo(StoreStacks::Sample);
    ASSERT_TRUE(SampleStore::restoreDatabase());
    main()->changeDataBase();
    EntityContacts *sample = nullptr;
    for (EntityContacts *c : store()->all<EntityContacts>())
        if (!c->isDeleted() && !c->lastName().isEmpty())
            sample = c;
    ASSERT_NE(sample, nullptr);
    const QString before = sample->lastName();
    TabsViewController *people = openList({QStringLiteral("People")});
    QPointer<RecordPanel> panel = select(people, sample);
    type(panel, "textFieldLastName", QStringLiteral("Typed"));
    ASSERT_TRUE(panel && panel->editing());

    MenuFile().menuClickNewMainWindow();
    EXPECT_TRUE(!panel || !panel->isVisible());
    EXPECT_TRUE(StoreStacks::sampleActive());
    EXPECT_EQ(sample->lastName(), before + QStringLiteral("Typed"));
    EXPECT_FALSE(store()->hasChanges()) << "and saved";
}

} // namespace undo_with_editing_panels_test
