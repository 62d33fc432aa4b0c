/*
 * A fixed table of recurring events, each with a move and its expected outcome written out as
 * literals, so that the expectation does not come from any recurrence code. The second function
 * wraps a row's event lines into a whole calendar file.
 */
#include "support/RealSeriesShapes.h"

#include <QTimeZone>

// The length of each expected list follows from COUNT less the occurrences before the moved one:
// the fortnightly series has 12, three fall in the first week, and nine remain. The yearly series
// has no COUNT, so its list is only the first four.
QList<RealSeriesShapes::Shape> RealSeriesShapes::all()
{
    // Hours are wall-clock hours in Auckland, 13 ahead of UTC in December: 13:00 on the 16th is
    // 00:00 UTC and 16:00 on the 15th in Los Angeles, which is why that rule still says TU,TH.
    const auto nz = [](int y, int m, int d, int h) {
        return QDateTime(QDate(y, m, d), QTime(h, 0), QTimeZone("Pacific/Auckland"));
    };
    const auto berlin = [](int y, int m, int d, int h) {
        return QDateTime(QDate(y, m, d), QTime(h, 0), QTimeZone("Europe/Berlin"));
    };
    const auto utc = [](int y, int m, int d, int h) {
        return QDateTime(QDate(y, m, d), QTime(h, 0), Qt::UTC);
    };
    // Moving the fortnightly Monday to Thursday shifts each group to Thursday, Saturday and
    // Monday, and WKST=TH keeps those three in one week; with weeks from Monday, the last would
    // fall into a skipped week. The monthly rule needs a day range because the day after the
    // second Tuesday (8 to 14) is a Wednesday from 9 to 15, not always the second one: in
    // September 2027 it is the 15th, while the second Wednesday is the 8th.
    return {
        {"a Los Angeles sync seen from Auckland, Wednesday 13:00 dragged to 15:00",
         "DTSTART;TZID=America/Los_Angeles:20261208T160000\r\nDTEND;TZID=America/"
         "Los_Angeles:20261208T170000\r\n"
         "RRULE:FREQ=WEEKLY;BYDAY=TU,TH;COUNT=8\r\n",
         "Pacific/Auckland",
         nz(2026, 12, 16, 13),
         nz(2026, 12, 16, 15),
         {"2026-12-16 15:00", "2026-12-18 15:00", "2026-12-23 15:00", "2026-12-25 15:00", "2026-12-30 15:00",
          "2027-01-01 15:00"},
         {"DTSTART;TZID=America/Los_Angeles:20261215T180000", "BYDAY=TU,TH"}},
        {"Outlook's Monday, Wednesday, Friday fortnightly, Monday dragged to Thursday",
         "DTSTART;TZID=Europe/Berlin:20261207T100000\r\nDTEND;TZID=Europe/Berlin:20261207T110000\r\n"
         "RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE,FR;COUNT=12\r\n",
         "Europe/Berlin",
         berlin(2026, 12, 21, 10),
         berlin(2026, 12, 24, 10),
         {"2026-12-24 10:00", "2026-12-26 10:00", "2026-12-28 10:00", "2027-01-07 10:00", "2027-01-09 10:00",
          "2027-01-11 10:00", "2027-01-21 10:00", "2027-01-23 10:00", "2027-01-25 10:00"},
         {"WKST=TH"}},
        {"Exchange's every weekday, Monday dragged to Tuesday",
         "DTSTART;TZID=Europe/Berlin:20261207T090000\r\nDTEND;TZID=Europe/Berlin:20261207T093000\r\n"
         "RRULE:FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR;COUNT=15\r\n",
         "Europe/Berlin",
         berlin(2026, 12, 14, 9),
         berlin(2026, 12, 15, 9),
         {"2026-12-15 09:00", "2026-12-16 09:00", "2026-12-17 09:00", "2026-12-18 09:00", "2026-12-19 09:00",
          "2026-12-22 09:00", "2026-12-23 09:00", "2026-12-24 09:00", "2026-12-25 09:00", "2026-12-26 09:00"},
         {"BYDAY=TU,WE,TH,FR,SA"}},
        {"the second Tuesday monthly, dragged to the Wednesday",
         "DTSTART:20270713T100000Z\r\nDTEND:20270713T110000Z\r\nRRULE:FREQ=MONTHLY;BYDAY=2TU;COUNT=6\r\n",
         "UTC",
         utc(2027, 8, 10, 10),
         utc(2027, 8, 11, 10),
         {"2027-08-11 10:00", "2027-09-15 10:00", "2027-10-13 10:00", "2027-11-10 10:00", "2027-12-15 10:00"},
         {"DTSTART:20270811T100000Z", "BYMONTHDAY=9,10,11,12,13,14,15", "BYDAY=WE"}},
        {"a holiday calendar's Thanksgiving Day (the second Monday of October), a day later from 2027",
         "DTSTART;VALUE=DATE:20261012\r\nDTEND;VALUE=DATE:20261013\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY="
         "2MO\r\n",
         "America/Los_Angeles",
         QDateTime(QDate(2027, 10, 11), QTime(0, 0), QTimeZone("America/Los_Angeles")),
         QDateTime(QDate(2027, 10, 12), QTime(0, 0), QTimeZone("America/Los_Angeles")),
         {"2027-10-12 00:00", "2028-10-10 00:00", "2029-10-09 00:00", "2030-10-15 00:00"},
         {"DTSTART;VALUE=DATE:20271012", "BYDAY=TU", "BYMONTHDAY=9,10,11,12,13,14,15"}},
    };
}

// The shape's lines must end in CRLF, as END:VEVENT is appended straight after them.
QByteArray RealSeriesShapes::file(const Shape &shape)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//other//EN\r\nBEGIN:VEVENT\r\nUID:series\r\n"
           "DTSTAMP:20260101T000000Z\r\nSUMMARY:Series\r\n" +
           shape.master + "END:VEVENT\r\nEND:VCALENDAR\r\n";
}
