#include "NotesFixture.h"

#include "notes_search/notes/DetailNonteViewController.h"
#include "notes_search/notes/NoteContactButton.h"
#include "shell/main_window/PanelFactories.h"
#include "store/DidSaveHandling.h"
#include "support/FailingVfs.h"
#include "uikit/controls/PopUpMenuList.h"
#include "uikit/controls/PopUpMenuModel.h"
#include "uikit/fields/ImageButton.h"
#include "uikit/fields/Label.h"
#include "uikit/rows/ItemListProject.h"

#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace
{
class NotePanelTest : public NotesFixture
{
protected:
    void SetUp() override
    {
        NotesFixture::SetUp();
        host.show();
    }
    void TearDown() override
    {
        delete panel.data();
        PanelFactories::contactPanel = nullptr;
        NotesFixture::TearDown();
    }
    DetailNonteViewController *open(EntityNote *n)
    {
        EXPECT_TRUE(DBWorker::saveContext().ok());
        delete panel.data();
        panel = new DetailNonteViewController(n, PanelPlacement::Embedded, &host);
        panel->setGeometry(300, 0, 600, 600);
        panel->show();
        QApplication::processEvents();
        posted.clear();
        return panel;
    }
    void typeTitle(const QString &text) { panel->textFieldTitle()->setPlainText(text); }
    QWidget *contactLine() const { return panel->contactPreview().labelTitle(); }

    NotesHost host;
    QPointer<DetailNonteViewController> panel;
};
} // namespace

TEST_F(NotePanelTest, PreviewShowsTheNoteReadOnly)
{
    EntityContacts *anna = contact("Anna", "Berg");
    open(note("Meeting notes", anna, "Agenda", at(2019, 3, 4, 16, 0)));
    EXPECT_FALSE(panel->editing());
    EXPECT_EQ(panel->kind(), ShellController::Kind::NotePanel);
    EXPECT_EQ(panel->buttonEdit()->text(), "Edit");
    EXPECT_EQ(panel->buttonEdit()->geometry().right() + 1, panel->width() - 5);
    EXPECT_EQ(panel->labelCreateDate()->text(), "Due at 4 March 2019");
    EXPECT_EQ(panel->textFieldTitle()->toPlainText(), "Meeting notes");
    EXPECT_TRUE(panel->textFieldTitle()->isReadOnly());
    EXPECT_TRUE(panel->textFieldTitle()->placeholderText().isEmpty());
    EXPECT_EQ(panel->textFieldDetail()->toPlainText(), "Agenda");
    EXPECT_EQ(panel->contactPreview().labelTitle()->text(), "Anna Berg");
    EXPECT_TRUE(contactLine()->isVisible());
    EXPECT_TRUE(panel->contactPreview().buttonGoToItemDetail()->isVisible());
    EXPECT_FALSE(panel->contactPreview().buttonDelete()->isVisible());
    EXPECT_FALSE(panel->popupButtonContact()->isVisible());
    EXPECT_FALSE(panel->buttonDeleteDetail()->isVisible());
    // The controls sit where the layout put them.
    EXPECT_EQ(panel->viewDetail()->geometry().y(), int(panel->frames().detail.y()));
    EXPECT_EQ(panel->documentViewScroll()->height(), int(std::ceil(panel->frames().documentHeight)));
}

TEST_F(NotePanelTest, ANoteWithoutContactOrTitleShowsNeitherLine)
{
    open(note(QString(), nullptr, "Loose thought"));
    EXPECT_EQ(panel->labelCreateDate()->text(), "Due Today");
    EXPECT_FALSE(contactLine()->isVisible());
    EXPECT_FALSE(panel->viewTitle()->isVisible());
    EXPECT_EQ(panel->viewDetail()->y(), 10 + 12);

    // Editing shows the title's placeholder and the pop-up on "None".
    panel->clickButtonEdit();
    EXPECT_TRUE(panel->viewTitle()->isVisible());
    EXPECT_EQ(panel->textFieldTitle()->placeholderText(), "Title");
    EXPECT_EQ(panel->textFieldDetail()->placeholderText(), "Details");
    EXPECT_TRUE(panel->popupButtonContact()->isVisible());
    EXPECT_EQ(panel->popupButtonContact()->title(), "None");
}

TEST_F(NotePanelTest, DoneStoresTheCopyWithOneSave)
{
    EntityNote *n = note("Meeting notes", nullptr, "Agenda");
    open(n);
    panel->clickButtonEdit();
    EXPECT_TRUE(panel->editing());
    EXPECT_EQ(panel->buttonEdit()->text(), "Done");
    EXPECT_EQ(panel->buttonEdit()->geometry().right() + 1, panel->width() - 5);
    typeTitle("Board meeting");
    panel->textFieldDetail()->setPlainText("Agenda\nMinutes");
    // Nothing reaches the note before Done.
    EXPECT_EQ(n->title(), "Meeting notes");
    EXPECT_FALSE(store()->hasChanges());

    panel->clickButtonEdit();
    EXPECT_FALSE(panel->editing());
    EXPECT_EQ(posted, QStringList{"CoreDataChangeNote"});
    EXPECT_FALSE(store()->hasChanges());
    EXPECT_EQ(n->title(), "Board meeting");
    EXPECT_EQ(n->detail(), "Agenda\nMinutes");
    delete panel.data();
    EXPECT_EQ(storedTitles(), QStringList{"Board meeting"});
}

TEST_F(NotePanelTest, LeavingWithoutDoneDropsTheEdits)
{
    EntityNote *n = note("Meeting notes");
    open(n);
    panel->clickButtonEdit();
    typeTitle(QString());
    delete panel.data();
    // The next save of anyone stores nothing of it: no untitled note.
    note("Other");
    ASSERT_TRUE(DBWorker::saveContext().ok());
    EXPECT_EQ(storedTitles(), (QStringList{"Meeting notes", "Other"}));
}

// An emptied title keeps the stored one: the rename saved in this panel,
// not the title of when the panel loaded.
TEST_F(NotePanelTest, AnEmptiedTitleKeepsTheStoredTitle)
{
    EntityNote *n = note("Meeting notes");
    open(n);
    panel->clickButtonEdit();
    typeTitle("Renamed");
    panel->clickButtonEdit();
    ASSERT_EQ(n->title(), "Renamed");

    panel->clickButtonEdit();
    typeTitle(QString());
    panel->clickButtonEdit();
    EXPECT_EQ(n->title(), "Renamed");
    EXPECT_EQ(panel->textFieldTitle()->toPlainText(), "Renamed");
    EXPECT_FALSE(store()->hasChanges());
    EXPECT_EQ(posted, (QStringList{"CoreDataChangeNote", "CoreDataChangeNote"}));
}

TEST_F(NotePanelTest, EmptyValuesAreShownAsEmpty)
{
    EntityNote *n = note("Meeting notes", nullptr, "Agenda");
    open(n);
    panel->clickButtonEdit();
    panel->clickButtonDeleteDetail();
    EXPECT_TRUE(panel->textFieldDetail()->toPlainText().isEmpty());
    panel->clickButtonEdit();
    EXPECT_TRUE(n->detail().isEmpty());
    // Preview and edit again: the field stays empty, no old text comes back.
    panel->clickButtonEdit();
    EXPECT_TRUE(panel->textFieldDetail()->toPlainText().isEmpty());
}

TEST_F(NotePanelTest, ReturnInsertsALineBreak)
{
    open(note("Meeting"));
    panel->clickButtonEdit();
    panel->textFieldTitle()->setFocus();
    QTest::keyClick(panel->textFieldTitle(), Qt::Key_Return);
    EXPECT_TRUE(panel->editing());
    EXPECT_EQ(panel->noteCopy().title(), "Meeting\n");
    EXPECT_TRUE(posted.isEmpty());
}

TEST_F(NotePanelTest, ThePopUpListsNoneThenEveryContactByRecord)
{
    EntityContacts *zed = contact("Zed");
    EntityContacts *nameless = contact(QString());
    EntityContacts *sam1 = contact("Sam", "Lee");
    EntityContacts *sam2 = contact("Sam", "Lee");
    EntityNote *n = note("Call", sam2);
    open(n);
    panel->clickButtonEdit();
    NoteContactButton *popUp = panel->popupButtonContact();
    // Until the menu opens it holds the chosen contact alone.
    EXPECT_EQ(popUp->items(), QStringList{"Sam Lee"});
    QTest::mouseClick(popUp, Qt::LeftButton);
    PopUpMenuList *list = popUp->buttonMenu();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(popUp->items(), (QStringList{"None", "", "Sam Lee", "Sam Lee (2)", "Zed"}));
    // The list shows those titles, "None" in grey, the chosen one checked.
    QStringList rows;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        rows << list->model()->index(row).data().toString();
    EXPECT_EQ(rows, popUp->items());
    EXPECT_TRUE(list->model()->index(0).data(PopUpMenuModel::GreyRole).toBool());
    EXPECT_FALSE(list->model()->index(4).data(PopUpMenuModel::GreyRole).toBool());
    ASSERT_EQ(panel->arrayContacts().size(), 4u);
    EXPECT_EQ(panel->arrayContacts()[0], nameless);
    EXPECT_EQ(panel->arrayContacts()[3], zed);
    // The note's own Sam Lee is chosen, whichever of the two it is.
    const int own = popUp->selectIndex();
    EXPECT_EQ(panel->arrayContacts()[size_t(own - 1)], sam2);
    EXPECT_EQ(list->model()->checked(), own);
    EXPECT_EQ(list->view()->currentIndex().row(), own);

    // Choosing the other one in the list links that record.
    const int other = own == 2 ? 3 : 2;
    QTest::keyClick(list, other > own ? Qt::Key_Down : Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(popUp->selectIndex(), other);
    panel->clickButtonEdit();
    EXPECT_EQ(n->contact(), sam1);
    panel->clickButtonEdit();
    const std::vector<EntityContacts *> listed = panel->arrayContacts();
    EXPECT_EQ(listed[size_t(panel->popupButtonContact()->selectIndex() - 1)], sam1);
    // The pop-up is narrowed to its chosen title.
    EXPECT_EQ(popUp->width(), int(std::ceil(panel->frames().popUp.width())));
    EXPECT_LT(popUp->width(), panel->documentViewScroll()->width() - 20);
}

TEST_F(NotePanelTest, NoneThenDoneUnlinksTheContact)
{
    EntityContacts *anna = contact("Anna", "Berg");
    EntityNote *n = note("Meeting notes", anna);
    open(n);
    panel->clickButtonEdit();
    NoteContactButton *popUp = panel->popupButtonContact();
    popUp->prepareMenu();
    popUp->selectMenuItem(0);
    // Still linked until Done.
    EXPECT_EQ(n->contact(), anna);
    panel->clickButtonEdit();
    EXPECT_EQ(n->contact(), nullptr);
    EXPECT_FALSE(anna->isDeleted());
    EXPECT_FALSE(contactLine()->isVisible());
    EXPECT_EQ(panel->viewDetail()->y(), int(panel->frames().title.bottom() + 12));

    // The delete button does the same.
    n->setContact(anna);
    open(n);
    panel->clickButtonEdit();
    panel->clickButtonDeleteContact();
    EXPECT_EQ(panel->popupButtonContact()->selectIndex(), 0);
    panel->clickButtonEdit();
    EXPECT_EQ(n->contact(), nullptr);
}

TEST_F(NotePanelTest, TheArrowOpensTheContactPanelOnce)
{
    EntityContacts *anna = contact("Anna", "Berg");
    open(note("Meeting notes", anna));
    // Without the contact panel's maker the arrow opens nothing.
    panel->goToContact();
    EXPECT_TRUE(host.stack->detailViewControllersArray().empty());

    std::vector<EntityContacts *> made;
    PanelFactories::contactPanel = [&made](EntityContacts *c) -> DetailPanel * {
        made.push_back(c);
        return new FakeContactPanel(c);
    };
    QTest::mouseClick(panel->contactPreview().buttonGoToItemDetail(), Qt::LeftButton);
    ASSERT_EQ(host.stack->detailViewControllersArray().size(), 1u);
    EXPECT_EQ(panel->contactDetailViewController(), host.stack->detailViewControllersArray().back());
    // That panel on top: the arrow does nothing.
    panel->goToContact();
    EXPECT_EQ(made, std::vector<EntityContacts *>{anna});
    EXPECT_EQ(host.stack->detailViewControllersArray().size(), 1u);
}

TEST_F(NotePanelTest, DeleteButtonsFollowThePointerOnlyWhileEditing)
{
    EntityContacts *anna = contact("Anna", "Berg");
    open(note("Meeting notes", anna, "Agenda"));
    const NoteLayout::Frames preview = panel->frames();
    panel->mouseMoved(QPointF(300, preview.detail.center().y()));
    EXPECT_FALSE(panel->buttonDeleteDetail()->isVisible());

    panel->clickButtonEdit();
    const NoteLayout::Frames f = panel->frames();
    // Anywhere across the width within the row's band.
    panel->mouseMoved(QPointF(550, f.detail.top()));
    EXPECT_TRUE(panel->buttonDeleteDetail()->isVisible());
    EXPECT_FALSE(panel->buttonDeleteContact()->isVisible());
    panel->mouseMoved(QPointF(5, f.popUp.bottom()));
    EXPECT_TRUE(panel->buttonDeleteContact()->isVisible());
    EXPECT_FALSE(panel->buttonDeleteDetail()->isVisible());
    panel->mouseMoved(QPointF(5, f.detail.bottom() + 1));
    EXPECT_FALSE(panel->buttonDeleteContact()->isVisible());
    EXPECT_FALSE(panel->buttonDeleteDetail()->isVisible());

    // Leaving edit mode hides them.
    panel->mouseMoved(QPointF(5, f.detail.top()));
    panel->clickButtonEdit();
    EXPECT_FALSE(panel->buttonDeleteDetail()->isVisible());
}

TEST_F(NotePanelTest, ANoteDeletedMeanwhileEmptiesThePanelAndDoneWritesNothing)
{
    EntityNote *n = note("Meeting notes");
    open(n);
    panel->clickButtonEdit();
    typeTitle("Renamed");
    store()->deleteRecord(n);
    // The typing goes with the note: said, never dropped without a word.
    alerts.answer(QStringLiteral("OK"));
    ASSERT_TRUE(DBWorker::saveContext().ok());
    ASSERT_EQ(alerts.shown().size(), 1);
    EXPECT_EQ(alerts.shown()[0].title,
              QString::fromUtf8("\u201cMeeting notes\u201d was deleted while you were editing it."));
    posted.clear();
    panel->clickButtonEdit();
    EXPECT_TRUE(panel->isEmptied());
    EXPECT_FALSE(panel->mainScrollView()->isVisible());
    EXPECT_FALSE(panel->buttonEdit()->isVisible());
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_FALSE(store()->hasChanges());

    // A sync's deletion while previewing empties it at once.
    EntityNote *other = note("Other");
    open(other);
    store()->deleteRecord(other);
    ASSERT_TRUE(DBWorker::saveContext().ok());
    NotificationCenter::defaultCenter().post(QStringLiteral("iCloudChange"));
    EXPECT_TRUE(panel->isEmptied());
}

TEST_F(NotePanelTest, AFailedDoneKeepsTheEditsAndTheStoredNote)
{
    StoreStacks::closeAll();
    QDir(FileManager::appFolderURL()).removeRecursively();
    FailingVfs vfs;
    ASSERT_NE(store(), nullptr);
    EntityNote *n = note("Meeting notes");
    open(n);
    panel->clickButtonEdit();
    typeTitle("Renamed");
    FailingVfs::setFailure(FailingVfs::DiskFull);
    panel->clickButtonEdit();
    FailingVfs::setFailure(FailingVfs::None);
    EXPECT_TRUE(panel->editing());
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_EQ(n->title(), "Meeting notes");
    EXPECT_EQ(panel->noteCopy().title(), "Renamed");

    // Another save stores nothing of it; a second Done stores it.
    ASSERT_TRUE(DBWorker::saveContext().ok());
    panel->clickButtonEdit();
    EXPECT_EQ(posted, QStringList{"CoreDataChangeNote"});
    delete panel.data();
    EXPECT_EQ(storedTitles(), QStringList{"Renamed"});
}

TEST_F(NotePanelTest, FileSaveRunsDone)
{
    EntityNote *n = note("Meeting notes");
    open(n);
    // Not editing: nothing to store.
    NotificationCenter::defaultCenter().post(QStringLiteral("KeySave"));
    EXPECT_TRUE(posted.isEmpty());
    panel->clickButtonEdit();
    EXPECT_FALSE(panel->hasUnsavedEdits());
    typeTitle("Renamed");
    EXPECT_TRUE(panel->hasUnsavedEdits());
    NotificationCenter::defaultCenter().post(QStringLiteral("KeySave"));
    EXPECT_EQ(posted, QStringList{"CoreDataChangeNote"});
    EXPECT_EQ(n->title(), "Renamed");
    EXPECT_FALSE(panel->editing());
    EXPECT_FALSE(panel->hasUnsavedEdits());
    EXPECT_FALSE(store()->hasChanges());
}

// A note whose title and details have no place to break shows their
// starts until Edit, its fields as tall as the layout measured them; Edit
// shows every character, each line the field lays out (a long one in
// pieces) within its frame, and typing keeps the text as typed while the
// fields switch to word wrapping once a place to break comes.
TEST_F(NotePanelTest, ALongNoteWithoutBreaksShowsAndEditsItsWholeText)
{
    QString text;
    for (int i = 0; i < 20000; ++i)
        text += QChar(u'a' + i % 26);
    const QString start = text.first(NoteLayout::PreviewChars) + QChar(0x2026);
    open(note(text, nullptr, text));
    EXPECT_EQ(panel->textFieldTitle()->toPlainText(), start);
    EXPECT_EQ(panel->textFieldDetail()->toPlainText(), start);
    EXPECT_EQ(panel->textFieldDetail()->wordWrapMode(), QTextOption::WrapAnywhere);
    const NoteLayout::Frames shown = panel->frames();
    EXPECT_EQ(panel->viewDetail()->height(), int(std::ceil(shown.detail.height())));
    EXPECT_GT(shown.detail.height(), 30 * QFontMetricsF(panel->textFieldDetail()->font()).height());
    // Every line the field lays out fits in its frame.
    const auto laidOutHeight = [](QPlainTextEdit *field) {
        qreal h = 0;
        for (QTextBlock b = field->document()->firstBlock(); b.isValid(); b = b.next())
            h += field->document()->documentLayout()->blockBoundingRect(b).height();
        return h;
    };
    EXPECT_LE(laidOutHeight(panel->textFieldDetail()), shown.detail.height());

    panel->clickButtonEdit();
    LongTextEdit *detail = panel->textFieldDetail();
    EXPECT_TRUE(detail->text() == text);
    EXPECT_TRUE(panel->textFieldTitle()->text() == text);
    EXPECT_GT(detail->document()->blockCount(), 1);
    EXPECT_FALSE(panel->frames().detailScrolls);
    EXPECT_LE(laidOutHeight(detail), panel->frames().detail.height());
    // The title in its larger font is taller than a field may be: it
    // scrolls inside one of that height.
    EXPECT_TRUE(panel->frames().titleScrolls);
    EXPECT_EQ(panel->viewTitle()->height(), int(std::ceil(NoteLayout::TallestField + 4)));
    detail->setFocus();
    detail->moveCursor(QTextCursor::End);
    QTest::keyClicks(detail, QStringLiteral("xyz"));
    EXPECT_EQ(panel->noteCopy().detail(), text + QStringLiteral("xyz"));
    EXPECT_EQ(detail->wordWrapMode(), QTextOption::WrapAnywhere);
    QTest::keyClicks(detail, QStringLiteral(" end"));
    EXPECT_EQ(detail->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    EXPECT_EQ(panel->noteCopy().detail(), text + QStringLiteral("xyz end"));
    EXPECT_EQ(panel->viewDetail()->height(), int(std::ceil(panel->frames().detail.height())));
    panel->clickButtonEdit();
    EXPECT_EQ(panel->note()->detail(), text + QStringLiteral("xyz end"));
    EXPECT_EQ(panel->note()->title(), text);
    // Back in preview: the start again.
    EXPECT_EQ(detail->text(), text.first(NoteLayout::PreviewChars) + QChar(0x2026));
}

// A mebibyte of details in one paragraph: the panel shows their start and
// a page of its height; Edit holds them whole in a field no taller than
// its limit, Done untouched saves nothing, and characters typed at both
// ends land there with the rest kept byte for byte.
TEST_F(NotePanelTest, MebibyteOfDetailsShowsItsStartAndIsKeptWhole)
{
    QString details;
    while (details.size() < 1024 * 1024)
        details += QStringLiteral("lorem ipsum dolor sit amet ");
    EntityNote *n = note("A long note", nullptr, details);
    open(n);
    LongTextEdit *field = panel->textFieldDetail();
    EXPECT_EQ(field->text(), details.first(NoteLayout::PreviewChars) + QChar(0x2026));
    EXPECT_GT(panel->frames().detail.height(), 100);
    EXPECT_LT(panel->frames().documentHeight, NoteLayout::TallestField);
    EXPECT_EQ(panel->textFieldTitle()->text(), "A long note");

    // Done after an untouched Edit: no save names the note.
    bool noteSaved = false;
    QObject saves;
    NotificationCenter::defaultCenter().observe(
        QString::fromLatin1(DidSaveHandling::RecordsSaved), &saves, [&](const Notification &saved) {
            const auto updated = DidSaveHandling::savedRecords(saved, DidSaveHandling::Saved::Updated);
            noteSaved = noteSaved || std::find(updated.begin(), updated.end(), n) != updated.end();
        });
    panel->clickButtonEdit();
    EXPECT_TRUE(field->text() == details);
    EXPECT_GT(field->document()->blockCount(), 100);
    EXPECT_TRUE(panel->frames().detailScrolls);
    EXPECT_EQ(panel->viewDetail()->height(), int(std::ceil(NoteLayout::TallestField + 4)));
    EXPECT_FALSE(panel->hasUnsavedEdits());
    panel->clickButtonEdit();
    ASSERT_FALSE(panel->editing());
    EXPECT_FALSE(noteSaved);
    EXPECT_TRUE(n->detail() == details);

    panel->clickButtonEdit();
    field->setFocus();
    field->moveCursor(QTextCursor::Start);
    QTest::keyClicks(field, "<");
    field->moveCursor(QTextCursor::End);
    QTest::keyClicks(field, ">");
    EXPECT_TRUE(panel->noteCopy().detail() == QStringLiteral("<") + details + QStringLiteral(">"));
    panel->clickButtonEdit();
    ASSERT_FALSE(panel->editing());
    EXPECT_TRUE(noteSaved);
    delete panel.data();
    restart();
    const auto notes = store()->all<EntityNote>();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_TRUE((*notes.begin())->detail() == QStringLiteral("<") + details + QStringLiteral(">"));
}
