/*
 * Drives the search field of a real main window with simulated keys and clicks, then checks what
 * the results popover lists, where it sits and which record it hands out. A test saves its records
 * first and then calls open(), which builds the window and fills field, results and table; the
 * helpers that type, read rows and click rely on those pointers. Opening a result is seen through
 * a notification, whose object is collected in posted.
 */
#include "shell/ShellFixture.h"

#include "notes_search/SearchCache.h"
#include "notes_search/SearchIndex.h"
#include "notes_search/SearchResultsModel.h"
#include "notes_search/popover/SearchViewController.h"
#include "platform/NotificationCenter.h"
#include "shell/main_window/OutlineViewExtended.h"
#include "shell/search/RightToolbar.h"
#include "store/DBWorker.h"
#include "store/EntityNote.h"
#include "store/EntityTask.h"
#include "uikit/fields/CustomSearchField.h"
#include "uikit/popover/Popover.h"
#include "uikit/popover/PopoverFrame.h"

#include <QScrollBar>
#include <QTableView>

// The main window with the real results popover and search index.
class SearchPopoverTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        SearchCache::clear();
        StoreHooks::addSearchIndex = &SearchIndex::addIndexWithObject;
        StoreHooks::deleteSearchIndex = &SearchIndex::deleteIndexWithObjects;
        // Has to be set before open() builds the window, because open() casts the toolbar's
        // controller to SearchViewController and asserts that the cast worked.
        SearchResults::factory = [] {
            return std::unique_ptr<SearchResults>(std::make_unique<SearchViewController>());
        };
        // Collects the object of each ClickTableSearch notification, so an empty list means that
        // no result was opened.
        NotificationCenter::defaultCenter().observe(QStringLiteral("ClickTableSearch"), &owner,
                                                    [this](const Notification &n) { posted << n.object; });
    }
    void TearDown() override
    {
        // The window goes before the factory and the base fixture's state are taken down. The
        // QPointer is null if a test never opened a window, and deleting null does nothing.
        delete window.data();
        SearchResults::factory = nullptr;
        SearchCache::clear();
        ShellFixture::TearDown();
    }
    void open()
    {
        window = new MainWindowController;
        window->resize(900, 600);
        window->show();
        // The focus checks need an active window, since QApplication::focusWidget() reports the
        // focus of the active one.
        QApplication::setActiveWindow(window);
        QApplication::processEvents();
        auto *bar = window->findChild<RightToolbar *>("rightToolBarMain");
        ASSERT_NE(bar, nullptr);
        field = bar->mainSearchField();
        results = dynamic_cast<SearchViewController *>(bar->popoverSearchViewController());
        ASSERT_NE(results, nullptr);
        table = results->tableViewSearch();
    }
    // The record is only created here; the caller saves it before searching.
    EntityTask *task(const QString &title)
    {
        auto *t = store()->create<EntityTask>();
        t->setTitle(title);
        return t;
    }
    void type(const QString &text)
    {
        field->setFocus();
        QTest::keyClicks(field, text);
        QApplication::processEvents();
    }
    // Reads the model's rows from top to bottom, group headers included, so with one group the
    // header is row 0 and its first record row 1.
    QStringList rows() const
    {
        QStringList out;
        for (int r = 0; r < results->filterData()->rowCount(); ++r)
            out << results->filterData()->text(r);
        return out;
    }
    void doubleClick(int row)
    {
        // visualRect() answers in viewport coordinates, so the clicks are sent to the viewport and
        // not to the table itself.
        const QPoint at = table->visualRect(table->model()->index(row, 0)).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
    }

    QPointer<MainWindowController> window;
    // These three are reached through the window, stay null until open() has run and are not
    // deleted by the fixture.
    CustomSearchField *field = nullptr;
    SearchViewController *results = nullptr;
    QTableView *table = nullptr;
    QObject owner;
    QVariantList posted;
};

TEST_F(SearchPopoverTest, TypingShowsTheGroupsUnderTheFieldAndKeepsTheKeyboardThere)
{
    task(QStringLiteral("Report"));
    task(QStringLiteral("report draft"));
    store()->create<EntityNote>()->setTitle(QStringLiteral("Reporting"));
    ASSERT_TRUE((DBWorker::saveContext()).ok());
    open();

    type(QStringLiteral("rep"));
    EXPECT_TRUE(results->isPopoverShown());
    EXPECT_TRUE(results->popover()->isVisible());
    // Showing the popover must take neither the focus nor the window's activation, or the next key
    // typed would miss the field.
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(QApplication::activeWindow(), window.data());
    EXPECT_EQ(field->text(), QStringLiteral("rep"));
    EXPECT_EQ(field->cursorPosition(), 3);
    EXPECT_EQ(rows(), (QStringList{"TASK", "Report", "report draft", "NOTE", "Reporting"}));
    // A header row is 27 high and a record row 40, here for two groups holding two records and
    // one.
    const int heights[] = {27, 40, 40, 27, 40};
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(table->rowHeight(r), heights[r]) << r;
    Popover *popover = results->popover();
    // The content is exactly as high as its rows, 27 + 80 + 27 + 40 = 174, which is why the scroll
    // bar checked further down has no range.
    EXPECT_EQ(popover->contentSize().height(), 27 + 80 + 27 + 40);
    // As wide as the field from edge to edge (opaque, its border lies
    // outside the body). Where it goes across, the screen decides: the
    // offscreen one is narrower than the window.
    const int border = popover->frame()->isOpaque() ? PopoverFrame::kBorder : 0;
    EXPECT_EQ(popover->frame()->bodyRect().width() + 2 * border, field->width());
    // Popover and field are compared in global coordinates because each has its own local origin.
    EXPECT_GE(popover->mapToGlobal(popover->frame()->bodyRect().topLeft()).y(),
              field->mapToGlobal(QPoint(0, field->height())).y())
        << "below the field";
    EXPECT_EQ(popover->shownEdge(), PopoverEdge::Below);
    EXPECT_EQ(table->verticalScrollBar()->maximum(), 0);

    // The caret goes on where it was when the text changes in the middle.
    field->setCursorPosition(1);
    // Typing x after the r gives "rxep" with the caret at 2; a field whose text was set anew would
    // have it at the end, at 4. Nothing matches that text, and the empty popover keeps a height of
    // 40.
    QTest::keyClicks(field, "x");
    EXPECT_EQ(field->text(), QStringLiteral("rxep"));
    EXPECT_EQ(field->cursorPosition(), 2);
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(results->popover()->contentSize().height(), 40);
}

TEST_F(SearchPopoverTest, TheFocusedFieldReadiesThePopoverWithoutShowingIt)
{
    task(QStringLiteral("Report"));
    ASSERT_TRUE((DBWorker::saveContext()).ok());
    open();
    Popover *popover = results->popover();
    field->setFocus();
    QApplication::processEvents();
    // Made beside the window, hidden; the keyboard stays in the field.
    EXPECT_FALSE(popover->isVisible());
    EXPECT_FALSE(results->isPopoverShown());
    EXPECT_EQ(popover->parentWidget(), window.data());
    // The attribute tells that the native window already exists although it is hidden, so the
    // first key only has to show it.
    EXPECT_TRUE(popover->testAttribute(Qt::WA_WState_Created));
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(QApplication::activeWindow(), window.data());

    // The first key shows it, with its answer, under the field.
    QTest::keyClicks(field, "r");
    QApplication::processEvents();
    EXPECT_TRUE(popover->isVisible());
    EXPECT_EQ(rows(), (QStringList{"TASK", "Report"}));
    EXPECT_EQ(popover->shownEdge(), PopoverEdge::Below);
    EXPECT_GE(popover->mapToGlobal(popover->frame()->bodyRect().topLeft()).y(),
              field->mapToGlobal(QPoint(0, field->height())).y());
    EXPECT_EQ(QApplication::focusWidget(), field);
}

TEST_F(SearchPopoverTest, ManyResultsScrollInsideTheTallestPopover)
{
    // The numbers are padded to two digits, "Errand 00" to "Errand 19", and all twenty titles
    // match the same text.
    for (int i = 0; i < 20; ++i)
        task(QStringLiteral("Errand %1").arg(i, 2, 10, QLatin1Char('0')));
    ASSERT_TRUE((DBWorker::saveContext()).ok());
    open();
    type(QStringLiteral("errand"));
    // Twenty records and one header make 21 rows. At full height they would need 27 + 20 * 40 =
    // 827, so the popover stops at 466 and the table scrolls.
    EXPECT_EQ(results->filterData()->rowCount(), 21);
    EXPECT_EQ(results->popover()->contentSize().height(), 466);
    EXPECT_GT(table->verticalScrollBar()->maximum(), 0);
    table->scrollToBottom();
    // Row 20 is the last one, counting the header as row 0; it has to reach the bottom pixel of
    // the viewport.
    EXPECT_EQ(table->rowAt(table->viewport()->height() - 1), 20);
}

TEST_F(SearchPopoverTest, DoubleClicksOpenRecordsOnly)
{
    // March is created first but listed second, so April is row 1 and March row 2 in the clicks
    // below.
    auto *kept = task(QStringLiteral("Invoice March"));
    auto *gone = task(QStringLiteral("Invoice April"));
    ASSERT_TRUE((DBWorker::saveContext()).ok());
    open();
    type(QStringLiteral("invoice"));
    ASSERT_EQ(rows(), (QStringList{"TASK", "Invoice April", "Invoice March"}));

    // Results stay as computed while the popover is open.
    kept->setTitle(QStringLiteral("Invoice May"));
    // The shown list is now out of date in both rows: one record is gone and the other has a new
    // title.
    store()->deleteRecord(gone);
    ASSERT_TRUE((DBWorker::saveContext()).ok());
    EXPECT_EQ(rows(), (QStringList{"TASK", "Invoice April", "Invoice March"}));

    doubleClick(0);
    EXPECT_TRUE(posted.isEmpty()) << "a header opens nothing";
    EXPECT_TRUE(results->isPopoverShown());

    // Row 1 still reads "Invoice April", but its record no longer exists: nothing is posted, and
    // yet the popover closes, unlike after a click on a header.
    doubleClick(1);
    EXPECT_TRUE(posted.isEmpty()) << "a record deleted since the search";
    EXPECT_FALSE(results->isPopoverShown());

    // Emptying the field and typing again runs a new search, which picks up the rename and drops
    // the deleted record.
    field->clear();
    type(QStringLiteral("invoice"));
    ASSERT_EQ(rows(), (QStringList{"TASK", "Invoice May"}));
    doubleClick(1);
    ASSERT_EQ(posted.size(), 1);
    // Compares pointers: the notification carries the store's own record, not a copy or its
    // identifier.
    EXPECT_EQ(posted[0].value<Record *>(), kept);
    EXPECT_FALSE(results->isPopoverShown());
    EXPECT_FALSE(results->popover()->isVisible());
}

TEST_F(SearchPopoverTest, APressOutsideClosesItAPressInTheFieldDoesNot)
{
    task(QStringLiteral("Garden"));
    ASSERT_TRUE((DBWorker::saveContext()).ok());
    open();
    type(QStringLiteral("gar"));
    ASSERT_TRUE(results->isPopoverShown());
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(5, field->height() / 2));
    EXPECT_TRUE(results->isPopoverShown());
    // The outline view lies in the same window as the field, so the popover has to close without
    // the window losing its activation.
    QTest::mouseClick(window->outlineViewListItem()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(results->isPopoverShown());
    // A click into the field with text shows the last results again.
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(5, field->height() / 2));
    EXPECT_TRUE(results->isPopoverShown());
    EXPECT_EQ(rows(), (QStringList{"TASK", "Garden"}));
}

// The results are in the keyboard's reach while it stays in the field: Down
// selects the records (headers skipped), Up goes back, Return opens the
// selected one as a double-click does, Escape lets go of the selection
// before it clears the text.
TEST_F(SearchPopoverTest, TheKeyboardWorksTheResultsFromTheField)
{
    // Rows 0 and 2 are the headers and rows 1 and 3 the records, which gives the row numbers
    // expected below.
    auto *first = task(QStringLiteral("Plan trip"));
    store()->create<EntityNote>()->setTitle(QStringLiteral("Plan notes"));
    ASSERT_TRUE((DBWorker::saveContext()).ok());
    open();
    type(QStringLiteral("plan"));
    ASSERT_EQ(rows(), (QStringList{"TASK", "Plan trip", "NOTE", "Plan notes"}));
    // Gives the selected row, or -1 when nothing is selected.
    const auto selectedRow = [this] {
        const QModelIndexList s = table->selectionModel()->selectedRows();
        return s.isEmpty() ? -1 : s.first().row();
    };
    EXPECT_EQ(selectedRow(), -1);

    // The steps build on each other, so their order matters: Down goes from 1 over the header at 2
    // to 3 and stays there, Up returns to 1 and then leaves the list. The last step ends without a
    // selection, which the first Return below relies on.
    const struct {
        Qt::Key key;
        int row; // selected after the key
    } steps[] = {
        {Qt::Key_Down, 1}, {Qt::Key_Down, 3},    {Qt::Key_Down, 3}, // the last stays
        {Qt::Key_Up, 1},   {Qt::Key_Up, -1},                        // above the first: the field
        {Qt::Key_Down, 1}, {Qt::Key_Escape, -1},                    // Escape: back to the field
    };
    for (const auto &step : steps) {
        QTest::keyClick(field, step.key);
        EXPECT_EQ(selectedRow(), step.row) << QKeySequence(step.key).toString().toStdString();
        EXPECT_EQ(QApplication::focusWidget(), field);
        EXPECT_EQ(field->text(), QStringLiteral("plan")) << "the text stays";
        EXPECT_TRUE(results->isPopoverShown());
    }

    // Return without a selection opens nothing; with one it opens it.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_TRUE(results->isPopoverShown());
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].value<Record *>(), first);
    EXPECT_FALSE(results->isPopoverShown());

    // Escape with nothing selected clears the field, as before.
    field->clear();
    type(QStringLiteral("plan"));
    ASSERT_TRUE(results->isPopoverShown());
    // The new search starts without a selection, so a single Escape already reaches the text.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(field->text().isEmpty());
}
