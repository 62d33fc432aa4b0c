/*
 * Checks how calendar files turn into tasks and how the calendar chooser shows itself, by running
 * the probe program on a temporary root. A test writes .ics files and, where a calendar must be
 * chosen beforehand, a JSON fixture with the defaults; the probe then plays the steps in order and
 * reports a state. Task titles are read from the state's store, visible rows from its row list and
 * windows by name. The clock is set with --now wherever tasks from dated events are checked,
 * because what counts as today depends on it.
 */
#include "ProbeRunner.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRect>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace calendar_sync_probe_test
{

namespace
{

QJsonObject probe(const QStringList &args, int *exitCode)
{
    QProcessEnvironment env = ProbeRunner::environment();
    env.remove(QStringLiteral("QUILLMATE_CLOUD_DIR"));
    return ProbeRunner::lastState(args, exitCode, env);
}

// Makes the parent directories first, so a test can write into a calendar folder that does not
// exist yet. An existing file is replaced, which is how a test edits an event between two runs.
void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Times are passed in the iCalendar UTC form, such as 20260311T140000Z. The placeholders stand out
// of order in the text, but the four values are filled in by number in one pass, so a title that
// itself contains "%3" would stay as written.
QByteArray event(const QString &uid, const QString &title, const QString &start, const QString &end)
{
    return QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:%1\r\n"
                          "DTSTAMP:20260101T000000Z\r\nDTSTART:%3\r\nDTEND:%4\r\nSUMMARY:%2\r\n"
                          "END:VEVENT\r\nEND:VCALENDAR\r\n")
        .arg(uid, title, start, end)
        .toUtf8();
}

// Rows without a checkBox key are left out. The presence of the key decides, not its value, so
// unchecked rows are included.
QStringList rowTexts(const QJsonObject &state)
{
    QStringList out;
    for (const QJsonValue &r : state.value(QStringLiteral("rows")).toArray())
        if (r.toObject().contains(QStringLiteral("checkBox")))
            out << r.toObject().value(QStringLiteral("text")).toString();
    return out;
}

} // namespace

TEST(CalendarSyncProbe, EventsOfTheChosenCalendarBecomeTasksAndFollowTheCalendar)
{
    QTemporaryDir root;
    const QString calendars = root.path() + QStringLiteral("/data/calendars");
    // The name ends in a newline here while the fixture says plain "Work", so the test also relies
    // on the two being matched without it.
    write(calendars + QStringLiteral("/work/displayname"), "Work\n");
    write(calendars + QStringLiteral("/work/standup.ics"),
          event(QStringLiteral("standup"), QStringLiteral("Standup"), QStringLiteral("20260311T140000Z"),
                QStringLiteral("20260311T143000Z")));
    write(calendars + QStringLiteral("/work/review.ics"),
          event(QStringLiteral("review"), QStringLiteral("Review"), QStringLiteral("20260313T090000Z"),
                QStringLiteral("20260313T100000Z")));
    write(calendars + QStringLiteral("/home/displayname"), "Home\n");
    write(calendars + QStringLiteral("/home/gym.ics"),
          event(QStringLiteral("gym"), QStringLiteral("Gym"), QStringLiteral("20260311T170000Z"),
                QStringLiteral("20260311T180000Z")));
    const QString fixture = root.path() + QStringLiteral("/fixture.json");
    // Chooses Work by its title before the launch. The Home calendar is filled as well, so that an
    // event from a calendar that was not chosen could show up if the choice were ignored.
    write(fixture, R"({"defaults": {"savedChooseCalendars": "Work"}})");
    // Both runs share the root and the clock. At this time Standup, on the 11th, is due today and
    // Review, on the 13th, is not, which gives the count of 1 for today below.
    const QStringList common{QStringLiteral("--root"), root.path(), QStringLiteral("--now"),
                             QStringLiteral("2026-03-11T10:00:00")};

    int code = -1;
    const QJsonObject first =
        probe(common + QStringList{QStringLiteral("--fixture"), fixture, QStringLiteral("activate"),
                                   QStringLiteral("select:Scheduled")},
              &code);
    ASSERT_EQ(code, 0) << QJsonDocument(first).toJson().toStdString();
    QStringList titles;
    for (const QJsonValue &t :
         first.value(QStringLiteral("store")).toObject().value(QStringLiteral("taskTitles")).toArray())
        titles << t.toString();
    // Sorted so that the comparison does not depend on the order in which the store lists its
    // tasks.
    titles.sort();
    EXPECT_EQ(titles, (QStringList{"Review", "Standup"})); // Home is not chosen
    EXPECT_TRUE(rowTexts(first).contains(QStringLiteral("Review")))
        << QJsonDocument(first).toJson().toStdString();
    EXPECT_EQ(first.value(QStringLiteral("store")).toObject().value(QStringLiteral("today")).toInt(), 1);

    // Retitled in the calendar while the app is away.
    write(calendars + QStringLiteral("/work/standup.ics"),
          event(QStringLiteral("standup"), QStringLiteral("Daily standup"),
                QStringLiteral("20260311T140000Z"), QStringLiteral("20260311T143000Z")));
    // The fixture is not passed again: the chosen calendar and the tasks must come from what the
    // first run saved under the root. The app is made inactive and active again before the list is
    // read.
    const QJsonObject second =
        probe(common + QStringList{QStringLiteral("resign"), QStringLiteral("activate"),
                                   QStringLiteral("select:Today")},
              &code);
    ASSERT_EQ(code, 0) << QJsonDocument(second).toJson().toStdString();
    EXPECT_TRUE(rowTexts(second).contains(QStringLiteral("Daily standup")))
        << QJsonDocument(second).toJson().toStdString();
    // contains() compares whole strings, so "Daily standup" does not match "Standup". Together
    // with the count of 2 below, this shows that the old task was renamed and no second one was
    // added.
    EXPECT_FALSE(rowTexts(second).contains(QStringLiteral("Standup")));
    EXPECT_EQ(
        second.value(QStringLiteral("store")).toObject().value(QStringLiteral("taskTitles")).toArray().size(),
        2);
}

namespace
{
// Gives the first window with that name, or an empty object if there is none, so isEmpty() tells
// whether the window is open.
QJsonObject windowNamed(const QJsonObject &state, const QString &name)
{
    for (const QJsonValue &w : state.value(QStringLiteral("windows")).toArray())
        if (w.toObject().value(QStringLiteral("name")).toString() == name)
            return w.toObject();
    return {};
}
} // namespace

// The "Calendars" button opens the chooser as a sheet on the main window; at
// its first showing the system's default calendar is stored as the default
// and carries the ring.
TEST(CalendarSyncProbe, TheChooserIsASheetOnTheMainWindowWithTheDefaultRinged)
{
    QTemporaryDir root;
    const QString calendars = root.path() + QStringLiteral("/data/calendars");
    write(calendars + QStringLiteral("/home/displayname"), "Home\n");
    write(calendars + QStringLiteral("/work/displayname"), "Work\n");
    // The system default is given by folder name, "work", while the checks at the end expect the
    // title, "Work". The test passes only if the one is translated to the other.
    write(calendars + QStringLiteral("/.system-calendar.json"), R"({"defaultCalendar": "work"})");
    const QString shot = root.path() + QStringLiteral("/chooser.png");
    int code = -1;
    const QJsonObject state = probe({QStringLiteral("--root"), root.path(), QStringLiteral("activate"),
                                     QStringLiteral("select:Today"), QStringLiteral("toolbar:calendars"),
                                     QStringLiteral("grab:@calendarsAppleWindow=") + shot},
                                    &code);
    ASSERT_EQ(code, 0) << QJsonDocument(state).toJson().toStdString();
    const QJsonObject chooser = windowNamed(state, QStringLiteral("calendarsAppleWindow"));
    // Stops here when the chooser is not open, since the checks below would then compare values
    // read from an empty object.
    ASSERT_FALSE(chooser.isEmpty()) << QJsonDocument(state).toJson().toStdString();
    EXPECT_EQ(chooser.value(QStringLiteral("sheetOn")).toString(), QStringLiteral("MainWindow"));
    EXPECT_TRUE(QFile::exists(shot));

    // Inside the main window, centred across it.
    const auto rect = [](const QJsonObject &w) {
        // The array holds x, y, width and height in that order. Entries that are absent read as 0.
        const QJsonArray g = w.value(QStringLiteral("geometry")).toArray();
        return QRect(g[0].toInt(), g[1].toInt(), g[2].toInt(), g[3].toInt());
    };
    const QRect main = rect(windowNamed(state, QStringLiteral("MainWindow")));
    const QRect sheet = rect(chooser);
    EXPECT_TRUE(main.contains(sheet)) << main.x() << "," << main.y() << " " << sheet.x() << "," << sheet.y();
    // Centres are whole pixels: a window at x 0 with width 1000 has its centre at 499, not 499.5.
    // The margin of 2 absorbs such rounding in the placing and in the comparison.
    EXPECT_LE(std::abs(sheet.center().x() - main.center().x()), 2);

    // Collects the flagged rows instead of looking for Work directly, so the comparison fails both
    // when no row carries the ring and when a second one does.
    QStringList defaults;
    for (const QJsonValue &r : chooser.value(QStringLiteral("rows")).toArray())
        if (r.toObject().value(QStringLiteral("default")).toBool())
            defaults << r.toObject().value(QStringLiteral("title")).toString();
    EXPECT_EQ(defaults, QStringList{QStringLiteral("Work")});
    EXPECT_EQ(state.value(QStringLiteral("defaults"))
                  .toObject()
                  .value(QStringLiteral("defaultCalendar"))
                  .toString(),
              QStringLiteral("Work"));
}

// An event another program writes while the app runs becomes a task when
// Preferences closes.
TEST(CalendarSyncProbe, ClosingPreferencesReadsAnEventWrittenMeanwhile)
{
    QTemporaryDir root;
    const QString calendars = root.path() + QStringLiteral("/data/calendars");
    write(calendars + QStringLiteral("/work/displayname"), "Work\n");
    const QString fixture = root.path() + QStringLiteral("/fixture.json");
    write(fixture, R"({"defaults": {"savedChooseCalendars": "Work"}})");
    int code = -1;
    // The order of the steps carries the test. The event is written after the launch and with
    // Preferences already open, so reading the calendars at activation cannot have found it;
    // closing the window comes last and has to bring it in.
    const QJsonObject state =
        probe({QStringLiteral("--root"), root.path(), QStringLiteral("--now"),
               QStringLiteral("2026-03-11T10:00:00"), QStringLiteral("--fixture"), fixture,
               QStringLiteral("activate"), QStringLiteral("menu:itemPreferences"),
               QStringLiteral("event-file:work/late=Late call"), QStringLiteral("close:@settingsWindow")},
              &code);
    ASSERT_EQ(code, 0) << QJsonDocument(state).toJson().toStdString();
    QStringList titles;
    for (const QJsonValue &t :
         state.value(QStringLiteral("store")).toObject().value(QStringLiteral("taskTitles")).toArray())
        titles << t.toString();
    // The calendar had no events at launch, so the late one must be the sole task, and no sorting
    // is needed.
    EXPECT_EQ(titles, QStringList{QStringLiteral("Late call")});
}

// A chosen calendar holding a series that repeats every second a billion
// times: the launch reaches the main window, and the series gives a bounded
// number of tasks.
TEST(CalendarSyncProbe, ALaunchWithARunawaySeriesReachesTheMainWindow)
{
    QTemporaryDir root;
    const QString calendars = root.path() + QStringLiteral("/data/calendars");
    write(calendars + QStringLiteral("/work/displayname"), "Work\n");
    // The event lasts one second and repeats each second from the 1st of March; a billion of them
    // would run for about 31 years. The clock below stands ten days after the start, so the series
    // is well under way and cannot be skipped as past or still to come.
    write(calendars + QStringLiteral("/work/runaway.ics"),
          "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:runaway\r\n"
          "DTSTAMP:20260101T000000Z\r\nDTSTART:20260301T100000Z\r\nDTEND:20260301T100001Z\r\n"
          "RRULE:FREQ=SECONDLY;COUNT=1000000000\r\nSUMMARY:Tick\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    const QString fixture = root.path() + QStringLiteral("/fixture.json");
    write(fixture, R"({"defaults": {"savedChooseCalendars": "Work"}})");
    int code = -1;
    const QJsonObject state =
        probe({QStringLiteral("--root"), root.path(), QStringLiteral("--now"), QStringLiteral("2026-03-11T10:00:00"),
               QStringLiteral("--fixture"), fixture, QStringLiteral("activate"), QStringLiteral("select:Today")},
              &code);
    ASSERT_EQ(code, 0) << QJsonDocument(state).toJson().toStdString();
    EXPECT_FALSE(windowNamed(state, QStringLiteral("MainWindow")).isEmpty())
        << QJsonDocument(state).toJson().toStdString();
    const QJsonArray titles = state.value(QStringLiteral("store")).toObject().value(QStringLiteral("taskTitles")).toArray();
    // Both limits matter: zero tasks would mean the series was dropped altogether, and more than
    // 600 that it was not bounded. The upper number is a ceiling for the test and not the exact
    // count expected.
    EXPECT_GT(titles.size(), 0);
    EXPECT_LE(titles.size(), 600);
}

} // namespace calendar_sync_probe_test
