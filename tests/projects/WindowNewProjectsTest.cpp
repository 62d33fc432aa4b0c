/*
 * Exercises the window for a new project from its opening defaults to the stored record. Input
 * goes into a working copy held by the window, which copy() exposes, and reaches the store only on
 * Save; declining leaves no project behind. Most tests call open(), act through the window's own
 * handlers and then check the copy, the rows' heights or the store. The window destroys itself
 * once it is closed, and the tests see that by their QPointer turning null after the events have
 * run.
 */
#include "ProjectsFixture.h"

#include "projects/WindowNewProjects.h"
#include "support/FailingVfs.h"
#include "support/SaveTellsDeleted.h"
#include "support/ScriptedAlerts.h"
#include "uikit/controls/DatePicker.h"
#include "uikit/controls/PopUpContact.h"
#include "uikit/controls/QMPopUpButton.h"
#include "uikit/fields/Label.h"
#include "uikit/fields/QMButton.h"
#include "uikit/rows/ItemListProject.h"
#include "uikit/rows/RowItemView.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

namespace window_new_projects_test
{

namespace
{
using Row = WindowNewProjects::Row;

// Owns at most one window at a time. The helpers other than open() read through the pointer
// without a check, so they may be called only while a window is open.
class WindowNewProjectsTest : public ProjectsFixture
{
protected:
    void TearDown() override
    {
        // Deleting null does nothing, so this also works after a test that closed the window. A
        // window still open goes before the store does.
        delete window.data();
        ProjectsFixture::TearDown();
    }
    // Replaces the window of an earlier call, which lets a test loop over cases. The events are
    // run so that focus and row heights are settled on return.
    WindowNewProjects *open()
    {
        delete window.data();
        window = new WindowNewProjects;
        window->show();
        QApplication::processEvents();
        return window;
    }
    // Returned by reference, so each call reads the live state and not a snapshot.
    QMProject &copy() { return window->currentProject(); }
    double height(Row row) const { return window->row(row)->height(); }
    void typeTitle(const QString &text) { QTest::keyClicks(window->textFieldTitle(), text); }
    QStringList lineNames() const
    {
        QStringList names;
        for (const auto &line : window->contactItemViews())
            names << line->labelTitle()->text();
        return names;
    }

    // Turns null when the window is destroyed, which the tests use as proof that it closed.
    QPointer<WindowNewProjects> window;
};
} // namespace

// "Work" is the default category and so is preselected, although "Home" has the lower index. With
// no title typed, Save is disabled and drawn in its grey colour.
TEST_F(WindowNewProjectsTest, OpensWithItsRowsDefaultsAndNames)
{
    EntityCategory *home = category("Home", 1);
    category("Work", 2, true);
    open();
    EXPECT_EQ(window->objectName(), "windowNewProjects");
    EXPECT_EQ(window->titleToolBar(), "New Project");
    QStringList names, tags;
    for (RowItemView *row : window->rows()) {
        names << row->objectName();
        tags << row->stringTag();
    }
    EXPECT_EQ(names, (QStringList{"rowTitle", "rowCategory", "rowStatus", "rowPriority", "rowStartDate",
                                  "rowDueDate", "rowDetails", "rowContact"}));
    EXPECT_EQ(tags, (QStringList{"Title", "Category", "Status", "Priority", "StartDate", "DueDate", "Details",
                                 "Contact"}));
    // The last row has no divider below it, the others up to Details do.
    EXPECT_FALSE(window->row(Row::Contact)->drawLine());
    EXPECT_TRUE(window->row(Row::Details)->drawLine());
    EXPECT_NE(window->findChild<QWidget *>("buttonClose"), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), window->textFieldTitle());
    EXPECT_FALSE(window->buttonSave()->isEnabled());
    EXPECT_EQ(window->buttonSave()->titleColor(), QColor(176, 181, 192));

    EXPECT_EQ(window->popUp(Row::Category)->title(), "Work");
    EXPECT_EQ(window->popUp(Row::Status)->title(), "Open");
    EXPECT_EQ(window->popUp(Row::Priority)->title(), "No Priority");
    EXPECT_EQ(window->datePicker(Row::StartDate)->text(), "None");
    EXPECT_EQ(window->datePicker(Row::DueDate)->text(), "None");
    EXPECT_EQ(copy().status(), TaskStatus::Open);
    EXPECT_EQ(copy().priority(), TaskPriority::None);
    EXPECT_EQ(copy().stage(), 0);
    EXPECT_NE(copy().category(), home);
    EXPECT_TRUE(copy().title().isNull());
    EXPECT_EQ(height(Row::Title), 50);
    EXPECT_EQ(height(Row::Contact), 40);
    EXPECT_EQ(window->popUpContacts()->y(), 4);
    // Each of these rows shows its default or nothing, so there is nothing to delete and the
    // buttons stay hidden.
    for (Row r : {Row::Category, Row::Status, Row::Priority, Row::StartDate, Row::DueDate, Row::Details})
        EXPECT_FALSE(window->deleteButton(r)->isVisible());
}

TEST_F(WindowNewProjectsTest, TitleEnablesSaveAndRowsGrowWithTheirLines)
{
    open();
    typeTitle("K");
    EXPECT_TRUE(window->buttonSave()->isEnabled());
    EXPECT_EQ(window->buttonSave()->titleColor(), QColor(79, 85, 96));
    // Taking back the only character disables Save again and sets the copy's title to null, not to
    // an empty string.
    QTest::keyClick(window->textFieldTitle(), Qt::Key_Backspace);
    EXPECT_FALSE(window->buttonSave()->isEnabled());
    EXPECT_TRUE(copy().title().isNull());

    typeTitle("Kitchen");
    const double oneLine = height(Row::Title);
    EXPECT_EQ(oneLine, 50);
    // In this field Return adds a line break, which is why the title below holds two lines.
    QTest::keyClick(window->textFieldTitle(), Qt::Key_Return);
    EXPECT_TRUE(window->isVisible()) << "Return never saves";
    typeTitle("tiles");
    const QFontMetricsF metrics(window->textFieldTitle()->font());
    EXPECT_EQ(copy().title(), "Kitchen\ntiles");
    EXPECT_GT(height(Row::Title), oneLine);
    // Two lines take twice the line spacing, rounded up, plus 32 around them: a spacing of 15.5
    // would give 31 + 32 = 63. The tolerance of 3 absorbs differences between fonts.
    EXPECT_NEAR(height(Row::Title), std::ceil(2 * metrics.lineSpacing()) + 32, 3);

    QTest::keyClicks(window->textFieldDetails(), "a");
    QTest::keyClick(window->textFieldDetails(), Qt::Key_Return);
    QTest::keyClicks(window->textFieldDetails(), "b");
    EXPECT_EQ(copy().details(), "a\nb");
    // The details row uses the same sum with 22 around the text.
    EXPECT_NEAR(height(Row::Details), std::ceil(2 * metrics.lineSpacing()) + 22, 3);
    // The delete button sets the details to null, and the row shrinks to its least height of 40.
    window->clickButtonDelete(Row::Details);
    EXPECT_TRUE(copy().details().isNull());
    EXPECT_EQ(height(Row::Details), 40);
}

// White space is cut from both ends of the title. If nothing remains, as with " \n  ", the project
// is still saved, under the name "NewProject".
TEST_F(WindowNewProjectsTest, SaveTrimsTheTitleClosesAndTellsOnce)
{
    const struct {
        const char *typed;
        const char *stored;
    } cases[] = {{"  Kitchen \n", "Kitchen"}, {" \n  ", "NewProject"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // Cleared in each round, so the single notification expected below belongs to this save.
        posted.clear();
        open();
        window->textFieldTitle()->setPlainText(QString::fromUtf8(c.typed));
        window->clickButtonSave();
        QApplication::processEvents();
        EXPECT_TRUE(window.isNull());
        EXPECT_EQ(postedNames(), QStringList{"CoreDataAddNewProject"});
    }
    QStringList stored;
    for (EntityProject *p : store()->all<EntityProject>())
        stored << p->title();
    EXPECT_EQ(stored, (QStringList{"Kitchen", "NewProject"}));
}

// A start is moved to the beginning of its day and a due date to the last second of its day, so a
// project may start and end on the same date. Each date, once set, bounds the other picker when
// that opens.
TEST_F(WindowNewProjectsTest, DatesTakeWholeDaysAndLimitEachOther)
{
    open();
    DatePicker *start = window->datePicker(Row::StartDate);
    DatePicker *due = window->datePicker(Row::DueDate);
    // An empty date opens on today.
    window->datePickerWillShowPopover(start);
    EXPECT_EQ(start->dateValue(), at(2024, 5, 2));
    EXPECT_FALSE(start->maxDate().isValid());
    // Today was only a proposal: hiding the picker without Done leaves the date unset.
    window->datePickerDidHide(start);
    EXPECT_EQ(start->text(), "None");

    window->datePickerWillShowPopover(start);
    // 15:30 is dropped and the start becomes 12 May 0:00; below, 8:00 on 20 May becomes 23:59:59.
    window->datePickerClickButtonDone(start, {}, at(2024, 5, 12, 15, 30), 0);
    EXPECT_EQ(copy().startDate(), at(2024, 5, 12));
    window->datePickerWillShowPopover(due);
    EXPECT_EQ(due->minDate(), at(2024, 5, 12));
    window->datePickerClickButtonDone(due, {}, at(2024, 5, 20, 8), 0);
    EXPECT_EQ(copy().dueDate(), at(2024, 5, 20, 23, 59, 59));
    // Opened again, the picker shows the stored start and not today, and the due date is now its
    // upper limit.
    window->datePickerWillShowPopover(start);
    EXPECT_EQ(start->maxDate(), at(2024, 5, 20, 23, 59, 59));
    EXPECT_EQ(start->dateValue(), at(2024, 5, 12));
    window->datePickerDidHide(start);

    window->clickButtonDelete(Row::StartDate);
    EXPECT_FALSE(copy().startDate().isValid());
    EXPECT_EQ(start->text(), "None");
    window->clickButtonDelete(Row::DueDate);
    EXPECT_FALSE(copy().dueDate().isValid());
    EXPECT_EQ(due->text(), "None");
}

// Deleting a choice in these rows means going back to the default, not to nothing: the category
// returns to "Work" even though "None" can be picked.
TEST_F(WindowNewProjectsTest, PopUpsAndTheirDeleteButtons)
{
    EntityCategory *work = category("Work", 1, true);
    category("Home", 2);
    EntityCategory *home2 = category("Home", 3);
    open();
    window->changePopUp(Row::Category, 0);
    EXPECT_EQ(copy().category(), nullptr);
    EXPECT_EQ(window->popUp(Row::Category)->title(), "None");
    // Listed by title: None, Home, "Home ", Work.
    window->changePopUp(Row::Category, 2);
    // The two categories named "Home" are told apart by a space added to the second, so entry 2
    // leads to the record with index 3.
    EXPECT_EQ(copy().category(), home2);
    window->clickButtonDelete(Row::Category);
    EXPECT_EQ(copy().category(), work);
    EXPECT_EQ(window->popUp(Row::Category)->selectIndex(), 3);

    // Choosing Done changes the status of the copy only; no expiration date is set at this point.
    window->changePopUp(Row::Status, 3);
    EXPECT_EQ(copy().status(), TaskStatus::Done);
    EXPECT_FALSE(copy().expirationDate().isValid());
    window->changePopUp(Row::Priority, 1);
    EXPECT_EQ(copy().priority(), TaskPriority::High);
    window->clickButtonDelete(Row::Status);
    window->clickButtonDelete(Row::Priority);
    EXPECT_EQ(copy().status(), TaskStatus::Open);
    EXPECT_EQ(copy().priority(), TaskPriority::None);
    EXPECT_EQ(window->popUp(Row::Status)->title(), "Open");
    EXPECT_EQ(window->popUp(Row::Priority)->title(), "No Priority");
}

TEST_F(WindowNewProjectsTest, LinkedContactsAreSortedAndRemovedExactly)
{
    EntityContacts *mia = contact("Mia", "Laurent");
    EntityContacts *anna = contact("Anna", "Berg");
    EntityContacts *jon = contact("Jon", "Dahl");
    open();
    PopUpContact *pick = window->popUpContacts();
    // The ids are passed in the order Mia, Anna, Jon, while the lines come out sorted by name.
    window->toPopUpSelected(pick, {QVariant(DBWorker::getIdFromObject(mia)), QVariant(DBWorker::getIdFromObject(anna)),
                                   QVariant(DBWorker::getIdFromObject(jon))});
    QApplication::processEvents();
    EXPECT_EQ(lineNames(), (QStringList{"Anna Berg", "Jon Dahl", "Mia Laurent"}));
    EXPECT_GT(height(Row::Contact), 40);
    // The button sits below the last line's divider, the row 5 below it.
    const auto &lines = window->contactItemViews();
    // The divider is 1 high and 5 are left free, then the button takes 30 and another 5 follow.
    // With a divider at 100 the button is at 106 and the row is 141 high.
    EXPECT_EQ(pick->y(), lines.back()->seperator()->y() + 1 + 5);
    EXPECT_EQ(height(Row::Contact), pick->y() + 30 + 5);
    EXPECT_LT(lines[0]->labelTitle()->y(), lines[1]->labelTitle()->y());
    EXPECT_FALSE(lines[0]->buttonGoToItemDetail()->isVisible());

    // The mark for all contacts is set first, because removing one line has to clear it; otherwise
    // the list would still claim that everybody is linked.
    pick->setSelectedAll(true);
    lines[1]->buttonDelete()->click();
    QApplication::processEvents();
    EXPECT_EQ(lineNames(), (QStringList{"Anna Berg", "Mia Laurent"}));
    EXPECT_FALSE(pick->selectedAll());
    // Pressing the button ticks the contacts that are linked now, so the removed one must not come
    // back. The names are sorted before the comparison, which leaves the order of the ticks open.
    window->toPopUpMouseDown(pick);
    QStringList ticked;
    for (const QVariant &id : pick->selectedItems())
        ticked << DBWorker::getObjectFromId<EntityContacts>(id.toString())->fullName();
    ticked.sort();
    EXPECT_EQ(ticked, (QStringList{"Anna Berg", "Mia Laurent"}));
    // An empty selection unlinks everybody, and the row returns to its height without lines.
    window->toPopUpSelected(pick, {});
    EXPECT_EQ(height(Row::Contact), 40);

    window->toPopUpSelected(pick, {QVariant(DBWorker::getIdFromObject(jon))});
    window->textFieldTitle()->setPlainText("Kitchen");
    window->clickButtonSave();
    ASSERT_EQ(projectCount(), 1u);
    EXPECT_EQ(store()->all<EntityProject>().toVector().front()->delegateToUser().toVector(),
              std::vector<EntityContacts *>{jon});
}

// The question comes even though nothing was entered. Its three answers are tried in turn on one
// window: Cancel and Save leave it open, and Don't Save closes it with no project stored and no
// notification sent.
TEST_F(WindowNewProjectsTest, TheCloseAlertOnAnUntouchedWindow)
{
    ScriptedAlerts alerts;
    open();
    alerts.answer("Cancel");
    window->clickButtonClose();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(alerts.titles(), QStringList{"Do you want to save the changes you have made?"});
    // Save with an empty title only focuses it.
    alerts.answer("Save");
    // The focus is moved away first, so finding it in the title afterwards shows that Save put it
    // there.
    window->textFieldDetails()->setFocus();
    window->clickButtonClose();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), window->textFieldTitle());
    alerts.answer("Don't Save");
    window->clickButtonClose();
    QApplication::processEvents();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(projectCount(), 0u);
    EXPECT_TRUE(postedNames().isEmpty());
}

// Escape asks as the close button does: a typed title is never dropped
// without the question, and the question's own Escape answer is Cancel.
TEST_F(WindowNewProjectsTest, EscapeAsksBeforeTheTypedProjectIsDropped)
{
    ScriptedAlerts alerts;
    open();
    typeTitle(QStringLiteral("Garden"));
    QApplication::setActiveWindow(window);
    alerts.answer("Cancel");
    QTest::keyClick(window->textFieldTitle(), Qt::Key_Escape);
    EXPECT_EQ(alerts.titles(), QStringList{"Do you want to save the changes you have made?"});
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->textFieldTitle()->toPlainText(), "Garden");
    EXPECT_EQ(projectCount(), 0u);
}

// Runs twice with a full disk: once the user gives up after the failure, once the save is repeated
// when there is room again. Each round begins with an empty store folder.
TEST_F(WindowNewProjectsTest, AFailedSaveKeepsTheWindowAndStoresNothingDeclined)
{
    for (const bool saveLater : {false, true}) {
        SCOPED_TRACE(saveLater ? "saved later" : "declined");
        StoreStacks::closeAll();
        QDir(FileManager::appFolderURL()).removeRecursively();
        // Set up after the old store is closed and before store() opens a new one, so that the new
        // store's files go through it.
        FailingVfs vfs;
        ASSERT_NE(store(), nullptr);
        posted.clear();
        ScriptedAlerts alerts;
        open();
        window->textFieldTitle()->setPlainText("Kitchen");
        FailingVfs::setFailure(FailingVfs::DiskFull);
        window->clickButtonSave();
        ASSERT_FALSE(window.isNull());
        EXPECT_EQ(window->textFieldTitle()->toPlainText(), "Kitchen");
        // The copy is not tied to a record after the failure, so repeating the save creates one
        // project and not two.
        EXPECT_EQ(copy().project(), nullptr);
        FailingVfs::setFailure(FailingVfs::None);
        if (saveLater) {
            window->clickButtonSave();
            EXPECT_EQ(postedNames(), QStringList{"CoreDataAddNewProject"});
        } else {
            alerts.answer("Don't Save");
            window->clickButtonClose();
            // This save would write a record left over from the failed attempt; the count after
            // reopening shows that there was none.
            ASSERT_TRUE(DBWorker::saveContext().ok());
        }
        QApplication::processEvents();
        EXPECT_TRUE(window.isNull());
        StoreStacks::closeAll();
        EXPECT_EQ(projectCount(), saveLater ? 1u : 0u);
    }
}

// A contact linked in the window is deleted elsewhere while it is open:
// Save drops it, says so and keeps the rest; the next Save stores the
// project with the contacts still there.
TEST_F(WindowNewProjectsTest, SaveDropsAContactDeletedMeanwhileAndSays)
{
    EntityContacts *mia = contact("Mia", "Laurent");
    EntityContacts *anna = contact("Anna", "Berg");
    ASSERT_TRUE(DBWorker::saveContext().ok());
    open();
    window->toPopUpSelected(window->popUpContacts(), {QVariant(DBWorker::getIdFromObject(mia)),
                                                      QVariant(DBWorker::getIdFromObject(anna))});
    window->textFieldTitle()->setPlainText("Kitchen");

    // The contact is deleted and saved while the window still lists her, so the window finds out
    // only on Save.
    store()->deleteRecord(anna);
    ASSERT_TRUE(DBWorker::saveContext().ok());

    ScriptedAlerts alerts;
    expectSaveTellsDeleted(alerts, window, "\u201cAnna Berg\u201d was deleted while this window was open.");
    // A fatal failure inside a helper ends only the helper, so the test has to return by itself.
    if (HasFatalFailure())
        return;
    EXPECT_EQ(projectCount(), 0u);
    EXPECT_EQ(lineNames(), QStringList{"Mia Laurent"});
    EXPECT_EQ(window->textFieldTitle()->toPlainText(), "Kitchen");

    window->clickButtonSave();
    QApplication::processEvents();
    // Still one alert: the deleted contact was already dropped, and the second save has nothing to
    // report.
    EXPECT_EQ(alerts.shown().size(), 1);
    ASSERT_EQ(projectCount(), 1u);
    EXPECT_EQ(store()->all<EntityProject>().toVector().front()->delegateToUser().toVector(),
              std::vector<EntityContacts *>{mia});
}

} // namespace window_new_projects_test
