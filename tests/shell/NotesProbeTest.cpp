/*
 * Drives qm_probe through scripted steps on the Notes screen and checks the JSON state it ends
 * with. Each test passes its steps to probe(), which runs them under a new temporary root, so no
 * test sees the notes of another. The exit code is asserted before any part of the state is read,
 * because missing JSON keys would quietly read as empty strings or false.
 */
#include "ProbeRunner.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace notes_probe_test
{

namespace
{
// Runs qm_probe with the search fixture (the note "Report outline" about
// Anna Berg) at a fixed time; the state it printed last.
QJsonObject probe(const QStringList &steps, int *exitCode)
{
    QTemporaryDir root;
    return ProbeRunner::onFixture(root.path(), QStringLiteral("search.json"), steps, exitCode);
}

// A value that is not an array gives an empty list, and an element that is not a string gives an
// empty string.
QStringList strings(const QJsonValue &array)
{
    QStringList out;
    for (const QJsonValue &v : array.toArray())
        out << v.toString();
    return out;
}
} // namespace

TEST(NotesProbe, TheNotesRowListsNotesAndOpensThePickedOne)
{
    // Starts at -1 so that a run that never sets the code fails the check for 0.
    int code = -1;
    const QJsonObject state = probe({"select:Notes", "row:Report outline"}, &code);
    ASSERT_EQ(code, 0);
    const QJsonObject notes = state.value("notes").toObject();
    EXPECT_EQ(strings(notes.value("rows")), QStringList{"Report outline"});
    EXPECT_EQ(notes.value("panel").toString(), "Report outline");
    const QJsonObject panel = state.value("notePanel").toObject();
    EXPECT_FALSE(panel.value("editing").toBool());
    EXPECT_EQ(panel.value("contactLine").toString(), "Anna Berg");
    EXPECT_EQ(panel.value("detail").toString(), "Sections and owners");
}

TEST(NotesProbe, AnEmptiedTitleIsNeverStored)
{
    int code = -1;
    const QJsonObject state =
        probe({"select:Notes", "row:Report outline", "click:@buttonEdit", "click:@textFieldTitle", "key:Ctrl+A",
               "key:Backspace", "click:@buttonEdit"},
              &code);
    ASSERT_EQ(code, 0);
    const QJsonObject panel = state.value("notePanel").toObject();
    EXPECT_FALSE(panel.value("editing").toBool());
    EXPECT_EQ(panel.value("title").toString(), "Report outline");
    EXPECT_EQ(strings(state.value("notes").toObject().value("rows")), QStringList{"Report outline"});
    EXPECT_FALSE(state.value("store").toObject().value("hasChanges").toBool());
}

TEST(NotesProbe, ANewNoteIsListedAndTheSearchSelectsItWithoutAPanel)
{
    int code = -1;
    const QJsonObject state = probe({"select:Notes", "row:Report outline", "toolbar:new-note", "type:Call list",
                                     "click:@buttonSave", "search:call", "result:Call list"},
                                    &code);
    ASSERT_EQ(code, 0);
    const QJsonObject notes = state.value("notes").toObject();
    EXPECT_EQ(strings(notes.value("rows")), (QStringList{"Call list", "Report outline"}));
    // Row 0 is "Call list", listed ahead of "Report outline", so the selection has left the row
    // opened in the second step.
    EXPECT_EQ(notes.value("selected").toArray(), QJsonArray{0});
    // The search's pick moves the selection only: the panel stays.
    EXPECT_EQ(notes.value("panel").toString(), "Report outline");
    // isNull() is false for a missing key, so the state has to carry newNote as an explicit null.
    EXPECT_TRUE(state.value("newNote").isNull());
}

} // namespace notes_probe_test
