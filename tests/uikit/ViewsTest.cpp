#include "platform/NotificationCenter.h"
#include "uikit/chrome/GeneralWindow.h"
#include "uikit/chrome/MainWindow.h"
#include "uikit/chrome/WindowNotifications.h"
#include "uikit/style/QMColor.h"
#include "uikit/views/ActivityMouseView.h"
#include "uikit/views/FlippedActivityMouseView.h"
#include "uikit/views/ScrollViewPassive.h"
#include "uikit/views/TabTableViewRow.h"
#include "uikit/views/TopMenuView.h"
#include "uikit/views/ViewTine.h"

#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <memory>

namespace
{

// Counts the presses it receives.
class ClickCatcher : public QWidget
{
public:
    using QWidget::QWidget;
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        ++presses;
        event->accept();
    }
};

// A list area with a view behind and an activity view over it, the view's
// content filling it.
class ActivityTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(500, 300);
        behind = new ClickCatcher(window.get());
        behind->setGeometry(0, 0, 500, 300);
        view = new ActivityMouseView(window.get());
        view->setGeometry(0, 0, 500, 300);
        content = new ClickCatcher(view);
        content->setGeometry(0, 0, 500, 300);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void clickAt(int x) { QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(x, 150)); }

    std::unique_ptr<QWidget> window;
    ClickCatcher *behind = nullptr;
    ActivityMouseView *view = nullptr;
    ClickCatcher *content = nullptr;
};

TEST_F(ActivityTest, AnInactiveViewLetsClicksRightOfItsZoneFallThrough)
{
    view->setIsActive(false);
    view->setZoneWidth(300);
    clickAt(314);
    EXPECT_EQ(content->presses, 1);
    EXPECT_EQ(behind->presses, 0);
    clickAt(315);
    EXPECT_EQ(content->presses, 1);
    EXPECT_EQ(behind->presses, 1);
}

TEST_F(ActivityTest, AnActiveViewTakesEveryClick)
{
    view->setIsActive(true);
    view->setZoneWidth(0);
    for (int x : {5, 200, 495})
        clickAt(x);
    EXPECT_EQ(content->presses, 3);
    EXPECT_EQ(behind->presses, 0);
}

TEST_F(ActivityTest, AFreshViewPassesClicksRightOf14)
{
    EXPECT_FALSE(view->isActive());
    EXPECT_TRUE(view->hitTest(QPointF(14, 0)));
    EXPECT_FALSE(view->hitTest(QPointF(14.5, 0)));
    clickAt(100);
    EXPECT_EQ(behind->presses, 1);
}

TEST(FlippedActivityMouseView, PostsOnceWhenTheUserStartsResizingItsWindow)
{
    int posts = 0;
    QObject owner;
    NotificationCenter::defaultCenter().observe(WindowNotifications::flippedViewWillStartLiveResize, &owner,
                                                [&](const Notification &) { ++posts; });
    MainWindow window;
    window.resize(600, 400);
    auto *view = new FlippedActivityMouseView(&window);
    view->setGeometry(0, 0, 600, 400);
    EXPECT_TRUE(view->isActive());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // A press on the right edge starts the system resize.
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, QPoint(598, 200));
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, QPoint(598, 200));
    EXPECT_EQ(posts, 1);
    // A press inside is no resize.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(300, 200));
    EXPECT_EQ(posts, 1);

    // Another window's resize is not this view's.
    GeneralWindow other;
    other.show();
    NotificationCenter::defaultCenter().post(WindowNotifications::willStartLiveResize,
                                             QVariant::fromValue(static_cast<QWidget *>(&other)));
    EXPECT_EQ(posts, 1);
}

TEST(ScrollViewPassive, LeavesTheWheelToTheEnclosingView)
{
    QScrollArea outer;
    outer.resize(300, 200);
    auto *document = new QWidget;
    document->setFixedSize(280, 1000);
    auto *passive = new ScrollViewPassive(document);
    passive->setGeometry(0, 0, 280, 150);
    auto *table = new QWidget;
    table->setFixedSize(260, 800);
    passive->setWidget(table);
    outer.setWidget(document);
    outer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&outer));

    const QPoint local(100, 50);
    QWheelEvent wheel(local, passive->viewport()->mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // Qt hands an unaccepted wheel event from the system on to the enclosing
    // widgets (a synthesised one is not handed on, so the test stops here).
    QApplication::sendEvent(passive->viewport(), &wheel);
    EXPECT_EQ(passive->verticalScrollBar()->value(), 0);
    EXPECT_FALSE(wheel.isAccepted());
}

QImage draw(const std::function<void(QPainter &)> &paint, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    paint(p);
    return image;
}

TEST(TabTableViewRow, SelectedRowsAreFilledAndEveryRowHasItsBottomDivider)
{
    const QImage plain =
        draw([](QPainter &p) { TabTableViewRow::drawRow(p, QRectF(0, 0, 100, 30), false); }, {100, 30});
    EXPECT_EQ(plain.pixel(50, 10), qRgb(255, 255, 255));
    EXPECT_NE(plain.pixel(50, 29), qRgb(255, 255, 255));
    EXPECT_EQ(plain.pixel(50, 28), qRgb(255, 255, 255));
    const QImage selected =
        draw([](QPainter &p) { TabTableViewRow::drawRow(p, QRectF(0, 0, 100, 30), true); }, {100, 30});
    EXPECT_EQ(selected.pixel(50, 10), qRgb(251, 251, 251));
}

TEST(TopMenuView, AtItsDefaultsDrawsOnlyItsOutlineWithRoundedTopCorners)
{
    TopMenuView bar;
    bar.resize(200, 40);
    EXPECT_FALSE(bar.drawBackground());
    EXPECT_FALSE(bar.drawBottomSeperator());
    EXPECT_EQ(bar.backroundColor(), QMColor::selectedRow());
    bar.setGraphicsEffect(nullptr);
    QImage image(bar.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    bar.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(qAlpha(image.pixel(100, 20)), 0) << "no fill";
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "rounded top-left corner";
    EXPECT_GT(qAlpha(image.pixel(0, 20)), 0) << "outline";
    EXPECT_GT(qAlpha(image.pixel(0, 39)), 0) << "square bottom corner";

    bar.setDrawBackground(true);
    bar.setDrawBottomSeperator(true);
    image.fill(Qt::transparent);
    bar.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(image.pixel(100, 20), QMColor::selectedRow().rgb());
    EXPECT_EQ(image.pixel(100, 39), qRgb(220, 220, 220));
}

TEST(ViewTine, LetsClicksThroughAndNeverTakesTheFocus)
{
    QWidget window;
    window.resize(200, 100);
    auto *photo = new ClickCatcher(&window);
    photo->setGeometry(0, 0, 200, 100);
    auto *tint = new ViewTine(&window);
    tint->setGeometry(0, 0, 200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(photo->presses, 1);
    EXPECT_EQ(tint->focusPolicy(), Qt::NoFocus);
}

} // namespace
