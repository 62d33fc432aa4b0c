// The keys of the app's sheets and dialogs: Return presses the default
// button wherever the focus is, Escape the Cancel; the chooser is a sheet on
// the main window; windows of one size offer the window manager no maximise.
#include "uikit/chrome/DialogKeys.h"
#include "calendar/GoToDateWindowController.h"
#include "calendar_sync/CalendarEvent.h"
#include "calendar_sync/windows/CalendarsAppleWindowController.h"
#include "calendar_sync/windows/ImportContactWindowController.h"
#include "contacts/WindowNewContacts.h"
#include "platform/AlertDialog.h"
#include "recurrence/widgets/FrequencyPopUp.h"
#include "recurrence/widgets/RepeatPicker.h"
#include "store/StoreStacks.h"
#include "support/FakeCalendarBridge.h"
#include "task_editor/RepeatPickerWindow.h"
#include "task_editor/WindowNewTask.h"
#include "uikit/chrome/MainWindow.h"
#include "uikit/controls/DatePickerController.h"
#include "uikit/controls/ToolBarWindows.h"
#include "uikit/fields/QMButton.h"
#include "uikit/views/TableViewExtended.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
struct RestoreBridgeAfterKeys {
    ~RestoreBridgeAfterKeys() { CalendarEvent::setBridge(nullptr); }
};

// One window as the user meets it: where the focus is when a key comes,
// and what the default and Cancel buttons are named.
struct OpenedSheet {
    QPointer<QWidget> window;
    QWidget *focus = nullptr;
    std::shared_ptr<QObject> owner; // keeps what owns the window
};

struct SheetCase {
    const char *name;
    std::function<OpenedSheet()> open;
    const char *defaultButton;
    const char *cancelButton; // none: Escape closes the window
};

void showActiveForKeys(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // A child dialog (the repeat picker's) is not made the active window by
    // the offscreen platform on its own.
    QApplication::setActiveWindow(window);
    ASSERT_EQ(QApplication::activeWindow(), window);
}
} // namespace

TEST(DialogKeys, ReturnIsTheDefaultButtonAndEscapeTheCancelOfEverySheet)
{
    ASSERT_NE(StoreStacks::managedObjectContext(), nullptr);
    FakeCalendarBridge calendar;
    calendar.access = true;
    calendar.twoSources();
    CalendarEvent::setBridge(&calendar);
    RestoreBridgeAfterKeys restore;
    MainWindow main;
    main.setGeometry(40, 30, 700, 520);
    showActiveForKeys(&main);

    const SheetCase cases[] = {
        {"repeat picker, focus on the Frequency pop-up",
         [] {
             auto editor = std::make_shared<WindowNewTask>(NewTaskPresets{});
             editor->show();
             editor->repeatPicker()->open(nullptr);
             RepeatPicker *picker = editor->repeatPicker()->controller();
             return OpenedSheet{editor->repeatPicker()->repearWindow(), picker->popupFrequency(), editor};
         },
         "OK", "Cancel"},
        {"Go To Date, focus on the date",
         [] {
             auto *sheet = new GoToDateWindowController(nullptr, [](const QDateTime &) {});
             return OpenedSheet{sheet, sheet->datePickerGoToDate(), nullptr};
         },
         "Show", "Cancel"},
        {"calendar chooser, focus on its list",
         [&main] {
             auto *chooser = new CalendarsAppleWindowController;
             ToolBarWindows::beginSheet(chooser, &main);
             return OpenedSheet{chooser, chooser->tableViewImport(), nullptr};
         },
         "Done", nullptr},
    };
    for (const SheetCase &c : cases) {
        for (const int key : {int(Qt::Key_Return), int(Qt::Key_Escape)}) {
            SCOPED_TRACE(std::string(c.name) + (key == Qt::Key_Return ? ", Return" : ", Escape"));
            OpenedSheet opened = c.open();
            ASSERT_TRUE(opened.window);
            std::unique_ptr<QWidget> own(opened.owner ? nullptr : opened.window.data());
            showActiveForKeys(opened.window);
            DialogKeys *keys = DialogKeys::of(opened.window);
            ASSERT_NE(keys, nullptr);
            ASSERT_NE(keys->defaultButton(), nullptr);
            EXPECT_EQ(keys->defaultButton()->text(), QString::fromUtf8(c.defaultButton));
            if (c.cancelButton) {
                ASSERT_NE(keys->cancelButton(), nullptr);
                EXPECT_EQ(keys->cancelButton()->text(), QString::fromUtf8(c.cancelButton));
            } else {
                EXPECT_EQ(keys->cancelButton(), nullptr);
            }
            int defaults = 0, cancels = 0;
            QObject::connect(keys->defaultButton(), &QAbstractButton::clicked, [&] { ++defaults; });
            if (keys->cancelButton())
                QObject::connect(keys->cancelButton(), &QAbstractButton::clicked, [&] { ++cancels; });
            opened.focus->setFocus();
            // Should the key open the focused control's menu instead, the
            // menu goes again and the counts below tell.
            QTimer::singleShot(500, [] {
                if (QWidget *menu = QApplication::activePopupWidget())
                    menu->close();
            });
            QTest::keyClick(opened.focus, Qt::Key(key));
            EXPECT_EQ(defaults, key == Qt::Key_Return ? 1 : 0);
            EXPECT_EQ(cancels, key == Qt::Key_Escape && c.cancelButton ? 1 : 0);
            // Either way the sheet goes (Done closes 10 ms after the click).
            EXPECT_TRUE(QTest::qWaitFor([&] { return !opened.window || !opened.window->isVisible(); }, 2000));
            if (!opened.window)
                own.release();
        }
    }
}

// Go To Date opens with the focus on its days: the arrows move the picked
// day and never close the sheet; Return shows the day picked, Escape none.
TEST(DialogKeys, GoToDateArrowsMoveTheDayAndOnlyShowOrReturnShowsIt)
{
    const struct {
        const char *name;
        std::vector<Qt::Key> keys;
        int shownDays; // from the day shown first; < -99: nothing shown
    } cases[] = {
        {"Right, Return", {Qt::Key_Right, Qt::Key_Return}, 1},
        {"Right, Enter", {Qt::Key_Right, Qt::Key_Enter}, 1},
        {"Right, Escape", {Qt::Key_Right, Qt::Key_Escape}, -100},
        {"Down, Left, Return", {Qt::Key_Down, Qt::Key_Left, Qt::Key_Return}, 6},
        {"Up, Escape", {Qt::Key_Up, Qt::Key_Escape}, -100},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QList<QDate> shown;
        QPointer<GoToDateWindowController> sheet =
            new GoToDateWindowController(nullptr, [&](const QDateTime &date) { shown << date.date(); });
        showActiveForKeys(sheet);
        const QDate first = sheet->datePickerGoToDate()->dateTime().date();
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(sheet->datePickerGoToDate()->isAncestorOf(focus)) << "the days have the focus";
        for (const Qt::Key key : c.keys) {
            const bool last = key == c.keys.back();
            QTest::keyClick(QApplication::focusWidget(), key);
            if (!last) {
                ASSERT_TRUE(sheet && sheet->isVisible()) << "an arrow never closes the sheet";
                EXPECT_TRUE(shown.isEmpty());
            }
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet || !sheet->isVisible(); }, 2000));
        if (c.shownDays < -99)
            EXPECT_TRUE(shown.isEmpty());
        else
            EXPECT_EQ(shown, QList<QDate>{first.addDays(c.shownDays)});
        delete sheet.data();
    }
}

// The chooser hangs on the main window as a sheet: no frame of the window
// manager's, modal to the main window, its child.
TEST(DialogKeys, TheCalendarChooserIsASheetOnTheMainWindow)
{
    FakeCalendarBridge calendar;
    calendar.access = true;
    CalendarEvent::setBridge(&calendar);
    RestoreBridgeAfterKeys restore;
    MainWindow main;
    main.setGeometry(40, 30, 700, 520);
    showActiveForKeys(&main);
    // As the toolbar's Calendars button opens it.
    QPointer<QWidget> chooser = new CalendarsAppleWindowController;
    ToolBarWindows::beginSheet(chooser, &main);
    showActiveForKeys(chooser);
    EXPECT_EQ(chooser->parentWidget(), &main);
    EXPECT_EQ(chooser->windowType(), Qt::Sheet);
    EXPECT_TRUE(chooser->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(chooser->windowModality(), Qt::WindowModal);
    EXPECT_EQ(chooser->geometry(), ToolBarWindows::sheetGeometry(chooser->size(), main.geometry()));
    chooser->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !chooser; }, 2000));
}

// Alerts answer Return with the button that has the focus and Escape with
// the Cancel, whichever button has the focus.
TEST(DialogKeys, AlertsAnswerReturnAndEscape)
{
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Escape)}) {
        for (const int focused : {0, 1}) {
            AlertDialog alert(AlertRequest{QStringLiteral("Save the task?"),
                                           QString(),
                                           {QStringLiteral("Save"), QStringLiteral("Cancel")}});
            showActiveForKeys(&alert);
            alert.buttons().at(focused)->setFocus();
            QTest::keyClick(alert.buttons().at(focused), Qt::Key(key));
            EXPECT_EQ(alert.answer(),
                      key == Qt::Key_Return ? Alert::FirstButton + focused : Alert::SecondButton)
                << "focus on " << focused;
        }
    }
}

// Windows of one size offer no maximise: the window manager sees their
// smallest and largest sizes equal.
TEST(DialogKeys, WindowsOfOneSizeOfferNoMaximise)
{
    const std::pair<const char *, std::function<QWidget *()>> cases[] = {
        {"new contact", [] { return new WindowNewContacts; }},
        {"import contacts", [] { return new ImportContactWindowController; }},
        {"Go To Date", [] { return new GoToDateWindowController(nullptr, [](const QDateTime &) {}); }},
        {"calendar chooser", [] { return new CalendarsAppleWindowController; }},
    };
    for (const auto &[name, make] : cases) {
        SCOPED_TRACE(name);
        std::unique_ptr<QWidget> window(make());
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        EXPECT_EQ(window->minimumSize(), window->maximumSize());
        EXPECT_EQ(window->size(), window->maximumSize());
        EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    }
}
