#pragma once

#include <QList>
#include <QString>

// Weekdays are numbered 1 Sunday ... 7 Saturday (the system calendar's
// numbering); wherever they are sorted or listed they run Monday first.
class Weekday
{
public:
    enum : int { Sunday = 1, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };

    static bool isValid(int weekday) { return weekday >= Sunday && weekday <= Saturday; }
    // 0 Monday ... 6 Sunday.
    static int orderKey(int weekday) { return (weekday % 7 + 12) % 7; }
    // The weekday at an order key (0 Monday ... 6 Sunday).
    static int fromOrderKey(int key) { return (key + 1) % 7 + 1; }
    // "MO" ... "SU"; empty for a number outside 1..7.
    static QString rruleCode(int weekday);
    // From Qt's day of the week (1 Monday ... 7 Sunday).
    static int fromQtDayOfWeek(int qtDay) { return qtDay % 7 + 1; }
    // Sorts Monday first, Sunday last (stable for equal days).
    static void sortMondayFirst(QList<int> &weekdays);
};
