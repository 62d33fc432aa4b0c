// A week-view drag of one occurrence of another program's night series
// (15:00 to 10:00 the next day), saved with "Save This Task Only": the
// occurrence leaves the series moved by the drag's whole days, its times
// and the series' alarm kept, in UTC and in New York.

#include "../calendar_sync/VdirSyncFixture.h"
#include "CalendarInput.h"

#include "calendar/EventsForDaysGridWeek.h"
#include "model/QMDate.h"
#include "store/CloudDefaults.h"
#include "support/EventOccurrences.h"
#include "support/ScriptedAlerts.h"
#include "support/TestEnvironment.h"
#include "uikit/style/QMFont.h"

#include <QApplication>
#include <QRegularExpression>
#include <algorithm>

namespace dragged_night_occurrence
{
namespace
{
// Sets the process time zone for one pass of the test's loop and puts Europe/Berlin back when the
// scope ends, also when a failed ASSERT returns from the test early.
class ZoneScope
{
public:
    explicit ZoneScope(const char *zone) { TestEnvironment::setTimeZone(zone); }
    ~ZoneScope() { TestEnvironment::setTimeZone("Europe/Berlin"); }
};

// January and February fall in 2027, the other months in 2026, so a range over the turn of the
// year needs no year: utc(12, 1, 0) to utc(2, 1, 0) is 1 December 2026 to 1 February 2027.
QDateTime utc(int m, int d, int h)
{
    return QDateTime(QDate(m < 3 ? 2027 : 2026, m, d), QTime(h, 0), Qt::UTC);
}

using Occurrence = EventOccurrence;

class DraggedNightOccurrenceTest : public VdirSyncFixture
{
protected:
    void SetUp() override
    {
        // The test runs SetUp again for each zone, so what the pass before left in the calendars
        // folder goes before the base fixture sets up.
        QDir(dir.path() + QStringLiteral("/calendars")).removeRecursively();
        VdirSyncFixture::SetUp();
        QMFont::registerFonts();
        ASSERT_TRUE(CloudDefaults::shared().setValue(QStringLiteral("FrequencyCalendarPeriod"), 2));
        // A Tuesday in the week of the series' second night, Friday 18 December, the one that is
        // dragged.
        Clock::setFixed(utc(12, 15, 12));
        // Monday-first weeks: 14 to 20 December.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    void TearDown() override
    {
        // The default locale belongs to the whole process, so the fixture puts the English one
        // back for the tests that follow.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        VdirSyncFixture::TearDown();
    }
    // Reads the folder through a new store, so the result shows what was written to disk and not
    // what an earlier store still holds. The window takes in all six nights, 11 December to 15
    // January; sorting makes two readings comparable.
    std::vector<Occurrence> occurrences()
    {
        VdirEventStore fresh(root);
        std::vector<Occurrence> out;
        for (const Event &e : fresh.events(utc(12, 1, 0), utc(2, 1, 0), {QStringLiteral("work")}))
            out.push_back({e.start, e.end, e.allDay, e.title, e.alarms});
        std::sort(out.begin(), out.end());
        return out;
    }
};
} // namespace

TEST_F(DraggedNightOccurrenceTest, MovedAloneByADayItKeepsItsTimesAndAlarm)
{
    // Six Friday nights from 11 December, each 19 hours long. In New York the same night runs from
    // 10:00 to 05:00, so it crosses midnight in both zones.
    const QByteArray series =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//other//EN\r\n"
        "BEGIN:VEVENT\r\nUID:night\r\nSUMMARY:Night shift\r\nDTSTART:20261211T150000Z\r\n"
        "DTEND:20261212T100000Z\r\nRRULE:FREQ=WEEKLY;COUNT=6\r\n"
        "BEGIN:VALARM\r\nACTION:AUDIO\r\nTRIGGER:-PT1H\r\nEND:VALARM\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    for (const char *zone : {"UTC", "America/New_York"}) {
        SCOPED_TRACE(zone);
        ZoneScope scope(zone);
        // The framework has already run SetUp, in the zone before this one. The fixture is torn
        // down and built again with the new zone in place; the framework's own TearDown then
        // matches the last SetUp here.
        TearDown();
        SetUp();
        write(QStringLiteral("work/night.ics"), series);
        sync();
        ASSERT_TRUE(DBWorker::saveContext().ok());
        // Read before the drag. Later only entry 1 is changed, so the final comparison also fails
        // if another night moved or vanished.
        std::vector<Occurrence> expected = occurrences();
        ASSERT_EQ(expected.size(), 6u);

        // Noon UTC on Wednesday is 07:00 in New York, still the 16th, so both zones find the week
        // of Monday the 14th.
        const QDateTime monday = QMDate::startOfWeek(utc(12, 16, 12).toLocalTime());
        auto strip = std::make_unique<EventsForDaysGridWeek>(monday, QMDate::endOfWeek(monday));
        // 700 points over seven days give 100 a day: x 450 lies in the fifth, Friday, and 550 in
        // the sixth, Saturday.
        strip->resize(700, 84);
        strip->show();
        EventCalendarView *bar = itemTitled(*strip, QStringLiteral("Night shift"));
        ASSERT_NE(bar, nullptr);
        ScriptedAlerts alerts;
        // Queued before the drag, because the question comes up while the mouse events are being
        // handled.
        alerts.answer(QStringLiteral("Save This Task Only"));
        // Grabbed on Friday, dropped on Saturday.
        const double y = bar->frame().center().y();
        mouse(strip.get(), QEvent::MouseButtonPress, {450, y});
        mouse(strip.get(), QEvent::MouseMove, {500, y});
        mouse(strip.get(), QEvent::MouseMove, {550, y});
        mouse(strip.get(), QEvent::MouseButtonRelease, {550, y});
        // Nothing pending means the answer was used; the single title means the drop asked once.
        EXPECT_EQ(alerts.pending(), 0);
        EXPECT_EQ(alerts.titles(), QStringList{QStringLiteral("This is a repeating task.")});

        // One whole day on: 18 December 15:00 to 19 December 10:00 becomes the 19th 15:00 to the
        // 20th 10:00.
        expected[1].start = utc(12, 19, 15);
        expected[1].end = utc(12, 20, 10);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(describe(occurrences()), describe(expected));
        QFile file(root + QStringLiteral("/work/night.ics"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The series itself keeps its rule and only excludes the start the night had before the
        // drag, written in UTC in either zone.
        EXPECT_TRUE(file.readAll().contains("EXDATE:20261218T150000Z\r\n"));
        // Its own event: the series' sound alarm, an hour before its start.
        const QStringList own = QDir(root + QStringLiteral("/work"))
                                    .entryList({QStringLiteral("*.ics")}, QDir::Files)
                                    .filter(QRegularExpression(QStringLiteral("^(?!night)")));
        // Names beginning with "night" were filtered out, so the one left is the file made for the
        // night taken out of the series.
        ASSERT_EQ(own.size(), 1);
        QFile taken(root + QStringLiteral("/work/") + own.first());
        ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
        const QByteArray text = taken.readAll();
        EXPECT_TRUE(text.contains("BEGIN:VALARM\r\nACTION:AUDIO\r\nTRIGGER:-PT1H\r\nEND:VALARM\r\n"))
            << text.toStdString();
        // The strip deals in whole days, but the moved night must stay an event with times, not
        // become a date-only one.
        EXPECT_FALSE(text.contains("VALUE=DATE:")) << text.toStdString();

        // The next sync gives the moved task its own event, times and alert.
        sync();
        // All the nights share one title, so the moved one is picked by its due time, the end of
        // the event.
        std::vector<EntityTask *> moved;
        for (EntityTask *t : tasksTitled(QStringLiteral("Night shift")))
            if (t->dueDate() == utc(12, 20, 10))
                moved.push_back(t);
        ASSERT_EQ(moved.size(), 1u);
        // One hour before the new start at 15:00.
        EXPECT_EQ(moved.front()->alert(), utc(12, 19, 14));
    }
}

} // namespace dragged_night_occurrence
