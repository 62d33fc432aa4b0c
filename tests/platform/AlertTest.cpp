/*
 * Exercises alerts at three levels: Alert::run answered by a script, the same call answered from a
 * replay of earlier answers, and the real dialog driven by key presses and clicks. An answer is a
 * number counted from 1000 in the order the buttons were given, so the second button is 1001,
 * while 0 means nothing has been answered. Scripted tests queue their answers before the calls
 * that use them. Dialog tests mostly build the widget themselves and wait for its window before
 * sending keys, and table tests cover what Escape stands for and how the layout comes out.
 */
#include "platform/Alert.h"
#include "platform/AlertDialog.h"
#include "platform/AlertReplay.h"
#include "support/ScriptedAlerts.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

TEST(ScriptedAlerts, RecordsAlertsAndAnswersByTitleOrNumber)
{
    ScriptedAlerts alerts;
    // Answers are used up in the order they were queued. "Cancel" is looked up among the first
    // alert's buttons, where it is second and so gives 1001; the plain 1000 goes to the second
    // alert as it is.
    alerts.answer(QStringLiteral("Cancel"));
    alerts.answer(1000);
    EXPECT_EQ(Alert::run(QStringLiteral("Delete?"), QStringLiteral("Sure?"),
                         {QStringLiteral("Delete"), QStringLiteral("Cancel")}),
              1001);
    EXPECT_EQ(Alert::run(QStringLiteral("Second"), QString()), 1000);
    // An assertion that stops the test, because at(0) below needs an entry to read.
    ASSERT_EQ(alerts.shown().size(), 2);
    EXPECT_EQ(alerts.shown().at(0).message, QStringLiteral("Sure?"));
    EXPECT_EQ(alerts.titles(), (QStringList{QStringLiteral("Delete?"), QStringLiteral("Second")}));
}

// A step run again under the same replay gets the answers given before
// without showing those alerts again; an alert not told before is shown,
// and the next step under the same replay is answered from it too. Every
// ask counts as told.
TEST(AlertReplay, AnswersWhatWasToldBeforeAndShowsOnlyWhatIsNew)
{
    ScriptedAlerts alerts;
    // The replay is created outside the scopes and shared with each of them, so what one block was
    // told is still known in the next.
    const auto replay = std::make_shared<AlertReplay>();
    // Asks two alerts in a row. The first is the same on each run and its answer is returned; the
    // second takes its title from the caller, so a different refusal makes only that alert new.
    const auto step = [](const QString &refusal) {
        const int series = Alert::run(QStringLiteral("Save for every task of the series?"), QString(),
                                      {QStringLiteral("Save"), QStringLiteral("Cancel")});
        Alert::run(refusal, QString());
        return series;
    };
    alerts.answer(QStringLiteral("Cancel"));
    alerts.answer(QStringLiteral("OK"));
    {
        AlertReplay::Scope scope(replay);
        EXPECT_EQ(step(QStringLiteral("The task needs a title")), Alert::SecondButton);
        EXPECT_TRUE(scope.showed());
    }
    // Counted after the first step, so the two asks of the replayed step alone account for the +2
    // below, while the list of shown alerts stays at 2.
    const quint64 counted = Alert::runCount();
    {
        AlertReplay::Scope scope(replay);
        EXPECT_EQ(step(QStringLiteral("The task needs a title")), Alert::SecondButton);
        EXPECT_FALSE(scope.showed());
    }
    EXPECT_EQ(Alert::runCount(), counted + 2);
    EXPECT_EQ(alerts.shown().size(), 2);

    // One answer is enough here: the series question is answered by the replay, and only the new
    // refusal gets to the script, taking the shown alerts from 2 to 3.
    alerts.answer(QStringLiteral("OK"));
    {
        AlertReplay::Scope scope(replay);
        step(QStringLiteral("The due date is before the start"));
        EXPECT_TRUE(scope.showed());
    }
    ASSERT_EQ(alerts.shown().size(), 3);
    EXPECT_EQ(alerts.shown().back().title, QStringLiteral("The due date is before the start"));

    // Outside a scope, or once the replay is cleared, everything shows.
    alerts.answer(QStringLiteral("Cancel"));
    alerts.answer(QStringLiteral("OK"));
    // No scope is alive at this point, so both alerts use the script although the replay still
    // holds answers for them.
    step(QStringLiteral("The task needs a title"));
    replay->clear();
    alerts.answer(QStringLiteral("Cancel"));
    alerts.answer(QStringLiteral("OK"));
    {
        AlertReplay::Scope scope(replay);
        step(QStringLiteral("The task needs a title"));
    }
    // Three alerts were shown before, the step outside a scope adds two, and the step after
    // clear() adds two more: 3 + 2 + 2 = 7.
    EXPECT_EQ(alerts.shown().size(), 7);
}

// One row of the Escape table: the button titles in order and the answer Escape should give, with
// 0 for no answer at all.
struct EscapeCase {
    QStringList buttons;
    int expected;
};

class AlertEscape : public ::testing::TestWithParam<EscapeCase>
{
};

TEST_P(AlertEscape, NeverPicksADestructiveButton)
{
    AlertRequest request;
    request.buttons = GetParam().buttons;
    EXPECT_EQ(Alert::escapeAnswer(request), GetParam().expected);
}

// Cancel wins wherever it stands, giving 1001, 1000 or 1002 by its place. Without it, Save and
// Don't Save give 1000, OK and Later give 1001, a lone Delete gives 0 so that Escape does nothing,
// and an empty list gives 1000. The lambda names the cases by index, since button titles hold
// spaces and quotes that a test name may not contain.
INSTANTIATE_TEST_SUITE_P(
    Table, AlertEscape,
    ::testing::Values(EscapeCase{{"Delete", "Cancel"}, 1001}, EscapeCase{{"Cancel", "Delete"}, 1000},
                      EscapeCase{{"Quit anyway", "Cancel"}, 1001}, EscapeCase{{"Save", "Don't Save"}, 1000},
                      EscapeCase{{"Save This Task Only", "Save All Future Tasks", "Cancel"}, 1002},
                      EscapeCase{{"Delete"}, 0}, EscapeCase{{}, 1000}, EscapeCase{{"OK", "Later"}, 1001}),
    [](const auto &info) { return "case" + std::to_string(info.index); });

TEST(AlertDialogKeys, EscapeInTheRealDialogAnswersCancelNotDelete)
{
    AlertRequest request;
    request.title = QStringLiteral("Are you sure you want to delete the selected item?");
    request.buttons = {QStringLiteral("Delete"), QStringLiteral("Cancel")};
    AlertDialog dialog(request);
    // Opened with show(), which returns at once, so the test itself can send the key and then look
    // at the dialog.
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.answer(), 1001);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(AlertDialogKeys, EscapeWithOnlyDestructiveButtonsKeepsTheDialogOpen)
{
    AlertRequest request;
    request.title = QStringLiteral("Gone");
    request.buttons = {QStringLiteral("Delete")};
    AlertDialog dialog(request);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.answer(), 0);
    EXPECT_TRUE(dialog.isVisible());
    // close() only sends a close event, which a widget may refuse; the dialog still being visible
    // afterwards shows that it did.
    dialog.close();
    EXPECT_TRUE(dialog.isVisible()); // closing is no answer either
}

TEST(AlertDialogKeys, ReturnAnswersTheFirstButtonAndOrderIsKept)
{
    AlertRequest request;
    request.title = QStringLiteral("Repeat");
    request.buttons = {QStringLiteral("Save This Task Only"), QStringLiteral("Save All Future Tasks"),
                       QStringLiteral("Cancel")};
    AlertDialog dialog(request);
    ASSERT_EQ(dialog.buttons().size(), 3);
    EXPECT_EQ(dialog.buttons().at(1)->text(), QStringLiteral("Save All Future Tasks"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_EQ(dialog.answer(), 1000);
}

// The buttons read right to left from the default one: Tab walks them as
// they read (wrapping from the default to the leftmost) and Space answers
// the focused one.
TEST(AlertDialogKeys, TabWalksTheButtonsAsTheyReadAndSpaceAnswersTheFocusedOne)
{
    AlertRequest request;
    request.title = QStringLiteral("Do you want to save the changes you have made?");
    request.buttons = {QStringLiteral("Save"), QStringLiteral("Cancel"), QStringLiteral("Don't Save")};
    AlertDialog dialog(request);
    dialog.show();
    // Waits for the window to be active, not just exposed, because QApplication::focusWidget() is
    // null while no window of the program is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    const QList<QPushButton *> buttons = dialog.buttons();
    EXPECT_EQ(QApplication::focusWidget(), buttons.at(0)) << "the default button first";
    // These are indexes in the given order: Save 0, Cancel 1, Don't Save 2. On screen they stand
    // from left to right as 2, 1, 0, so Tab from Save wraps to 2, then goes to 1, 0 and 2 again.
    // The walk ends on Don't Save, which is why Space answers 1002.
    for (int expected : {2, 1, 0, 2}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), buttons.at(expected)) << expected;
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(dialog.answer(), 1002);
}

// Return presses the button that has the focus, as Space does; with the
// focus on no button, the default one; Escape stays Cancel. The keys come
// through the window, as the user's do. The default frame goes with the
// focus, so the button Return presses is the one marked.
TEST(AlertDialogKeys, ReturnPressesTheFocusedButtonOrTheDefaultAndEscapeCancels)
{
    const QStringList removal{QStringLiteral("Delete"), QStringLiteral("Cancel")};
    const QStringList closing{QStringLiteral("Save"), QStringLiteral("Cancel"), QStringLiteral("Don't Save")};
    constexpr int none = -1;
    // Each row gives the buttons, where the focus is, the key and the answer. With the focus on
    // Cancel, {removal, 1, Return} gives 1001; {removal, 0, Escape} also gives 1001, because
    // Escape ignores the focus on Delete.
    const struct {
        QStringList buttons;
        int focused; // a button's index, or none
        Qt::Key key;
        int answer;
    } cases[] = {
        {removal, 0, Qt::Key_Return, 1000},    {removal, 1, Qt::Key_Return, 1001},
        {removal, none, Qt::Key_Return, 1000}, {removal, 1, Qt::Key_Enter, 1001},
        {removal, 0, Qt::Key_Escape, 1001},    {closing, 0, Qt::Key_Return, 1000},
        {closing, 1, Qt::Key_Return, 1001},    {closing, 2, Qt::Key_Return, 1002},
        {closing, none, Qt::Key_Return, 1000}, {closing, 2, Qt::Key_Escape, 1001},
        {closing, 2, Qt::Key_Space, 1002},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.buttons.join(QLatin1Char('/')).toStdString() << " focus "
                                        << c.focused << " key " << c.key);
        AlertRequest request;
        request.title = QStringLiteral("Question");
        request.buttons = c.buttons;
        AlertDialog dialog(request);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        if (c.focused == none) {
            // A dialog opens with the focus on its default button, so the case without a focused
            // button has to move it to the dialog itself.
            dialog.setFocus(Qt::OtherFocusReason);
            ASSERT_FALSE(qobject_cast<QPushButton *>(QApplication::focusWidget()));
        } else {
            dialog.buttons().at(c.focused)->setFocus(Qt::TabFocusReason);
            ASSERT_EQ(QApplication::focusWidget(), dialog.buttons().at(c.focused));
            EXPECT_TRUE(dialog.buttons().at(c.focused)->isDefault()) << "marked as what Return presses";
        }
        // Sent to the window rather than the widget, so Qt picks the receiver by focus. A key sent
        // straight to the dialog would pass the focused button by.
        QTest::keyClick(dialog.windowHandle(), c.key);
        EXPECT_EQ(dialog.answer(), c.answer);
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST(AlertDialogKeys, RunShowsTheRealDialogWhenNoScriptIsInstalled)
{
    // Click the second button of the dialog that Alert::run opens.
    QTimer::singleShot(0, [] {
        // The zero timer fires only once an event loop runs, and that happens inside Alert::run
        // while it waits for an answer. By then the dialog is open and can be found among the
        // top-level widgets; clicking index 1 ends the wait with 1001.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<AlertDialog *>(w); d && d->isVisible())
                d->buttons().at(1)->click();
    });
    EXPECT_EQ(Alert::run(QStringLiteral("Pick"), QString(), {QStringLiteral("A"), QStringLiteral("B")}),
              1001);
}

TEST(AlertDialogLook, WidthFitsTheTextWrapsLongOnesAndButtonsFollowThePlatform)
{
    // The wraps flag is about the message only; the title has to stay on one line in all four
    // cases.
    const struct {
        QString title;
        QString message;
        QStringList buttons;
        bool wraps;
    } cases[] = {
        {"Select one task", {}, {"OK"}, false},
        {"Are you sure you want to delete the selected item?", "", {"Delete", "Cancel"}, false},
        {"Do you want to save the changes you have made?",
         "Your changes will be lost if you don't save them",
         {"Save", "Cancel", "Don't Save"},
         false},
        {"Could not save changes while quitting. Quit anyway?",
         "Quitting now will lose any changes you have made since the last successful save, and the store "
         "keeps "
         "what it held before them",
         {"Quit anyway", "Cancel"},
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        AlertDialog dialog({c.title, c.message, c.buttons});
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        const Qt::WindowFlags flags = dialog.windowFlags();
        EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
        EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
        // The window system is asked for no frame of its own.
        ASSERT_NE(dialog.windowHandle(), nullptr);
        EXPECT_TRUE(dialog.windowHandle()->flags() & Qt::FramelessWindowHint);

        auto *title = dialog.findChild<QLabel *>("title");
        ASSERT_NE(title, nullptr);
        EXPECT_LE(title->width(), 420);
        // A title that fits on one line is never broken.
        const int lineHeight = QFontMetrics(title->font()).lineSpacing();
        EXPECT_LT(title->height(), 2 * lineHeight);
        // Where there is no message label, its checks are skipped.
        if (auto *message = dialog.findChild<QLabel *>("message")) {
            // Comparing with the flag checks both directions: a long message must take at least
            // two lines, and a short one must not.
            EXPECT_EQ(message->height() >= 2 * QFontMetrics(message->font()).lineSpacing(), c.wraps);
            EXPECT_EQ(message->width(), title->width());
        }
        EXPECT_LE(dialog.width(), 420 + 60);

        // The first (default) button is the rightmost; the rest to its left.
        const QList<QPushButton *> buttons = dialog.buttons();
        // Each button must lie left of the one before it in the list, so Save, Cancel, Don't Save
        // have falling x positions. A single button has nothing to compare.
        for (int i = 1; i < buttons.size(); ++i)
            EXPECT_LT(buttons[i]->x(), buttons[i - 1]->x());
        EXPECT_TRUE(buttons.first()->isDefault());
        EXPECT_LE(buttons.first()->geometry().right(), dialog.width());
    }
}
