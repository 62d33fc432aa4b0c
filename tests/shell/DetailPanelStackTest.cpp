/*
 * Tests the stack of detail panels that slide over a list: where a panel is placed, which one is
 * active, and what happens when panels close. Fake lists and panels stand in for the real ones and
 * record the calls the stack makes on them. showDetail(panel, asker) pushes a panel, and the
 * asker's kind decides its width and top gap; the remove and pop calls take panels out again. A
 * removed panel leaves the stack at once but is deleted later from the event loop, so tests watch
 * it through a QPointer and wait.
 */
#include "ShellFixture.h"

#include "shell/main_window/DetailPanel.h"
#include "shell/main_window/TabsViewController.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"

#include <QPointer>

namespace
{

using Kind = ShellController::Kind;

// The kind is passed in because the stack places a panel by the kind of the controller that asks
// for it. The multiplier starts at 1.0 and the counter at 0, so a test can see whether the stack
// has called the setters at all.
class FakeList : public TabsViewController
{
public:
    FakeList(Kind kind, QWidget *parent) : TabsViewController(parent), m_kind(kind) {}
    Kind kind() const override { return m_kind; }
    void setRightLayoutMultiplier(double m) override { multiplier = m; }
    void dismissDeteilViewController() override { ++dismissed; }
    double multiplier = 1.0;
    int dismissed = 0;

private:
    Kind m_kind;
};

// Shows a task, a project or nothing, according to what the test passes; the stack finds the
// panels to close through shownRecord().
class FakePanel : public DetailPanel
{
public:
    explicit FakePanel(Kind kind, EntityTask *task = nullptr, EntityProject *project = nullptr)
        : m_kind(kind), m_task(task), m_project(project)
    {
    }
    Kind kind() const override { return m_kind; }
    Record *shownRecord() const override
    {
        // Both branches are cast because the two record types have no common pointer type for the
        // conditional. With neither record given, the result is null.
        return m_task ? static_cast<Record *>(m_task) : static_cast<Record *>(m_project);
    }
    void clearController() override { ++cleared; }
    int cleared = 0;

private:
    Kind m_kind;
    EntityTask *m_task;
    EntityProject *m_project;
};

} // namespace

class DetailPanelStackTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        area.resize(1000, 700);
        area.show();
        stack = std::make_unique<DetailPanelStack>(&area);
    }
    void TearDown() override
    {
        // The stack goes before the base fixture is taken down, and while the area it was built on
        // still exists.
        stack.reset();
        ShellFixture::TearDown();
    }
    QWidget area;
    std::unique_ptr<DetailPanelStack> stack;
};

TEST_F(DetailPanelStackTest, GeometryByAskingController)
{
    // The parent is 1000 by 700 and the new panel 595 by 660. Where a top panel's size is given,
    // the gap follows from its height: 700 - 690 = 10 for the contact panel and 700 - 660 = 40 for
    // the company panel, which without one gets 20.
    const double Wp = 1000, Hp = 700;
    const QSizeF panel(595, 660);
    struct Case {
        Kind asking;
        std::optional<QSizeF> top;
        double width, gap;
    } cases[] = {
        {Kind::HomeDashboard, {}, 648.5, 0},
        {Kind::CalendarScreen, {}, 648.5, 0},
        {Kind::DelegatedList, {}, 595, 10},
        {Kind::DoneList, {}, 595, 10},
        {Kind::CategoriesList, {}, 595, 20},
        {Kind::TaskList, {}, 595, 40},
        {Kind::OtherList, {}, 595, 40},
        {Kind::OtherPanel, {}, 595, 40},
        {Kind::TaskPanel, QSizeF(595, 660), 595, 40},
        {Kind::ProjectPanel, {}, 595, 40},
        {Kind::ContactPanel, QSizeF(595, 690), 595, 10},
        {Kind::NotePanel, {}, 595, 40},
        {Kind::CompanyPanel, {}, 595, 20},
        {Kind::CompanyPanel, QSizeF(595, 660), 595, 40},
    };
    for (const Case &c : cases) {
        const auto g = DetailPanelStack::geometryFor(c.asking, Wp, Hp, panel, c.top);
        EXPECT_DOUBLE_EQ(g.width, c.width) << int(c.asking);
        EXPECT_DOUBLE_EQ(g.topGap, c.gap) << int(c.asking);
    }
    // A task panel opening another panel: the new one covers it exactly.
    const auto g = DetailPanelStack::geometryFor(Kind::TaskPanel, Wp, Hp, QSizeF(400, 500), {});
    // No top size is given here, so the passed panel size is used as it stands: width 400, and a
    // gap of 700 - 500 = 200.
    EXPECT_DOUBLE_EQ(g.width, 400);
    EXPECT_DOUBLE_EQ(g.topGap, 200);
}

TEST_F(DetailPanelStackTest, PushSlidesFlushRightAndNarrowsTheTaskList)
{
    // The list is a child of the area from the start, while the panel is created without a parent
    // and joins the area when it is shown.
    auto *inbox = new FakeList(Kind::TaskList, &area);
    auto *panel = new FakePanel(Kind::TaskPanel);
    stack->showDetail(panel, inbox);
    EXPECT_EQ(panel->parentWidget(), &area);
    EXPECT_EQ(panel->geometry(), QRect(1000 - 595, 40, 595, 660));
    EXPECT_TRUE(panel->isActive());
    EXPECT_FALSE(inbox->isActive());
    EXPECT_EQ(stack->detailController(), inbox);
    // The panel takes 595 of 1000 pixels, which leaves 405, or 0.405 of the width, for the list.
    EXPECT_DOUBLE_EQ(inbox->multiplier, 0.405);

    // With a slide the panel starts beyond the right edge.
    DetailPanelStack::setSlideDuration(600);
    auto *second = new FakePanel(Kind::ProjectPanel);
    stack->showDetail(second, panel);
    // During a slide the current and the final place differ: the panel starts a full panel width
    // past the right edge, at x 1595, while targetGeometry() already gives x 405. Activation does
    // not wait for the slide to end.
    EXPECT_EQ(second->geometry().x(), 1000 + 595);
    EXPECT_EQ(stack->targetGeometry(second), panel->geometry());
    EXPECT_FALSE(panel->isActive());
    EXPECT_TRUE(second->isActive());
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->geometry() == panel->geometry(); }, 3000));
}

TEST_F(DetailPanelStackTest, ShowingAPanelAgainKeepsItOnceOnTop)
{
    auto *list = new FakeList(Kind::OtherList, &area);
    auto *a = new FakePanel(Kind::ContactPanel);
    auto *b = new FakePanel(Kind::CompanyPanel);
    // The stack grows from a to a, b. Showing a once more moves it to the top, which leaves b, a
    // and not a, b, a.
    stack->showDetail(a, list);
    stack->showDetail(b, a);
    stack->showDetail(a, b);
    const auto panels = stack->detailViewControllersArray();
    ASSERT_EQ(panels.size(), 2u);
    EXPECT_EQ(panels[0], b);
    EXPECT_EQ(panels[1], a);
    EXPECT_TRUE(a->isActive());
    EXPECT_FALSE(b->isActive());
}

TEST_F(DetailPanelStackTest, ClosingTheTasksPanelsWherevertheyStand)
{
    ObjectStore *s = store();
    auto *gone = s->create<EntityTask>();
    auto *kept = s->create<EntityTask>();
    auto *list = new FakeList(Kind::TaskList, &area);
    // The panels of the deleted task stand at the bottom and at the top with another task's panel
    // between them, so closing just the top one or a single run of panels would not be enough.
    // Both have the list as delegate, hence the two dismissals expected below; middle has none.
    auto *first = new FakePanel(Kind::TaskPanel, gone);
    first->delegate = list;
    auto *middle = new FakePanel(Kind::TaskPanel, kept);
    auto *top = new FakePanel(Kind::TaskPanel, gone);
    top->delegate = list;
    stack->showDetail(first, list);
    stack->showDetail(middle, first);
    stack->showDetail(top, middle);

    QPointer<FakePanel> watchFirst(first), watchTop(top);
    stack->removeAllDetailFromTasks({gone});
    ASSERT_EQ(stack->detailViewControllersArray(), std::vector<DetailPanel *>{middle});
    EXPECT_TRUE(middle->isActive());
    // The panel that opened middle has been closed, so middle itself is now reported as the
    // controller.
    EXPECT_EQ(stack->detailController(), middle);
    EXPECT_EQ(list->dismissed, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watchFirst && !watchTop; }, 1000))
        << "closed panels are released";
}

TEST_F(DetailPanelStackTest, ClosingForRecordsNoPanelShowsChangesNothing)
{
    ObjectStore *s = store();
    auto *task = s->create<EntityTask>();
    auto *project = s->create<EntityProject>();
    auto *list = new FakeList(Kind::TaskList, &area);
    auto *panel = new FakePanel(Kind::TaskPanel, s->create<EntityTask>());
    auto *above = new FakePanel(Kind::ProjectPanel, nullptr, s->create<EntityProject>());
    stack->showDetail(panel, list);
    stack->showDetail(above, panel);
    // Neither record is shown by a panel, so the order, the active panel and the base must stay as
    // they were, and the list must hear nothing.
    stack->removeAllDetailFromTasks({task});
    stack->removeAllDetailFromProjects({project});
    EXPECT_EQ(stack->detailViewControllersArray().size(), 2u);
    EXPECT_FALSE(panel->isActive());
    EXPECT_TRUE(above->isActive());
    EXPECT_EQ(stack->detailController(), list);
    EXPECT_EQ(list->dismissed, 0);

    // The counterpart to the calls above: with the record that the upper panel does show, the same
    // method closes it and the panel below becomes active.
    stack->removeAllDetailFromProjects({static_cast<EntityProject *>(above->shownRecord())});
    EXPECT_EQ(stack->detailViewControllersArray(), std::vector<DetailPanel *>{panel});
    EXPECT_TRUE(panel->isActive());
}

TEST_F(DetailPanelStackTest, BackFromTheOnlyPanelReactivatesTheBase)
{
    auto *list = new FakeList(Kind::DoneList, &area);
    auto *panel = new FakePanel(Kind::TaskPanel);
    stack->showDetail(panel, list);
    // A done list as asker gives the top gap of 10, as in the geometry table, and not the 40 of a
    // task list.
    EXPECT_EQ(panel->geometry().y(), 10);
    QPointer<FakePanel> watch(panel);
    stack->popDetail(panel, 0);
    EXPECT_TRUE(stack->detailViewControllersArray().empty());
    EXPECT_TRUE(list->isActive());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watch; }, 1000));
}

TEST_F(DetailPanelStackTest, CloseAllEmptiesTheStackAndKeepsTheListOnShow)
{
    auto *list = new FakeList(Kind::TaskList, &area);
    stack->showDetail(new FakePanel(Kind::TaskPanel), list);
    // The panel pushed just before is the last in the array, and it acts as the asker for this
    // one.
    stack->showDetail(new FakePanel(Kind::ProjectPanel), stack->detailViewControllersArray().back());
    stack->removeAllDetail();
    EXPECT_TRUE(stack->detailViewControllersArray().empty());
    // The stack forgets its base, yet the list itself is neither closed nor moved out of the area,
    // and it becomes active again.
    EXPECT_EQ(stack->detailController(), nullptr);
    EXPECT_EQ(list->parentWidget(), &area);
    EXPECT_TRUE(list->isActive());
}

TEST_F(DetailPanelStackTest, PanelsFollowTheListAreaSize)
{
    auto *list = new FakeList(Kind::OtherList, &area);
    auto *panel = new FakePanel(Kind::OtherPanel);
    stack->showDetail(panel, list);
    area.resize(2000, 900);
    // The width keeps its share, 0.595 of 2000 = 1190, and the panel stays flush right at x 810.
    // The top gap remains 40 and the height takes up the rest, 900 - 40 = 860.
    EXPECT_EQ(panel->geometry(), QRect(2000 - 1190, 40, 1190, 860));
}

// A panel that leaves the stack stops listening at once, not when it is
// deleted later: the store it showed may close before then (a panel left
// observing read a closed store's note on the next window's first resize).
TEST_F(DetailPanelStackTest, APanelThatLeavesStopsListeningAtOnce)
{
    // One entry for each way out of the stack. The functions share one signature so that a single
    // loop can run them, even where the panel itself is not needed.
    struct Way {
        const char *name;
        std::function<void(DetailPanelStack &, FakePanel *)> close;
    };
    const Way ways[] = {
        {"close all", [](DetailPanelStack &s, FakePanel *) { s.removeAllDetail(); }},
        {"its task deleted",
         [](DetailPanelStack &s, FakePanel *p) {
             s.removeAllDetailFromTasks({static_cast<EntityTask *>(p->shownRecord())});
         }},
        {"not listed",
         [](DetailPanelStack &s, FakePanel *) {
             // A predicate that is false for whatever record it gets means that nothing is listed,
             // so the panel has to go. The second callback has nothing to do here.
             s.removeDetailNotListed([](const Record *) { return false; }, [] {});
         }},
        {"back", [](DetailPanelStack &s, FakePanel *p) { s.popDetail(p, 0); }},
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        auto *list = new FakeList(Kind::TaskList, &area);
        auto *panel = new FakePanel(Kind::TaskPanel, store()->create<EntityTask>());
        stack->showDetail(panel, list);
        QPointer<FakePanel> watch(panel);
        way.close(*stack, panel);
        // The order of these checks matters. The panel must still exist right after closing, or
        // its counter could not be read, and the count of 1 has to be there before the event loop
        // runs; the wait then lets the deletion happen.
        ASSERT_TRUE(watch) << "deleted later, from the event loop";
        EXPECT_EQ(panel->cleared, 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !watch; }, 1000));
        // The area lives on through the whole loop, so the list is deleted here and does not pile
        // up beside those of the next rounds.
        delete list;
    }
}
