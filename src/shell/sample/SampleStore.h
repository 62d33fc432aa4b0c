#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// The sample store: a fresh copy of the bundled Model11.sqlite replaces the
// sample store's file, the bundled sample photos are copied into the images
// folder where missing, and every task and project date moves so that the
// sample lies around today. Changes made in the sample store last until the
// next Sample choice.
class SampleStore
{
public:
    // Where the bundled file and photos are (":/sample"; tests point it
    // elsewhere).
    static inline QString resourceFolder = QStringLiteral(":/sample");
    static QString bundledStorePath();
    // The bundled photos (".png"), by file name in resource order.
    static QStringList bundledPhotoNames();

    // Replaces the sample store by a fresh copy of the bundled file through
    // the store's file replacement (the file with its -wal and -shm, the copy
    // made writable, the graph reloaded). The records held before are
    // retired, never freed. False, with a log line, when it failed.
    [[nodiscard]] static bool restoreDatabase();
    // Copies the bundled photos that the images folder does not hold yet; an
    // existing file is never overwritten.
    static void copySampleImages();
    // Whether the images folder holds a file of exactly this name.
    static bool imageExist(const QString &name);
    // The bundled sample is written with UTC clock times; this gives every
    // task and project date the same clock time in the local zone, so a
    // 09:30 meeting reads 09:30 wherever the user lives. Does not save.
    static void localiseSampleTimes();
    // The same clock time and day, read in the local zone.
    static QDateTime localised(const QDateTime &utcWallClock);
    // Moves every task and project date so that the open task with the
    // earliest start starts yesterday, then saves the store.
    static void makeCorectSmpleDates();

    // The number of calendar days every date moves for a reference start
    // date, at `now`: the calendar-day distance from the reference day to
    // today, less one; never below zero.
    static int dateShift(const QDateTime &reference, const QDateTime &now);
    // A date moved by whole calendar days, keeping its local time of day
    // (also across a daylight-saving change).
    static QDateTime shifted(const QDateTime &date, int days);
};
