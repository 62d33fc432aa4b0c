/*
 * Checks how calendars titled "Quillmate Pro" are merged, found, created and chosen, by laying out
 * folders on disk and calling the static functions of CalendarEvent. The fixture points the event
 * store at a temporary root. Each test fills that root before its first CalendarEvent call, then
 * compares the returned calendars, the remaining files or the saved defaults with what it laid
 * out.
 */
#include "BridgeFixture.h"

#include "platform/calendar/VdirEventStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace
{
// The uid serves as both UID and SUMMARY, and start must already be in iCalendar form, such as
// 20260315T090000Z. Both values go into one arg() call, so a percent sign in uid is not taken for
// a placeholder.
QByteArray eventFile(const QString &uid, const QString &start)
{
    return QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:%1\r\n"
                          "DTSTAMP:20260101T000000Z\r\nDTSTART:%2\r\nDURATION:PT1H\r\nSUMMARY:%1\r\n"
                          "END:VEVENT\r\nEND:VCALENDAR\r\n")
        .arg(uid, start)
        .toUtf8();
}
} // namespace

// The own calendars on a real vdir folder.
class OwnCalendarTest : public BridgeFixture
{
protected:
    // The base fixture is set up first, and root exists before a store can be made on it. The
    // factory captures this and reads root at the time it is called.
    void SetUp() override
    {
        BridgeFixture::SetUp();
        root = dir.path() + QStringLiteral("/calendars");
        QDir().mkpath(root);
        CalendarEvent::setEventStoreFactory([this] { return std::make_shared<VdirEventStore>(root); });
    }
    // The folder must be made before its files, since QFile creates no directories. The title goes
    // into the displayname file, so several folders can share one title while their names differ.
    void addFolder(const QString &name, const QString &title,
                   const QList<std::pair<QString, QString>> &files = {})
    {
        QDir().mkpath(root + QLatin1Char('/') + name);
        write(name + QStringLiteral("/displayname"), title.toUtf8());
        for (const auto &[uid, start] : files)
            write(name + QLatin1Char('/') + uid + QStringLiteral(".ics"), eventFile(uid, start));
    }
    // A failed open ends only this helper, not the calling test. The bytes are flushed when f goes
    // out of scope, so the file is complete on return.
    void write(const QString &relative, const QByteArray &bytes)
    {
        QFile f(root + QLatin1Char('/') + relative);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Sorted by name, so the result compares directly with a literal list; displayname is filtered
    // out, and a missing folder gives an empty list.
    QStringList files(const QString &folder) const
    {
        return QDir(root + QLatin1Char('/') + folder)
            .entryList({QStringLiteral("*.ics")}, QDir::Files, QDir::Name);
    }

    QTemporaryDir dir;
    QString root;
};

// The duplicates hold events from 2020 to 2031, so a merge limited to a range of dates would lose
// past.ics or far.ics and fail here.
TEST_F(OwnCalendarTest, DuplicatesAreMergedIntoTheFirstKeepingEveryEvent)
{
    addFolder(QStringLiteral("a-own"), QStringLiteral("Quillmate Pro"), {{"inside", "20260315T090000Z"}});
    addFolder(QStringLiteral("b-own"), QStringLiteral("Quillmate Pro"),
              {{"past", "20200101T090000Z"}, {"soon", "20260320T090000Z"}});
    addFolder(QStringLiteral("c-own"), QStringLiteral("Quillmate Pro"), {{"far", "20310101T090000Z"}});
    addFolder(QStringLiteral("d-work"), QStringLiteral("Work"), {{"work", "20260320T090000Z"}});

    EXPECT_TRUE(CalendarEvent::isOurCalendar());

    QStringList own;
    for (const SystemCalendar &c : CalendarEvent::getAllCalendars())
        if (c.title == QLatin1String("Quillmate Pro"))
            own << c.identifier;
    EXPECT_EQ(own, QStringList{QStringLiteral("a-own")});
    EXPECT_EQ(files(QStringLiteral("a-own")), (QStringList{"far.ics", "inside.ics", "past.ics", "soon.ics"}));
    EXPECT_FALSE(QDir(root + QStringLiteral("/b-own")).exists());
    EXPECT_FALSE(QDir(root + QStringLiteral("/c-own")).exists());
    EXPECT_EQ(files(QStringLiteral("d-work")), QStringList{QStringLiteral("work.ics")});
    // A second look finds one and changes nothing.
    EXPECT_TRUE(CalendarEvent::isOurCalendar());
}

// The broken file stops in the middle of its BEGIN:VEVENT line. The readable event still moves to
// a-own, while b-own stays because removing it would lose broken.ics.
TEST_F(OwnCalendarTest, ADuplicateWithAnUnreadableFileStays)
{
    addFolder(QStringLiteral("a-own"), QStringLiteral("Quillmate Pro"));
    addFolder(QStringLiteral("b-own"), QStringLiteral("Quillmate Pro"), {{"good", "20260315T090000Z"}});
    write(QStringLiteral("b-own/broken.ics"), QByteArray("BEGIN:VCALENDAR\r\nBEGIN:VEV"));

    EXPECT_TRUE(CalendarEvent::isOurCalendar());
    EXPECT_EQ(files(QStringLiteral("a-own")), QStringList{QStringLiteral("good.ics")});
    EXPECT_EQ(files(QStringLiteral("b-own")), QStringList{QStringLiteral("broken.ics")});
}

TEST_F(OwnCalendarTest, TheOwnCalendarIsFoundOrMadeOnlyWhenAsked)
{
    addFolder(QStringLiteral("work"), QStringLiteral("Work"));
    EXPECT_FALSE(CalendarEvent::isOurCalendar());
    EXPECT_EQ(CalendarEvent::getAllCalendars().size(), 1);

    const auto own = CalendarEvent::getCalendar();
    ASSERT_TRUE(own);
    EXPECT_EQ(own->title, QStringLiteral("Quillmate Pro"));
    EXPECT_TRUE(CalendarEvent::isOurCalendar());
    // The same identifier here and a total of two calendars below show that asking again reuses
    // the calendar instead of adding another.
    EXPECT_EQ(CalendarEvent::getCalendar()->identifier, own->identifier);
    EXPECT_EQ(CalendarEvent::getAllCalendars().size(), 2);
}

TEST_F(OwnCalendarTest, FirstUseOnVersionThreeChoosesTheOwnCalendar)
{
    addFolder(QStringLiteral("own"), QStringLiteral("Quillmate Pro"));
    addFolder(QStringLiteral("work"), QStringLiteral("Work"));
    EXPECT_TRUE(CalendarEvent::getAllAccessCalendars().isEmpty());
    EXPECT_FALSE(UserDefaults::standard().contains(QStringLiteral("savedChooseCalendars")));

    // The version is global to the process, so the empty result and the absent key are checked
    // before it is set.
    QCoreApplication::setApplicationVersion(QStringLiteral("3.0"));
    EXPECT_EQ(identifiers(CalendarEvent::getAllAccessCalendars()), QStringList{QStringLiteral("own")});
    // The defaults hold the calendar's title, not its identifier, which is "own" here.
    EXPECT_EQ(UserDefaults::standard().stringForKey(QStringLiteral("savedChooseCalendars")),
              QStringLiteral("Quillmate Pro"));
    EXPECT_EQ(UserDefaults::standard().stringForKey(QStringLiteral("defaultCalendar")),
              QStringLiteral("Quillmate Pro"));
}
