/*
 * Runs qm_probe through menu commands, a search and a clicked alert, then checks the state it
 * prints last. The first test puts all its steps into one run, so the windows, the opened URL, the
 * search text and the menu states are read from the same final state. The second loads the office
 * fixture and follows an alert to the list holding its task. Both print the whole state when the
 * exit code is wrong.
 */
#include "ProbeRunner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace
{

QJsonObject runProbe(const QStringList &args, int *exitCode)
{
    return ProbeRunner::lastState(args, exitCode);
}

QStringList windowNames(const QJsonObject &state)
{
    QStringList names;
    for (const QJsonValue &w : state.value("windows").toArray())
        names << w.toObject().value("name").toString();
    return names;
}

} // namespace

TEST(ProbeMenus, MenusHelpAndSearchFromTheMenuBar)
{
    int code = -1;
    const QJsonObject state = runProbe({"menu:itemFeedback", "menu:itemAboutQuillmate",
                                        "menu:itemKeyboardShortcuts", "menu:Ctrl+0", "search:report & co"},
                                       &code);
    // Ctrl+0 (Open Main Window) is disabled while the main window shows:
    // the step runs and changes nothing.
    ASSERT_EQ(code, 0) << QJsonDocument(state).toJson().toStdString();
    const QStringList windows = windowNames(state);
    EXPECT_TRUE(windows.contains("aboutWindow"));
    EXPECT_TRUE(windows.contains("keyboardShortcutsWindow"));
    EXPECT_TRUE(windows.contains("MainWindow"));

    // The size is asserted before the first element is read. One URL for the whole run also means
    // that none of the other steps opened one.
    const QJsonArray urls = state.value("urls").toArray();
    ASSERT_EQ(urls.size(), 1);
    const QUrl mail(urls[0].toString());
    EXPECT_EQ(mail.scheme(), "mailto");
    // The device-model line shows only on a machine that tells its model.
    const QString body = QUrlQuery(mail).queryItemValue("body", QUrl::FullyDecoded);
    // The body is fully decoded, so its line breaks compare as real newlines. Only the number of
    // the first line is fixed, and the version line is looked up without its number, which depends
    // on the device line being there.
    EXPECT_TRUE(body.startsWith("\n\nPlease, do not delete the text below:\n\n1. ")) << body.toStdString();
    EXPECT_TRUE(body.contains(". App version: "));
    EXPECT_FALSE(body.contains("unknown ()"));

    const QJsonObject search = state.value("search").toObject();
    // The ampersand has to come back as typed, although Qt reads it as a shortcut mark in menu and
    // button texts.
    EXPECT_EQ(search.value("text").toString(), "report & co");

    const QJsonObject menus = state.value("menus").toObject();
    EXPECT_FALSE(menus.value("itemNewMainWindow").toObject().value("enabled").toBool());
    EXPECT_FALSE(menus.value("itemSave").toObject().value("enabled").toBool());
    EXPECT_TRUE(menus.value("itemNew").toObject().value("enabled").toBool());
    EXPECT_EQ(menus.value("itemSearchQuillmate").toObject().value("shortcut").toString(), "Ctrl+F");
}

TEST(ProbeMenus, ClickedAlertShowsItsTaskInItsList)
{
    int code = -1;
    const QJsonObject state = runProbe({"--fixture", QStringLiteral(QM_SHELL_FIXTURES "/office.json"),
                                        "notify-click:Buy paint for the shed"},
                                       &code);
    ASSERT_EQ(code, 0) << QJsonDocument(state).toJson().toStdString();
    // No step selects a list, so the selection must come from the clicked alert.
    EXPECT_EQ(state.value("selectedRow").toString(), "Inbox");
}
