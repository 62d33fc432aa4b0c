// The People list, the group tabs, their filter and group window, and the
// Companies list, driven from the running app by qm_probe on the office
// fixture.
#include "ProbeRunner.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{
// Runs qm_probe with the office fixture; the last state.
QJsonObject probe(const QStringList &steps, int *exitCode)
{
    // The folder lives until this function returns. The run has ended or timed out by then, so
    // each call starts on new folders and nothing done in one run reaches the next.
    QTemporaryDir root;
    return ProbeRunner::onFixture(root.path(), QStringLiteral("office.json"), steps, exitCode);
}

// The listed titles of the state's "people" or "companies" list, a
// selected one marked with "*".
QStringList rows(const QJsonObject &state, const char *list = "people")
{
    // The mark is part of the string, so one comparison checks titles, order and selection
    // together. A list that is null or absent from the state reads as empty, because Qt's JSON
    // conversions fall back to an empty object and array.
    QStringList out;
    for (const QJsonValue &r : state.value(QLatin1String(list)).toObject().value("rows").toArray())
        out << r.toObject().value("title").toString() + (r.toObject().value("selected").toBool() ? "*" : "");
    return out;
}
} // namespace

TEST(PeopleProbe, TheSidebarRowsShowPeopleAndEachKindOfGroup)
{
    // Starts at -1 because a run that times out leaves it alone. The ASSERT_EQ below then stops
    // the test before an empty state is examined.
    int code = -1;
    QJsonObject s = probe({"select:People"}, &code);
    ASSERT_EQ(code, 0);
    // The extra parentheses keep the macro from splitting the braced list at its commas. The lists
    // of one title further down need none.
    EXPECT_EQ(rows(s), (QStringList{"Anna Berg", "Jonas Keller", "Mia Laurent"}));
    QJsonObject people = s.value("people").toObject();
    EXPECT_EQ(people.value("kind").toString(), "people");
    EXPECT_EQ(people.value("groupLabel").toObject().value("text").toString(), "Group");
    EXPECT_EQ(people.value("filterLabel").toObject().value("text").toString(), "Filter");

    s = probe({"select:Family"}, &code);
    ASSERT_EQ(code, 0);
    people = s.value("people").toObject();
    EXPECT_EQ(people.value("groupLabel").toObject().value("text").toString(), "Grouped");
    // QJsonObject gives an undefined value for a missing key, and isNull() is false for that. The
    // state must therefore carry the button's key with an explicit null.
    EXPECT_TRUE(people.value("filterButton").isNull());
    EXPECT_EQ(rows(s), QStringList{"Mia Laurent"});

    // Clients is the reverse of Family: it has no group button, and its filter label reads
    // "Filtered". Both groups happen to hold the same person, so the labels and buttons tell them
    // apart, not the rows.
    s = probe({"select:Clients"}, &code);
    ASSERT_EQ(code, 0);
    people = s.value("people").toObject();
    EXPECT_TRUE(people.value("groupButton").isNull());
    EXPECT_EQ(people.value("filterLabel").toObject().value("text").toString(), "Filtered");
    EXPECT_EQ(rows(s), QStringList{"Mia Laurent"});
}

TEST(PeopleProbe, TheFiltersSaveMakesAPrivateListAndTheGroupButtonItsWindow)
{
    int code = -1;
    // Only the state printed after the last step is examined, so the new sidebar row must be there
    // and selected once the wait is over.
    QJsonObject s = probe({"select:People", "filter:Active=Inactive", "filter:save=1", "wait:500"}, &code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(s.value("selectedRow").toString(), "Private List");
    EXPECT_EQ(s.value("people").toObject().value("kind").toString(), "criteria");

    s = probe({"select:Family", "click:@buttonContactsGroup"}, &code);
    ASSERT_EQ(code, 0);
    const QJsonObject window = s.value("groupWindow").toObject();
    EXPECT_EQ(window.value("title").toString(), "Edit contacts group");
    QStringList ticked;
    // The window lists unticked rows too. Only the ticked ones are collected, and they must match
    // the group's members shown in the first test.
    for (const QJsonValue &r : window.value("rows").toArray())
        if (r.toObject().value("ticked").toBool())
            ticked << r.toObject().value("text").toString();
    EXPECT_EQ(ticked, QStringList{"Mia Laurent"});
}

TEST(PeopleProbe, SearchImportAndDeleteReachTheList)
{
    int code = -1;
    // No step selects People here. Picking the result has to switch the sidebar to that row and
    // select the person.
    QJsonObject s = probe({"search:Anna", "result:Anna Berg"}, &code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(s.value("selectedRow").toString(), "People");
    // All three people stay listed, so the search result moves the selection and does not narrow
    // the list.
    EXPECT_EQ(rows(s), (QStringList{"Anna Berg*", "Jonas Keller", "Mia Laurent"}));

    s = probe({"select:People", "click:@buttonImportContact"}, &code);
    ASSERT_EQ(code, 0);
    QStringList windows;
    for (const QJsonValue &w : s.value("windows").toArray())
        windows << w.toObject().value("name").toString();
    EXPECT_TRUE(windows.contains("importContactWindow")) << windows.join(", ").toStdString();

    // The answer comes before the key press because it has to be waiting when the delete question
    // appears.
    s = probe({"select:People", "row:Mia Laurent", "answer:Delete", "key:Delete"}, &code);
    ASSERT_EQ(code, 0);
    // Mia Laurent was the last row, so the selection falls back to the row before it.
    EXPECT_EQ(rows(s), (QStringList{"Anna Berg", "Jonas Keller*"}));
}

TEST(PeopleProbe, CompaniesListsEmployeesAndDeletes)
{
    int code = -1;
    QJsonObject s = probe({"select:Companies", "row:Northwind Traders"}, &code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(rows(s, "companies"), (QStringList{"Harbor Analytics", "Northwind Traders*"}));
    // The fixture gives each of the two companies one employee. The text has no singular form, so
    // "1 employees" is the exact string to match.
    for (const QJsonValue &r : s.value("companies").toObject().value("rows").toArray())
        EXPECT_EQ(r.toObject().value("detail").toString(), "1 employees");

    s = probe({"select:Companies", "toolbar:new-company", "type:Acme", "click:@buttonSave"}, &code);
    ASSERT_EQ(code, 0);
    EXPECT_TRUE(s.value("newCompany").isNull());
    EXPECT_EQ(rows(s, "companies"), (QStringList{"Acme", "Harbor Analytics", "Northwind Traders"}));

    // Every run starts again from the fixture, so Acme has to be created once more before it can
    // be deleted.
    s = probe({"select:Companies", "toolbar:new-company", "type:Acme", "click:@buttonSave", "row:Acme",
               "answer:Delete", "key:Delete"},
              &code);
    ASSERT_EQ(code, 0);
    // Acme was the first row, so the selection goes to the row that took its place. Together with
    // the People case, this covers both ends of a list.
    EXPECT_EQ(rows(s, "companies"), (QStringList{"Harbor Analytics*", "Northwind Traders"}));
}

TEST(PeopleProbe, TheCompanyPanelPicksItsEmployees)
{
    int code = -1;
    QJsonObject s = probe({"select:Companies", "row:Northwind Traders"}, &code);
    ASSERT_EQ(code, 0);
    QJsonObject panel = s.value("companyPanel").toObject();
    // The default of -1 keeps a missing type from passing as type 0.
    EXPECT_EQ(panel.value("type").toInt(-1), 0);
    EXPECT_EQ(panel.value("company").toString(), "Northwind Traders");
    EXPECT_EQ(panel.value("linked").toArray(), QJsonArray{"Anna Berg"});

    // The first click on buttonEdit opens the panel for editing and the second one ends it. The
    // contacts are picked in between, with names separated by semicolons.
    s = probe({"select:Companies", "row:Northwind Traders", "click:@buttonEdit",
               "contacts:@popUpContacts=Anna Berg;Mia Laurent", "click:@buttonEdit"},
              &code);
    ASSERT_EQ(code, 0);
    panel = s.value("companyPanel").toObject();
    // The default of true makes a missing "editing" key fail instead of passing for a panel that
    // has left editing.
    EXPECT_FALSE(panel.value("editing").toBool(true));
    EXPECT_EQ(panel.value("linked").toArray(), (QJsonArray{"Anna Berg", "Mia Laurent"}));
    QStringList details;
    for (const QJsonValue &r : s.value("companies").toObject().value("rows").toArray())
        details << r.toObject().value("title").toString() + ": " + r.toObject().value("detail").toString();
    // Northwind Traders goes from 1 to 2 because Mia Laurent joins Anna Berg. Harbor Analytics
    // keeps its 1, so the edit touched only the selected company.
    EXPECT_EQ(details, (QStringList{"Harbor Analytics: 1 employees", "Northwind Traders: 2 employees"}));
}
