// Tab and Shift+Tab reach every control of the app's windows, in reading
// order: down the window, left to right along a row.
#include "app/AppWiring.h"
#include "calendar_sync/CalendarEvent.h"
#include "calendar_sync/windows/settings/QMSetiingsWindowController.h"
#include "companies/WindowNewCompany.h"
#include "contacts/WindowNewContacts.h"
#include "notes_search/notes/WindowAddNewNote.h"
#include "projects/WindowNewProjects.h"
#include "shell/app/AppDelegate.h"
#include "shell/main_window/DetailPanelStack.h"
#include "shell/main_window/MainWindowController.h"
#include "shell/main_window/OutlineViewExtended.h"
#include "shell/main_window/RecordPanel.h"
#include "store/EntityTask.h"
#include "store/StoreStacks.h"
#include "support/FakeCalendarBridge.h"
#include "task_editor/RepeatPickerWindow.h"
#include "task_editor/WindowNewTask.h"
#include "uikit/chrome/BackgroundViews.h"
#include "uikit/chrome/ChengedToolBar.h"
#include "uikit/chrome/GeneralWindow.h"
#include "uikit/fields/CustomSearchField.h"
#include "uikit/style/FocusRing.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace
{
struct WindowCase {
    const char *name;
    // Makes the window; keeps whatever owns it in *owner.
    std::function<QWidget *(std::shared_ptr<QObject> *owner)> make;
};

// What Tab should reach, found from the widgets alone: visible, enabled
// controls of this window that take focus by Tab (a focus proxy's target
// stands for the controls that hand it their focus).
QList<QWidget *> reachable(QWidget *window)
{
    QList<QWidget *> out;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (w->window() != window || !w->isVisibleTo(window) || !w->isEnabled() || w->focusProxy())
            continue;
        // A scroll area only holds controls; it is none itself.
        if (qobject_cast<QScrollArea *>(w))
            continue;
        if ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus)
            continue;
        // A control that hands the focus on (a date field that opens its
        // calendar instead) is passed over.
        w->setFocus(Qt::OtherFocusReason);
        if (QApplication::focusWidget() == w)
            out << w;
    }
    return out;
}

QRect placed(QWidget *w)
{
    return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
}

QString describe(QWidget *w)
{
    const QRect r = placed(w);
    return QStringLiteral("%1 %2 at %3,%4 %5x%6")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height());
}

// Whether b may follow a in reading order: b is not above a, and on a's row
// (the two level: each one's middle within the other's height) not to its
// left.
bool readsAfter(QWidget *a, QWidget *b)
{
    const QRect ra = placed(a);
    const QRect rb = placed(b);
    if (rb.bottom() < ra.top())
        return false;
    auto within = [](const QRect &x, const QRect &y) {
        return x.center().y() >= y.top() && x.center().y() <= y.bottom();
    };
    const bool level = within(ra, rb) && within(rb, ra);
    return !(level && rb.right() < ra.left());
}

QWidget *focused()
{
    return QApplication::focusWidget();
}

// The controls Tab (or Shift+Tab) visits from the current focus until it
// comes back, at most limit presses.
QList<QWidget *> walk(bool forward, int limit)
{
    QList<QWidget *> seen;
    QWidget *start = focused();
    for (int i = 0; i < limit && focused(); ++i) {
        QTest::keyClick(focused(), Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
        QWidget *now = focused();
        if (!now || now == start)
            break;
        seen << now;
    }
    return seen;
}
// Tab from start round the window: every control once, then back to start;
// Shift+Tab goes the same way back. The controls visited, start first.
QList<QWidget *> expectRing(QWidget *start, const QList<QWidget *> &controls)
{
    start->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(focused(), start);
    const QList<QWidget *> forward = walk(true, int(controls.size()) + 2);
    QList<QWidget *> ring{start};
    ring += forward;
    QStringList order;
    for (QWidget *w : ring)
        order << describe(w);
    SCOPED_TRACE(("order:\n" + order.join(QStringLiteral("\n"))).toStdString());
    EXPECT_EQ(QSet<QWidget *>(ring.begin(), ring.end()), QSet<QWidget *>(controls.begin(), controls.end()));
    EXPECT_EQ(ring.size(), controls.size()) << "every control once, then back to the first";
    start->setFocus(Qt::OtherFocusReason);
    QList<QWidget *> backward = walk(false, int(controls.size()) + 2);
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(backward, forward);
    return ring;
}
} // namespace

TEST(TabOrder, ReachesEveryControlOfEachWindowInReadingOrder)
{
    ASSERT_NE(StoreStacks::managedObjectContext(), nullptr);
    // With calendar access every preference is enabled.
    FakeCalendarBridge calendar;
    calendar.access = true;
    CalendarEvent::setBridge(&calendar);
    struct Restore {
        ~Restore() { CalendarEvent::setBridge(nullptr); }
    } restore;
    const WindowCase cases[] = {
        {"new task", [](auto *) { return new WindowNewTask(NewTaskPresets{}); }},
        {"repeat",
         [](std::shared_ptr<QObject> *owner) -> QWidget * {
             auto *editor = new WindowNewTask(NewTaskPresets{});
             owner->reset(editor);
             editor->show();
             editor->repeatPicker()->open(nullptr);
             return editor->repeatPicker()->repearWindow();
         }},
        {"preferences", [](auto *) { return new QMSetiingsWindowController(); }},
        {"new project", [](auto *) { return new WindowNewProjects(); }},
        {"new contact", [](auto *) { return new WindowNewContacts(); }},
        {"new company", [](auto *) { return new WindowNewCompany(); }},
        {"new note", [](auto *) { return new WindowAddNewNote(); }},
    };
    for (const WindowCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<QObject> owner;
        QPointer<QWidget> window = c.make(&owner);
        ASSERT_TRUE(window);
        std::unique_ptr<QWidget> own(owner ? nullptr : window.data());
        window->show();
        window->raise();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        const QList<QWidget *> controls = reachable(window);
        QStringList expected;
        for (QWidget *w : controls)
            expected << describe(w);
        SCOPED_TRACE(("controls:\n" + expected.join(QStringLiteral("\n"))).toStdString());
        ASSERT_GE(controls.size(), 2);
        // Start at the first control a reader meets: the leftmost of those
        // level with the topmost.
        QWidget *top = *std::min_element(controls.begin(), controls.end(), [](QWidget *a, QWidget *b) {
            return placed(a).top() < placed(b).top();
        });
        QWidget *first = top;
        for (QWidget *w : controls)
            if (placed(w).top() <= placed(top).bottom() && placed(w).left() < placed(first).left())
                first = w;
        const QList<QWidget *> ring = expectRing(first, controls);
        for (qsizetype i = 1; i < ring.size(); ++i)
            EXPECT_TRUE(readsAfter(ring.at(i - 1), ring.at(i)))
                << describe(ring.at(i)).toStdString() << " after " << describe(ring.at(i - 1)).toStdString();
        window->close();
    }
}

// In the main window Tab goes round every control of each sidebar screen:
// from the toolbar (where a click or a closed window leaves the focus) on
// to the screen's controls and its list, round to the sidebar and back to
// the toolbar; Shift+Tab goes the same way back. Return in the list opens
// the selected row's panel.
TEST(TabOrder, MainWindowGoesRoundTheSidebarAndEachScreen)
{
    ASSERT_NE(StoreStacks::managedObjectContext(), nullptr);
    AppWiring::install();
    MainWindowController::setSelectDelay(0);
    DetailPanelStack::setSlideDuration(0);
    for (const char *title : {"First task", "Second task"}) {
        auto *task = StoreStacks::managedObjectContext()->create<EntityTask>();
        task->setTitle(QString::fromUtf8(title));
        task->setType(TaskType::ToDo);
        task->setStatus(TaskStatus::Open);
    }
    AppDelegate delegate;
    ASSERT_TRUE(delegate.launch());
    MainWindowController *window = delegate.mainWindow();
    ASSERT_NE(window, nullptr);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto *search = window->findChild<CustomSearchField *>(QStringLiteral("mainSearchField"));
    ASSERT_NE(search, nullptr);

    for (const char *screen :
         {"Home", "Projects", "People", "Companies", "Inbox", "Today", "Scheduled", "Someday", "Categories",
          "Delegated", "Not Done", "Done", "Calendar", "Notes"}) {
        SCOPED_TRACE(screen);
        ASSERT_TRUE(window->selectSidebarItem({QString::fromUtf8(screen)}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->listTitle() == QString::fromUtf8(screen); }));
        QApplication::processEvents();
        const QList<QWidget *> controls = reachable(window);
        QStringList expected;
        for (QWidget *w : controls)
            expected << describe(w);
        SCOPED_TRACE(("controls:\n" + expected.join(QStringLiteral("\n"))).toStdString());
        EXPECT_TRUE(controls.contains(window->outlineViewListItem()));
        EXPECT_TRUE(controls.contains(search));
        // The focus in the toolbar, as a click on one of its controls leaves it.
        QWidget *start = search;
        for (QWidget *w : controls)
            if (window->toolbarSlot()->isAncestorOf(w)) {
                start = w;
                break;
            }
        expectRing(start, controls);
    }

    // Tab from the search field reaches the Inbox's list; a row chosen with
    // the arrow keys opens its panel on Return.
    ASSERT_TRUE(window->selectSidebarItem({QStringLiteral("Inbox")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->listTitle() == QLatin1String("Inbox"); }));
    FocusRing::install();
    search->setFocus(Qt::MouseFocusReason);
    QAbstractItemView *list = nullptr;
    for (int i = 0; i < 6 && !list; ++i) {
        QTest::keyClick(focused(), Qt::Key_Tab);
        list = qobject_cast<QAbstractItemView *>(focused());
    }
    ASSERT_NE(list, nullptr) << "Tab from the search field never reached the list";
    EXPECT_TRUE(window->rightContentView()->isAncestorOf(list));
    // Reached by Tab, the list shows it has the focus.
    QApplication::processEvents();
    ASSERT_NE(FocusRing::shown(), nullptr);
    EXPECT_EQ(FocusRing::shown()->control(), list);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_FALSE(list->selectionModel()->selectedIndexes().isEmpty());
    EXPECT_TRUE(window->detailStack().detailViewControllersArray().empty());
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->detailStack().detailViewControllersArray().empty(); }));

    // Tab on round to the sidebar: its ring runs down the sidebar's edge.
    QWidget *outline = window->outlineViewListItem();
    for (int i = 0; i < 40 && focused() != outline; ++i)
        QTest::keyClick(focused(), Qt::Key_Tab);
    ASSERT_EQ(focused(), outline) << "Tab never came round to the sidebar";
    QApplication::processEvents();
    ASSERT_NE(FocusRing::shown(), nullptr);
    EXPECT_EQ(FocusRing::shown()->control(), outline);
    const QImage sidebar = outline->grab().toImage();
    int blue = 0;
    for (int y = 10; y < outline->height() - 10; ++y) {
        const QColor px = sidebar.pixelColor(1, y);
        blue += px.blue() > px.red() + 60 ? 1 : 0;
    }
    EXPECT_GT(blue, (outline->height() - 20) * 9 / 10);
    FocusRing::uninstall();
    window->hide();
}

// In a task's panel Tab runs through each of the panel's controls once and
// then on out of the panel, with the focus ring following it as in the app
// (drawn over the focused control, it is no part of the order).
TEST(TabOrder, TabGoesThroughATasksPanelAndOutOfIt)
{
    ASSERT_NE(StoreStacks::managedObjectContext(), nullptr);
    AppWiring::install();
    MainWindowController::setSelectDelay(0);
    DetailPanelStack::setSlideDuration(0);
    for (const char *title : {"First task", "Second task"}) {
        auto *task = StoreStacks::managedObjectContext()->create<EntityTask>();
        task->setTitle(QString::fromUtf8(title));
        task->setType(TaskType::ToDo);
        task->setStatus(TaskStatus::Open);
    }
    AppDelegate delegate;
    ASSERT_TRUE(delegate.launch());
    MainWindowController *window = delegate.mainWindow();
    ASSERT_NE(window, nullptr);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ASSERT_TRUE(window->selectSidebarItem({QStringLiteral("Inbox")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->listTitle() == QLatin1String("Inbox"); }));
    auto *search = window->findChild<CustomSearchField *>(QStringLiteral("mainSearchField"));
    ASSERT_NE(search, nullptr);
    search->setFocus(Qt::MouseFocusReason);
    QAbstractItemView *list = nullptr;
    for (int i = 0; i < 6 && !list; ++i) {
        QTest::keyClick(focused(), Qt::Key_Tab);
        list = qobject_cast<QAbstractItemView *>(focused());
    }
    ASSERT_NE(list, nullptr);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->detailStack().detailViewControllersArray().empty(); }));
    auto *panel = dynamic_cast<RecordPanel *>(window->detailStack().detailViewControllersArray().back());
    ASSERT_NE(panel, nullptr);
    QApplication::processEvents();

    QList<QWidget *> inPanel;
    for (QWidget *w : reachable(window))
        if (panel->isAncestorOf(w))
            inPanel << w;
    QWidget *start =
        panel->buttonBack() && panel->buttonBack()->isVisible() ? panel->buttonBack() : panel->buttonEdit();
    ASSERT_TRUE(inPanel.contains(start));
    FocusRing::install();
    for (const bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "Tab" : "Shift+Tab");
        start->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        QApplication::processEvents();
        QList<QWidget *> visited{start};
        QWidget *out = nullptr;
        for (int i = 0; i < inPanel.size() + 2 && !out; ++i) {
            QTest::keyClick(focused(), Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
            // The ring moves to the new control before the next key, as
            // between a user's key presses.
            QApplication::processEvents();
            QWidget *now = focused();
            ASSERT_NE(now, nullptr);
            if (panel->isAncestorOf(now))
                visited << now;
            else
                out = now;
        }
        QStringList order;
        for (QWidget *w : visited)
            order << describe(w);
        SCOPED_TRACE(("visited:\n" + order.join(QStringLiteral("\n"))).toStdString());
        EXPECT_NE(out, nullptr) << "Tab never left the panel";
        if (forward) {
            EXPECT_EQ(QSet<QWidget *>(visited.begin(), visited.end()),
                      QSet<QWidget *>(inPanel.begin(), inPanel.end()));
            EXPECT_EQ(visited.size(), inPanel.size()) << "each control once";
        }
    }
    FocusRing::uninstall();
    window->hide();
}
