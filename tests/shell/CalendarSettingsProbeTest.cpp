/*
 * Prepares a temporary root with calendar folders, drives the probe program over it and checks
 * what the calendar settings leave behind. A test first writes its folders with Calendars, then
 * hands a list of step strings to probe(), which returns the last reported state as JSON. Results
 * come from two places: that state, for windows and defaults, and the files under the root, for
 * cloud settings and calendars. The root is the memory between runs, so a second probe() on the
 * same root sees what the first one stored.
 */
#include "ProbeRunner.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

// The environment is a copy, so dropping the variable affects the child process and not the test
// program. A value inherited from the calling shell thus cannot reach the probe, while cloudFile()
// reads from below the test's own root.
QJsonObject probe(const QStringList &args, int *exitCode)
{
    QProcessEnvironment env = ProbeRunner::environment();
    env.remove(QStringLiteral("QUILLMATE_CLOUD_DIR"));
    return ProbeRunner::lastState(args, exitCode, env);
}

// A calendar root under DIR/data with calendar folders.
class Calendars
{
public:
    explicit Calendars(const QString &root) : m_root(root + QStringLiteral("/data/calendars"))
    {
        QDir().mkpath(m_root);
    }
    // The directory name and the shown title are separate, so two folders may carry the same
    // title. A uid serves as file name, UID and SUMMARY alike: "one" gives one.ics holding an
    // event called "one".
    void folder(const QString &name, const QString &title, const QStringList &uids = {})
    {
        QDir().mkpath(m_root + QLatin1Char('/') + name);
        write(name + QStringLiteral("/displayname"), title.toUtf8());
        for (const QString &uid : uids)
            write(name + QLatin1Char('/') + uid + QStringLiteral(".ics"),
                  QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\n"
                                 "UID:%1\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:20200101T090000Z\r\n"
                                 "DURATION:PT1H\r\nSUMMARY:%1\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
                      .arg(uid)
                      .toUtf8());
    }
    // The parent directory has to exist already, because QFile creates the file but no
    // directories; folder() makes its own before it writes. A failed ASSERT_TRUE leaves this
    // helper alone and the calling test runs on. The bytes are flushed when f goes out of scope,
    // before a probe can start.
    void write(const QString &relative, const QByteArray &bytes)
    {
        QFile f(m_root + QLatin1Char('/') + relative);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QString path(const QString &relative) const { return m_root + QLatin1Char('/') + relative; }

private:
    QString m_root;
};

// A file that cannot be opened gives an empty object, as does text that is not a JSON object.
// Callers therefore tell "not stored" from a stored value by contains() or by a default such as
// toInt(-1).
QJsonObject cloudFile(const QString &root)
{
    QFile f(root + QStringLiteral("/data/Quillmate/Cloud Settings.json"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

bool hasWindow(const QJsonObject &state, const QString &name)
{
    for (const QJsonValue &w : state.value(QStringLiteral("windows")).toArray())
        if (w.toObject().value(QStringLiteral("name")).toString() == name)
            return true;
    return false;
}

} // namespace

TEST(CalendarSettingsProbe, PreferencesStoresTheChosenPeriodAndClosesWithASync)
{
    QTemporaryDir root;
    Calendars calendars(root.path());
    calendars.folder(QStringLiteral("work"), QStringLiteral("Work"), {QStringLiteral("meeting")});
    const QString shot = root.path() + QStringLiteral("/prefs.png");
    int code = -1;
    const QJsonObject open =
        probe({QStringLiteral("--root"), root.path(), QStringLiteral("menu:itemPreferences"),
               QStringLiteral("click:@radioButtonTwelveMonthPeriod"),
               QStringLiteral("grab:@settingsWindow=") + shot},
              &code);
    ASSERT_EQ(code, 0) << QJsonDocument(open).toJson().toStdString();
    EXPECT_TRUE(hasWindow(open, QStringLiteral("settingsWindow")));
    EXPECT_TRUE(QFile::exists(shot));
    // The default of -1 keeps an absent key apart from a stored 0, so a 2 here can come from the
    // file alone.
    EXPECT_EQ(cloudFile(root.path()).value(QStringLiteral("SyncPeriodType")).toInt(-1), 2);

    // This run uses the same root but clicks no period button. The 2 read afterwards is the one
    // the first run left, which shows that opening and closing the window does not reset it.
    const QJsonObject closed =
        probe({QStringLiteral("--root"), root.path(), QStringLiteral("menu:itemPreferences"),
               QStringLiteral("close:@settingsWindow")},
              &code);
    ASSERT_EQ(code, 0) << QJsonDocument(closed).toJson().toStdString();
    EXPECT_FALSE(hasWindow(closed, QStringLiteral("settingsWindow")));
    EXPECT_EQ(cloudFile(root.path()).value(QStringLiteral("SyncPeriodType")).toInt(-1), 2);
}

TEST(CalendarSettingsProbe, WithoutCalendarAccessThePeriodCannotBeChanged)
{
    QTemporaryDir root;
    Calendars calendars(root.path());
    // No calendar folder is needed here: the Calendars constructor has already made the directory
    // this file goes into.
    calendars.write(QStringLiteral(".system-calendar.json"), R"({"authorization": "denied"})");
    int code = -1;
    const QJsonObject state =
        probe({QStringLiteral("--root"), root.path(), QStringLiteral("menu:itemPreferences"),
               QStringLiteral("click:@radioButtonTwelveMonthPeriod"),
               QStringLiteral("click:@radioButtonLastFirst")},
              &code);
    ASSERT_EQ(code, 0) << QJsonDocument(state).toJson().toStdString();
    // The key must be absent altogether, not merely hold another number. The second click acts as
    // the control: the name order does change to 1, so the window was open and taking clicks while
    // the period stayed as it was.
    EXPECT_FALSE(cloudFile(root.path()).contains(QStringLiteral("SyncPeriodType")));
    EXPECT_EQ(state.value(QStringLiteral("defaults"))
                  .toObject()
                  .value(QStringLiteral("ContactDisplayOrder"))
                  .toVariant()
                  .toInt(),
              1);
}

TEST(CalendarSettingsProbe, VersionThreeMergesTheOwnCalendarsKeepingEveryFile)
{
    QTemporaryDir root;
    Calendars calendars(root.path());
    calendars.folder(QStringLiteral("a-own"), QStringLiteral("Quillmate Pro"), {QStringLiteral("one")});
    // Both folders have the same title but different names and files, so the merge has to go by
    // title.
    calendars.folder(QStringLiteral("b-own"), QStringLiteral("Quillmate Pro"),
                     {QStringLiteral("two"), QStringLiteral("three")});
    int code = -1;
    const QJsonObject state = probe({QStringLiteral("--root"), root.path(), QStringLiteral("--version"),
                                     QStringLiteral("3.0"), QStringLiteral("activate")},
                                    &code);
    ASSERT_EQ(code, 0) << QJsonDocument(state).toJson().toStdString();
    EXPECT_FALSE(QDir(calendars.path(QStringLiteral("b-own"))).exists());
    // The one file of a-own and the two of b-own add up to three. QDir::Name sorts them, which
    // puts "three" before "two" whatever order they were moved in.
    EXPECT_EQ(QDir(calendars.path(QStringLiteral("a-own")))
                  .entryList({QStringLiteral("*.ics")}, QDir::Files, QDir::Name),
              (QStringList{"one.ics", "three.ics", "two.ics"}));
    // First use on this version chooses the own calendar.
    EXPECT_EQ(state.value(QStringLiteral("defaults"))
                  .toObject()
                  .value(QStringLiteral("savedChooseCalendars"))
                  .toString(),
              QStringLiteral("Quillmate Pro"));
}
