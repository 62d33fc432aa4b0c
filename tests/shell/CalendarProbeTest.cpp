/*
 * Runs the calendar through scripted steps and compares the JSON state left at the end: mode,
 * date, titles, grid positions and posted requests. Every test goes through probe(), which fixes
 * the locale and the clock, because the expected weeks and dates depend on both. Small readers
 * then pick single parts out of the returned state. Each probe() call is a run of its own, so a
 * step list has to bring the app to the wanted screen by itself.
 */
#include "ProbeRunner.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The calendar screen end to end through qm_probe, on the office fixture
// with the clock at Wednesday 11 March 2026, 12:00.
namespace
{

// en_US compiled for the C library into a folder of our own (the machine
// may have no compiled locales), so week numbers follow the US rule.
QString usLocales()
{
    // Static, so the folder lasts until the test program ends and all runs share one compiled
    // locale. The flag is set before the attempt, so a failed attempt is not repeated.
    static QTemporaryDir dir;
    static bool made = false;
    if (!made) {
        made = true;
        const QString localedef = QStandardPaths::findExecutable(QStringLiteral("localedef"));
        if (!localedef.isEmpty()) {
            QProcess p;
            p.start(localedef, {QStringLiteral("-i"), QStringLiteral("en_US"), QStringLiteral("-f"),
                                QStringLiteral("UTF-8"), dir.filePath(QStringLiteral("en_US.UTF-8"))});
            p.waitForFinished(60000);
        }
    }
    // The compiled file decides, not the exit code of localedef. An empty result means there is no
    // such locale, and probe() then leaves LOCPATH alone.
    return QFile::exists(dir.filePath(QStringLiteral("en_US.UTF-8/LC_TIME"))) ? dir.path() : QString();
}

// The fixture and clock options go before the steps. Reported errors fail the calling test and are
// printed as JSON, but the state is still returned, so the caller's own checks run too.
QJsonObject probe(const QString &fixture, const QStringList &steps)
{
    QProcessEnvironment env = ProbeRunner::environment();
    env.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
    // LC_ALL overrides LANG and each single LC_ variable, so a setting inherited from the machine
    // cannot change the week rule.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
    if (!usLocales().isEmpty())
        env.insert(QStringLiteral("LOCPATH"), usLocales());
    QStringList args{QStringLiteral("--fixture"), QStringLiteral(QM_SHELL_FIXTURES "/") + fixture,
                     QStringLiteral("--now"), QStringLiteral("2026-03-11T12:00")};
    int exitCode = 0;
    const QJsonObject out = ProbeRunner::lastState(args + steps, &exitCode, env, 90000);
    EXPECT_TRUE(out.value(QStringLiteral("errors")).toArray().isEmpty())
        << QJsonDocument(out.value(QStringLiteral("errors")).toArray()).toJson().toStdString();
    return out;
}

QJsonObject calendar(const QJsonObject &state)
{
    return state.value(QStringLiteral("calendar")).toObject();
}

// Returns the first item whose title matches exactly. With no match the object is empty and reads
// as row 0, column 0, not shown.
QJsonObject item(const QJsonObject &state, const QString &title)
{
    for (const QJsonValue &v : calendar(state).value(QStringLiteral("items")).toArray())
        if (v.toObject().value(QStringLiteral("title")).toString() == title)
            return v.toObject();
    return {};
}

QStringList titles(const QJsonObject &state)
{
    QStringList out;
    for (const QJsonValue &v : calendar(state).value(QStringLiteral("titles")).toArray())
        out << v.toString();
    return out;
}

// Compact JSON lets a test compare the whole request list at once, including that nothing else was
// posted. Qt writes object keys in sorted order, so "dates" comes before "name" in the expected
// strings.
QString requests(const QJsonObject &state)
{
    return QString::fromUtf8(QJsonDocument(calendar(state).value(QStringLiteral("requests")).toArray())
                                 .toJson(QJsonDocument::Compact));
}

} // namespace

TEST(CalendarProbe, MonthScreen)
{
    const QJsonObject month = probe(QStringLiteral("office.json"), {QStringLiteral("calendar-screen:month")});
    EXPECT_EQ(calendar(month).value(QStringLiteral("mode")).toString(), QStringLiteral("month"));
    // 1 March 2026 is a Sunday, so with weeks starting on Sunday the 31 days fill five rows, 35
    // cells, with four cells left for April.
    EXPECT_EQ(calendar(month).value(QStringLiteral("rows")).toInt(), 5);
    const QJsonArray cells = calendar(month).value(QStringLiteral("cells")).toArray();
    // Stops the test here if the grid has another size, since cells[0] is read next.
    ASSERT_EQ(cells.size(), 35);
    EXPECT_EQ(cells[0].toObject().value(QStringLiteral("text")).toString(), QStringLiteral("Mar 1"));
    const QJsonObject report = item(month, QStringLiteral("Send the quarterly report"));
    // Rows and columns count from 0: 8 March is the Sunday that opens the second week.
    EXPECT_EQ(report.value(QStringLiteral("row")).toInt(), 1);
    EXPECT_EQ(report.value(QStringLiteral("column")).toInt(), 0);
    EXPECT_EQ(report.value(QStringLiteral("duration")).toInt(), 3) << "8 to 10 March";
    EXPECT_TRUE(report.value(QStringLiteral("shown")).toBool());

    // A week down: stored on Friday 20 March, as the rebuilt grid shows.
    const QJsonObject dragged =
        probe(QStringLiteral("office.json"),
              {QStringLiteral("calendar-screen:month"), QStringLiteral("item-drag:Dentist>+1w"),
               QStringLiteral("cell-dblclick:2026-03-18")});
    const QJsonObject dentist = item(dragged, QStringLiteral("Dentist"));
    // 20 March is 19 days after the first cell: 19 / 7 gives row 2, and the remainder 5 is
    // Friday's column.
    EXPECT_EQ(dentist.value(QStringLiteral("row")).toInt(), 2);
    EXPECT_EQ(dentist.value(QStringLiteral("column")).toInt(), 5);
    // The double click asks for a task over the whole of 18 March. It is the sole entry, so the
    // drag before it posts no request.
    EXPECT_EQ(
        requests(dragged),
        QStringLiteral(
            R"([{"dates":["2026-03-18T00:00:00","2026-03-18T23:59:59"],"name":"AllDayCalendarCreateTask"}])"));
}

TEST(CalendarProbe, MoreOpensTheDayAndNothingElse)
{
    const QJsonObject state = probe(QStringLiteral("month.json"), {QStringLiteral("calendar-screen:month"),
                                                                   QStringLiteral("more:2026-03-12")});
    // Comparing the full list also shows that opening the day posts one request and no more.
    EXPECT_EQ(requests(state),
              QStringLiteral(R"([{"dates":["2026-03-12T00:00:01"],"name":"MonthCalendarSelectItem"}])"));
    EXPECT_EQ(calendar(state).value(QStringLiteral("mode")).toString(), QStringLiteral("day"));
    EXPECT_EQ(calendar(state).value(QStringLiteral("currentDate")).toString(), QStringLiteral("2026-03-12"));
    EXPECT_EQ(calendar(state).value(QStringLiteral("screen")).toString(), QStringLiteral("day"));
}

TEST(CalendarProbe, CalendarScreenModesPagingAndGoToDate)
{
    const QJsonObject day = probe(QStringLiteral("office.json"), {QStringLiteral("select:Calendar")});
    EXPECT_EQ(calendar(day).value(QStringLiteral("mode")).toString(), QStringLiteral("day"));
    EXPECT_EQ(titles(day), QStringList({"11", "March 2026", "Wednesday"}));
    // The second frame value is the offset down the day at 70 units an hour, so 14:00 lies at 980.
    EXPECT_DOUBLE_EQ(
        item(day, QStringLiteral("Team stand-up")).value(QStringLiteral("frame")).toArray()[1].toDouble(),
        14 * 70)
        << "at 14:00";

    // Each run starts a fresh app; a step waits out the lock where the user would.
    const QStringList week{QStringLiteral("select:Calendar"), QStringLiteral("wait:600"),
                           QStringLiteral("menu:Ctrl+2"), QStringLiteral("wait:600")};
    // Every case starts from the week steps, on 11 March. Two quick next clicks move one page, to
    // 18 March; a third after the wait reaches 25 March. "Today" works straight after a click,
    // without a wait. Leaving for the Inbox keeps month mode and the paged date, 11 April, while a
    // relaunch falls back to day mode on the clock's date.
    const struct {
        const char *name;
        QStringList steps;
        QString mode, date;
        // 31 December 2026 shares its Sunday-to-Saturday week with 1 January, so the US rule calls
        // it week 1, while ISO numbering would give 53. The March weeks have the same numbers
        // under both rules, so that case is the one that depends on the locale. Month mode leaves
        // the third title empty.
        QStringList titles;
    } cases[] = {
        {"week", week, "week", "2026-03-11", {"2026", "March", "Week 11"}},
        {"two next clicks within the lock: one page",
         week + QStringList{"cal:next", "cal:next"},
         "week",
         "2026-03-18",
         {"2026", "March", "Week 12"}},
        {"a third after the lock",
         week + QStringList{"cal:next", "cal:next", "wait:600", "cal:next"},
         "week",
         "2026-03-25",
         {"2026", "March", "Week 13"}},
        {"today",
         week + QStringList{"cal:next", "cal:today"},
         "week",
         "2026-03-11",
         {"2026", "March", "Week 11"}},
        {"go to date",
         week + QStringList{"menu:itemGoToDate", "gotodate:2026-12-31"},
         "week",
         "2026-12-31",
         {"2026", "December", "Week 1"}},
        {"leave and come back",
         week + QStringList{"menu:Ctrl+3", "wait:600", "cal:next", "select:Inbox", "select:Calendar"},
         "month",
         "2026-04-11",
         {"2026", "April", ""}},
        {"a new launch",
         week + QStringList{"relaunch", "select:Calendar"},
         "day",
         "2026-03-11",
         {"11", "March 2026", "Wednesday"}},
    };
    for (const auto &c : cases) {
        // Adds the case name to any failure below, which would otherwise point at the same lines
        // for every case.
        SCOPED_TRACE(c.name);
        const QJsonObject state = probe(QStringLiteral("office.json"), c.steps);
        EXPECT_EQ(calendar(state).value(QStringLiteral("mode")).toString(), c.mode);
        EXPECT_EQ(calendar(state).value(QStringLiteral("currentDate")).toString(), c.date);
        EXPECT_EQ(titles(state), c.titles);
    }
}
