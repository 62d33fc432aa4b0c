// The contact and company panels driven from the running app by qm_probe,
// on the people fixture: opened from a task's delegate link and pushed
// through their factories, edited, their phone link, the photo files and Back.
#include "ProbeRunner.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace card_panel_probe_test
{

namespace
{
// Runs qm_probe with the people fixture at a fixed time; the last state.
QJsonObject probe(const QStringList &steps, int *exitCode)
{
    QTemporaryDir root;
    return ProbeRunner::onFixture(root.path(), QStringLiteral("people.json"), steps, exitCode);
}

QJsonObject contactPanel(const QJsonObject &state)
{
    return state.value(QStringLiteral("contactPanel")).toObject();
}
} // namespace

TEST(CardPanelProbe, TheDelegateLinkOpensThePushedContactPanel)
{
    int code = -1;
    const QJsonObject s = probe({"select:Inbox", "dblclick:Call Anna", "click:@buttonContactPreview"}, &code);
    EXPECT_EQ(code, 0) << QJsonDocument(s.value("errors").toArray()).toJson().toStdString();
    const QJsonObject panel = contactPanel(s);
    EXPECT_EQ(panel.value("type").toInt(), 1);
    EXPECT_EQ(panel.value("contact").toString(), "Anna Berg");
    EXPECT_EQ(panel.value("previews").toObject().value("company").toString(), "Northwind Traders");
    const QJsonObject tasks = panel.value("tasks").toObject();
    EXPECT_EQ(tasks.value("open").toInt(), 2);
    EXPECT_EQ(tasks.value("done").toInt(), 1);
}

TEST(CardPanelProbe, EditDoneStoresTheFirstNameAndThePhoneOpensItsLink)
{
    int code = -1;
    QJsonObject s = probe({"contact:Anna Berg", "click:@buttonEdit", "type:X", "click:@buttonEdit"}, &code);
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(contactPanel(s).value("editing").toBool());
    EXPECT_EQ(contactPanel(s).value("previews").toObject().value("firstName").toString(), "AnnaX");

    s = probe({"contact:Anna Berg", "dblclick:@phone.0"}, &code);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(s.value("urls").toArray().contains(QJsonValue("tel:+4930123456")));
}

TEST(CardPanelProbe, AReplacedPhotoLeavesOnlyTheNewFileAndBackEmptiesTheStack)
{
    QTemporaryDir dir;
    QImage a(8, 8, QImage::Format_RGB32), b(8, 8, QImage::Format_RGB32);
    a.fill(Qt::red);
    b.fill(Qt::blue);
    ASSERT_TRUE(a.save(dir.filePath("a.png")));
    ASSERT_TRUE(b.save(dir.filePath("b.png")));
    int code = -1;
    QJsonObject s =
        probe({"contact:Anna Berg", "click:@buttonEdit", "paste:@imageViewAvatar=" + dir.filePath("a.png"),
               "click:@buttonEdit", "click:@buttonEdit", "paste:@imageViewAvatar=" + dir.filePath("b.png"),
               "click:@buttonEdit", "quit"},
              &code);
    EXPECT_EQ(code, 0);
    // One file: the first picture's, kept while Undo could bring it back,
    // went at quit.
    ASSERT_EQ(s.value("images").toArray().size(), 1);
    EXPECT_TRUE(contactPanel(s).value("well").toString().isEmpty()); // a photo, not a no-photo picture

    s = probe({"contact:Anna Berg", "click:@buttonBack", "wait:900"}, &code);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(s.value("contactPanel").isNull());
}

TEST(CardPanelProbe, TheCompanyPanelIsPushedFromTheContactsCompanyButton)
{
    int code = -1;
    const QJsonObject s = probe({"contact:Anna Berg", "click:@buttonCompanyPreview"}, &code);
    EXPECT_EQ(code, 0);
    const QJsonObject panel = s.value("companyPanel").toObject();
    EXPECT_EQ(panel.value("type").toInt(), 1);
    EXPECT_EQ(panel.value("company").toString(), "Northwind Traders");
    EXPECT_EQ(panel.value("sections").toObject().value("phones").toArray().size(), 1);
}

TEST(CardPanelProbe, FileSaveAndQuitStoreTheEditsOfAnEditingPanel)
{
    QTemporaryDir root;
    int code = -1;
    const std::optional<QByteArray> out = ProbeRunner::output(
        {"--root", root.path(), "--now", "2026-03-11T10:00:00", "--fixture", QM_SHELL_FIXTURES "/people.json",
         // File > Save while editing: Done in the panel.
         "contact:Anna Berg", "click:@buttonEdit", "type:X", "menu:itemSave", "state",
         // A quit while editing: Done first, then the quit; the next run
         // finds the contact under its new name.
         "click:@buttonEdit", "type:Y", "quit", "state", "relaunch", "contact:AnnaXY Berg"},
        &code);
    ASSERT_TRUE(out);
    EXPECT_EQ(code, 0) << out->toStdString();
    const QList<QJsonObject> states = ProbeRunner::states(*out);
    ASSERT_EQ(states.size(), 3);
    EXPECT_FALSE(contactPanel(states[0]).value("editing").toBool());
    EXPECT_EQ(contactPanel(states[0]).value("previews").toObject().value("firstName").toString(), "AnnaX");
    EXPECT_TRUE(states[1].value("quit").toBool());
    EXPECT_EQ(contactPanel(states[2]).value("contact").toString(), "AnnaXY Berg");
}

} // namespace card_panel_probe_test
