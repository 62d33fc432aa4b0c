#include "ProbeRunner.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{
QStringList texts(const QJsonValue &array)
{
    QStringList out;
    for (const QJsonValue &v : array.toArray())
        out << v.toString();
    return out;
}

// The states printed by a run on the search fixture (the note "Report
// outline"); the last one is the run's end.
QList<QJsonObject> run(const QStringList &steps)
{
    QTemporaryDir root;
    int code = -1;
    const std::optional<QByteArray> printed =
        ProbeRunner::output(QStringList{QStringLiteral("--root"), root.path(), QStringLiteral("--fixture"),
                                        QStringLiteral(QM_SHELL_FIXTURES "/search.json"),
                                        QStringLiteral("--now"), QStringLiteral("2026-03-11T10:00:00")} +
                                steps,
                            &code);
    EXPECT_TRUE(printed);
    EXPECT_EQ(code, 0);
    return printed ? ProbeRunner::states(*printed) : QList<QJsonObject>{};
}

QJsonObject alert(const QJsonObject &state, int index)
{
    return state.value(QStringLiteral("alerts")).toArray().at(index).toObject();
}
} // namespace

TEST(QuitProbe, ATypedNewTaskWindowAsksAtQuitWithTheWindowInFront)
{
    // Ctrl+Q with the typed window: "Cancel" keeps the app and the window;
    // the next Ctrl+Q's "Save" stores the task and quits.
    const QList<QJsonObject> states = run({"open:new-task", "type:Unsaved window task", "answer:Cancel",
                                           "key:Ctrl+Q", "state", "answer:Save", "key:Ctrl+Q"});
    ASSERT_EQ(states.size(), 2);
    EXPECT_FALSE(states[0].value("quit").toBool());
    const QJsonObject asked = alert(states[0], 0);
    EXPECT_EQ(asked.value("title").toString(), "Do you want to save the changes you have made?");
    EXPECT_EQ(texts(asked.value("buttons")), (QStringList{"Save", "Cancel", "Don't Save"}));
    EXPECT_EQ(asked.value("front").toString(), "windowNewTask");
    EXPECT_FALSE(
        texts(states[0].value("store").toObject().value("taskTitles")).contains("Unsaved window task"));

    EXPECT_TRUE(states[1].value("quit").toBool());
    EXPECT_EQ(states[1].value("alerts").toArray().size(), 2);
    EXPECT_TRUE(
        texts(states[1].value("store").toObject().value("taskTitles")).contains("Unsaved window task"));
    EXPECT_TRUE(states[1].value("errors").toArray().isEmpty());
}

TEST(QuitProbe, ANoteEditedWhileTheStoreFileIsGoneIsWrittenToANewFileAtOnce)
{
    // Edit puts the keys at the end of the title. The note panel's Done
    // writes everything, " B" too, to a new store file at once and says
    // so; Ctrl+Q asks nothing more, and the next launch reads the edit.
    const QList<QJsonObject> states =
        run({"select:Notes", "row:Report outline", "remove-store-file", "click:@buttonEdit", "type: B",
             "answer:OK", "click:@buttonEdit", "key:Ctrl+Q", "state", "relaunch", "select:Notes"});
    ASSERT_EQ(states.size(), 2);
    EXPECT_TRUE(states[0].value("quit").toBool());
    ASSERT_EQ(states[0].value("alerts").toArray().size(), 1);
    EXPECT_EQ(alert(states[0], 0).value("title").toString(), "A new store file was written");
    EXPECT_EQ(texts(states[1].value("notes").toObject().value("rows")), QStringList{"Report outline B"});
}

TEST(QuitProbe, AQuitStoppedByATaskPanelWithoutTitleSaysWhy)
{
    // Edit gives the title field the keys; emptied, it stops the quit.
    const QList<QJsonObject> states = run({"select:Inbox", "panel:task=Report", "click:@buttonEdit",
                                           "key:Ctrl+A", "key:Backspace", "key:Ctrl+Q"});
    ASSERT_EQ(states.size(), 1);
    EXPECT_FALSE(states[0].value("quit").toBool());
    EXPECT_EQ(alert(states[0], 0).value("title").toString(), "The task needs a title");
}
