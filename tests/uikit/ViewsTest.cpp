/*
 * Sends mouse and wheel input to small windows and paints rows into images, then checks which
 * widget was reached and which pixels changed. Clicks go to the native window rather than to a
 * widget, so Qt itself picks the receiver, and counting widgets record where they landed. The
 * ActivityTest fixture stacks such counters behind and inside the view under test. The text
 * drawing checks pair draw(), which returns a picture painted on white, with inkRows(), which
 * finds the height the text takes up in it. A window has to be exposed before input is sent to it.
 */
#include "platform/NotificationCenter.h"
#include "uikit/chrome/GeneralWindow.h"
#include "uikit/chrome/MainWindow.h"
#include "uikit/chrome/WindowNotifications.h"
#include "uikit/style/QMColor.h"
#include "uikit/views/ActivityMouseView.h"
#include "uikit/views/CellCategoyTitleDetail.h"
#include "uikit/views/FlippedActivityMouseView.h"
#include "uikit/views/ListRowDelegate.h"
#include "uikit/views/RowText.h"
#include "uikit/views/ScrollViewPassive.h"
#include "uikit/views/TabTableViewRow.h"
#include "uikit/views/TopMenuView.h"
#include "uikit/views/ViewTine.h"

#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QTextLayout>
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
        // Accepting ends the delivery here: an ignored press would go on to the parent widget.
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
        // Created before the view, so it lies under it: later siblings are stacked on top. Both
        // fill the window, which leaves the view's hit test alone to decide who gets a click.
        behind = new ClickCatcher(window.get());
        behind->setGeometry(0, 0, 500, 300);
        view = new ActivityMouseView(window.get());
        view->setGeometry(0, 0, 500, 300);
        content = new ClickCatcher(view);
        content->setGeometry(0, 0, 500, 300);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // The click enters through the window handle. Sent to a widget, it would reach that widget
    // directly and skip the choice being tested.
    void clickAt(int x) { QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(x, 150)); }

    // Owns the widgets below through Qt's parent links; the plain pointers are valid as long as it
    // lives.
    std::unique_ptr<QWidget> window;
    ClickCatcher *behind = nullptr;
    ActivityMouseView *view = nullptr;
    ClickCatcher *content = nullptr;
};

TEST_F(ActivityTest, AnInactiveViewLetsClicksRightOfItsZoneFallThrough)
{
    view->setIsActive(false);
    view->setZoneWidth(300);
    // The zone reaches 14 pixels past its width, edge included: 300 + 14 = 314 still hits the
    // content, 315 goes to the widget behind.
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
    // With no zone width an inactive view would keep only x = 5 of these three clicks; being
    // active has to win over the zone.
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
    // The limit is compared in fractions of a pixel: 14 is inside, 14.5 is already out.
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
    // The press at x = 598 lies 2 pixels from the right edge of the 600 wide window. The release
    // must not add a second post.
    EXPECT_EQ(posts, 1);
    // A press inside is no resize.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(300, 200));
    EXPECT_EQ(posts, 1);

    // Another window's resize is not this view's.
    GeneralWindow other;
    other.show();
    // The cast matters: the variant records the pointer's static type, so without it the payload
    // would be a GeneralWindow pointer and not a QWidget pointer.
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
    // Taller than the 150 pixel view around it, so there is something to scroll and a value of 0
    // afterwards means the wheel was really left alone.
    table->setFixedSize(260, 800);
    passive->setWidget(table);
    outer.setWidget(document);
    outer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&outer));

    const QPoint local(100, 50);
    // A negative delta scrolls down. From the top, an upward turn would leave the value at 0 in an
    // ordinary scroll area too and prove nothing.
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
    // In a row 30 high, y = 29 is the last line. The divider is there, and y = 28 must still be
    // white, so it is one pixel thick.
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
    // Removes any effect, so that only the bar's own painting reaches the image.
    bar.setGraphicsEffect(nullptr);
    QImage image(bar.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground keeps Qt from filling the background first;
    // otherwise the unpainted pixels would not stay transparent.
    bar.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(qAlpha(image.pixel(100, 20)), 0) << "no fill";
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "rounded top-left corner";
    EXPECT_GT(qAlpha(image.pixel(0, 20)), 0) << "outline";
    EXPECT_GT(qAlpha(image.pixel(0, 39)), 0) << "square bottom corner";

    bar.setDrawBackground(true);
    bar.setDrawBottomSeperator(true);
    // Rendering paints over what is there, so the first picture has to be cleared.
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
    // Created after the photo and so on top of it: the click has to pass through the tint to be
    // counted.
    auto *tint = new ViewTine(&window);
    tint->setGeometry(0, 0, 200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(photo->presses, 1);
    EXPECT_EQ(tint->focusPolicy(), Qt::NoFocus);
}

} // namespace

namespace
{
// The rows of the image holding ink (anything darker than light grey).
std::pair<int, int> inkRows(const QImage &image)
{
    // Both ends are inclusive, and both stay -1 when the image holds no ink.
    int top = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 200) {
                if (top < 0)
                    top = y;
                bottom = y;
                // One dark pixel is enough for a row; this leaves the inner loop only, and the
                // scan goes on with the next row.
                break;
            }
    return {top, bottom};
}

// Where the text's characters land, left to right on screen: the visual
// position of each one's leading edge.
qreal visualX(const QString &text, const QFont &font, int index)
{
    // The layout gets no width limit, so the text stays on one line. The index counts in string
    // order: in a right-to-left run a higher index gives a smaller x.
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    return line.cursorToX(index);
}
} // namespace

TEST(RowText, ListRowsShowRecordTextsOnOneLineIsolatedAndCut)
{
    // The right-to-left override: the characters after it are laid out from right to left, even
    // Latin ones.
    const QString rlo(QChar(0x202E));
    const QString longName = QStringLiteral("Anna Maria Katharina von Berg-Oberhausen und Söhne GmbH");
    struct Case {
        const char *name;
        QString text;
    };
    const Case cases[] = {
        {"plain", QStringLiteral("Anna Berg")},
        {"line break", QStringLiteral("Anna\nBerg")},
        {"carriage return and paragraph", QStringLiteral("Anna\r\nBerg\u2029GmbH")},
        {"override", rlo + QStringLiteral("Anna Berg")},
        {"override, long", rlo + longName},
        {"long", longName},
    };
    const QFont font = CellCategoyTitleDetail::content().titleFont;
    const qreal width = 200;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString shown = RowText::elided(c.text, QFontMetricsF(font), width);
        // One line, isolated, within the width.
        for (QChar breakChar : {QChar(u'\n'), QChar(u'\r'), QChar(0x2029)})
            EXPECT_FALSE(shown.contains(breakChar));
        // The text sits between U+2068, which opens an isolate, and U+2069, which closes it, so an
        // override inside cannot reorder what stands outside.
        EXPECT_TRUE(shown.startsWith(QChar(0x2068)));
        EXPECT_LE(QFontMetricsF(font).horizontalAdvance(shown), width + 1);
        const qsizetype ellipsis = shown.indexOf(QChar(0x2026));
        // The uncut line is measured to choose the branch, so the expectation follows the font in
        // use and not the case's name.
        if (QFontMetricsF(font).horizontalAdvance(RowText::oneLine(c.text)) > width) {
            ASSERT_GE(ellipsis, 0) << "a long text is cut";
            // The ellipsis ends the row on screen, whatever the text overrides.
            EXPECT_EQ(ellipsis, shown.size() - 1);
            // The ellipsis comes after the closing mark. Inside the isolate an override would
            // carry it to the left end of the row.
            EXPECT_EQ(shown.at(ellipsis - 1), QChar(0x2069));
            // Skips the opening mark at 0 and the closing one before the ellipsis: with the
            // ellipsis at 29, i runs from 1 to 27. Half a pixel is allowed for rounding.
            for (int i = 1; i < ellipsis - 1; ++i)
                EXPECT_LE(visualX(shown, font, i), visualX(shown, font, int(ellipsis)) + 0.5) << i;
        } else {
            EXPECT_LT(ellipsis, 0);
            EXPECT_TRUE(shown.endsWith(QChar(0x2069)));
        }

        // The record lists' cell and the kit's row text draw one line.
        CellCategoyTitleDetail::Content content = CellCategoyTitleDetail::content();
        content.title = c.text;
        const QImage cell =
            draw([&](QPainter &p) { CellCategoyTitleDetail::paint(p, QRectF(0, 0, 260, 60), content); },
                 {260, 60});
        const auto [cellTop, cellBottom] = inkRows(cell);
        // Stops on a blank cell, whose bottom of -1 would pass the upper bound below.
        ASSERT_GE(cellTop, 0);
        EXPECT_GE(cellTop, 19);
        // Rows 19 to 41 are 23 pixels in all, which leaves no room for a second line of the title.
        EXPECT_LE(cellBottom, 41);
        const QImage row = draw(
            [&](QPainter &p) {
                p.setFont(font);
                p.setPen(Qt::black);
                ListRowDelegate::drawElidedText(&p, QRect(10, 20, 200, 20), c.text);
            },
            {260, 60});
        const auto [rowTop, rowBottom] = inkRows(row);
        ASSERT_GE(rowTop, 0);
        EXPECT_GE(rowTop, 20);
        // The rectangle starts at y = 20 and is 20 high, so its last row is 39.
        EXPECT_LE(rowBottom, 39);
    }
}

// Counts the wheel events it receives.
class WheelCatcher : public QWidget
{
public:
    using QWidget::QWidget;
    int wheels = 0;

protected:
    void wheelEvent(QWheelEvent *event) override
    {
        ++wheels;
        event->accept();
    }
};

// The wheel scrolls what is under the pointer, in or out of the zone, the
// view active or not: it selects nothing that a click would.
TEST_F(ActivityTest, TheWheelGoesToTheContentWhateverTheZone)
{
    auto *wheelContent = new WheelCatcher(content);
    wheelContent->setGeometry(0, 0, 500, 300);
    // The window is already on screen, and a child added to a visible parent stays hidden until it
    // is shown.
    wheelContent->show();
    for (const bool active : {false, true}) {
        view->setIsActive(active);
        view->setZoneWidth(100);
        // With a zone of 100, x = 50 is inside and 300 is well outside. Inactive at 300 is the
        // telling case: a click there would fall through.
        for (const int x : {50, 300}) {
            SCOPED_TRACE(testing::Message() << (active ? "active" : "inactive") << ", x " << x);
            const int before = wheelContent->wheels;
            const QPoint at(x, 150);
            QWheelEvent wheel(at, window->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            // Marks the event as coming from the system, which a hand-made event is not.
            QSpontaneKeyEvent::setSpontaneous(&wheel);
            qApp->notify(window->windowHandle(), &wheel);
            // The counter runs on through all rounds, so each compares with its own start and
            // expects exactly one delivery.
            EXPECT_EQ(wheelContent->wheels, before + 1);
        }
    }
}
