/*
 * Drives the task table as a user would and checks the geometry and pictures behind it. The
 * fixture joins view, model and delegate; show() hands rows to the model and lets Qt lay them out,
 * after which tests send mouse and key events and read signals, records or the selection. Layout,
 * drag data and card painting are also tested through static functions with plain numbers. Tests
 * that expect an action to save begin with a saved store, so that a later hasChanges() speaks for
 * the action alone.
 */
#include "TaskTableFixture.h"

#include "../support/ScriptedAlerts.h"
#include "tasks/table/InboxDrag.h"
#include "tasks/table/TaskRowDelegate.h"
#include "tasks/table/TaskTableModel.h"
#include "uikit/views/TableViewExtended.h"

#include <QApplication>
#include <QMimeData>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

// A table of the list style on a fixed size, 400 x 300.
class TaskTableViewTest : public TaskTableFixture
{
protected:
    void SetUp() override
    {
        TaskTableFixture::SetUp();
        view = std::make_unique<TableViewExtended>();
        // Model and delegate get the view as parent, so Qt deletes them with it and the raw
        // pointers must not be used after that.
        model = new TaskTableModel(view.get());
        delegate = new TaskRowDelegate(view.get());
        view->setModel(model);
        view->setItemDelegate(delegate);
        view->resize(400, 300);
        // The view is shown so that its rows get real rectangles and can take clicks.
        view->show();
    }
    void TearDown() override
    {
        // The view goes before the base fixture is torn down, because its model's rows point at
        // records of that fixture's store.
        view.reset();
        TaskTableFixture::TearDown();
    }
    void show(const TaskTableRows &rows)
    {
        model->setRows(rows);
        // Lets pending layout work finish; rectangles read earlier could still belong to the old
        // rows.
        QApplication::processEvents();
    }
    // In viewport coordinates, which is why the clicks are sent to the viewport and not to the
    // view.
    QPoint centreOf(int row) { return view->visualRect(model->index(row, 0)).center(); }

    std::unique_ptr<TableViewExtended> view;
    TaskTableModel *model = nullptr;
    TaskRowDelegate *delegate = nullptr;
};

TEST_F(TaskTableViewTest, CellLayoutAtFixedSizes)
{
    // Title and date share the space from x 73 to W - 30, where 30 is 19 for the dot's column plus
    // 11. At W 400 that is 297 px. With 150 wanted for each, the title gets 297 - 150 - 10 = 137.
    // With a date of 300 the title keeps its 100 and the date gets 297 - 100 - 10 = 187.
    struct Case {
        int W, titleWidth, dateWidth;
        bool dot;
        int titleW, dateW;
    } cases[] = {
        {400, 500, 60, true, 260, 0},    // title cut at 0.65 W; 381-11-333 = 37 left: no date
        {400, 100, 60, true, 100, 60},   // room for both
        {400, 100, 300, true, 100, 187}, // the date cannot show whole: it is cut, 10 after the title
        {400, 150, 150, true, 137, 150}, // the title cut to show the date whole
        {240, 60, 40, false, 60, 40},    // no dot: the date still ends where a dot's row has it
        {200, 60, 40, false, 60, 0},     // no dot: its column is kept, 37 before it is too little
        {400, 100, 0, true, 100, 0},     // no date text
        // A narrowed list: the title at 0.65 W leaves 44 before the dot; it
        // is cut to give the date its text and the gap.
        {420, 500, 100, true, 207, 100},
        {700, 500, 120, true, 455, 120}, // wide enough: the title keeps its 0.65 W
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.W << " " << c.titleWidth << " " << c.dateWidth);
        const TaskCellGeometry g = TaskCellGeometry::layout(c.W, 51, c.titleWidth, c.dateWidth, c.dot);
        EXPECT_EQ(g.title.width(), c.titleW);
        EXPECT_EQ(g.date.width(), c.dateW);
        EXPECT_LE(g.title.width(), int(0.65 * c.W));
        EXPECT_EQ(g.title.x(), 73);
        if (g.date.width() > 0) {
            // One x for every row's date, with a priority dot or without.
            EXPECT_EQ(g.date.right() + 1, c.W - 19 - 11);
            // Never running into the title.
            EXPECT_GE(g.date.left() - g.title.right() - 1, 10);
        }
        EXPECT_EQ(g.checkBox, QRect(0, 0, 50, 51));
    }
    // The gap boundary itself: exactly 40 hides the date, 41 shows it.
    EXPECT_EQ(TaskCellGeometry::layout(400, 51, 400 - 19 - 11 - 40 - 73, 30, true).date.width(), 0);
    // The titles are 257 and 256 px wide, under the 260 allowed at W 400, so the width limit does
    // not interfere. A 30 px date and its gap of 10 would fit in 40 as well; the date is hidden
    // there by the limit, not for lack of room.
    EXPECT_EQ(TaskCellGeometry::layout(400, 51, 400 - 19 - 11 - 41 - 73, 30, true).date.width(), 30);
}

TEST_F(TaskTableViewTest, FillDividerAndCheckBoxStartFromTheLeftInset)
{
    // The default look insets a card by 5 on the left and 10 on the right. The 50 px check column
    // moves the fill to 5 + 50 = 55, leaving 335 px; without it the fill is 400 - 5 - 10 = 385.
    TaskRowLook look;
    look.checkColumn = true;
    const QRectF r(0, 0, 400, 51);
    EXPECT_EQ(TaskRowDelegate::selectionRect(r, look), QRectF(55, 0, 400 - 55 - 10, 51));
    EXPECT_EQ(TaskRowDelegate::dividerRect(r, look), QRectF(55, 0, 1, 51));
    EXPECT_EQ(TaskRowDelegate::checkBoxArea(QRect(0, 0, 400, 51), look), QRect(5, 0, 50, 51));
    look.checkColumn = false;
    EXPECT_EQ(TaskRowDelegate::selectionRect(r, look), QRectF(5, 0, 385, 51));
    // With no check column the area is null, so no click can fall into it.
    EXPECT_TRUE(TaskRowDelegate::checkBoxArea(QRect(0, 0, 400, 51), look).isNull());
}

TEST_F(TaskTableViewTest, HeightsComeFromTheRowKind)
{
    show({{todo("a"), std::nullopt}, {EntitySeperator(), std::nullopt}, {EntityNotValue(EntityNotValue::Kind::NoCategory), std::nullopt}});
    // Read from the laid-out view, which shows that the heights reach it and are not just
    // computed.
    EXPECT_EQ(view->visualRect(model->index(0, 0)).height(), 51);
    EXPECT_EQ(view->visualRect(model->index(1, 0)).height(), 10);
    EXPECT_EQ(view->visualRect(model->index(2, 0)).height(), 51);
}

TEST_F(TaskTableViewTest, CheckBoxTicksAndUnticksThenReloads)
{
    EntityTask *t = todo("tick me");
    saveStore();
    show({{t, std::nullopt}});
    QList<EntityTask *> reloaded;
    delegate->setCheckReload([&](EntityTask *task) { reloaded << task; });
    const QRect row = view->visualRect(model->index(0, 0));
    // The middle of the check box: the inset of 5 plus half of its 50 px.
    const QPoint box(row.x() + 5 + 25, row.center().y());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box);
    EXPECT_EQ(t->status(), TaskStatus::Done);
    EXPECT_FALSE(store()->hasChanges());
    EXPECT_TRUE(view->selectedRows().isEmpty()); // the box does not select
    // A state other than Open, to show that ticking goes to Done from here too and that unticking
    // does not bring Pending back.
    t->setStatus(TaskStatus::Pending);
    saveStore();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box);
    EXPECT_EQ(t->status(), TaskStatus::Done);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box);
    EXPECT_EQ(t->status(), TaskStatus::Open); // unticking reopens, whatever it was before
    EXPECT_EQ(reloaded, (QList<EntityTask *>{t, t, t}));

    // A click on the title selects, it does not tick.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(row.x() + 120, row.center().y()));
    // x 120 lies beyond the check column, which ends at 55.
    EXPECT_EQ(t->status(), TaskStatus::Open);
    EXPECT_EQ(view->selectedRows(), QList<int>{0});
}

TEST_F(TaskTableViewTest, RefusedTickStillReloads)
{
    EntityTask *t = todo("repeat");
    t->setRepeat("FREQ=DAILY");
    saveStore();
    // The ban comes after the setup has been saved, so it meets only the tick.
    calendar.banRepeatEdits(true);
    show({{t, std::nullopt}});
    int reloads = 0;
    delegate->setCheckReload([&](EntityTask *) { ++reloads; });
    const QRect row = view->visualRect(model->index(0, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(row.x() + 30, row.center().y()));
    EXPECT_EQ(t->status(), TaskStatus::Open);
    // The reload runs although the status did not change, so the row is drawn from the record
    // again.
    EXPECT_EQ(reloads, 1);
}

TEST_F(TaskTableViewTest, ClicksReportRowsButNotBelowTheLast)
{
    show({{todo("a"), std::nullopt}, {todo("b"), std::nullopt}});
    QSignalSpy clicked(view.get(), &TableViewExtended::rowClicked);
    QSignalSpy right(view.get(), &TableViewExtended::rowRightClicked);
    // Two rows of 51 px end near y 102, so y 280 is inside the viewport but on no row.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(200, 280));
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, QPoint(200, 280));
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(right.count(), 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centreOf(1));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 1);
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, centreOf(0));
    ASSERT_EQ(right.count(), 1);
    EXPECT_EQ(right.at(0).at(0).toInt(), 0);
    // The second argument is the click's place on the screen, not in the viewport.
    EXPECT_EQ(right.at(0).at(1).toPoint(), view->viewport()->mapToGlobal(centreOf(0)));
}

TEST_F(TaskTableViewTest, DeleteKeysReportAllSelectedRowsInOneCall)
{
    show({{todo("a"), std::nullopt}, {todo("b"), std::nullopt}, {todo("c"), std::nullopt}});
    QSignalSpy removed(view.get(), &TableViewExtended::removeRows);
    QTest::keyClick(view.get(), Qt::Key_Delete);
    EXPECT_EQ(removed.count(), 0); // nothing selected: a beep only
    // Several rows must arrive as one signal with one list; a signal for each row would make the
    // receiver handle each as a deletion of its own, with row numbers that shift in between.
    view->selectRows({0, 1, 2});
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    } cases[] = {{Qt::Key_Delete, {}},
                 {Qt::Key_Backspace, {}},
                 {Qt::Key_Backspace, Qt::AltModifier},
                 {Qt::Key_Delete, Qt::ControlModifier}};
    for (const Case &c : cases) {
        // Cleared for each key, so the count of 1 belongs to that key alone.
        removed.clear();
        QTest::keyClick(view.get(), c.key, c.mods);
        ASSERT_EQ(removed.count(), 1);
        EXPECT_EQ(removed.at(0).at(0).value<QList<int>>(), (QList<int>{0, 1, 2}));
    }
}

TEST_F(TaskTableViewTest, ReturnOpensTheSelectedRow)
{
    show({{todo("a"), std::nullopt}, {todo("b"), std::nullopt}});
    QSignalSpy opened(view.get(), &TableViewExtended::rowDoubleClicked);
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_EQ(opened.count(), 0) << "nothing selected: nothing opens";
    view->selectRowAlone(1);
    // Both keys send the double-click signal, so a receiver needs only one way to open a row. Qt
    // reports the keypad's key as Key_Enter.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        opened.clear();
        QTest::keyClick(view.get(), key);
        ASSERT_EQ(opened.count(), 1);
        EXPECT_EQ(opened.at(0).at(0).toInt(), 1);
    }
}

TEST_F(TaskTableViewTest, ResetKeepsTheSelectionByRecord)
{
    EntityTask *a = todo("a"), *b = todo("b"), *c = todo("c");
    show({{a, std::nullopt}, {b, std::nullopt}, {c, std::nullopt}});
    view->selectRows({1, 2});
    show({{c, std::nullopt}, {todo("new"), std::nullopt}, {a, std::nullopt}});
    // b and c were selected in rows 1 and 2. c is now in row 0 and stays selected, b is gone, and
    // a, now in row 2, must not inherit the selection from the old row number.
    EXPECT_EQ(view->selectedRows(), QList<int>{0});
}

TEST_F(TaskTableViewTest, InboxDropThroughTheModel)
{
    EntityTask *t[4] = {todo("a0"), todo("a1"), todo("a2"), todo("a3")};
    TaskTableRows rows;
    for (EntityTask *x : t)
        rows.push_back({x, std::nullopt});
    rows.push_back({EntitySeperator(), std::nullopt});
    show(rows);
    QList<int> gotDragged;
    // A value that no drop in this test produces, so it shows whether the handler has run.
    int gotTarget = -2;
    model->setInboxDrop([&](const QList<int> &dragged, int target) {
        gotDragged = dragged;
        gotTarget = target;
    });
    // Only the separator: no drag data at all.
    EXPECT_EQ(model->mimeData({model->index(4, 0)}), nullptr);
    // The caller owns the returned data. The indexes are out of order and include the separator;
    // the handler must still get 1 and 3, sorted and without row 4.
    std::unique_ptr<QMimeData> data(
        model->mimeData({model->index(3, 0), model->index(1, 0), model->index(4, 0)}));
    ASSERT_TRUE(data);
    // Qt passes row and column -1 with a valid parent for a drop onto an item, so the target is
    // the parent's row.
    EXPECT_TRUE(model->dropMimeData(data.get(), Qt::MoveAction, -1, -1, model->index(3, 0)));
    EXPECT_EQ(gotDragged, (QList<int>{1, 3}));
    EXPECT_EQ(gotTarget, 3);
    gotTarget = -2;
    EXPECT_FALSE(model->dropMimeData(data.get(), Qt::MoveAction, -1, -1, model->index(4, 0))); // separator
    EXPECT_FALSE(model->dropMimeData(data.get(), Qt::MoveAction, 5, 0, QModelIndex()));        // past the end
    EXPECT_FALSE(model->dropMimeData(data.get(), Qt::MoveAction, -1, -1, QModelIndex()));      // below all
    EXPECT_EQ(gotTarget, -2);
    // A row number with no parent means a drop between rows; above row 0 the target is 0.
    EXPECT_TRUE(model->dropMimeData(data.get(), Qt::MoveAction, 0, 0, QModelIndex())); // above row 0
    EXPECT_EQ(gotTarget, 0);
    QMimeData foreign;
    // The right type with contents that cannot be read must be refused as well.
    foreign.setData(InboxDrag::mimeType(), "junk");
    EXPECT_FALSE(model->dropMimeData(&foreign, Qt::MoveAction, -1, -1, model->index(0, 0)));
}

TEST(InboxDragTest, PureSteps)
{
    EXPECT_EQ(InboxDrag::decode(InboxDrag::encode({0, 2, 5})), (QList<int>{0, 2, 5}));
    // The length is given because the array starts with a zero byte, at which a plain C string
    // would end. Data that cannot be read gives no list, which differs from an empty one.
    EXPECT_FALSE(InboxDrag::decode(QByteArray("\x00\x01", 2)));
    EXPECT_FALSE(InboxDrag::decode(QByteArray()));
    // The moved rows end up together, starting at the drop row less the dragged rows above it. For
    // drop 3 with rows 1 and 3, one row lies above, so the block starts at 3 - 1 = 2 and covers 2
    // and 3.
    struct Case {
        int drop;
        QList<int> dragged, block;
    } cases[] = {
        {3, {1, 3}, {2, 3}},
        {3, {0}, {2}},
        {1, {1}, {1}},
        {0, {2, 3}, {0, 1}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(InboxDrag::movedBlock(c.drop, c.dragged), c.block);
    // Rows 0 and 1 are counted; the row itself and those below are not.
    EXPECT_EQ(InboxDrag::rowsAboveRow(3, {0, 1, 3, 4}), 2);
}

// Whoever saves a task (a panel's Done, the calendar sync, Undo), every
// table showing it draws it again at once; a deleted task's row leaves.
TEST_F(TaskTableViewTest, ASavedTaskIsDrawnAgainAndADeletedOneLeaves)
{
    EntityTask *report = todo("Report");
    EntityTask *call = todo("Call");
    // Saved along with the others but not in the table, so its change must not reach this model.
    EntityTask *other = todo("Other");
    saveStore();
    show(TaskTableRow::fromTasks({report, call}, 1));
    // Attached after the rows are set, so the first fill is not counted.
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);

    report->setTitle("Report 2");
    other->setTitle("Other 2");
    saveStore();
    // Two titles changed in one save, yet one signal comes, for row 0, the only one of the two
    // that is shown.
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.first().at(0).toModelIndex().row(), 0);
    EXPECT_EQ(model->data(model->index(0, 0), Qt::DisplayRole).toString(), "Report 2");

    // A renumbering of the Inbox alone draws nothing again.
    changed.clear();
    call->setPosition(7);
    saveStore();
    EXPECT_TRUE(changed.isEmpty());

    store()->deleteRecord(report);
    saveStore();
    ASSERT_EQ(model->rowCount(), 1);
    // The rows below move up, so call is now found in row 0.
    EXPECT_EQ(model->taskAt(0), call);
}

namespace
{
// A row's card drawn at (8, 6) in a picture of its width plus 16, on the
// list's page colour, drawn directly or copied.
QImage cardPicture(const TaskRowLook &look, int width, bool selected, qreal ratio, bool copied)
{
    // The size is in device pixels while the painting below uses logical ones. A card of 60 x 40
    // at ratio 2 needs (76 x 52) * 2 = 152 x 104. The margins of 8 and 6 catch paint that falls
    // outside the card, and the ratio must be set before the painter starts.
    QImage picture(QSize(width + 16, look.height + 12) * ratio, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(QColor(251, 251, 251));
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect r(8, 6, width, look.height);
    if (copied)
        TaskRowDelegate::paintCachedCard(p, r, look, selected);
    else
        TaskRowDelegate::paintCard(p, QRectF(r), look, selected);
    return picture;
}

// The largest difference of any channel of any pixel.
int largestDifference(const QImage &a, const QImage &b)
{
    // The loops follow a's size, so b must be at least as large. A single wrong pixel is enough to
    // raise the result, where an average would hide it.
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return most;
}
} // namespace

TEST_F(TaskTableViewTest, ACopiedCardIsTheCardDrawnAtEveryWidth)
{
    struct Case {
        const char *name;
        TaskRowLook look;
        bool selected;
    };
    // Each look is built from an earlier one by changing only what differs: a lone card, then one
    // open at the bottom with a bar, one open at both ends, and one closed again at the bottom.
    TaskRowLook task;
    task.first = task.last = true;
    task.checkColumn = true;
    TaskRowLook top = task;
    top.last = false;
    top.bar = QColor(40, 120, 220);
    TaskRowLook middle = top;
    middle.first = false;
    TaskRowLook bottom = middle;
    bottom.last = true;
    TaskRowLook header;
    header.kind = TaskRowKind::Header;
    header.header = true;
    header.first = true;
    header.drawBackground = false;
    header.height = 40;
    TaskRowLook wide = task;
    // At width 60 these insets leave just 10 px between them, the narrowest card tested.
    wide.indentLeft = 20;
    wide.indentRight = 30;
    const Case cases[] = {
        {"a lone task", task, false},       {"a lone task, selected", task, true},
        {"first of a group", top, false},   {"inside a group, selected", middle, true},
        {"last of a group", bottom, false}, {"a header", header, false},
        {"wider insets", wide, true},
    };
    for (const Case &c : cases)
        for (const int width : {60, 140, 400, 1270})
            for (const qreal ratio : {1.0, 2.0}) {
                SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(width) + " px, ratio " +
                             std::to_string(ratio));
                // The direct drawing is the reference for both copies. A difference of up to 2 in
                // a channel of 255 is accepted, which leaves room for rounding when a picture is
                // blended but not for a missing edge or a wrong colour.
                const QImage drawn = cardPicture(c.look, width, c.selected, ratio, false);
                // Twice: drawn into the cache, then taken from it.
                for (int copy = 0; copy < 2; ++copy)
                    EXPECT_LE(largestDifference(drawn, cardPicture(c.look, width, c.selected, ratio, true)),
                              2);
            }
}
