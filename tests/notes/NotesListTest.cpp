/*
 * Drives the note list with clicks, key presses and scripted alerts, then checks its rows, its
 * selection, the panel beside it and the store. A test creates its notes, calls open() to save
 * them and show the list, picks a row with click(), and reads the result through rows(), shown()
 * and selected(). The list sorts by title, so the row numbers used in the tests follow from the
 * titles chosen.
 */
#include "NotesFixture.h"

#include "contacts/RecordListModel.h"
#include "notes_search/notes/DetailNonteViewController.h"
#include "notes_search/notes/NoteViewController.h"
#include "notes_search/notes/Notes.h"
#include "notes_search/notes/WindowAddNewNote.h"
#include "platform/objectstore/ObjectStoreTestAccess.h"
#include "shell/main_window/ListRegistry.h"
#include "shell/main_window/PanelFactories.h"
#include "uikit/controls/ToolBarButton.h"
#include "uikit/views/TableViewExtended.h"

#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <sqlite3.h>

namespace
{
class NotesListTest : public NotesFixture
{
protected:
    void SetUp() override
    {
        // The host is shown before a list is put in it, because a child widget becomes visible
        // only inside a visible parent, and clicks and focus need a visible table.
        NotesFixture::SetUp();
        host.show();
    }
    void TearDown() override
    {
        // The list goes before the store whose notes it shows. The QPointer is null when a test
        // opened no list, and deleting null does nothing.
        delete list.data();
        // The factory is shared by the whole program, so a test's own panel maker must not stay
        // behind for the next test.
        PanelFactories::contactPanel = nullptr;
        NotesFixture::TearDown();
    }
    NoteViewController *open()
    {
        // Saving first means that a later hasChanges() speaks of what the list did, not of the
        // notes the test made. Call open() once per test: a second call overwrites the pointer,
        // and TearDown deletes just the newer list.
        EXPECT_TRUE(DBWorker::saveContext().ok());
        list = new NoteViewController(&host);
        list->setGeometry(host.rect());
        list->show();
        QApplication::processEvents();
        // Drops the notifications sent while the list was being set up.
        posted.clear();
        return list;
    }
    QStringList rows() const
    {
        QStringList out;
        // The cast is unchecked and relies on this model holding notes and no other kind of
        // record.
        for (Record *r : list->model()->records())
            out << static_cast<EntityNote *>(r)->title();
        return out;
    }
    void click(int row)
    {
        TableViewExtended *table = list->table();
        table->setFocus();
        // visualRect() answers in viewport coordinates, which is why the click goes to the
        // viewport and not to the table itself.
        const QRect r = table->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, r.center());
        QApplication::processEvents();
    }
    DetailNonteViewController *panel() const
    {
        // Null both when no panel is open and when the open one is of another class, so shown()
        // can test this one result.
        return qobject_cast<DetailNonteViewController *>(list->shownPanel());
    }
    EntityNote *shown() const { return panel() ? panel()->note() : nullptr; }
    QList<int> selected() const { return list->table()->selectedRows(); }

    NotesHost host;
    QPointer<NoteViewController> list;
};
} // namespace

// The note with a null title lists as an empty string and sorts first: row 0 is untitled, 1 is
// Ideas, 2 is Meeting notes. The click on 1 opens Ideas, and the up arrow then moves selection and
// panel to 0.
TEST_F(NotesListTest, ListsEveryNoteByTitleAndOpensThePickedOne)
{
    EntityNote *ideas = note("Ideas");
    EntityNote *untitled = note(QString());
    note("Meeting notes");
    open();
    EXPECT_EQ(rows(), (QStringList{"", "Ideas", "Meeting notes"}));
    EXPECT_EQ(list->model()->contentAt(0).title, "");
    EXPECT_TRUE(list->model()->contentAt(1).detail.isEmpty());
    // The right area is empty until the user picks a row.
    EXPECT_EQ(list->shownPanel(), nullptr);

    click(1);
    ASSERT_NE(panel(), nullptr);
    EXPECT_EQ(shown(), ideas);
    EXPECT_FALSE(panel()->editing());
    // The arrow keys move the panel along.
    QTest::keyClick(list->table(), Qt::Key_Up);
    EXPECT_EQ(shown(), untitled);
    EXPECT_EQ(selected(), QList<int>{0});
}

TEST_F(NotesListTest, ReloadsAndTheSearchSelectWithoutTouchingThePanel)
{
    note("Ideas");
    EntityNote *meeting = note("Meeting notes");
    EntityNote *zoo = note("Zoo visit");
    open();
    click(1);
    // A QPointer turns null if the panel is destroyed, so the comparisons below also catch a panel
    // that was closed and built again.
    QPointer<DetailNonteViewController> first = panel();
    ASSERT_EQ(shown(), meeting);

    // A reload keeps the row and the panel.
    NotificationCenter::defaultCenter().post(QStringLiteral("CoreDataAddNewNote"));
    EXPECT_EQ(selected(), QList<int>{1});
    EXPECT_EQ(panel(), first.data());

    // The search's note is selected and scrolled to, the panel stays.
    list->selectItem(zoo);
    EXPECT_EQ(selected(), QList<int>{2});
    EXPECT_EQ(panel(), first.data());
    // Selection and panel may differ here: row 2 is selected while the panel still shows the note
    // of row 1.
    EXPECT_EQ(shown(), meeting);
    // A note the list does not hold changes nothing.
    EntityContacts *anna = contact("Anna");
    list->selectItem(anna);
    EXPECT_EQ(selected(), QList<int>{2});
}

TEST_F(NotesListTest, ARenamedNoteMovesAndStaysSelectedAfterDone)
{
    EntityNote *ideas = note("Ideas");
    note("Meeting notes");
    open();
    click(0);
    DetailNonteViewController *p = panel();
    // The same button call starts editing and, made again, finishes it and stores the text.
    p->clickButtonEdit();
    p->textFieldTitle()->setPlainText("Zoo visit");
    // Typing does not reorder the list.
    EXPECT_EQ(rows(), (QStringList{"Ideas", "Meeting notes"}));
    p->clickButtonEdit();
    // "Zoo visit" sorts after "Meeting notes", so the edited note goes from row 0 to row 1 and the
    // selection has to follow the note, not the row number.
    EXPECT_EQ(rows(), (QStringList{"Meeting notes", "Zoo visit"}));
    EXPECT_EQ(selected(), QList<int>{1});
    EXPECT_EQ(panel(), p);
    EXPECT_EQ(shown(), ideas);
}

TEST_F(NotesListTest, DeletesAfterTheAlert)
{
    EntityContacts *anna = contact("Anna", "Berg");
    EntityNote *ideas = note("Ideas", anna);
    note("Meeting notes", anna);
    EntityNote *zoo = note("Zoo visit");
    open();
    click(0);
    ASSERT_EQ(shown(), ideas);

    // Cancel keeps the notes and the panel.
    alerts.answer("Cancel");
    // The answer is scripted before the call because removeRows() asks and acts before it returns.
    // One row gives the singular title, two rows the plural.
    list->removeRows({0});
    EXPECT_EQ(alerts.shown().back().title, "Are you sure you want to delete the selected item?");
    EXPECT_EQ(rows().size(), 3);
    EXPECT_EQ(shown(), ideas);

    // Deleting other notes keeps the panel; no other one opens.
    alerts.answer("Delete");
    list->removeRows({1, 2});
    EXPECT_EQ(alerts.shown().back().title, "Are you sure you want to delete the selected items?");
    EXPECT_EQ(rows(), QStringList{"Ideas"});
    EXPECT_EQ(shown(), ideas);
    // The pointer can still be asked after the delete, which marks the record as deleted.
    EXPECT_TRUE(zoo->isDeleted());
    // Anna is linked to both Ideas and Meeting notes; deleting a note must not take its contact
    // along.
    EXPECT_FALSE(anna->isDeleted());
    // The list saves the delete itself, so nothing is left pending.
    EXPECT_FALSE(store()->hasChanges());

    // Deleting the shown note removes its panel at once.
    alerts.answer("Delete");
    list->removeRows({0});
    EXPECT_EQ(list->shownPanel(), nullptr);
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_FALSE(anna->isDeleted());
    EXPECT_EQ(storedTitles(), QStringList());
}

TEST_F(NotesListTest, ANewPickClosesThePanelsOpenedFromThePreviousNote)
{
    EntityContacts *anna = contact("Anna", "Berg");
    note("Ideas", anna);
    EntityNote *meeting = note("Meeting notes");
    PanelFactories::contactPanel = [](EntityContacts *c) -> DetailPanel * { return new FakeContactPanel(c); };
    open();
    click(0);
    panel()->goToContact();
    // The stack counts the panel opened from the note, not the note's own panel: after the next
    // click it is empty although shown() has a note.
    ASSERT_EQ(host.stack->detailViewControllersArray().size(), 1u);
    click(1);
    EXPECT_TRUE(host.stack->detailViewControllersArray().empty());
    EXPECT_EQ(shown(), meeting);
}

TEST_F(NotesListTest, APickWhileANoteEditsStoresItFirstOrKeepsItAtARefusal)
{
    EntityNote *ideas = note("Ideas");
    EntityNote *meeting = note("Meeting notes");
    open();
    click(0);
    QPointer<DetailNonteViewController> first = panel();
    ASSERT_TRUE(first);
    first->clickButtonEdit();
    first->textFieldTitle()->setPlainText("Ideas typed");

    // The save fails: the Done refuses (the store tells why), and the
    // panel, its typing and its row stay.
    sqlite3 *db = ObjectStoreTestAccess::handle(*store());
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TEMP TRIGGER refuse BEFORE UPDATE ON \"EntityNote\" "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    alerts.answer("OK");
    click(1);
    // One refused save raises one alert.
    EXPECT_EQ(alerts.shown().size(), 1);
    EXPECT_EQ(panel(), first.data());
    EXPECT_TRUE(first->editing());
    EXPECT_EQ(first->textFieldTitle()->toPlainText(), "Ideas typed");
    EXPECT_EQ(selected(), QList<int>{0});
    // The typed title must not stay in the record after the refusal; it lives on in the text field
    // alone.
    EXPECT_EQ(ideas->title(), "Ideas");

    // Saves work again: the pick stores the typing, then shows its note.
    ASSERT_EQ(sqlite3_exec(db, "DROP TRIGGER temp.refuse", nullptr, nullptr, nullptr), SQLITE_OK);
    // The same click now finishes the edit first: the title is stored, then row 1 is shown, and
    // the alert count stays at 1.
    click(1);
    EXPECT_EQ(ideas->title(), "Ideas typed");
    EXPECT_FALSE(store()->hasChanges());
    EXPECT_EQ(shown(), meeting);
    EXPECT_EQ(alerts.shown().size(), 1);
    EXPECT_EQ(storedTitles(), (QStringList{"Ideas typed", "Meeting notes"}));
}

TEST_F(NotesListTest, AddMakesANewWindowOnEveryClick)
{
    open();
    list->buttonAddNote()->click();
    QPointer<WindowAddNewNote> first = list->windowNewNote();
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(first->isVisible());
    list->buttonAddNote()->click();
    // The first window is still open, so the second click must have made another one instead of
    // raising it.
    EXPECT_NE(list->windowNewNote(), first.data());
    EXPECT_TRUE(first->isVisible());
    // Both windows are closed by hand, so the part below works with a fresh one.
    delete first.data();
    delete list->windowNewNote();

    // A note saved in the window reaches the list.
    list->clickButtonAdd();
    list->windowNewNote()->textFieldTitle()->setPlainText("Call list");
    list->windowNewNote()->clickButtonSave();
    // The row appears without opening the list again, and no panel opens for it.
    EXPECT_EQ(rows(), QStringList{"Call list"});
    EXPECT_EQ(list->shownPanel(), nullptr);
}

TEST_F(NotesListTest, NewNoteOffersTheOtherNewCommandsInItsDropDown)
{
    open();
    ToolBarButton *add = list->buttonAdd();
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->actionType(), ToolBarButton::NewNote);
    EXPECT_TRUE(add->drawingPopupSection());
    QStringList items;
    for (QAction *item : add->buttonMenu()->actions())
        items << item->text();
    // The button itself makes a note, so its menu leaves that command out.
    EXPECT_EQ(items, (QStringList{"New Task", "New Project", "New Contact", "New Company"}));
}

TEST_F(NotesListTest, TheNotesRowOpensTheList)
{
    // The registry is shared by the whole program. Clearing it first proves that install() added
    // the entry, and clearing it at the end keeps the entry from other tests.
    ListRegistry::clear();
    Notes::install();
    std::unique_ptr<TabsViewController> made(ListRegistry::make(QStringLiteral("Notes"), &host));
    EXPECT_NE(qobject_cast<NoteViewController *>(made.get()), nullptr);
    ListRegistry::clear();
}
