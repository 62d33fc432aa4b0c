/*
 * Drives the new note window through its fields, buttons and contact pop-up, then checks the
 * store, the posted notifications and the alerts. A test calls open(), edits and clicks, and
 * usually runs settle() before it looks at the window pointer. Typing changes noteTemp(), and a
 * note is expected in the store only after a save that succeeds. A null pointer means the window
 * closed and was destroyed; one still set means that closing was cancelled or the save did not go
 * through.
 */
#include "NotesFixture.h"

#include "notes_search/notes/Notes.h"
#include "notes_search/notes/WindowAddNewNote.h"
#include "support/FailingVfs.h"
#include "uikit/chrome/WindowsToolBarView.h"
#include "notes_search/notes/NoteContactButton.h"
#include "uikit/controls/ToolBarWindows.h"
#include "uikit/fields/ImageButton.h"
#include "uikit/fields/QMButton.h"

#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>

namespace
{
class NewNoteWindowTest : public NotesFixture
{
protected:
    void TearDown() override
    {
        // A window that closed itself has already nulled the pointer, and deleting null does
        // nothing. One still open goes before the base fixture is torn down.
        delete window.data();
        NotesFixture::TearDown();
    }
    WindowAddNewNote *open()
    {
        // Commits the records a test has made so far, so that hasChanges() and the window's own
        // save concern the note alone. This is an EXPECT because an ASSERT cannot be used in a
        // function that returns a value.
        EXPECT_TRUE(DBWorker::saveContext().ok());
        window = new WindowAddNewNote;
        window->show();
        QApplication::processEvents();
        return window;
    }
    // Picks a pop-up row by index: 0 is "None", and contacts start at 1. prepareMenu() comes
    // first, as it fills in the rows to select from.
    void choose(int item)
    {
        NoteContactButton *popUp = window->popupButtonContact();
        popUp->prepareMenu();
        popUp->selectMenuItem(item);
    }
    static void settle() { QApplication::processEvents(); }

    // Clears itself when the window is destroyed, which is how the tests see a close.
    QPointer<WindowAddNewNote> window;
};
} // namespace

TEST_F(NewNoteWindowTest, SaveIsEnabledByATitle)
{
    open();
    EXPECT_EQ(window->titleToolBar(), "New Note");
    EXPECT_EQ(window->textFieldTitle()->placeholderText(), "Title");
    EXPECT_EQ(window->textFieldDetail()->placeholderText(), "Details");
    EXPECT_EQ(window->buttonSave()->text(), "Save");
    // The point at x = width lies just past the button's last pixel, so this checks a gap of 5: in
    // a window 400 wide it must map to 395.
    EXPECT_EQ(window->buttonSave()->mapTo(window, QPoint(window->buttonSave()->width(), 0)).x(),
              window->width() - 5);
    EXPECT_FALSE(window->buttonSave()->isEnabled());
    // Key events drive the field, so the button and noteTemp() must follow each edit, also back to
    // an empty title.
    QTest::keyClicks(window->textFieldTitle(), "C");
    EXPECT_TRUE(window->buttonSave()->isEnabled());
    EXPECT_EQ(window->noteTemp().title(), "C");
    QTest::keyClick(window->textFieldTitle(), Qt::Key_Backspace);
    EXPECT_FALSE(window->buttonSave()->isEnabled());
    EXPECT_TRUE(window->noteTemp().title().isEmpty());
    EXPECT_EQ(window->popupButtonContact()->title(), "None");
}

TEST_F(NewNoteWindowTest, SaveInsertsTheNoteMadeNow)
{
    EntityContacts *anna = contact("Anna", "Berg");
    open();
    // Set after open(), so the creation date expected below is not one read while the window was
    // opening.
    Clock::setFixed(at(2019, 3, 5, 11, 30));
    window->textFieldTitle()->setPlainText("Call list");
    window->textFieldDetail()->setPlainText("Ask about\nthe offer");
    choose(1);
    window->clickButtonSave();
    settle();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(posted, QStringList{"CoreDataAddNewNote"});
    EXPECT_FALSE(store()->hasChanges());
    ASSERT_EQ(noteCount(), 1u);
    const EntityNote *n = store()->all<EntityNote>().toVector().front();
    EXPECT_EQ(n->title(), "Call list");
    EXPECT_EQ(n->detail(), "Ask about\nthe offer");
    EXPECT_EQ(n->contact(), anna);
    EXPECT_EQ(n->creationDate(), at(2019, 3, 5, 11, 30));
}

TEST_F(NewNoteWindowTest, TheCloseButtonAlwaysAsks)
{
    open();
    // Untouched: still asked; Cancel keeps the window.
    alerts.answer("Cancel");
    window->clickButtonClose();
    ASSERT_EQ(alerts.shown().size(), 1);
    EXPECT_EQ(alerts.shown()[0].title, "Do you want to save the changes you have made?");
    EXPECT_EQ(alerts.shown()[0].message, "Your changes will be lost if you don't save them");
    settle();
    EXPECT_FALSE(window.isNull());

    // "Save" with an empty title keeps the window, the title focused.
    alerts.answer("Save");
    window->clickButtonClose();
    settle();
    ASSERT_FALSE(window.isNull());
    EXPECT_EQ(noteCount(), 0u);

    // "Save" with a title stores it; "Don't Save" stores nothing.
    window->textFieldTitle()->setPlainText("Call list");
    alerts.answer("Save");
    window->clickButtonClose();
    settle();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(noteCount(), 1u);

    // A second window on the same store: the first note stays, so "Call list" is the one title
    // expected at the end.
    open();
    window->textFieldTitle()->setPlainText("Draft");
    alerts.answer("Don't Save");
    window->clickButtonClose();
    settle();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(storedTitles(), QStringList{"Call list"});
}

TEST_F(NewNoteWindowTest, TheContactCanBeTakenAgain)
{
    EntityContacts *anna = contact("Anna", "Berg");
    EntityContacts *bo = contact("Bo");
    open();
    window->popupButtonContact()->prepareMenu();
    EXPECT_EQ(window->popupButtonContact()->items(), (QStringList{"None", "Anna Berg", "Bo"}));
    choose(2);
    EXPECT_EQ(window->noteTemp().contact(), bo);
    window->clickButtonDeleteContact();
    EXPECT_EQ(window->noteTemp().contact(), nullptr);
    EXPECT_EQ(window->popupButtonContact()->selectIndex(), 0);

    // A contact deleted after it was chosen is dropped and told: the
    // window stays with its text, and the next Save stores the note alone.
    choose(1);
    store()->deleteRecord(anna);
    ASSERT_TRUE(DBWorker::saveContext().ok());
    window->textFieldTitle()->setPlainText("Call list");
    // Given before the click, because the alert comes up inside clickButtonSave().
    alerts.answer(1000);
    window->clickButtonSave();
    ASSERT_EQ(alerts.shown().size(), 1);
    EXPECT_EQ(alerts.shown().first().title,
              QString::fromUtf8("\u201cAnna Berg\u201d was deleted while this window was open."));
    EXPECT_EQ(noteCount(), 0u);
    ASSERT_FALSE(window.isNull());
    EXPECT_EQ(window->noteTemp().contact(), nullptr);
    EXPECT_EQ(window->textFieldTitle()->toPlainText(), "Call list");
    window->clickButtonSave();
    ASSERT_EQ(noteCount(), 1u);
    // Still one in total: the second Save raised no further alert.
    EXPECT_EQ(alerts.shown().size(), 1);
    EXPECT_EQ(store()->all<EntityNote>().toVector().front()->contact(), nullptr);
}

TEST_F(NewNoteWindowTest, DeleteButtonsShowInTheirRowsBand)
{
    open();
    window->textFieldDetail()->setPlainText("Agenda");
    // Taken after the details are filled in, since the height of that row depends on its text.
    const NoteLayout::Frames f = window->frames();
    // x stays at 300 for both moves, so the row under y alone decides which button shows.
    window->mouseMoved(QPointF(300, f.popUp.center().y()));
    EXPECT_TRUE(window->buttonDeleteContact()->isVisible());
    EXPECT_FALSE(window->buttonDeleteDetail()->isVisible());
    window->mouseMoved(QPointF(300, f.detail.center().y()));
    EXPECT_TRUE(window->buttonDeleteDetail()->isVisible());
    window->clickButtonDeleteDetail();
    EXPECT_TRUE(window->textFieldDetail()->toPlainText().isEmpty());
    EXPECT_TRUE(window->noteTemp().detail().isEmpty());
}

TEST_F(NewNoteWindowTest, AFailedSaveKeepsTheWindowAndStoresNothing)
{
    // The order matters: the stacks close before their folder is removed, and the FailingVfs
    // exists before store() is called again.
    StoreStacks::closeAll();
    QDir(FileManager::appFolderURL()).removeRecursively();
    FailingVfs vfs;
    ASSERT_NE(store(), nullptr);
    open();
    window->textFieldTitle()->setPlainText("Call list");
    // The failure covers this one click; the save inside open() has to succeed first.
    FailingVfs::setFailure(FailingVfs::DiskFull);
    window->clickButtonSave();
    FailingVfs::setFailure(FailingVfs::None);
    settle();
    ASSERT_FALSE(window.isNull());
    EXPECT_EQ(window->textFieldTitle()->toPlainText(), "Call list");
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_EQ(noteCount(), 0u);
    // The next save of anyone stores no note behind the window's back.
    contact("Anna");
    // The new contact gives this save something to write, and a note left pending by the failed
    // one would go in with it.
    ASSERT_TRUE(DBWorker::saveContext().ok());
    EXPECT_EQ(storedTitles(), QStringList());

    // Saved again once the disk has room.
    window->clickButtonSave();
    settle();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(posted, QStringList{"CoreDataAddNewNote"});
    EXPECT_EQ(storedTitles(), QStringList{"Call list"});
}

TEST_F(NewNoteWindowTest, TheToolbarMakesNewNoteWindows)
{
    // The makers are shared static state: cleared first so that hasMaker() proves what install()
    // added, and again at the end so none is left for other tests.
    ToolBarWindows::clear();
    Notes::install();
    ASSERT_TRUE(ToolBarWindows::hasMaker(ToolBarCommand::NewNote));
    // The caller owns the widget made, and TearDown() does not know of it.
    std::unique_ptr<QWidget> made(ToolBarWindows::make(ToolBarCommand::NewNote));
    EXPECT_NE(qobject_cast<WindowAddNewNote *>(made.get()), nullptr);
    ToolBarWindows::clear();
}
