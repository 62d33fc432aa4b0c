#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QStringList>

// Series as real calendars write them (an invitation across zones,
// Outlook's fortnightly Monday-Wednesday-Friday, Exchange's every weekday,
// an n-th weekday monthly, a holiday calendar's yearly n-th weekday), each
// with one occurrence the user moves for all future ones and where every
// later one then belongs.
class RealSeriesShapes
{
public:
    struct Shape {
        const char *name;
        QByteArray master;   // the VEVENT's lines but UID, DTSTAMP and SUMMARY
        QByteArray userZone; // TZ of the user
        QDateTime edited;    // the moved occurrence's start
        QDateTime dropped;   // where the user put it
        QStringList later;   // the occurrences from the moved one on, "yyyy-MM-dd HH:mm" on the user's clock
        QList<QByteArray> written; // lines the new series' file holds
    };
    static QList<Shape> all();
    // A file of the shape's series, UID "series", titled "Series".
    static QByteArray file(const Shape &shape);
};
