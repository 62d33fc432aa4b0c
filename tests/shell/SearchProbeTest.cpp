/*
 * Runs the probe program on the search fixture and checks the JSON state it prints: first the
 * grouped results while "rep" is typed, then the list that opens when a result is chosen. Each run
 * gets its own temporary root and a list of steps, and the state after the last step is what the
 * checks read.
 */
#include "ProbeRunner.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

// Runs qm_probe with the search fixture and returns the state it printed last.
QJsonObject probeSearch(const QString &root, const QStringList &steps, int *exitCode)
{
    return ProbeRunner::onFixture(root, QStringLiteral("search.json"), steps, exitCode);
}

// Joins text and height into one string such as "TASK 27", so a single list comparison covers the
// order, the wording and the height of the rows.
QStringList rows(const QJsonObject &popover)
{
    QStringList out;
    for (const QJsonValue &v : popover.value(QStringLiteral("rows")).toArray()) {
        const QJsonObject r = v.toObject();
        out << r.value(QStringLiteral("text")).toString() + QLatin1Char(' ') +
                   QString::number(r.value(QStringLiteral("height")).toInt());
    }
    return out;
}

} // namespace

TEST(SearchProbe, TypingShowsGroupedResultsUnderTheFieldAndAResultOpensItsList)
{
    QTemporaryDir root;
    const QString shot = root.filePath(QStringLiteral("search.png"));
    // Starts at -1, so a run that never sets the exit code cannot pass for a success.
    int code = -1;
    const QJsonObject typed = probeSearch(
        root.path(), {QStringLiteral("search:rep"), QStringLiteral("grab:window=") + shot}, &code);
    ASSERT_EQ(code, 0) << QJsonDocument(typed).toJson().toStdString();
    const QJsonObject popover = typed.value(QStringLiteral("popover")).toObject();
    EXPECT_TRUE(popover.value(QStringLiteral("shown")).toBool());
    EXPECT_EQ(rows(popover),
              (QStringList{"TASK 27", "Prepare the report slides 40", "Report 40", "PROJECT 27",
                           "Annual report 40", "CONTACT 27", "Anna Berg 40", "Rebecca Repton 40",
                           "COMPANY 27", "Reptile House 40", "NOTE 27", "Report outline 40"}));
    // Five group headers of 27 and seven results of 40 give 135 + 280 = 415, so the popover fits
    // its rows with no space left over.
    EXPECT_EQ(popover.value(QStringLiteral("height")).toInt(), 5 * 27 + 7 * 40);
    EXPECT_EQ(popover.value(QStringLiteral("width")).toInt(), 220);
    const QJsonObject field = typed.value(QStringLiteral("search")).toObject();
    EXPECT_TRUE(field.value(QStringLiteral("focused")).toBool()) << "the keyboard stays in the field";
    // After the three letters of "rep", the caret stands at the end.
    EXPECT_EQ(field.value(QStringLiteral("cursor")).toInt(), 3);
    EXPECT_FALSE(QImage(shot).isNull());

    // A fresh root, so the second run does not see what the first one left behind.
    QTemporaryDir again;
    const QJsonObject opened = probeSearch(
        again.path(),
        {QStringLiteral("search:rep"), QStringLiteral("result:TASK"), QStringLiteral("result:Report")},
        &code);
    ASSERT_EQ(code, 0) << QJsonDocument(opened).toJson().toStdString();
    EXPECT_FALSE(opened.value(QStringLiteral("popover")).toObject().value(QStringLiteral("shown")).toBool());
    EXPECT_EQ(opened.value(QStringLiteral("list")).toString(), QStringLiteral("Inbox"));
    // Collects every selected row, so an additional selection would fail as well as a wrong one.
    QStringList selected;
    for (const QJsonValue &v : opened.value(QStringLiteral("rows")).toArray())
        if (v.toObject().value(QStringLiteral("selected")).toBool())
            selected << v.toObject().value(QStringLiteral("text")).toString();
    EXPECT_EQ(selected, QStringList{"Report"});
}
