#include "platform/Alert.h"
#include "platform/AlertDialog.h"
#include "support/ScriptedAlerts.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

TEST(ScriptedAlerts, RecordsAlertsAndAnswersByTitleOrNumber)
{
    ScriptedAlerts alerts;
    alerts.answer(QStringLiteral("Cancel"));
    alerts.answer(1000);
    EXPECT_EQ(Alert::run(QStringLiteral("Delete?"), QStringLiteral("Sure?"),
                         {QStringLiteral("Delete"), QStringLiteral("Cancel")}),
              1001);
    EXPECT_EQ(Alert::run(QStringLiteral("Second"), QString()), 1000);
    ASSERT_EQ(alerts.shown().size(), 2);
    EXPECT_EQ(alerts.shown().at(0).message, QStringLiteral("Sure?"));
    EXPECT_EQ(alerts.titles(), (QStringList{QStringLiteral("Delete?"), QStringLiteral("Second")}));
}

struct EscapeCase {
    QStringList buttons;
    int expected;
};

class AlertEscape : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(AlertEscape, NeverPicksADestructiveButton)
{
    AlertRequest request;
    request.buttons = GetParam().buttons;
    EXPECT_EQ(Alert::escapeAnswer(request), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AlertEscape,
    ::testing::Values(EscapeCase{{"Delete", "Cancel"}, 1001}, EscapeCase{{"Cancel", "Delete"}, 1000},
                      EscapeCase{{"Quit anyway", "Cancel"}, 1001},
                      EscapeCase{{"Save", "Don't Save"}, 1000},
                      EscapeCase{{"Save This Task Only", "Save All Future Tasks", "Cancel"}, 1002},
                      EscapeCase{{"Delete"}, 0}, EscapeCase{{}, 1000}, EscapeCase{{"OK", "Later"}, 1001}),
    [](const auto &info) { return "case" + std::to_string(info.index); });

TEST(AlertDialogKeys, EscapeInTheRealDialogAnswersCancelNotDelete)
{
    AlertRequest request;
    request.title = QStringLiteral("Are you sure you want to delete the selected item?");
    request.buttons = {QStringLiteral("Delete"), QStringLiteral("Cancel")};
    AlertDialog dialog(request);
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

TEST(AlertDialogKeys, RunShowsTheRealDialogWhenNoScriptIsInstalled)
{
    // Click the second button of the dialog that Alert::run opens.
    QTimer::singleShot(0, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<AlertDialog *>(w); d && d->isVisible())
                d->buttons().at(1)->click();
    });
    EXPECT_EQ(Alert::run(QStringLiteral("Pick"), QString(), {QStringLiteral("A"), QStringLiteral("B")}), 1001);
}
