/*
 * Checks the start window and its clickable tiles. The tile tests need no store: they send mouse
 * events straight to a StartWindowItem and watch its highlight and its action. The window tests
 * use the shell fixture and look at texts, colours, tile actions and the room left for a menu bar.
 */
#include "ShellFixture.h"

#include "shell/menus/MainMenu.h"
#include "shell/welcome/StartWindowController.h"
#include "shell/welcome/StartWindowItem.h"

#include <QLabel>
#include <QMenuBar>
#include <QTest>
#include <QMouseEvent>

namespace
{

// One gesture on a tile: press at `press`, drag through `drags`, release at
// the last point (all in the tile's own coordinates).
struct Gesture {
    const char *name;
    QPointF press;
    // Pointer positions after the press, in order; empty for a plain click, where the release
    // happens at the press point.
    std::vector<QPointF> drags;
    bool acts;
};

// Delivers the event directly to the widget, without hit testing, so positions outside the tile
// reach it too, as they do for a real drag that began inside.
void send(QWidget *w, QEvent::Type type, const QPointF &pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

// The right and bottom edges count as inside: on a tile of 200 by 60, x = 200 still acts, but the
// point 200.5, 60.5 does not.
TEST(StartWindowItemTest, ActsOnReleaseOnlyWhenThePointerEndedInside)
{
    StartWindowItem item;
    item.resize(200, 60);
    const Gesture gestures[] = {
        {"a click", {20, 20}, {}, true},
        {"dragged out", {20, 20}, {{250, 20}}, false},
        {"out and back in", {20, 20}, {{250, 20}, {100, 30}}, true},
        {"ends on the right edge", {20, 20}, {{200, 30}}, true},
        {"ends on the bottom edge", {20, 20}, {{100, 60}}, true},
        {"ends just past the corner", {20, 20}, {{200.5, 60.5}}, false},
        {"above the top", {20, 20}, {{20, -1}}, false},
    };
    for (const Gesture &g : gestures) {
        SCOPED_TRACE(g.name);
        int runs = 0;
        item.setItemSelect([&runs] { ++runs; });
        send(&item, QEvent::MouseButtonPress, g.press, Qt::LeftButton, Qt::LeftButton);
        EXPECT_TRUE(item.highlighted());
        QPointF last = g.press;
        for (const QPointF &p : g.drags) {
            // A move has no button of its own; the held left button is what makes it a drag. The
            // highlight follows the pointer, so coming back in lights the tile again.
            send(&item, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
            EXPECT_EQ(item.highlighted(), item.containsPoint(p));
            last = p;
        }
        send(&item, QEvent::MouseButtonRelease, last, Qt::LeftButton, Qt::NoButton);
        EXPECT_FALSE(item.highlighted());
        EXPECT_EQ(runs, g.acts ? 1 : 0);
    }
}

// No action is set here, so the release must not try to call one, and the highlight must still go
// out.
TEST(StartWindowItemTest, ATileWithoutAnActionIgnoresAClick)
{
    StartWindowItem item;
    item.resize(100, 40);
    send(&item, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    send(&item, QEvent::MouseButtonRelease, {10, 10}, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(item.highlighted());
}

// The script part of the language decides, with or without a region after it. Other languages and
// an empty one get the default picture.
TEST(StartWindowScreenshot, ChineseScriptsGetTheirOwnPicture)
{
    const std::pair<const char *, const char *> cases[] = {
        {"zh-Hant", "start_screenshot(trad)"},
        {"zh-Hant-TW", "start_screenshot(trad)"},
        {"zh-Hans", "start_screenshot(simple)"},
        {"zh-Hans-CN", "start_screenshot(simple)"},
        {"en-US", "start_screenshot"},
        {"fr", "start_screenshot"},
        {"", "start_screenshot"},
    };
    for (const auto &[language, name] : cases)
        EXPECT_EQ(StartWindowController::screenshotName(QString::fromLatin1(language)),
                  QString::fromLatin1(name))
            << language;
}

class StartWindowTest : public ShellFixture
{
};

TEST_F(StartWindowTest, ShowsItsTextsInTheirColoursAndItsThreeTiles)
{
    StartWindowController window;
    struct Text {
        QLabel *label;
        const char *text;
        QColor color;
    };
    const QColor left(177, 193, 206), right(75, 82, 96);
    const Text texts[] = {
        {window.leftTitle(), "Quillmate for Linux", left},
        {window.rightTitle(), "Welcome to Quillmate", right},
        {window.rightDetail(),
         "Keep your affairs in one place: tasks, projects, contacts, appointmens - all you need at your "
         "fingertips",
         right},
    };
    for (const Text &t : texts) {
        ASSERT_NE(t.label, nullptr);
        EXPECT_EQ(t.label->text(), QString::fromUtf8(t.text));
        EXPECT_EQ(t.label->palette().color(QPalette::WindowText), t.color) << t.text;
    }
    EXPECT_TRUE(window.leftVersion()->text().startsWith(QStringLiteral("Version ")));
    for (StartWindowItem *tile : {window.itemGetStarted(), window.itemSample(), window.itemUserGuide()}) {
        // Tests that an action is set, without running it.
        ASSERT_NE(tile, nullptr);
        EXPECT_TRUE(tile->itemSelect());
    }
    EXPECT_FALSE(window.imageViewScreen()->pixmap().isNull());
}

TEST_F(StartWindowTest, UserGuideRunsTheHelpCommandAndLeavesTheStoreAlone)
{
    StartWindowController window;
    int opened = 0;
    StartWindowController::openUserGuide = [&opened] { ++opened; };
    window.show();
    window.itemUserGuide()->itemSelect()();
    // The hook is static and captures a local by reference, so it is cleared before the checks and
    // cannot outlive this test.
    StartWindowController::openUserGuide = nullptr;
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(UserDefaults::standard().contains(QStringLiteral("valueSwitchDatabase")));
}

TEST_F(StartWindowTest, ContentStartsBelowTheWindowsOwnMenuBar)
{
    MainMenu menu;
    StartWindowController window;
    QMenuBar *bar = menu.attach(&window);
    ASSERT_TRUE(bar);
    // A native menu bar may be drawn outside the window and take no room in it; this keeps the bar
    // inside, so the inset is above zero.
    bar->setNativeMenuBar(false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto *left = window.findChild<QWidget *>(QStringLiteral("leftView"));
    ASSERT_TRUE(left);
    const int top = MainMenu::topInset(&window);
    EXPECT_GT(top, 0);
    EXPECT_EQ(left->y(), top) << "the close button and the icon are not hidden under the menus";
    // The left view fills all the height below the bar: with an inset of 25 in a window 500 high,
    // it is 475 high.
    EXPECT_EQ(window.height() - top, left->height());
}
