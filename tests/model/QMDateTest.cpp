/*
 * Pins down the date helpers of QMDate: day and week bounds, day counts, carrying of overflowing
 * parts, arithmetic across clock changes, and the texts shown for dates. Results depend on two
 * process-wide settings besides the arguments: the default QLocale, which decides the first
 * weekday and the wording, and Clock, which decides what today means for labels. A test sets what
 * it needs before the call, and TearDown puts both back.
 */
#include "model/QMDate.h"

#include "platform/Clock.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace qmdate_test
{

namespace
{
// Builds a time in the local zone of the process. The daylight-saving expectations count on a zone
// that changes its clocks on 31 March and 27 October 2024, as Europe/Berlin does.
QDateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

// Runs a test under a given locale (first weekday, date texts) and clock.
class QMDateTest : public ::testing::Test
{
protected:
    // The default locale outlives a test, so without this a later test would inherit Monday as
    // first weekday or foreign date texts.
    void TearDown() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Clock::reset();
    }
    // Both locales are English, so a switch between them moves the start of the week, Monday here
    // and Sunday below, and keeps the language.
    static void mondayFirst() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
    static void sundayFirst() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
};
} // namespace

// The end of a day is its last whole second, with no milliseconds; the start drops hours, minutes,
// seconds and milliseconds.
TEST_F(QMDateTest, DayBounds)
{
    EXPECT_EQ(QMDate::getEndOfDay(local(2024, 5, 10, 14)), local(2024, 5, 10, 23, 59, 59));
    EXPECT_EQ(QMDate::getStartOfDay(local(2024, 5, 10, 14, 30, 12, 400)), local(2024, 5, 10));
    // 23:59:59.5 lies after the end of its own day.
    EXPECT_TRUE(
        QMDate::isLater(local(2024, 5, 10, 23, 59, 59, 500), QMDate::getEndOfDay(local(2024, 5, 10))));
    // Daylight-saving days: the bounds are still the calendar day's.
    EXPECT_EQ(QMDate::getEndOfDay(local(2024, 3, 31, 12)), local(2024, 3, 31, 23, 59, 59));
    EXPECT_EQ(QMDate::getStartOfDay(local(2024, 10, 27, 23)), local(2024, 10, 27));
}

struct WeekCase {
    const char *name;
    bool mondayFirst;
    QDateTime date, start, end;
};

// The week's start keeps the time of day and adds one second: Wednesday 8 May 15:30 gives Monday 6
// May 15:30:01, not midnight. The end is 23:59:59 on the seventh day whatever the time passed in.
// Code that needs midnight on the first day has to take the start of day itself.
TEST_F(QMDateTest, WeekBounds)
{
    const WeekCase cases[] = {
        {"Monday 00:00, Monday first", true, local(2024, 5, 6), local(2024, 5, 6, 0, 0, 1),
         local(2024, 5, 12, 23, 59, 59)},
        {"Sunday 18:00, Monday first", true, local(2024, 5, 12, 18), local(2024, 5, 6, 18, 0, 1),
         local(2024, 5, 12, 23, 59, 59)},
        {"Sunday 18:00, Sunday first", false, local(2024, 5, 12, 18), local(2024, 5, 12, 18, 0, 1),
         local(2024, 5, 18, 23, 59, 59)},
        {"Wednesday 15:30, Monday first", true, local(2024, 5, 8, 15, 30), local(2024, 5, 6, 15, 30, 1),
         local(2024, 5, 12, 23, 59, 59)},
        // The end of a day stays on the week's first day, and the week does
        // not end a day late.
        {"Wednesday 23:59:59, Monday first", true, local(2024, 5, 8, 23, 59, 59),
         local(2024, 5, 6, 23, 59, 59), local(2024, 5, 12, 23, 59, 59)},
        {"Saturday 23:59:59.5, Sunday first", false, local(2024, 5, 11, 23, 59, 59, 500),
         local(2024, 5, 5, 23, 59, 59, 500), local(2024, 5, 11, 23, 59, 59)},
        {"across the month end", true, local(2024, 1, 30, 9), local(2024, 1, 29, 9, 0, 1),
         local(2024, 2, 4, 23, 59, 59)},
        // Daylight-saving weeks in Europe/Berlin: days are calendar days.
        {"spring DST week, Monday first", true, local(2024, 3, 31, 12), local(2024, 3, 25, 12, 0, 1),
         local(2024, 3, 31, 23, 59, 59)},
        {"autumn DST week, Sunday first", false, local(2024, 10, 30, 10), local(2024, 10, 27, 10, 0, 1),
         local(2024, 11, 2, 23, 59, 59)},
        {"the day after spring DST, Sunday first", false, local(2024, 4, 1, 0, 30),
         local(2024, 3, 31, 0, 30, 1), local(2024, 4, 6, 23, 59, 59)},
    };
    for (const WeekCase &c : cases) {
        // Neither week function takes the first weekday as an argument; it comes from the default
        // locale, which therefore changes from row to row.
        c.mondayFirst ? mondayFirst() : sundayFirst();
        EXPECT_EQ(QMDate::startOfWeek(c.date), c.start) << c.name;
        EXPECT_EQ(QMDate::endOfWeek(c.date), c.end) << c.name;
    }
}

// A started day counts in full: one second gives 1, and 36 hours, a day and a half, give 2. Equal
// times give 0, and an end 12 hours before the start gives -1 and not 0.
TEST_F(QMDateTest, DurationInDays)
{
    const QDateTime s = local(2024, 5, 1, 8);
    EXPECT_EQ(QMDate::durationEvent(s, s.addSecs(11 * 3600)), 1);
    EXPECT_EQ(QMDate::durationEvent(s, s.addSecs(12 * 3600)), 1);
    EXPECT_EQ(QMDate::durationEvent(s, s.addSecs(36 * 3600)), 2);
    EXPECT_EQ(QMDate::durationEvent(s, s), 0);
    EXPECT_EQ(QMDate::durationEvent(s, s.addSecs(1)), 1);
    EXPECT_EQ(QMDate::durationEvent(s, s.addSecs(-12 * 3600)), -1);
}

// Values beyond their range carry over and are not rejected. 9:60 becomes 10:00, hour 24 is
// midnight of the next day, 32 January is 1 February, day 0 of March is 29 February in the leap
// year 2024, and month 13 is January 2025. setHour keeps the seconds of the given date, 33 here,
// whereas setTimeWithCurrentDate replaces them. An invalid date stays invalid in firstDayOfMonth.
TEST_F(QMDateTest, ComposingDatesCarriesOver)
{
    const QDateTime d = local(2024, 5, 10, 14, 20, 33);
    EXPECT_FALSE(QMDate::firstDayOfMonth(QDateTime()).isValid());
    EXPECT_EQ(QMDate::firstDayOfMonth(d), local(2024, 5, 1, 14, 20, 33));
    EXPECT_EQ(QMDate::setTimeWithCurrentDate(d, 9, 60, 0), local(2024, 5, 10, 10, 0, 0));
    EXPECT_EQ(QMDate::setTimeWithCurrentDate(d, 24, 0, 0), local(2024, 5, 11));
    EXPECT_EQ(QMDate::setHour(8, 5, d), local(2024, 5, 10, 8, 5, 33));
    EXPECT_EQ(QMDate::setDay(32, 1, 2024, d), local(2024, 2, 1, 14, 20, 33));
    EXPECT_EQ(QMDate::setDay(0, 3, 2024, d), local(2024, 2, 29, 14, 20, 33));
    EXPECT_EQ(QMDate::setDay(1, 13, 2024, d), local(2025, 1, 1, 14, 20, 33));
}

// Days and weeks are calendar steps: noon on 30 March plus one day is noon on 31 March, although
// only 23 hours pass between them.
TEST_F(QMDateTest, ArithmeticKeepsTheWallClockAcrossDaylightSaving)
{
    EXPECT_EQ(QMDate::addDayWithDate(local(2024, 3, 30, 12)), local(2024, 3, 31, 12));
    EXPECT_EQ(QMDate::addWeekWithDate(local(2024, 10, 24, 9)), local(2024, 10, 31, 9));
    // Hours are absolute: 24 hours after Saturday noon is Sunday 13:00.
    EXPECT_EQ(QMDate::dateAddHour(24, local(2024, 3, 30, 12)), local(2024, 3, 31, 13));
    EXPECT_EQ(QMDate::dateAddHour(-2, local(2024, 5, 1, 1)), local(2024, 4, 30, 23));
}

// The week count is the number of calendar rows the month touches, so it depends on the first
// weekday. With Monday first, 1 February 2015 is a Sunday with a row of its own, which makes 5
// rows instead of 4. June 2024 goes the other way: 1 and 2 June share a row, so 6 rows become 5.
TEST_F(QMDateTest, MonthParts)
{
    EXPECT_EQ(QMDate::day(local(2024, 5, 10)), 10);
    EXPECT_EQ(QMDate::month(local(2024, 5, 10)), 5);
    EXPECT_EQ(QMDate::numberOfDaysInMonthCount(local(2024, 2, 10)), 29);
    sundayFirst();
    EXPECT_EQ(QMDate::weekCountOfMonth(local(2015, 2, 10)), 4); // starts on a Sunday, 28 days
    EXPECT_EQ(QMDate::weekCountOfMonth(local(2024, 6, 10)), 6); // starts on a Saturday, 30 days
    mondayFirst();
    EXPECT_EQ(QMDate::weekCountOfMonth(local(2015, 2, 10)), 5);
    EXPECT_EQ(QMDate::weekCountOfMonth(local(2024, 6, 10)), 5);
    // Weekdays are numbered from Sunday as 1 even while the week starts on Monday; firstWeekday
    // uses the same numbers, so Monday is 2.
    EXPECT_EQ(QMDate::weekday(local(2024, 5, 12)), 1); // Sunday
    EXPECT_EQ(QMDate::firstWeekday(), 2);
}

// Equal times separate the strict comparisons from the inclusive ones: a is not later than itself,
// but it is later or equal.
TEST_F(QMDateTest, Comparisons)
{
    const QDateTime a = local(2024, 5, 1), b = local(2024, 5, 2);
    EXPECT_TRUE(QMDate::isLater(b, a));
    EXPECT_FALSE(QMDate::isLater(a, a));
    EXPECT_TRUE(QMDate::isEarlier(a, b));
    EXPECT_TRUE(QMDate::isLaterOrEqualTo(a, a));
    EXPECT_TRUE(QMDate::isEarlierOrEqual(a, a));
    EXPECT_FALSE(QMDate::isEarlierOrEqual(b, a));
}

// The three flags stand in the order in which getLabelText takes them, after the date.
struct LabelCase {
    const char *name;
    QDateTime now, date;
    bool considerTime, toStart, emailCall;
    const char *expected;
};

// Today, tomorrow and yesterday are named, while other days get a date. The choice goes by
// calendar day and not by elapsed hours: from 26 October 23:30 to 27 October 22:00 is less than a
// day, yet it reads as tomorrow. An invalid date gives an empty text. The space before the comma
// in "3:00 PM , 2024" is part of the expected label.
TEST_F(QMDateTest, LabelsTable)
{
    const QDateTime now = local(2024, 5, 2, 10);
    const LabelCase cases[] = {
        {"no date", now, QDateTime(), true, false, false, ""},
        {"today with time", now, local(2024, 5, 2, 15), true, false, false, "Due at 3:00 PM"},
        {"today", now, local(2024, 5, 2, 15), false, false, false, "Due Today"},
        {"tomorrow", now, local(2024, 5, 3, 23, 59), false, false, false, "Due Tomorrow"},
        {"yesterday with time", now, local(2024, 5, 1, 15), true, false, false, "Due Yesterday at 3:00 PM"},
        {"three days ahead with time", now, local(2024, 5, 5, 15), true, false, false,
         "Due on May 5 at 3:00 PM , 2024"},
        {"three days ahead", now, local(2024, 5, 5, 15), false, false, false, "Due on May 5, 2024"},
        {"e-mail call reads as start", now, local(2024, 5, 3, 9), true, false, true,
         "Start Tomorrow at 9:00 AM"},
        {"start date later", now, local(2024, 6, 1), false, true, false, "Start Date on Jun 1, 2024"},
        {"start date, e-mail flag makes no difference", now, local(2024, 6, 1), false, true, true,
         "Start Date on Jun 1, 2024"},
        // Days next to a daylight-saving change are 23 or 25 hours apart,
        // and still tomorrow or yesterday.
        {"tomorrow is the spring DST day", local(2024, 3, 30, 12), local(2024, 3, 31, 0, 30), false, false,
         false, "Due Tomorrow"},
        {"tomorrow follows the spring DST day", local(2024, 3, 31, 12), local(2024, 4, 1, 8), false, false,
         false, "Due Tomorrow"},
        {"yesterday was the spring DST day", local(2024, 4, 1, 12), local(2024, 3, 31, 8), false, false,
         false, "Due Yesterday"},
        {"tomorrow is the autumn DST day", local(2024, 10, 26, 23, 30), local(2024, 10, 27, 22), false, false,
         false, "Due Tomorrow"},
        {"yesterday was the autumn DST day", local(2024, 10, 28, 0, 10), local(2024, 10, 27, 1), false, false,
         false, "Due Yesterday"},
        {"two days after DST is a date", local(2024, 3, 30, 12), local(2024, 4, 1, 8), false, false, false,
         "Due on Apr 1, 2024"},
    };
    for (const LabelCase &c : cases) {
        // getLabelText is given no current time, so the clock has to be set before the call.
        Clock::setFixed(c.now);
        EXPECT_EQ(QMDate::getLabelText(c.date, c.considerTime, c.toStart, c.emailCall), QString(c.expected))
            << c.name;
    }
}

TEST_F(QMDateTest, DateTextsFollowTheLocale)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(QMDate::mediumDateText(local(2024, 5, 5)), "05.05.2024");
    EXPECT_EQ(QMDate::monthDayText(local(2024, 5, 5)), "5. Mai");
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    EXPECT_EQ(QMDate::monthDayText(local(2024, 5, 5)), QString::fromUtf8("5月5日"));
    // A locale outside the table derives its texts from the long format.
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    // For this locale just the presence of the day and the absence of the year are checked, so the
    // exact wording may vary.
    const QString monthDay = QMDate::monthDayText(local(2024, 5, 5));
    EXPECT_TRUE(monthDay.contains("5")) << monthDay.toStdString();
    EXPECT_FALSE(monthDay.contains("2024")) << monthDay.toStdString();
    EXPECT_TRUE(QMDate::mediumDateText(local(2024, 5, 5)).contains("2024"));
}

// The medium date and month-day texts come from the whole locale, not only
// its language: British, Australian, Irish and Indian English put the day
// first; the labels built on them follow.
TEST_F(QMDateTest, DateTextsFollowTheRegionalLocale)
{
    const struct {
        const char *locale;
        const char *medium, *monthDay;
    } cases[] = {
        {"en_US", "May 5, 2024", "May 5"},
        {"en_GB", "5 May 2024", "5 May"},
        {"en_AU", "5 May 2024", "5 May"},
        {"en_IE", "5 May 2024", "5 May"},
        {"en_IN", "5 May 2024", "5 May"},
        {"de_DE", "05.05.2024", "5. Mai"},
        {"de_AT", "05.05.2024", "5. Mai"},
        {"fr_FR", "5 mai 2024", "5 mai"},
        {"fr_CA", "5 mai 2024", "5 mai"},
        {"es_ES", "5 may 2024", "5 de mayo"},
        {"es_MX", "5 may 2024", "5 de mayo"},
        {"pt_BR", "5 de mai. de 2024", "5 de maio"},
        {"pt_PT", "05/05/2024", "5 de maio"},
        {"ja_JP", "2024/05/05", "5\u67085\u65e5"},
        {"ko_KR", "2024. 5. 5.", "5\uc6d4 5\uc77c"},
        {"ru_RU", "5 \u043c\u0430\u044f 2024 \u0433.", "5 \u043c\u0430\u044f"},
        {"zh_CN", "2024\u5e745\u67085\u65e5", "5\u67085\u65e5"},
        {"zh_TW", "2024\u5e745\u67085\u65e5", "5\u67085\u65e5"},
    };
    // Seen from 2 May, 4 and 5 May are two and three days ahead, so no label can turn into today
    // or tomorrow and each has to show a date.
    Clock::setFixed(local(2024, 5, 2, 10));
    const QDateTime due = local(2024, 5, 5, 15), start = local(2024, 5, 4, 9);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale);
        const QLocale locale(QString::fromLatin1(c.locale));
        QLocale::setDefault(locale);
        const QString medium = QString::fromUtf8(c.medium), monthDay = QString::fromUtf8(c.monthDay);
        EXPECT_EQ(QMDate::mediumDateText(due), medium);
        EXPECT_EQ(QMDate::monthDayText(due), monthDay);
        // Due, and start then due on two days and on one, with and without time.
        const QString dueTime = locale.toString(QTime(15, 0), QLocale::ShortFormat);
        const QString startTime = locale.toString(QTime(9, 0), QLocale::ShortFormat);
        EXPECT_EQ(QMDate::getLabelText(due, false, false, false), "Due on " + medium);
        EXPECT_EQ(QMDate::getLabelText(due, true, false, false),
                  "Due on " + monthDay + " at " + dueTime + " , 2024");
        EXPECT_EQ(QMDate::getLabelText(start, false, true, false),
                  "Start Date on " + QMDate::mediumDateText(start));
        EXPECT_EQ(QMDate::getLabelText(start, true, true, false),
                  "Start Date on " + QMDate::monthDayText(start) + " at " + startTime + " , 2024");
        // The last flag alone, without the start flag, gives the same "Start Date on" wording as
        // the start label above.
        EXPECT_EQ(QMDate::getLabelText(local(2024, 5, 5, 9), true, false, true),
                  "Start Date on " + monthDay + " at " + startTime + " , 2024");
    }
}

} // namespace qmdate_test
