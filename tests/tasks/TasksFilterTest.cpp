/*
 * Drives the task filter button and the popover it opens, mostly through the real widgets, and
 * then reads back what was stored. A choice in the popover is written to the store, and the button
 * hands the resulting record to reloadBlock, where the fixture collects it in reloads. Feeding the
 * newest record to DBWorker shows which tasks the filter lets through. The controller belongs to
 * one opening of the popover, so a pointer to it has to be fetched again after the popover closes.
 */
#include "TaskFilterFixture.h"

#include "tasks/TaskFilterController.h"
#include "tasks/TaskFilterItems.h"
#include "tasks/TasksFilter.h"
#include "uikit/controls/DatePicker.h"
#include "uikit/controls/DatePickerController.h"
#include "uikit/controls/PopUpCompany.h"
#include "uikit/controls/PopUpContact.h"
#include "uikit/controls/QMPopUp.h"
#include "uikit/controls/QMPopUpButton.h"
#include "uikit/fields/Label.h"
#include "uikit/popover/Popover.h"
#include "uikit/rows/RowItemView.h"

#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>

class TasksFilterTest : public TaskFilterFixture
{
protected:
    void SetUp() override
    {
        TaskFilterFixture::SetUp();
        // The loaders sit in the static PickListLoaders registry, outside the fixture, so TearDown
        // has to take the Contact and Company entries out again.
        TaskFilterItems::registerPickListLoaders();
        window.resize(600, 400);
        // The window is the parent and deletes the button, which is why the fixture keeps a plain
        // pointer.
        button = new TasksFilter(&window);
        button->setGeometry(20, 10, 24, 24);
        button->setTasksType(0);
        // One record is added per call, so reloads.size() counts the reloads and last() is the
        // newest filter.
        button->reloadBlock = [this](const QVariantMap &record) { reloads << record; };
        window.show();
    }
    void TearDown() override
    {
        PickListLoaders::set(PickListKind::Contact, nullptr);
        PickListLoaders::set(PickListKind::Company, nullptr);
        TaskFilterFixture::TearDown();
    }
    // Call this while the popover is closed, because a click on the button with an open popover
    // closes it. EXPECT_TRUE does not end the test on failure, so the result can be null; two
    // tests guard it with ASSERT_TRUE.
    TaskFilterController *openPopover()
    {
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(button->isShowingPopover());
        return button->controller();
    }
    // Runs the newest reported record over the inbox and sorts the titles, so comparisons do not
    // depend on fetch order. It needs at least one entry in reloads, since last() must not be
    // called on an empty list.
    QStringList inboxTitles()
    {
        QStringList out;
        for (EntityTask *t : DBWorker::allInboxTasks(reloads.last()))
            out << t->title();
        out.sort();
        return out;
    }
    static void choose(QMPopUpButton *box, int index) { box->selectMenuItem(index); }

    QWidget window;
    TasksFilter *button = nullptr;
    QList<QVariantMap> reloads;
};

TEST_F(TasksFilterTest, PopoverIsTenRowsOfFixedGeometry)
{
    TaskFilterController *c = openPopover();
    ASSERT_TRUE(c);
    c->window()->layout();
    // Gives the event loop time to deliver pending layout and show events before sizes are read.
    QTest::qWait(10);
    // The height is the sum of the rows: 10 rows of 45 make 450.
    EXPECT_EQ(c->size(), QSize(563, 450));
    EXPECT_EQ(c->rows().size(), 10);
    EXPECT_EQ(c->rowFromTag("Tags"), nullptr);
    EXPECT_EQ(c->rowFromTag("Delegate"), c->rowContacts);
    EXPECT_EQ(c->enabledRows.size(), 10);
    for (RowItemView *row : c->rows())
        EXPECT_EQ(row->height(), 45) << row->stringTag().toStdString();
    EXPECT_EQ(c->datePickerFrom->width(), c->datePickerTo->width());
    EXPECT_EQ(c->buttonClearPeriod->width(), 20);
    // QRect::right() is x + width - 1, hence the extra 1. In a row of width W a 20-wide button at
    // W - 35 has right() == W - 16, which leaves a margin of 15.
    EXPECT_EQ(c->rowPeriod->width() - c->buttonClearPeriod->geometry().right() - 1, 15);
    EXPECT_EQ(c->labelType->width(), 96);
    EXPECT_LE(c->popUpButtonCategory->width(), 231);
    EXPECT_EQ(c->popUpButtonStatus->items().size(), 4);
    EXPECT_FALSE(c->popUpButtonStatus->items().contains("Done"));
    // findChild looks widgets up by objectName, so renaming one of these objects breaks this check
    // even if the member keeps its name.
    for (const char *name : {"textFieldTitle", "popUpButtonType", "popUpButtonCategory", "popUpButtonStatus",
                             "popUpButtonPriority", "datePickerFrom", "datePickerTo", "buttonClearPeriod",
                             "popUpButtonLocation", "popUpContacts", "popUpCompany", "popUpButtonProject"})
        EXPECT_TRUE(c->findChild<QWidget *>(name)) << name;
}

// The Delegate and Company pick lists line up with the pop-up buttons of
// the other rows: the labels at one x, the titles at one x and one height,
// and the same pair of arrows right after the title.
TEST_F(TasksFilterTest, ThePickListRowsLineUpWithTheOtherRows)
{
    TaskFilterController *c = openPopover();
    ASSERT_TRUE(c);
    QTest::qWait(10);
    // Maps a point from a widget's own coordinates into the popover's, so that widgets in
    // different rows can be compared. toPoint() rounds to whole pixels, which the tolerance of 1
    // in the height check allows for.
    const auto inPopover = [c](const QWidget *w, const QPointF &at) { return w->mapTo(c, at.toPoint()); };
    QMPopUpButton *type = c->popUpButtonType;
    const QPoint typeLabel = inPopover(c->labelType, QPointF(0, 0));
    const QPoint typeTitle = inPopover(type, type->titleRect().topLeft());
    // Heights are measured from the top of the row; without the subtraction two rows would differ
    // by their own distance in the popover.
    const int typeTitleCentre = inPopover(type, type->titleRect().center()).y() - c->rowType->y();
    for (QMPopUp *pick :
         {static_cast<QMPopUp *>(c->popUpContacts), static_cast<QMPopUp *>(c->popUpCompany)}) {
        SCOPED_TRACE(pick->objectName().toStdString());
        QWidget *label = pick == c->popUpContacts ? c->labelDelegate : c->labelCompany;
        QWidget *row = pick == c->popUpContacts ? c->rowContacts : c->rowCompany;
        EXPECT_EQ(inPopover(label, QPointF(0, 0)).x(), typeLabel.x());
        EXPECT_EQ(inPopover(pick, pick->titleRect().topLeft()).x(), typeTitle.x());
        EXPECT_LE(std::abs(inPopover(pick, pick->titleRect().center()).y() - row->y() - typeTitleCentre), 1);
        EXPECT_TRUE(pick->arrowsAfterTitle());
        EXPECT_NEAR(pick->arrowsAfterTitleUpRect().left() - pick->titleRect().right(), 10, 1);
    }
}

TEST_F(TasksFilterTest, TypingStoresTheWholeTitleEachTime)
{
    TaskFilterController *c = openPopover();
    QList<QVariant> stored;
    // Replaces the fixture's block in order to read the store during the call. The new title must
    // already be there, so this also pins the order: store first, then reload.
    button->reloadBlock = [&](const QVariantMap &record) {
        reloads << record;
        stored << storedValue(0, "Title");
    };
    QTest::keyClicks(c->textFieldTitle, "ab");
    // Typing "ab" is two edits, and the second one stores the full text "ab", not the single
    // letter "b".
    EXPECT_EQ(stored, (QList<QVariant>{"a", "ab"}));
    ASSERT_EQ(reloads.size(), 2);
    EXPECT_EQ(reloads.last().value("Enabled"), QVariant(1));
}

TEST_F(TasksFilterTest, NoneInLocationFiltersAtOnceWhileOpen)
{
    TaskFilterController *c = openPopover();
    EXPECT_EQ(c->popUpButtonLocation->items().value(1), "None");
    choose(c->popUpButtonLocation, 1);
    // None is stored as "#" followed by "±". The Delegate test expects the same two characters the
    // other way round for All, so their order carries the meaning.
    EXPECT_EQ(codePoints(storedValue(0, "Location")), (QList<uint>{0x23, 0xB1}));
    EXPECT_EQ(inboxTitles(), QStringList{"Plain"});
    EXPECT_TRUE(button->isShowingPopover());
}

TEST_F(TasksFilterTest, DelegatePickListAllNoneAndThree)
{
    auto *anna = contact("Anna");
    contact("Bert");
    contact("Cleo");
    contact("Dora");
    ASSERT_TRUE(store()->save().ok());
    TaskFilterController *c = openPopover();
    PopUpContact *pick = c->popUpContacts;
    // The first-run "±#" opens with every contact marked.
    EXPECT_EQ(pick->title(), "All");
    EXPECT_TRUE(pick->selectedAll());
    // One full round with the pick list: tell the button, open the list, change the marks, confirm
    // with Done. Three rounds are run below, and they must give exactly three reloads.
    const auto done = [&](const std::function<void()> &marks) {
        button->toPopUpMouseDown(pick);
        pick->showPopover();
        marks();
        pick->clickDone();
    };
    done([&] { pick->clickButtonMarkAll(); }); // unmark all
    // No marks at all is stored as an empty list, which is a different value from the
    // two-character text for All.
    EXPECT_EQ(storedValue(0, "Delegate"), QVariant(QVariantList{}));
    EXPECT_EQ(pick->title(), "None");
    // The same button works both ways: with nothing marked it marks everyone.
    done([&] { pick->clickButtonMarkAll(); });
    EXPECT_EQ(codePoints(storedValue(0, "Delegate")), (QList<uint>{0xB1, 0x23}));
    EXPECT_EQ(pick->title(), "All");
    // The round before left everyone marked, so the marks are cleared before three of the four
    // contacts are picked.
    done([&] {
        pick->clickButtonMarkAll(); // unmark all
        pick->clickRow(0);
        pick->clickRow(1);
        pick->clickRow(2);
    });
    EXPECT_EQ(storedValue(0, "Delegate").toList().size(), 3);
    EXPECT_TRUE(storedValue(0, "Delegate").toList().contains(anna->identifier()));
    // U+0421 is the Cyrillic letter that looks like a Latin C. A title typed with the Latin letter
    // would look the same and fail the comparison.
    EXPECT_EQ(pick->title(), QString(QChar(0x0421)) + "hoose 3 items");
    EXPECT_LE(pick->width(), 231);
    EXPECT_EQ(reloads.size(), 3);
    // The next opening shows the three again.
    button->closePopover();
    QTest::qWait(5);
    c = openPopover();
    EXPECT_EQ(c->popUpContacts->title(), QString(QChar(0x0421)) + "hoose 3 items");
    button->toPopUpMouseDown(c->popUpContacts);
    EXPECT_EQ(c->popUpContacts->selectedItems().size(), 3);
}

TEST_F(TasksFilterTest, DeletedReferenceSelectsAll)
{
    auto *p = store()->create<EntityProject>();
    p->setTitle("Gone");
    ASSERT_TRUE(store()->save().ok());
    TaskFilterController *c = openPopover();
    // Index 0 is All, and the project created above is found at index 2.
    choose(c->popUpButtonProject, 2);
    EXPECT_EQ(storedValue(0, "Project"), QVariant(p->identifier()));
    button->closePopover();
    store()->deleteRecord(p);
    ASSERT_TRUE(store()->save().ok());
    QTest::qWait(5);
    c = openPopover();
    // The stored identifier no longer leads to a project, so the new popover falls back to the
    // first entry.
    EXPECT_EQ(c->popUpButtonProject->selectIndex(), 0);
    EXPECT_EQ(c->popUpButtonProject->title(), "All");
}

TEST_F(TasksFilterTest, ClearingThePeriodShowsFirstRunAndNow)
{
    TaskFilterController *c = openPopover();
    EXPECT_EQ(c->datePickerFrom->dateValue(), firstRun);
    EXPECT_EQ(c->datePickerTo->dateValue(), now);
    // Done in the From field's popover stores the date; To cannot go below it.
    const QDateTime from(QDate(2026, 4, 20), QTime(10, 0));
    // Calls the button's Done handler directly with the picker, its old value and the new one,
    // without opening the calendar.
    button->datePickerClickButtonDone(c->datePickerFrom, c->datePickerFrom->dateValue(), from, 0);
    EXPECT_EQ(storedValue(0, "Period", "From"), QVariant(from));
    EXPECT_EQ(c->datePickerTo->minDate(), from);
    c->buttonClearPeriod->click();
    EXPECT_EQ(c->datePickerFrom->dateValue(), firstRun);
    EXPECT_EQ(c->datePickerTo->dateValue(), now);
    // Clearing switches off the Period part alone; the filter record as a whole stays enabled.
    EXPECT_EQ(storedValue(0, "Period", "Enabled"), QVariant(0));
    EXPECT_EQ(storedRecord(0).value("Enabled"), QVariant(1));
    // One reload for the new date and one for the clearing.
    EXPECT_EQ(reloads.size(), 2);
}

TEST_F(TasksFilterTest, ClickWhileGroupedDoesNothingAndASecondClickCloses)
{
    button->setShowing(false);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(button->isShowingPopover());
    EXPECT_EQ(button->controller(), nullptr);
    button->setShowing(true);
    openPopover();
    // The popover is open at this point, so this click closes it and the button gives up its
    // controller.
    button->click();
    EXPECT_FALSE(button->isShowingPopover());
    EXPECT_EQ(button->controller(), nullptr);
}

TEST_F(TasksFilterTest, ImageFollowsTheState)
{
    QList<int> states;
    QObject::connect(button, &TasksFilter::stateChanged, [&](int s) { states << s; });
    EXPECT_EQ(button->imageName(), "filter");
    button->setState(1);
    EXPECT_EQ(button->imageName(), "filtered");
    button->setState(0);
    EXPECT_EQ(button->imageName(), "filter");
    // One signal is expected per change, carrying the new state.
    EXPECT_EQ(states, (QList<int>{1, 0}));
}

TEST_F(TasksFilterTest, EachOpeningBuildsNewContentFromTheStore)
{
    TaskFilterController *first = openPopover();
    // A QPointer turns null when its object is deleted. A plain pointer could fail the comparison
    // below by chance, if the second controller were built at the freed address.
    QPointer<TaskFilterController> firstPtr(first);
    const int locations = int(first->popUpButtonLocation->items().size());
    button->closePopover();
    auto *home = store()->create<EntityLocation>();
    home->setTitle("Home");
    ASSERT_TRUE(store()->save().ok());
    QTest::qWait(5);
    TaskFilterController *second = openPopover();
    EXPECT_NE(second, firstPtr.data());
    EXPECT_EQ(second->popUpButtonLocation->items().size(), locations + 1);
}
