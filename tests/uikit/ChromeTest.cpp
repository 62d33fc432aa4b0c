/*
 * Exercises the window chrome: pane sizing in the split view, the toolbar slot, frameless windows
 * with their standard buttons, dialog keys and sheets. The tests mostly build real widgets, drive
 * them with calls or QTest mouse and key events, and read back geometry, parents and state.
 * Windows and views also talk through the shared NotificationCenter, so an action in one window
 * can change the buttons of another. Two fixtures build the split view and the main window afresh
 * for each test, and the remaining tests set up their own widgets.
 */
#include "platform/NotificationCenter.h"
#include "platform/WindowMemory.h"
#include "uikit/chrome/BackgroundViews.h"
#include "uikit/chrome/ButtonHome.h"
#include "uikit/chrome/ChengedToolBar.h"
#include "uikit/chrome/DialogKeys.h"
#include "uikit/chrome/FramelessWindow.h"
#include "uikit/chrome/GeneralWindow.h"
#include "uikit/chrome/LeftToolbar.h"
#include "uikit/chrome/MainWindow.h"
#include "uikit/chrome/SplitView.h"
#include "uikit/chrome/StandartWindowButtonsView.h"
#include "uikit/chrome/WindowButton.h"
#include "uikit/chrome/WindowNotifications.h"
#include "uikit/chrome/WindowsToolBarView.h"
#include "uikit/controls/ToolBarWindows.h"
#include "uikit/style/QMColor.h"

#include <QApplication>
#include <QBackingStore>
#include <QImage>
#include <QPainter>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>

namespace
{

// Counts the posts of one notification while it lives.
class PostCounter : public QObject
{
public:
    explicit PostCounter(const QString &name)
    {
        // Posts made before this registration are not counted, so a counter is created after the
        // setup and just before the action to be measured.
        NotificationCenter::defaultCenter().observe(name, this, [this](const Notification &) { ++count; });
    }
    int count = 0;
};

// The main window's split view as the main window controller sets it up:
// sidebar 170..240 wide, priority to the list area, and the stray priority
// for a pane index the view does not have.
class SplitViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The panes go in first because the limits and priorities name them by index. Mind the
        // argument order: setMinSize, setMaxSize and setPriority take the value first and the
        // index second, while setSubviewSize takes the index first.
        split = std::make_unique<SplitView>();
        split->addSubview(new LeftSplitView);
        split->addSubview(new RightSplitView);
        split->setSubviewsResizeMode(PrioritySplitView::ResizeMode::Priority);
        split->setMinSize(170, 0);
        split->setMaxSize(240, 0);
        split->setPriority(1, 1);
        split->setPriority(0, 2);
        split->resize(1000, 600);
        split->show();
        // Set last, once the view has its 1000 pixels: the sidebar gets 200, the divider 1 and the
        // list area the remaining 799.
        split->setSubviewSize(0, 200);
    }
    std::unique_ptr<SplitView> split;
};

TEST_F(SplitViewTest, SidebarKeepsItsWidthAndTheListAreaTakesWidthChanges)
{
    ASSERT_EQ(split->subviewCount(), 2);
    EXPECT_DOUBLE_EQ(split->subviewSize(0), 200);
    // The sequence grows, shrinks and returns to the fixture's width, so rounding or drift that
    // builds up over several resizes would show. At 380 the list area is left with 380 - 200 - 1 =
    // 179.
    for (int width : {1400, 700, 380, 1000}) {
        SCOPED_TRACE(width);
        split->resize(width, 600);
        EXPECT_DOUBLE_EQ(split->subviewSize(0), 200);
        EXPECT_DOUBLE_EQ(split->subviewSize(1), width - 200 - PrioritySplitView::dividerThickness);
        // QRect::right() is the last pixel inside the rectangle, so width - 1 means the list area
        // reaches the edge with no gap.
        EXPECT_EQ(split->subview(1)->geometry().right(), width - 1);
    }
}

TEST_F(SplitViewTest, DraggingTheDividerStaysWithinTheSidebarLimits)
{
    const struct {
        double x;
        double expected;
    } cases[] = {{220, 220}, {400, 240}, {100, 170}, {170, 170}, {240, 240}};
    // A position outside 170..240 is clamped, not refused: 400 gives 240 and 100 gives 170. The
    // list area takes up the difference, so at 240 it has 1000 - 240 - 1 = 759.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.x);
        split->setDividerPosition(0, c.x);
        EXPECT_DOUBLE_EQ(split->subviewSize(0), c.expected);
        EXPECT_DOUBLE_EQ(split->subviewSize(0) + split->subviewSize(1) + 1, 1000);
        EXPECT_DOUBLE_EQ(split->dividerPositions().value(0), c.expected);
    }
}

TEST_F(SplitViewTest, TheUserDragsTheDividerWithTheMouse)
{
    // The sidebar covers x 0 to 199, so x 200 is the divider's own pixel. The child found there
    // must be a widget apart from both panes, or the drag below would go to a pane.
    QWidget *grip = split->childAt(200, 300);
    ASSERT_NE(grip, nullptr);
    ASSERT_NE(grip, split->subview(0));
    ASSERT_NE(grip, split->subview(1));
    const QPoint start = grip->mapFromParent(QPoint(200, 300));
    QTest::mousePress(grip, Qt::LeftButton, {}, start);
    // The offsets count from the press point: 25 to the right makes 200 into 225, while 100 would
    // make 300 and stops at the maximum of 240.
    QTest::mouseMove(grip, start + QPoint(25, 0));
    EXPECT_DOUBLE_EQ(split->subviewSize(0), 225);
    QTest::mouseMove(grip, start + QPoint(100, 0));
    EXPECT_DOUBLE_EQ(split->subviewSize(0), 240);
    QTest::mouseRelease(grip, Qt::LeftButton, {}, start + QPoint(100, 0));
}

TEST_F(SplitViewTest, WhenTheWindowIsTooNarrowTheSidebarShrinksOnlyToItsMinimum)
{
    // A width of 150 is below the sidebar's minimum of 170, so the limits cannot all be met and
    // only a broad range is checked. Once there is room again the sidebar has to be back within
    // 170..240.
    split->resize(150, 600);
    EXPECT_GE(split->subviewSize(0), 0);
    EXPECT_LE(split->subviewSize(0), 200);
    split->resize(1000, 600);
    EXPECT_GE(split->subviewSize(0), 170);
    EXPECT_LE(split->subviewSize(0), 240);
}

TEST_F(SplitViewTest, PostsOneSplitChangeSizePerResize)
{
    // Created after SetUp, so the posts caused by the fixture's own sizing are left out of the
    // count.
    PostCounter posts(WindowNotifications::splitChangeSize);
    int delegateCalls = 0;
    bool delegateBeforePost = true;
    split->onSubviewsResized = [&] {
        ++delegateCalls;
        // On the nth callback only n - 1 posts may have arrived: on the second resize
        // delegateCalls is 2 and posts.count must still be 1. The flag stays false after a single
        // wrong order, so a later correct one cannot hide it.
        delegateBeforePost = delegateBeforePost && posts.count == delegateCalls - 1;
    };
    split->resize(900, 600);
    EXPECT_EQ(posts.count, 1);
    split->resize(1100, 500);
    EXPECT_EQ(posts.count, 2);
    EXPECT_EQ(delegateCalls, 2);
    EXPECT_TRUE(delegateBeforePost);
    // The divider positions are recorded after the post.
    EXPECT_EQ(split->dividerPositions(), QList<double>{200});
}

TEST_F(SplitViewTest, IgnoresPaneIndexesItDoesNotHave)
{
    // 2 is the first index past the two panes, 7 lies far past them and -1 is below zero. Setters
    // must drop such an index, and getters answer with priority 0, no minimum and a null pane.
    for (int index : {2, 7, -1}) {
        split->setPriority(9, index);
        split->setMinSize(500, index);
        split->setMaxSize(10, index);
        split->setSubviewSize(index, 50);
        split->setDividerPosition(index, 50);
        EXPECT_EQ(split->priority(index), 0);
        EXPECT_FALSE(split->minSize(index).has_value());
        EXPECT_EQ(split->subview(index), nullptr);
    }
    // The real panes must come through untouched: had the 500 minimum or the 10 maximum landed on
    // the sidebar, it could not stay at 200 after the resize.
    EXPECT_EQ(split->priority(1), 1);
    split->resize(1200, 600);
    EXPECT_DOUBLE_EQ(split->subviewSize(0), 200);
}

TEST(SplitView, TakesThePaletteDividerColour)
{
    SplitView split;
    EXPECT_EQ(split.dividerColor(), QMColor::divider());
}

// ---------------------------------------------------------------- toolbar slot

TEST(ChengedToolBar, ReplacesItsToolbarWithoutDeletingIt)
{
    auto slot = std::make_unique<ChengedToolBar>();
    slot->resize(500, 44);
    slot->show();
    auto first = std::make_unique<QWidget>();
    auto second = std::make_unique<QWidget>();
    // The test's unique_ptr keeps ownership even while the slot is the toolbar's parent. If the
    // slot deleted a replaced toolbar, this pointer would turn null and the unique_ptr would be
    // left to delete it a second time.
    QPointer<QWidget> firstWatch = first.get();

    slot->addToolBar(first.get());
    EXPECT_EQ(first->parentWidget(), slot.get());
    EXPECT_EQ(first->geometry(), QRect(0, 0, 500, 44));
    EXPECT_TRUE(first->isVisible());

    slot->addToolBar(second.get());
    ASSERT_TRUE(firstWatch);
    // A widget without a parent is a top-level window, so the replaced toolbar has to be hidden
    // too or it would appear on the screen by itself.
    EXPECT_EQ(first->parentWidget(), nullptr);
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(slot->toolBar(), second.get());
    EXPECT_EQ(second->geometry(), QRect(0, 0, 500, 44));

    // The new toolbar follows the slot's size.
    slot->resize(640, 50);
    EXPECT_EQ(second->geometry(), QRect(0, 0, 640, 50));

    // Showing the first again, then dropping the slot: the toolbars live on.
    slot->addToolBar(first.get());
    EXPECT_EQ(second->parentWidget(), nullptr);
    // A QWidget deletes its children when it is destroyed, so the slot has to let go of the
    // current toolbar before that happens.
    slot.reset();
    EXPECT_TRUE(firstWatch);
    EXPECT_EQ(first->parentWidget(), nullptr);
}

TEST(ChengedToolBar, AToolbarDestroyedByItsScreenLeavesTheSlotEmpty)
{
    ChengedToolBar slot;
    auto toolbar = std::make_unique<QWidget>();
    slot.addToolBar(toolbar.get());
    toolbar.reset();
    // The slot must forget a toolbar that dies while it is shown. A stale pointer here would be
    // used by the resize below, or by the next addToolBar when it releases the old one.
    EXPECT_EQ(slot.toolBar(), nullptr);
    slot.resize(300, 40);
    slot.addToolBar(nullptr);
    EXPECT_TRUE(slot.findChildren<QWidget *>().isEmpty());
}

// ---------------------------------------------------------------- windows

TEST(FramelessWindow, FindsTheEdgesUnderThePointer)
{
    const QRect bounds(0, 0, 400, 300);
    // Points one or two pixels in from an edge count as on it, and five pixels in does not. With a
    // height of 300 the last row is 299, so y 297 is two in from the bottom. Near a corner both
    // edges are returned, and a point outside the window gives none.
    const struct {
        QPoint p;
        Qt::Edges edges;
    } cases[] = {
        {{200, 150}, {}},
        {{1, 150}, Qt::LeftEdge},
        {{398, 150}, Qt::RightEdge},
        {{200, 2}, Qt::TopEdge},
        {{200, 297}, Qt::BottomEdge},
        {{2, 2}, Qt::TopEdge | Qt::LeftEdge},
        {{399, 299}, Qt::BottomEdge | Qt::RightEdge},
        {{5, 150}, {}},
        {{-50, 150}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QTest::toString(c.p));
        EXPECT_EQ(FramelessWindow::edgesAt(bounds, c.p, FramelessWindow::resizeMargin), c.edges);
    }
}

// The edge line covers each pixel of the rectangle's ring once, as a pen of
// width 1 drew it, whatever the height (its sides go in pieces) and with a
// see-through colour (a pixel covered twice would come out darker).
TEST(FramelessWindow, EdgeLineIsTheRingAPenDraws)
{
    const QColor color(0, 0, 0, 46);
    // The sizes of width or height 1 matter because opposite sides fall on the same pixels there
    // and must still be painted once. With alpha 46 of 255 a red value of 90 becomes about 74
    // after one coat and near 60 after two, so an overlap breaks the comparison.
    for (const QSize size : {QSize(1, 1), QSize(3, 40), QSize(1, 40), QSize(220, 52), QSize(30, 65),
                             QSize(30, 66), QSize(30, 67), QSize(40, 130), QSize(400, 300)}) {
        SCOPED_TRACE(QTest::toString(size));
        // Leaves three pixels free on each side of the ring, so paint that spills outside it is
        // caught as well.
        QImage drawn(size + QSize(6, 6), QImage::Format_RGB32);
        drawn.fill(QColor(90, 140, 200));
        QImage expected = drawn;
        const QRect ring(QPoint(3, 3), size);
        {
            // Each painter has its own block so that it is finished with its image before the two
            // images are compared.
            QPainter p(&drawn);
            FramelessWindow::paintEdgeLine(p, ring, color);
        }
        {
            QPainter p(&expected);
            p.setPen(QPen(color, 1));
            // A pen of width 1 is centred on its path, so the path is moved in by half a pixel to
            // cover whole pixels. A rectangle one pixel wide or high would shrink to nothing that
            // way, hence the plain fill.
            if (size.width() > 1 && size.height() > 1)
                p.drawRect(QRectF(ring).adjusted(0.5, 0.5, -0.5, -0.5));
            else
                p.fillRect(ring, color);
        }
        EXPECT_EQ(drawn, expected);
    }
}

// Mapping a window's painting memory ahead never changes what is in it.
TEST(FramelessWindow, MappingItsMemoryKeepsWhatIsPainted)
{
    FramelessWindow window;
    window.resize(300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QImage before = window.grab().toImage();
    // Called twice to show that repeating it does no harm, and once with null, which must be
    // accepted.
    WindowMemory::mapAhead(&window);
    WindowMemory::mapAhead(&window);
    WindowMemory::mapAhead(nullptr);
    EXPECT_EQ(window.grab().toImage(), before);
    // grab() paints the window anew and would not reveal damage to the pixels already stored, so
    // the backing store's own image is checked too. The cast gives null where the platform's store
    // is not a QImage.
    auto *image = dynamic_cast<QImage *>(window.backingStore()->paintDevice());
    ASSERT_NE(image, nullptr);
    // copy() duplicates the pixels. A plain assignment would share them, and a write straight into
    // that memory would then change both sides of the comparison.
    const QImage stored = image->copy();
    WindowMemory::mapAhead(&window);
    EXPECT_EQ(*image, stored);
}

TEST(FramelessWindow, CloseButtonHidesTheWindow)
{
    GeneralWindow window;
    window.setUpTitleBar();
    window.resize(400, 300);
    window.show();
    QPointer<GeneralWindow> watch = &window;
    // The buttons are numbered 0 for close, 1 for minimise and 2 for zoom. The window lives on the
    // stack, so closing may only hide it; watch would turn null if the close deleted it.
    QTest::mouseClick(window.standardWindowButton(0), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(watch);
}

TEST(FramelessWindow, MinimiseButtonMinimisesAndTellsTheButtonViews)
{
    PostCounter minimised(WindowNotifications::didMiniaturize);
    GeneralWindow window;
    window.setUpTitleBar();
    window.show();
    QTest::mouseClick(window.standardWindowButton(1), Qt::LeftButton);
    EXPECT_TRUE(window.windowState() & Qt::WindowMinimized);
    EXPECT_EQ(minimised.count, 1);
}

TEST(FramelessWindow, ZoomOfASecondaryWindowIsDisabled)
{
    GeneralWindow window;
    window.setUpTitleBar();
    window.show();
    EXPECT_FALSE(window.isResizable());
    EXPECT_FALSE(window.standardWindowButton(2)->isEnabled());
    // The disabled button does not cover a direct call, so zoom() itself must also do nothing on a
    // window that cannot be resized.
    window.zoom();
    EXPECT_FALSE(window.windowState() & Qt::WindowMaximized);
}

// The main window with the sidebar's top bar as the shell builds it.
class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<MainWindow>();
        auto *split = new SplitView(window.get());
        auto *left = new LeftSplitView;
        // The sidebar's top bar is 200 wide and holds the window buttons in its first 70 pixels,
        // with the home button just after them at x 75. Tests below rely on that 75.
        toolbar = new LeftToolbar(left);
        toolbar->setGeometry(0, 0, 200, 44);
        buttons = new StandartWindowButtonsView(toolbar);
        buttons->setGeometry(0, 0, 70, 44);
        home = new ButtonHome(toolbar);
        home->setGeometry(75, 10, 100, 24);
        toolbar->setHomeButton(home);
        split->addSubview(left);
        split->addSubview(new RightSplitView);
        // Hands the window's three standard buttons to the view in the top bar, which becomes
        // their parent until full screen takes them away.
        window->setStandartWindowButtonsView(buttons);
        window->resize(900, 600);
        // Comes after the resize, since rect() must already be the final 900 by 600.
        split->setGeometry(window->rect());
        window->show();
    }
    std::unique_ptr<MainWindow> window;
    // Plain pointers into the window's widget tree: the parents own these widgets, so the fixture
    // does not delete them.
    LeftToolbar *toolbar = nullptr;
    StandartWindowButtonsView *buttons = nullptr;
    ButtonHome *home = nullptr;
};

TEST_F(MainWindowTest, ItsContentIsTheSplitView)
{
    // SetUp only makes the window the split view's parent; that has to be enough for
    // mainConroller() to find it.
    ASSERT_NE(window->mainConroller(), nullptr);
    EXPECT_EQ(window->mainConroller()->subviewCount(), 2);
}

TEST_F(MainWindowTest, ButtonsSitInTheTopBarVerticallyCentred)
{
    for (int kind = 0; kind < 3; ++kind) {
        WindowButton *b = window->standardWindowButton(kind);
        EXPECT_EQ(b->parentWidget(), buttons);
        EXPECT_EQ(b->y(), (44 - WindowButton::side) / 2);
        EXPECT_TRUE(b->isVisibleTo(window.get()));
    }
    EXPECT_EQ(buttons->closeButton(), window->standardWindowButton(0));
    EXPECT_EQ(home->x(), 75);
}

TEST_F(MainWindowTest, ZoomTogglesFullScreenAndMovesTheButtonsAndTheHomeButton)
{
    // Both counters exist before the click, so posts made during the switch itself are seen. The
    // checks ask for at least one post and not an exact number, because resizing a window posts as
    // well.
    PostCounter deactive(WindowNotifications::deactiveCustomButton);
    PostCounter active(WindowNotifications::activeCustomButton);

    QTest::mouseClick(window->standardWindowButton(2), Qt::LeftButton);
    EXPECT_TRUE(window->mn_isFullScreen());
    EXPECT_FALSE(buttons->activeCustomButton());
    EXPECT_GE(deactive.count, 1);
    // Back in the window's title strip, which full screen shows: the
    // buttons stay at hand.
    EXPECT_EQ(window->standardWindowButton(0)->parentWidget(), window->fullScreenTitleBar());
    EXPECT_TRUE(window->standardWindowButton(0)->isVisibleTo(window.get()));
    EXPECT_TRUE(window->fullScreenTitleBar()->isVisibleTo(window.get()));
    // With the window buttons gone from the top bar, the home button moves left into their room,
    // from 75 to 10.
    EXPECT_EQ(home->x(), 10);

    window->zoom();
    EXPECT_FALSE(window->mn_isFullScreen());
    EXPECT_TRUE(buttons->activeCustomButton());
    EXPECT_GE(active.count, 1);
    EXPECT_EQ(window->standardWindowButton(0)->parentWidget(), buttons);
    EXPECT_FALSE(window->fullScreenTitleBar()->isVisibleTo(window.get()));
    EXPECT_EQ(home->x(), 75);
}

TEST_F(MainWindowTest, ASecondaryWindowsLayoutBringsTheHomeButtonBack)
{
    window->toggleFullScreen();
    ASSERT_EQ(home->x(), 10);
    GeneralWindow secondary;
    secondary.setUpTitleBar();
    // The main window is still in full screen here. Notifications reach observers whichever window
    // caused them, so setting up another window's title bar is enough to send the home button back
    // to 75.
    EXPECT_EQ(home->x(), 75);
}

TEST_F(MainWindowTest, HomeButtonFitsItsTitleAndStopsAtTheBarsEdge)
{
    EXPECT_EQ(home->text(), QStringLiteral("Start page"));
    EXPECT_EQ(home->width(), home->fittingWidth());
    home->setText(QStringLiteral("A start page title far longer than the sidebar is wide"));
    // The bar ends at 190 and the button starts at 75, so its width is cut to 115 however long the
    // title is. The resize follows setText so that the layout is made with the long title.
    toolbar->resize(190, 44);
    EXPECT_EQ(home->x() + home->width(), 190);
}

TEST_F(MainWindowTest, MovingTheTopBarOutOfTheMainWindowEndsItsObservation)
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // Only the change in the count is compared, since other objects may observe the same
    // notification.
    const int before = center.observerCount(WindowNotifications::activeCustomButton);
    ASSERT_EQ(toolbar->mainWindow(), window.get());
    QWidget elsewhere;
    // The new parent now owns the toolbar with its children and deletes them when the test body
    // ends, before the fixture's window is destroyed.
    toolbar->setParent(&elsewhere);
    EXPECT_EQ(toolbar->mainWindow(), nullptr);
    EXPECT_EQ(center.observerCount(WindowNotifications::activeCustomButton), before - 1);
    // Outside a main window the home button keeps x 75 whatever is posted.
    center.post(WindowNotifications::deactiveCustomButton);
    EXPECT_EQ(home->x(), 75);
}

TEST_F(MainWindowTest, PointerOverTheGroupShowsSymbolsUntilAnyWindowIsMinimised)
{
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // The event is sent directly, so the result does not depend on where the real pointer is. No
    // leave event follows, which means that minimising the other window must itself clear
    // mouseInside().
    QApplication::sendEvent(buttons, &enter);
    EXPECT_TRUE(buttons->mouseInside());
    GeneralWindow other;
    other.setUpTitleBar();
    other.show();
    other.miniaturize();
    EXPECT_FALSE(buttons->mouseInside());
}

TEST(GeneralWindow, ANewButtonsViewGetsNewButtonsWhenTheOldViewTookThemAlong)
{
    GeneralWindow window;
    window.setUpTitleBar();
    window.show();
    // The bar's buttons view goes away, taking the buttons it hosts along.
    std::unique_ptr<StandartWindowButtonsView> gone(window.standartWindowButtonsView());
    // Deleting the view early also removes it from its parent, so it is not deleted twice. The
    // standard buttons are its children and die with it, leaving the window without them.
    gone.reset();
    auto *view = new StandartWindowButtonsView(window.generalToolBar());
    view->setGeometry(0, 0, 70, 38);
    window.setStandartWindowButtonsView(view);
    // The window has to notice that its old buttons are gone and make new ones for this view. The
    // click below shows that they are connected to the window again and not merely drawn.
    ASSERT_NE(view->closeButton(), nullptr);
    EXPECT_EQ(view->closeButton()->parentWidget(), view);
    QTest::mouseClick(view->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
}

// Counts the presses that reach the window itself: those start a move.
class MoveCountingWindow : public GeneralWindow
{
public:
    int moves = 0;

protected:
    // Qt hands a mouse press up to the parent when a child ignores it, so a press that a control
    // accepts does not get here. The base class still handles the event after it is counted.
    void mousePressEvent(QMouseEvent *event) override
    {
        ++moves;
        GeneralWindow::mousePressEvent(event);
    }
};

TEST(GeneralWindow, DraggingAnEmptyBarAreaMovesTheWindowAndControlsKeepTheirClicks)
{
    MoveCountingWindow window;
    QWidget *content = window.setUpTitleBar();
    auto *slot = new ChengedToolBar(content);
    slot->setGeometry(0, 0, 300, 40);
    auto *button = new QPushButton(QStringLiteral("Save"), content);
    button->setGeometry(0, 60, 80, 28);
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Events go to the native window, so that Qt picks the widget under the point as it does for a
    // real pointer. Sending them to the slot would skip that step, and it is why the points are
    // mapped to window coordinates.
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, slot->mapTo(&window, QPoint(150, 20)));
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, slot->mapTo(&window, QPoint(150, 20)));
    EXPECT_EQ(window.moves, 1);
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, {},
                      window.generalToolBar()->geometry().center());
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {},
                        window.generalToolBar()->geometry().center());
    EXPECT_EQ(window.moves, 2);
    // (40, 14) is the middle of the 80 by 28 button. It accepts the press, so the count stays at
    // 2.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, button->mapTo(&window, QPoint(40, 14)));
    EXPECT_EQ(window.moves, 2);
}

// Only a drag on the title and toolbar strips moves a window: a press that
// misses a control anywhere else stays where it is, and so does a click.
TEST(FramelessWindow, OnlyTheDragAreasMoveTheWindow)
{
    GeneralWindow window;
    QWidget *content = window.setUpTitleBar();
    auto *slot = new ChengedToolBar(content);
    slot->setGeometry(0, 0, 300, 40);
    auto *slotToolbar = new QWidget;
    slot->addToolBar(slotToolbar);
    auto *label = new QLabel(QStringLiteral("Details"), content);
    label->setGeometry(0, 60, 120, 20);
    auto *plain = new QWidget(content);
    plain->setGeometry(0, 100, 200, 100);
    auto *button = new QPushButton(QStringLiteral("Save"), content);
    button->setGeometry(220, 100, 80, 28);
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int moves = 0;
    QObject::connect(&window, &FramelessWindow::systemMoveStarted, [&] { ++moves; });

    struct Case {
        const char *what;
        QWidget *view;
        bool moves;
    };
    const Case cases[] = {
        {"title bar", window.generalToolBar(), true},
        {"toolbar slot's empty area", slotToolbar, true},
        {"label in the content", label, false},
        {"empty content", plain, false},
        {"button", button, false},
    };
    // The distance comes from Qt and is not fixed here. If it is 10, the tremble below covers 5,
    // and the drag goes 10 across and 1 down before it moves on by another 5.
    const int far = QApplication::startDragDistance();
    for (const Case &c : cases) {
        const QPoint at = c.view->mapTo(&window, c.view->rect().center());
        // A click with no time and no way between press and release (a
        // tap) never moves the window, nor does a tremble under the drag
        // distance; the pointer moved with the button held does.
        moves = 0;
        QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, at);
        EXPECT_EQ(moves, 0) << c.what << ": a click";
        QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, at);
        QTest::mouseMove(window.windowHandle(), at + QPoint(far / 2, 0));
        QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, at + QPoint(far / 2, 0));
        EXPECT_EQ(moves, 0) << c.what << ": a tremble";
        // The press point of the tremble must have been forgotten at its release, or this distance
        // would now pass for a drag.
        QTest::mouseMove(window.windowHandle(), at + QPoint(far, 0));
        EXPECT_EQ(moves, 0) << c.what << ": moved with no button held";
        QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, at);
        QTest::mouseMove(window.windowHandle(), at + QPoint(far, 1));
        // A second move in the same drag must not start another system move, which is why the drag
        // areas expect exactly 1.
        QTest::mouseMove(window.windowHandle(), at + QPoint(far + 5, 1));
        QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, at + QPoint(far + 5, 1));
        EXPECT_EQ(moves, c.moves ? 1 : 0) << c.what << ": a drag";
    }
}

TEST(GeneralWindow, OpensCentredOnTheMainWindowWithinTheScreen)
{
    const QRect screen(0, 0, 1440, 900);
    struct Case {
        const char *what;
        QRect main; // empty: no main window shown
        QPoint expected;
    };
    // Centring on the first main window gives 100 + (1000 - 400) / 2 = 400 and 100 + (700 - 300) /
    // 2 = 300. In the second, 1300 + 400 would pass the screen's 1440, so x becomes 1040. In the
    // third, y comes out at -250 and is raised to 0. Without a main window the screen is used:
    // (1440 - 400) / 2 = 520.
    const Case cases[] = {
        {"centred", QRect(100, 100, 1000, 700), QPoint(400, 300)},
        {"kept off the right edge", QRect(1000, 100, 1000, 700), QPoint(1040, 300)},
        {"kept below the top", QRect(100, -300, 1000, 400), QPoint(400, 0)},
        {"no main window: on the screen", QRect(), QPoint(520, 300)},
    };
    for (const Case &c : cases) {
        QWidget main;
        main.setGeometry(c.main);
        const QRect r =
            GeneralWindow::centredOnMainWindow(QSize(400, 300), c.main.isValid() ? &main : nullptr, screen);
        EXPECT_EQ(r.topLeft(), c.expected) << c.what;
    }

    MainWindow mainWindow;
    mainWindow.setGeometry(100, 50, 600, 500); // within the offscreen screen
    mainWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow));
    // This window is not told about the main window and has to find it when it is shown. Centred,
    // it lies at (200, 150), and both rectangles then have the integer centre (399, 299).
    GeneralWindow window;
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.geometry().center(), mainWindow.geometry().center());
    EXPECT_EQ(window.windowHandle()->transientParent(), mainWindow.windowHandle());
    // X tells the window manager a transient parent only for a dialog's
    // window: a plain one would fall behind the main window at its click.
    EXPECT_EQ(window.windowHandle()->type(), Qt::Dialog);
}

TEST(GeneralWindow, EscapeIsCancelAndClosesTheWindow)
{
    GeneralWindow window;
    QWidget *content = window.setUpTitleBar();
    auto *button = new QPushButton(QStringLiteral("Save"), content);
    button->setFocusPolicy(Qt::StrongFocus);
    window.resize(300, 200);
    window.show();
    // A widget receives the keyboard focus only in the active window, so the activation comes
    // before setFocus().
    QApplication::setActiveWindow(&window);
    button->setFocus();
    // Tried before the plain Escape, because that one hides the window and would leave nothing to
    // test.
    QTest::keyClick(button, Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_TRUE(window.isVisible()) << "only a plain Escape";
    QTest::keyClick(button, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

TEST(GeneralWindow, ResizingAnyWindowLaysOutTheButtonsOfEveryWindow)
{
    GeneralWindow a, b;
    a.setUpTitleBar();
    b.setUpTitleBar();
    a.show();
    b.show();
    PostCounter posts(WindowNotifications::activeCustomButton);
    // Only a is resized, yet two posts arrive, one for each of the two windows. The counter is
    // made after both were shown, so their opening is not included.
    a.resize(a.width() + 40, a.height());
    EXPECT_EQ(posts.count, 2);
}

TEST(GeneralWindow, ShowsItsTitleOnceTheBarIsConnected)
{
    GeneralWindow window;
    window.setTitleToolBar(QStringLiteral("New Task"));
    // The title was set while there was no bar, so the window must keep it and pass it on when one
    // is connected. The bar is declared after the window and is therefore destroyed first.
    WindowsToolBarView bar;
    window.setGeneralToolBar(&bar);
    EXPECT_EQ(bar.title(), QStringLiteral("New Task"));
    EXPECT_EQ(bar.labelTitle()->text(), QStringLiteral("New Task"));
    window.setTitleToolBar(QString());
    EXPECT_EQ(bar.labelTitle()->text(), QString());
    // An empty title clears the text but must leave the label's font size alone.
    EXPECT_EQ(bar.labelTitle()->font().pixelSize(), 14);
}

TEST(GeneralWindow, ATitleLongerThanTheBarEndsInAnEllipsis)
{
    GeneralWindow window;
    window.setUpTitleBar();
    window.resize(320, 200);
    window.show();
    const QString title = QStringLiteral("Attach existing tasks to the project of the quarter");
    window.setTitleToolBar(title);
    // The label holds only the shortened text while the tool tip carries the whole title. The
    // window must keep the full title too, since the wider size below has to bring it back.
    const QString shown = window.generalToolBar()->labelTitle()->text();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_EQ(window.generalToolBar()->labelTitle()->toolTip(), title);
    window.resize(900, 200);
    EXPECT_EQ(window.generalToolBar()->labelTitle()->text(), title);
}

} // namespace

namespace
{
// A drawn control that takes Return for itself, as a pop-up button opens
// its menu on it.
class ReturnEater : public QWidget
{
public:
    using QWidget::QWidget;
    int returns = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            ++returns;
            // Key events arrive already accepted, so returning here ends the matter and the parent
            // does not see the key. Other keys go to the base class, which ignores them and lets
            // them travel up.
            return;
        }
        QWidget::keyPressEvent(event);
    }
};
} // namespace

// Return presses the default button and Escape the Cancel wherever the focus
// is, before a control that takes the key itself; a text field hands Return
// on, a multi-line text keeps it.
TEST(DialogKeys, ReturnIsTheDefaultButtonAndEscapeTheCancelWhereverTheFocusIs)
{
    GeneralWindow window;
    QWidget *content = window.setUpTitleBar();
    auto *eater = new ReturnEater(content);
    eater->setFocusPolicy(Qt::StrongFocus);
    auto *field = new QLineEdit(content);
    auto *text = new QPlainTextEdit(content);
    auto *ok = new QPushButton(QStringLiteral("OK"), content);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), content);
    int oks = 0, cancels = 0;
    QObject::connect(ok, &QPushButton::clicked, [&] { ++oks; });
    QObject::connect(cancel, &QPushButton::clicked, [&] { ++cancels; });
    eater->setGeometry(10, 10, 100, 24);
    field->setGeometry(10, 40, 100, 24);
    text->setGeometry(10, 70, 100, 60);
    ok->setGeometry(200, 150, 80, 24);
    cancel->setGeometry(110, 150, 80, 24);
    // The window keeps one DialogKeys object, which install() returns and of() finds again.
    DialogKeys *keys = DialogKeys::install(&window, ok, cancel);
    ASSERT_EQ(keys, DialogKeys::of(&window));
    EXPECT_EQ(DialogKeys::of(&window)->defaultButton(), ok);
    EXPECT_EQ(DialogKeys::of(&window)->cancelButton(), cancel);
    window.resize(300, 200);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    struct Case {
        const char *what;
        QWidget *focus;
        int key;
        int oks, cancels;
    };
    const Case cases[] = {
        {"Return over a control that takes it", eater, Qt::Key_Return, 1, 0},
        {"Enter over a control that takes it", eater, Qt::Key_Enter, 1, 0},
        {"Return in a text field", field, Qt::Key_Return, 1, 0},
        {"Return on the Cancel button", cancel, Qt::Key_Return, 1, 0},
        {"Return in a multi-line text: a new line", text, Qt::Key_Return, 0, 0},
        {"Escape over a control", eater, Qt::Key_Escape, 0, 1},
        {"Escape in a text field", field, Qt::Key_Escape, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The counters are shared by all cases through the lambdas, so they start from zero each
        // time.
        oks = cancels = 0;
        eater->returns = 0;
        c.focus->setFocus();
        QTest::keyClick(c.focus, Qt::Key(c.key));
        EXPECT_EQ(oks, c.oks);
        EXPECT_EQ(cancels, c.cancels);
        // The control with the focus must not see the key at all, which shows that DialogKeys acts
        // before the focused widget does.
        EXPECT_EQ(eater->returns, 0);
    }
    // Exactly one new line: the single Return sent to the multi-line text reached it, and no other
    // case typed into it.
    EXPECT_EQ(text->toPlainText(), QStringLiteral("\n"));

    // A disabled default button is not pressed, nor is the control's own
    // action run in its place.
    oks = 0;
    ok->setEnabled(false);
    eater->setFocus();
    QTest::keyClick(eater, Qt::Key_Return);
    EXPECT_EQ(oks, 0);
    EXPECT_EQ(eater->returns, 0);
    ok->setEnabled(true);

    // Without a Cancel, Escape stays the window's own: it closes.
    DialogKeys::install(&window, ok, nullptr);
    cancels = 0;
    QTest::keyClick(eater, Qt::Key_Escape);
    // The second install() has to replace the first. If the earlier pair were still in force,
    // Escape would click Cancel and the window would stay open.
    EXPECT_EQ(cancels, 0);
    EXPECT_FALSE(window.isVisible());
}

// A sheet has no frame of the window manager's, hangs from the top of its
// window, centred across it, is modal to it and follows it.
TEST(Sheet, IsAFramelessModalChildThatFollowsItsWindow)
{
    // The x is 100 + (1000 - 380) / 2 = 410. A sheet wider than its window is not pushed back
    // inside: (300 - 380) / 2 = -40 lets it stand out equally on both sides.
    EXPECT_EQ(ToolBarWindows::sheetGeometry(QSize(380, 470), QRect(100, 50, 1000, 700)),
              QRect(410, 50 + ToolBarWindows::SheetTop, 380, 470));
    EXPECT_EQ(ToolBarWindows::sheetGeometry(QSize(380, 470), QRect(0, 0, 300, 400)).topLeft(),
              QPoint(-40, ToolBarWindows::SheetTop));

    MainWindow main;
    main.setGeometry(60, 40, 600, 500);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    auto *sheet = new GeneralWindow;
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<GeneralWindow> alive(sheet);
    sheet->resize(300, 200);
    // Called before show(), because giving a widget a new parent or new window flags hides it in
    // Qt.
    ToolBarWindows::beginSheet(sheet, &main);
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    EXPECT_EQ(sheet->parentWidget(), &main);
    EXPECT_EQ(sheet->windowType(), Qt::Sheet);
    EXPECT_TRUE(sheet->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->windowHandle()->transientParent(), main.windowHandle());
    EXPECT_FALSE(sheet->standardWindowButton(1)->isEnabled()) << "a sheet is not minimised alone";
    EXPECT_EQ(sheet->geometry(), ToolBarWindows::sheetGeometry(sheet->size(), main.geometry()));

    // The window system may report a move later, so the test waits up to two seconds for the sheet
    // to catch up. Here it lands at x 120 + (600 - 300) / 2 = 270, and the resize to 700 below
    // takes it to 320.
    main.move(120, 70);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return sheet->geometry() == ToolBarWindows::sheetGeometry(sheet->size(), main.geometry()); },
        2000))
        << sheet->geometry().x() << "," << sheet->geometry().y();
    main.resize(700, 500);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return sheet->geometry() == ToolBarWindows::sheetGeometry(sheet->size(), main.geometry()); },
        2000));
    // Begun again (the button's next opening), it still follows once.
    ToolBarWindows::beginSheet(sheet, &main);
    // A second follower would place the sheet twice for each change of the main window, so the
    // repeated call must reuse or replace the first.
    EXPECT_EQ(sheet->findChildren<QObject *>(QStringLiteral("sheetFollower")).size(), 1);
    sheet->close();
    // Delete on close is carried out later by the event loop, so the test has to let it run until
    // the pointer turns null.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alive; }, 2000));
}
