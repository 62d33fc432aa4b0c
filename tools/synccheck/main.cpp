// qm-synccheck: drives the calendar sync with the app's own libraries on a
// generated calendar folder and checks the tasks it makes.
//
//   qm-synccheck gen --out DIR --events N --calendars K --seed S --manifest FILE
//                    [--now ISO] [--period P] [--frequency F]
//   qm-synccheck sync --vdir DIR --store FILE [--now ISO] [--period P] [--frequency F]
//   qm-synccheck mutate --vdir DIR [--retitle N] [--delete N] [--add N] [--truncate N] --seed S
//                    --manifest FILE
//   qm-synccheck verify --store FILE --expect FILE
//   qm-synccheck dump tasks --store FILE | dump vdir --vdir DIR
//   qm-synccheck edit --vdir DIR --store FILE --script FILE [--manifest FILE]
//   qm-synccheck verify-vdir --vdir DIR [--pairs FILE]
//
// gen writes K calendar folders with N events (70 % single timed, 10 % all-day,
// 10 % weekly without end, 5 % daily COUNT=10, 5 % single with alarms and a
// place) and the manifest: every (UID, start) the sync must turn into a task
// for the given now, period and frequency, worked out from what was
// generated (kept in DIR/.synccheck.json), never by the sync's own expansion.
// sync reconciles the calendars, chooses all of them, syncs and saves, and
// prints its counters as JSON: files parsed, files written, store rows
// written and SQL statements run. Times are whole seconds in UTC.

#include "calendar_sync/CalendarEvent.h"
#include "calendar_sync/CalendarWritePending.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "platform/calendar/VdirEventStore.h"
#include "platform/calendar/VdirFileSystem.h"
#include "store/CloudDefaults.h"
#include "store/DBWorker.h"
#include "store/EntityTask.h"
#include "store/FileManager.h"
#include "store/StoreHooks.h"
#include "store/StoreStacks.h"
#include "store/TaskValues.h"
#include "platform/objectstore/ObjectStoreTestAccess.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <random>
#include <sqlite3.h>

namespace
{

// The stream is built on first use and buffers its text, so main() flushes it before the process
// ends. The commands send their results here, which keeps them apart from the diagnostics on
// err().
QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

// Details and complaints go here, so a caller can parse stdout as JSON even when a check fails.
QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

// ---------------------------------------------------------------- options

struct Options {
    // Words that are not part of a "--name value" pair, in order: index 0 is the command, index 1
    // the subject of dump.
    QStringList positional;
    QHash<QString, QString> values;
    QString value(const char *name, const QString &fallback = QString()) const
    {
        return values.value(QString::fromLatin1(name), fallback);
    }
    // A missing option and one that is not an integer both give the fallback: "--events abc" in
    // gen means 5000 events, not 0.
    int number(const char *name, int fallback = 0) const
    {
        bool ok = false;
        const int n = value(name).toInt(&ok);
        return ok ? n : fallback;
    }
    // The default is a fixed instant, not the real clock, so gen and sync run without --now agree
    // on the window. Text without an offset is read as local time.
    QDateTime now() const
    {
        const QString text = value("now", QStringLiteral("2026-03-11T10:00:00"));
        return QDateTime::fromString(text, Qt::ISODate);
    }
};

// A word starting with "--" takes the next word as its value whatever that word looks like. For
// example "dump tasks --store f" gives the positionals dump and tasks, and store=f. A "--" word at
// the very end has no value left to take and lands among the positionals.
Options parse(const QStringList &args)
{
    Options o;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i].startsWith(QLatin1String("--")) && i + 1 < args.size()) {
            const QString name = args[i].mid(2);
            o.values.insert(name, args[++i]);
        } else
            o.positional << args[i];
    }
    return o;
}

// ---------------------------------------------------------------- the model

enum class Kind { Timed, AllDay, Weekly, Daily, Placed };

// One event as the model knows it. Model::load fills the fields by position, so their order here
// must match the initializer there, and a new field has to be added in both places and in
// Model::save.
struct Spec {
    QString uid;
    QString calendar;
    Kind kind = Kind::Timed;
    qint64 start = 0; // seconds since the epoch; an all-day event: local midnight
    QString title;
    // Name inside the calendar's folder. It is cleared for the specs edit() adds, because those
    // events are written by the event store and not by writeSpec().
    QString file;
    // Set once mutate has truncated the file. The spec stays in the model, so its occurrences are
    // still expected, but later mutations and edits pass it over.
    bool cut = false;
    // A weekly series ended before this start (0: no end) and the starts
    // taken out of it.
    qint64 until = 0;
    // Holds the original starts of the removed instances. instancesOf() compares them for equality
    // with the series' own starts, so a moved instance is entered under the time it had before the
    // move.
    QList<qint64> skipped;
};

// These words are the stored form in the model file. kindOf() finds a kind by comparing against
// them, so renaming one makes model files saved earlier load that kind as Timed.
QString kindName(Kind k)
{
    switch (k) {
    case Kind::Timed:
        return QStringLiteral("timed");
    case Kind::AllDay:
        return QStringLiteral("allday");
    case Kind::Weekly:
        return QStringLiteral("weekly");
    case Kind::Daily:
        return QStringLiteral("daily");
    case Kind::Placed:
        return QStringLiteral("placed");
    }
    return {};
}

// Inverts kindName() by trying the kinds in turn, which leaves one table to maintain. A new kind
// must be added to this list too, since an unlisted name falls back to Timed.
Kind kindOf(const QString &name)
{
    for (Kind k : {Kind::Timed, Kind::AllDay, Kind::Weekly, Kind::Daily, Kind::Placed})
        if (kindName(k) == name)
            return k;
    return Kind::Timed;
}

// The tool's own record of what the calendar folder should hold. gen creates it; mutate and edit
// load it, change it alongside the files and save it again. The manifest and the expected
// occurrences are computed from it, so a change to the folder that is not mirrored here shows up
// as a mismatch.
struct Model {
    QDateTime now;
    int period = 0;
    int frequency = 1;
    // Number for the next UID. It is saved with the model so that events added by a later mutate
    // do not reuse the UID of an existing or deleted event.
    int next = 0;
    QList<Spec> specs;

    // The file lies beside the calendar folders, not in one of them, so "dump vdir", which lists
    // files one level down, does not include it.
    static QString path(const QString &dir) { return dir + QStringLiteral("/.synccheck.json"); }

    bool save(const QString &dir) const
    {
        // JSON numbers are doubles here. Whole seconds since the epoch fit exactly, as a double
        // holds integers up to 2^53, so the starts survive a save and load unchanged.
        QJsonArray list;
        for (const Spec &s : specs)
            list.append(QJsonObject{{"uid", s.uid},
                                    {"calendar", s.calendar},
                                    {"kind", kindName(s.kind)},
                                    {"start", double(s.start)},
                                    {"title", s.title},
                                    {"file", s.file},
                                    {"cut", s.cut},
                                    {"until", double(s.until)},
                                    {"skipped", [&] {
                                         QJsonArray a;
                                         for (qint64 k : s.skipped)
                                             a.append(double(k));
                                         return a;
                                     }()}});
        QJsonObject root{{"now", now.toString(Qt::ISODate)},
                         {"period", period},
                         {"frequency", frequency},
                         {"next", next},
                         {"events", list}};
        // QSaveFile replaces the target only on commit(), so a failed write leaves the previous
        // model in place.
        QSaveFile f(path(dir));
        return f.open(QIODevice::WriteOnly) && f.write(QJsonDocument(root).toJson()) >= 0 && f.commit();
    }
    // Gives nullopt when the file cannot be opened, which the callers report as a folder without a
    // generated model. A missing key reads as empty, zero or false.
    static std::optional<Model> load(const QString &dir)
    {
        QFile f(path(dir));
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QJsonObject root = QJsonDocument::fromJson(f.readAll()).object();
        Model m;
        m.now = QDateTime::fromString(root.value("now").toString(), Qt::ISODate);
        m.period = root.value("period").toInt();
        m.frequency = root.value("frequency").toInt();
        m.next = root.value("next").toInt();
        for (const QJsonValue &v : root.value("events").toArray()) {
            const QJsonObject o = v.toObject();
            // Positional initialization in the order of Spec's fields. The skipped starts come
            // last in Spec and are appended below.
            m.specs << Spec{o.value("uid").toString(),
                            o.value("calendar").toString(),
                            kindOf(o.value("kind").toString()),
                            qint64(o.value("start").toDouble()),
                            o.value("title").toString(),
                            o.value("file").toString(),
                            o.value("cut").toBool(),
                            qint64(o.value("until").toDouble())};
            for (const QJsonValue &k : o.value("skipped").toArray())
                m.specs.last().skipped << qint64(k.toDouble());
        }
        return m;
    }
};

// Gives the form used both for DTSTART and for the second column of manifests and found pairs, so
// times can be compared as plain text. The fixed width makes text order equal time order; 0
// becomes 19700101T000000Z.
QString utc(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

// Builds the whole file from the spec. The index matters for placed events alone, where it picks
// the place: index 53 gives 53 % 50 = 3, so "Place 3" at latitude 52.030000.
QByteArray icsOf(const Spec &s, int index)
{
    // DTSTAMP is a constant rather than the current time, so the same spec and index give the same
    // bytes, and file hashes from "dump vdir" can be compared between runs.
    QStringList lines{QStringLiteral("BEGIN:VCALENDAR"),
                      QStringLiteral("VERSION:2.0"),
                      QStringLiteral("PRODID:-//Quillmate//synccheck//EN"),
                      QStringLiteral("BEGIN:VEVENT"),
                      QStringLiteral("UID:") + s.uid,
                      QStringLiteral("DTSTAMP:20260101T000000Z"),
                      QStringLiteral("SUMMARY:") + s.title};
    if (s.kind == Kind::AllDay) {
        // The start is local midnight, so the date must be taken in local time as well. DTEND is
        // exclusive in iCalendar: an all-day event on 11 March is written as 20260311 to 20260312.
        const QDate day = QDateTime::fromSecsSinceEpoch(s.start).date();
        lines << QStringLiteral("DTSTART;VALUE=DATE:") + day.toString(QStringLiteral("yyyyMMdd"))
              << QStringLiteral("DTEND;VALUE=DATE:") + day.addDays(1).toString(QStringLiteral("yyyyMMdd"));
    } else {
        // The length of 3600 seconds is repeated in instancesOf(). Both must change together, or
        // the expected ends no longer match the files.
        lines << QStringLiteral("DTSTART:") + utc(s.start) << QStringLiteral("DTEND:") + utc(s.start + 3600);
    }
    if (s.kind == Kind::Weekly)
        lines << QStringLiteral("RRULE:FREQ=WEEKLY");
    // COUNT=10 must equal the number of rounds in the Daily case of instancesOf().
    if (s.kind == Kind::Daily)
        lines << QStringLiteral("RRULE:FREQ=DAILY;COUNT=10");
    if (s.kind == Kind::Placed) {
        lines << QStringLiteral("LOCATION:Place %1").arg(index % 50)
              << QStringLiteral("GEO:%1;%2").arg(52.0 + (index % 50) * 0.01, 0, 'f', 6).arg(13.0, 0, 'f', 6)
              << QStringLiteral("BEGIN:VALARM") << QStringLiteral("ACTION:DISPLAY")
              << QStringLiteral("DESCRIPTION:Reminder") << QStringLiteral("TRIGGER:-PT15M")
              << QStringLiteral("END:VALARM");
    }
    lines << QStringLiteral("END:VEVENT") << QStringLiteral("END:VCALENDAR");
    // iCalendar ends its lines with CR LF, including the last one, which join() alone would leave
    // open.
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

// The sync window and the occurrence limit as the program applies them.
struct Window {
    // All in epoch seconds. start and end bound the occurrences that count at all; endOfToday
    // divides the instances of a series that are free from those that use up the limit; horizon
    // ends a series once an instance reaches it.
    qint64 start = 0, end = 0, endOfToday = 0, horizon = 0;
    int limit = 1;
};

// With now 2026-03-11T10:00 and period 0 the window runs from 8 February 00:00 to 12 June 23:59:59
// local time, and the horizon is exactly 93 * 86400 seconds after now. So the horizon falls on the
// window's last day but before its end.
Window windowOf(const Model &m)
{
    const QDate today = m.now.date();
    // Period 0 means 93 days, 2 means 365 and other values 186. newSpec() repeats this mapping to
    // place events around the window's edge, so change both together.
    const int days = m.period == 0 ? 93 : m.period == 2 ? 365 : 186;
    Window w;
    w.start = today.addDays(-31).startOfDay().toSecsSinceEpoch();
    w.end = QDateTime(today.addDays(days), QTime(23, 59, 59)).toSecsSinceEpoch();
    w.endOfToday = QDateTime(today, QTime(23, 59, 59)).toSecsSinceEpoch();
    w.horizon = m.now.toSecsSinceEpoch() + qint64(days) * 86400;
    // Future instances allowed per series: 1 for frequency 0, 3 for 1 and 7 for other values.
    w.limit = m.frequency == 0 ? 1 : m.frequency == 1 ? 3 : 7;
    return w;
}

// The instances of a generated event up to the window's end: start, end.
QList<std::pair<qint64, qint64>> instancesOf(const Spec &s, const Window &w)
{
    // Instances come out in ascending order, which manifestOf() relies on when it stops at the
    // limit. Those before the window are included too; the callers filter them.
    QList<std::pair<qint64, qint64>> occurrences;
    switch (s.kind) {
    case Kind::Timed:
    case Kind::Placed:
        occurrences << std::pair{s.start, s.start + 3600};
        break;
    case Kind::AllDay: {
        const QDate day = QDateTime::fromSecsSinceEpoch(s.start).date();
        // The end is the next local midnight rather than start + 86400, because a day on which the
        // clocks change has 23 or 25 hours.
        occurrences << std::pair{s.start, day.addDays(1).startOfDay().toSecsSinceEpoch()};
        break;
    }
    case Kind::Weekly:
        // The series' start is in UTC: its weeks are exact.
        for (qint64 k = s.start; k <= w.end; k += 7 * 86400) {
            // The end is exclusive: the instance at until itself belongs to the series that edit()
            // starts there.
            if (s.until && k >= s.until)
                break;
            if (!s.skipped.contains(k))
                occurrences << std::pair{k, k + 3600};
        }
        break;
    case Kind::Daily:
        for (int i = 0; i < 10; ++i)
            occurrences << std::pair{s.start + i * 86400, s.start + i * 86400 + 3600};
        break;
    }
    return occurrences;
}

// Every (UID, start) the calendar holds inside the window.
QStringList occurrencesOf(const Model &m)
{
    // Unlike manifestOf() this applies no limit and no horizon: a calendar holds the full series,
    // while tasks are made for a part of it. verifyVdir() compares against this list.
    const Window w = windowOf(m);
    QStringList lines;
    // An occurrence counts if it overlaps the window: one that began earlier but ends inside is
    // in, one that ends exactly at the window's start is out.
    for (const Spec &s : m.specs)
        for (const auto &[start, end] : instancesOf(s, w))
            if (start <= w.end && end > w.start)
                lines << s.uid + QLatin1Char('\t') + utc(start);
    lines.sort();
    return lines;
}

// Every (UID, start) that must be a task.
QStringList manifestOf(const Model &m)
{
    // Take a weekly series on Wednesdays begun in January, now on Wednesday 11 March 2026, period
    // 0 and frequency 1. The instances of 11, 18 and 25 February and 4 and 11 March are taken
    // without counting, then 18 and 25 March and 1 April use up the limit of 3, which makes eight
    // lines.
    const Window w = windowOf(m);
    QStringList lines;
    for (const Spec &s : m.specs) {
        const QList<std::pair<qint64, qint64>> occurrences = instancesOf(s, w);
        const bool series = s.kind == Kind::Weekly || s.kind == Kind::Daily;
        int future = 0;
        for (const auto &[start, end] : occurrences) {
            // Skipping, not stopping: instances before the window must not end the series or use
            // up its limit.
            if (start > w.end || end <= w.start)
                continue;
            // Single events and instances up to the end of today are not counted, so the limit
            // applies to the later instances of a series.
            if (series && start > w.endOfToday) {
                if (future >= w.limit)
                    break;
                ++future;
            }
            lines << s.uid + QLatin1Char('\t') + utc(start);
            // The check follows the append, so the first instance at or after the horizon is still
            // a task and the series ends after it.
            if (series && start >= w.horizon)
                break;
        }
    }
    // Sorted by UID and then time, so the manifest does not depend on the order of the specs in
    // the model.
    lines.sort();
    return lines;
}

// The individual writes need no check, because QSaveFile remembers a write error and commit() then
// returns false and leaves the old file.
bool writeLines(const QString &path, const QStringList &lines)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    for (const QString &l : lines)
        f.write((l + QLatin1Char('\n')).toUtf8());
    return f.commit();
}

// A file that cannot be read gives an empty list, the same as an empty file. verify() therefore
// treats an empty expectation as a failure.
QStringList readLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines;
}

// A short write counts as a failure: commit() is not reached and the former contents stay.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
}

// A new event of the mix: index i of n decides its kind.
Spec newSpec(Model &m, std::mt19937 &rng, int i, int n, int calendars)
{
    // The kinds come in blocks by position, not by chance. With n = 5000, indexes 0 to 3499 are
    // timed and 3500 is the first all-day event. Small counts miss the later kinds: n = 10 gives
    // seven timed, one all-day, one weekly and one daily event, and none with a place. max()
    // avoids dividing by zero.
    const double share = double(i) / double(std::max(1, n));
    Spec s;
    s.kind = share < 0.70   ? Kind::Timed
             : share < 0.80 ? Kind::AllDay
             : share < 0.90 ? Kind::Weekly
             : share < 0.95 ? Kind::Daily
                            : Kind::Placed;
    // Advances the model's counter, so the model has to be saved afterwards. Number 42 gives
    // synccheck-000042, and mid(10) below drops the ten characters of the prefix for the title
    // "Event 000042".
    s.uid = QStringLiteral("synccheck-%1").arg(m.next++, 6, 10, QLatin1Char('0'));
    // The draws happen in a fixed order: calendar, day offset, then the hour. Adding or moving a
    // draw changes the events that follow for the same seed.
    s.calendar = QStringLiteral("cal-%1").arg(std::uniform_int_distribution<int>(0, calendars - 1)(rng));
    s.title = QStringLiteral("Event %1").arg(s.uid.mid(10));
    s.file = s.uid + QStringLiteral(".ics");
    const QDate today = m.now.date();
    const int days = m.period == 0 ? 93 : m.period == 2 ? 365 : 186;
    for (;;) {
        // Weekly series start up to 120 days back and at most 60 days ahead, so even the shortest
        // window of 93 days reaches their start. Other events spread from 60 days back to 40 days
        // past the window, so some lie outside on either side and must not become tasks.
        const int offset = s.kind == Kind::Weekly ? std::uniform_int_distribution<int>(-120, 60)(rng)
                                                  : std::uniform_int_distribution<int>(-60, days + 40)(rng);
        const QDate day = today.addDays(offset);
        // With period 0 the offsets -32 to -30 and 92 to 94 are drawn again. The loop repeats for
        // this case alone; other kinds leave it on the first pass.
        if (s.kind == Kind::AllDay) {
            // Keep all-day events off the window's edges (an event ending
            // at midnight touches the next day).
            if (std::abs(offset + 31) <= 1 || std::abs(offset - days) <= 1)
                continue;
            s.start = day.startOfDay().toSecsSinceEpoch();
        } else {
            // One-hour events starting between 8:00 and 18:00 local time end by 19:00, so they do
            // not straddle midnight, where the window's edges lie.
            const int hour = std::uniform_int_distribution<int>(8, 18)(rng);
            s.start = QDateTime(day, QTime(hour, 0)).toSecsSinceEpoch();
        }
        break;
    }
    return s;
}

// The calendar's folder must exist already, since QSaveFile does not create directories. gen()
// makes the folders before it writes events.
bool writeSpec(const QString &dir, const Spec &s, int index)
{
    return writeFile(dir + QLatin1Char('/') + s.calendar + QLatin1Char('/') + s.file, icsOf(s, index));
}

int gen(const Options &o)
{
    const QString dir = o.value("out");
    const int n = o.number("events", 5000);
    // At least one calendar, because newSpec() draws from 0 to calendars - 1 and that range must
    // not be empty.
    const int k = std::max(1, o.number("calendars", 3));
    // Status 2 stands for wrong use, 1 for a failure while working. This check runs before
    // anything is written.
    if (dir.isEmpty() || o.value("manifest").isEmpty()) {
        err() << "gen needs --out and --manifest\n";
        return 2;
    }
    Model m;
    m.now = o.now();
    m.period = o.number("period", 0);
    m.frequency = o.number("frequency", 1);
    std::mt19937 rng(quint32(o.number("seed", 7)));
    for (int c = 0; c < k; ++c) {
        const QString folder = dir + QStringLiteral("/cal-%1").arg(c);
        QDir().mkpath(folder);
        // displayname and color are the metadata files of the vdir format, which give a calendar
        // its name and colour.
        writeFile(folder + QStringLiteral("/displayname"),
                  QStringLiteral("Calendar %1\n").arg(c + 1).toUtf8());
        writeFile(folder + QStringLiteral("/color"), QByteArrayLiteral("#3a7bd5\n"));
    }
    for (int i = 0; i < n; ++i) {
        m.specs << newSpec(m, rng, i, n, k);
        if (!writeSpec(dir, m.specs.last(), i)) {
            err() << "cannot write " << m.specs.last().file << "\n";
            return 1;
        }
    }
    // The manifest is derived from the same model that was just saved, so the two describe the
    // same events.
    if (!m.save(dir) || !writeLines(o.value("manifest"), manifestOf(m)))
        return 1;
    out() << QJsonDocument(QJsonObject{{"events", n}, {"pairs", int(manifestOf(m).size())}})
                 .toJson(QJsonDocument::Compact)
          << "\n";
    return 0;
}

// Changes files and model side by side in a fixed order: retitle, delete, add, truncate. Indexes
// from pick() hold only until the spec list changes, so each step picks anew.
int mutate(const Options &o)
{
    const QString dir = o.value("vdir");
    auto model = Model::load(dir);
    if (!model) {
        err() << "no generated model in " << dir << "\n";
        return 2;
    }
    Model &m = *model;
    std::mt19937 rng(quint32(o.number("seed", 11)));
    // Returns up to count random indexes of fitting specs, or fewer when not enough fit. The
    // shuffle covers all candidates even when count is 0, so for a given seed the events chosen
    // for deletion do not depend on how many were retitled.
    auto pick = [&](int count, auto &&fit) {
        QList<qsizetype> chosen;
        QList<qsizetype> candidates;
        for (qsizetype i = 0; i < m.specs.size(); ++i)
            if (fit(m.specs[i]))
                candidates << i;
        std::shuffle(candidates.begin(), candidates.end(), rng);
        for (qsizetype i = 0; i < std::min<qsizetype>(count, candidates.size()); ++i)
            chosen << candidates[i];
        return chosen;
    };
    // Truncated files are left out, because retitling one would write it whole again while the
    // model still calls it cut.
    auto whole = [](const Spec &s) { return !s.cut; };
    for (qsizetype i : pick(o.number("retitle"), whole)) {
        m.specs[i].title += QStringLiteral(" (renamed)");
        writeSpec(dir, m.specs[i], int(i));
    }
    QList<qsizetype> gone = pick(o.number("delete"), whole);
    // Highest index first, since removeAt() shifts what comes after. With 2 and 7 chosen, removing
    // 2 first would leave the second event at 6.
    std::sort(gone.begin(), gone.end(), std::greater<>());
    for (qsizetype i : gone) {
        QFile::remove(dir + QLatin1Char('/') + m.specs[i].calendar + QLatin1Char('/') + m.specs[i].file);
        m.specs.removeAt(i);
    }
    // The model does not store the number of calendars, so the folders cal-0, cal-1 and so on are
    // probed until one is missing.
    int calendars = 0;
    while (QDir(dir + QStringLiteral("/cal-%1").arg(calendars)).exists())
        ++calendars;
    const int added = o.number("add");
    for (int i = 0; i < added; ++i) {
        // The index restarts at 0 with added as the total, so the added events have the mix of
        // kinds on their own, whatever the model already holds.
        m.specs << newSpec(m, rng, i, added, std::max(1, calendars));
        writeSpec(dir, m.specs.last(), int(m.specs.size()));
    }
    // Cut short mid-write: the file's last good contents are gone too, yet
    // its tasks must stay (an unreadable file is never a deleted event).
    for (qsizetype i : pick(o.number("truncate"), whole)) {
        const QString path =
            dir + QLatin1Char('/') + m.specs[i].calendar + QLatin1Char('/') + m.specs[i].file;
        // A plain QFile changes the file in place. Cutting it to half its size removes the closing
        // END lines, which leaves an event that is not complete.
        QFile f(path);
        if (f.open(QIODevice::ReadWrite))
            f.resize(f.size() / 2);
        // The spec is marked and not removed, so manifestOf() below still lists its occurrences.
        m.specs[i].cut = true;
    }
    if (!m.save(dir) || !writeLines(o.value("manifest"), manifestOf(m)))
        return 1;
    return 0;
}

// ---------------------------------------------------------------- the sync

// Counts what the calendar layer writes.
class CountingFileSystem : public VdirFileSystem
{
public:
    // Attempts are counted before the base class runs, so a write that fails counts as well.
    // Writes, removals and moves share this one counter.
    int writes = 0;
    bool writeAtomically(const QString &path, const QByteArray &bytes, FileStat *newStat,
                         QString *error) override
    {
        ++writes;
        return VdirFileSystem::writeAtomically(path, bytes, newStat, error);
    }
    bool removeFile(const QString &path, QString *error) override
    {
        ++writes;
        return VdirFileSystem::removeFile(path, error);
    }
    bool moveFile(const QString &from, const QString &to, FileStat *newStat, QString *error) override
    {
        ++writes;
        return VdirFileSystem::moveFile(from, to, newStat, error);
    }
};

// A calendar folder whose disk fills up on demand: every write then fails
// as a full disk does, and nothing is written.
class FillingFileSystem : public VdirFileSystem
{
public:
    // Switched by the script lines "full on" and "full off" in edit(). It acts on
    // writeAtomically() alone; removals and moves go to the base class as usual.
    bool full = false;
    bool writeAtomically(const QString &path, const QByteArray &bytes, FileStat *newStat,
                         QString *error) override
    {
        if (full) {
            // The caller may pass no error pointer. The base class is not called in this case, so
            // the target file and newStat stay untouched.
            if (error)
                *error = QStringLiteral("Cannot write %1: No space left on device").arg(path);
            return false;
        }
        return VdirFileSystem::writeAtomically(path, bytes, newStat, error);
    }
};

// Global because the SQLite callback is a plain function that gets no context here. One process
// runs one command, so it needs no reset.
int statementCount = 0;

// Has the signature sqlite3_trace_v2() asks for. It is registered for SQLITE_TRACE_STMT, so it
// runs as a statement starts.
int countStatement(unsigned, void *, void *, void *)
{
    ++statementCount;
    return 0;
}

// A private sandbox: the store file is copied in and, once saved, back.
class Sandbox
{
public:
    bool open(const QString &storeFile)
    {
        m_storeFile = storeFile;
        // The environment has to be changed before the defaults are reloaded and the store's path
        // is asked for, so that both lie in the temporary folder and not in the user's own data.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.path() + QStringLiteral("/data")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path() + QStringLiteral("/config")));
        // A value inherited from the calling shell must not reach this run.
        qunsetenv("QUILLMATE_CLOUD_DIR");
        UserDefaults::standard().reload();
        UserDefaults::standard().clear();
        QDir().mkpath(FileManager::appFolderURL());
        // A store file that does not exist is no error: the run starts without one, as a first
        // sync does. If it exists but cannot be copied, open() fails rather than going on with an
        // empty store.
        if (QFile::exists(storeFile) && !QFile::copy(storeFile, StoreStacks::userStorePath()))
            return false;
        return StoreStacks::managedObjectContext() != nullptr;
    }
    // The stores are closed before the file is read, so the copy is taken after the last access
    // through them. The caller's file changes here and nowhere else; a command that returns early
    // leaves it as it was.
    bool close()
    {
        StoreStacks::closeAll();
        QFile f(StoreStacks::userStorePath());
        return f.open(QIODevice::ReadOnly) && writeFile(m_storeFile, f.readAll());
    }

private:
    // QTemporaryDir deletes the folder with its contents when the Sandbox goes out of scope.
    QTemporaryDir m_dir;
    QString m_storeFile;
};

int sync(const Options &o)
{
    const QString vdir = QDir(o.value("vdir")).absolutePath();
    Sandbox box;
    if (!box.open(o.value("store"))) {
        err() << "cannot open the store " << o.value("store") << "\n";
        return 1;
    }
    // The sync must see the same now as gen did, since window, horizon and end of today all follow
    // from it. The same holds for the period and frequency set below: values other than gen's lead
    // to tasks that do not match the manifest.
    Clock::setFixed(o.now());
    CloudDefaults::shared().setValue(QStringLiteral("SyncPeriodType"), o.number("period", 0));
    CloudDefaults::shared().setValue(QStringLiteral("FrequencyCalendarPeriod"), o.number("frequency", 1));
    // Declared before events so that it is destroyed after it: the event store holds a pointer to
    // this object.
    CountingFileSystem files;
    std::shared_ptr<VdirEventStore> events;
    // Keeps a second reference to the store it makes, so that its parse count can be read at the
    // end. The lambda refers to locals of sync(), so it must not be called after this function
    // returns.
    CalendarEvent::setEventStoreFactory([&] {
        events = std::make_shared<VdirEventStore>(vdir, &files);
        return events;
    });
    CalendarEvent::installSystemCalendar();
    // The store layer puts its questions about calendars through these hooks. They are answered by
    // the calendar layer and are in place before the first sync.
    StoreHooks::chosenCalendarIdentifiers = [] { return CalendarEvent::chosenIdentifierTexts(); };
    StoreHooks::hasCalendarAccess = [] { return CalendarEvent::hasAccesToCalendar(); };
    StoreHooks::hasAppleCalendarAccess = [] { return CalendarEvent::hasAccesToAppleCalendar(); };
    StoreHooks::eventExists = [](const QString &uid) { return CalendarEvent::eventExists(uid); };

    ObjectStore *store = StoreStacks::managedObjectContext();
    sqlite3 *db = ObjectStoreTestAccess::handle(*store);
    QElapsedTimer timer;
    timer.start();
    // Tracing starts after the store is open, so statements run while opening it are not counted.
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, countStatement, nullptr);
    // SQLite counts changed rows from the opening of the connection, so the difference of two
    // readings gives the rows of this sync.
    const sqlite3_int64 changesBefore = sqlite3_total_changes64(db);
    CalendarEvent::refreshSourcesIfNecessary();
    CalendarEvent::handleChangedCalendars();
    // The choice has to come before the sync, which works on chosen calendars. All are chosen
    // because the manifest covers the events of every generated calendar.
    CalendarEvent::saveChosenCalendars(CalendarEvent::getAllCalendars());
    CalendarEvent::syncCalendarToAppWithTask(nullptr);
    // Saving is part of the measured stretch, so the rows, statements and time it takes are in the
    // counters.
    if (StoreError e = DBWorker::saveContext(); e.failed()) {
        err() << "save failed: " << e.message << "\n";
        return 1;
    }
    const qint64 ms = timer.elapsed();
    const sqlite3_int64 rows = sqlite3_total_changes64(db) - changesBefore;
    // Tracing ends before the tasks are counted; otherwise the query on the next line would add to
    // the statements reported.
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
    const int tasks = int(store->all<EntityTask>().size());
    CalendarEvent::reset();
    // The store pointer must not be used from here on, as close() closes the stores. That is why
    // the tasks were counted above.
    if (!box.close())
        return 1;
    // The events pointer is null if the factory was not called; the parse count is then 0.
    out() << QJsonDocument(QJsonObject{{"parses", events ? events->parseCount() : 0},
                                       {"filesWritten", files.writes},
                                       {"rowsWritten", double(rows)},
                                       {"statements", statementCount},
                                       {"tasks", tasks},
                                       {"ms", double(ms)}})
                 .toJson(QJsonDocument::Compact)
          << "\n";
    return 0;
}

// ---------------------------------------------------------------- edits

// The app's writes from the task side: each script line edits tasks made by
// a sync through the calendar bridge, as the task services do, and the
// model learns what the calendar must hold afterwards.
//   retime N     N single events' tasks move 90 minutes later (all future)
//   done N       N single tasks marked Done (their events go)
//   delete N     N single tasks deleted (their events go)
//   thisonly N   N series: the first task retitled and moved 30 minutes,
//                "Save This Task Only" (a single event of its own)
//   future N     N series: the second task retitled, "Save All Future Tasks"
//   beyond N     N new tasks beyond the window saved three times (one event
//                each), then marked Done there (no event)
//   full on|off  the calendar folder's disk full (every file write fails) or not
//   inbound      the activation's inbound sync
// It prints the edits, the tasks still waiting for their event to be written
// and how often a failed write was told.
int edit(const Options &o)
{
    // Script lines run in order, and each changes tasks through the calendar bridge, enters the
    // expected result in the model and then saves the store. The model goes to disk at the end, so
    // a run that fails midway leaves the saved model as it was.
    const QString vdir = QDir(o.value("vdir")).absolutePath();
    auto model = Model::load(vdir);
    if (!model) {
        err() << "no generated model in " << vdir << "\n";
        return 2;
    }
    Model &m = *model;
    const Window w = windowOf(m);
    Sandbox box;
    if (!box.open(o.value("store"))) {
        err() << "cannot open the store " << o.value("store") << "\n";
        return 1;
    }
    // now, period and frequency come from the model rather than from options, so the edits run
    // under the same window the manifest is computed for.
    Clock::setFixed(m.now);
    CloudDefaults::shared().setValue(QStringLiteral("SyncPeriodType"), m.period);
    CloudDefaults::shared().setValue(QStringLiteral("FrequencyCalendarPeriod"), m.frequency);
    FillingFileSystem files;
    CalendarEvent::setEventStoreFactory([&] { return std::make_shared<VdirEventStore>(vdir, &files); });
    CalendarEvent::installSystemCalendar();
    StoreHooks::chosenCalendarIdentifiers = [] { return CalendarEvent::chosenIdentifierTexts(); };
    StoreHooks::hasCalendarAccess = [] { return CalendarEvent::hasAccesToCalendar(); };
    StoreHooks::hasAppleCalendarAccess = [] { return CalendarEvent::hasAccesToAppleCalendar(); };
    StoreHooks::eventExists = [](const QString &uid) { return CalendarEvent::eventExists(uid); };
    int told = 0;
    // The callback refers to the local counter, so it is taken out again before edit() finishes.
    CalendarWritePending::writeFailed = [&](const QString &title, const QString &detail) {
        ++told;
        err() << title << (detail.isEmpty() ? QString() : QStringLiteral(" ") + detail) << "\n";
    };
    CalendarEvent::refreshSourcesIfNecessary();
    CalendarEvent::saveChosenCalendars(CalendarEvent::getAllCalendars());
    ObjectStore *store = StoreStacks::managedObjectContext();

    // UIDs edited in this run. They keep a later script line from editing the same event a second
    // time, which would mix two expectations.
    QSet<QString> touched;
    // Tasks deleted but not yet saved may still be found by their UID, so they are filtered out
    // here. The order of the query is kept: "thisonly" takes the first task, "future" the second.
    auto tasksOf = [](const QString &uid) {
        std::vector<EntityTask *> found;
        for (EntityTask *t : DBWorker::getAllTasksWithCalendarID(uid))
            if (!t->isDeleted())
                found.push_back(t);
        return found;
    };
    // Specs of a kind with tasks to edit, in model order, each once.
    auto pick = [&](int count, Kind kind, size_t tasksNeeded, qint64 room) {
        QList<qsizetype> chosen;
        // Goes through the model in order without chance, so a script gives the same edits each
        // time. It can return fewer than count when too few events fit.
        for (qsizetype i = 0; i < m.specs.size() && chosen.size() < count; ++i) {
            const Spec &s = m.specs[i];
            // Series that were ended or have skipped starts are passed over too. These marks are
            // in the saved model, so this also covers edits from earlier runs, which touched does
            // not know.
            if (s.kind != kind || s.cut || touched.contains(s.uid) || s.until || !s.skipped.isEmpty())
                continue;
            // The event must lie in the window before and after the edit. For "retime" room is
            // 5400 + 3600 = 9000 seconds: the move of 90 minutes plus the event's hour.
            if (kind == Kind::Timed && (s.start < w.start || s.start + room > w.end))
                continue;
            if (tasksOf(s.uid).size() < tasksNeeded)
                continue;
            touched.insert(s.uid);
            chosen << i;
        }
        return chosen;
    };
    // Opens a new store on the folder each time, so the count reflects what was written to disk
    // and not what the bridge holds in memory.
    auto eventFiles = [&](const QString &uid) {
        VdirEventStore fresh(vdir);
        fresh.refresh();
        return int(fresh.eventsWithExternalIdentifier(uid).size());
    };

    int edits = 0;
    for (const QString &line : readLines(o.value("script"))) {
        const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty() || words.first().startsWith(QLatin1Char('#')))
            continue;
        const QString command = words.first();
        // A missing or non-numeric word gives 0, so such a line edits nothing. For "full" the word
        // is on or off and this number goes unused.
        const int count = words.value(1).toInt();
        QList<qsizetype> gone;
        if (command == QLatin1String("retime")) {
            for (qsizetype i : pick(count, Kind::Timed, 1, 5400 + 3600)) {
                EntityTask *t = tasksOf(m.specs[i].uid).front();
                // The bridge needs the start from before the edit as well as the changed task, so
                // it is read before the task is altered.
                const QDateTime former = t->startDate();
                // Start and due date move by the same 5400 seconds, so the event keeps its hour:
                // 10:00 to 11:00 becomes 11:30 to 12:30. The model's start is moved likewise
                // below.
                t->setStartDate(former.addSecs(5400));
                t->setDueDate(t->dueDate().addSecs(5400));
                CalendarEvent::initEventCalendarFromTask(t, RepeatSpan::FutureEvents, former, false);
                m.specs[i].start += 5400;
                ++edits;
            }
        } else if (command == QLatin1String("done") || command == QLatin1String("delete")) {
            const bool done = command == QLatin1String("done");
            for (qsizetype i : pick(count, Kind::Timed, 1, 3600)) {
                EntityTask *t = tasksOf(m.specs[i].uid).front();
                if (done) {
                    t->setStatus(TaskStatus::Done);
                    CalendarEvent::removeEventCalendarFromTask(t, RepeatSpan::FutureEvents, false);
                } else {
                    CalendarEvent::removeEventCalendarFromTask(t, RepeatSpan::ThisEvent, true);
                }
                // Removal from the model waits until the loop is over, because the indexes
                // returned by pick() must stay valid in it.
                gone << i;
                ++edits;
            }
        } else if (command == QLatin1String("thisonly")) {
            for (qsizetype i : pick(count, Kind::Weekly, 1, 0)) {
                EntityTask *t = tasksOf(m.specs[i].uid).front();
                const QDateTime former = t->startDate();
                t->setTitle(t->title() + QStringLiteral(" (this only)"));
                t->setStartDate(former.addSecs(1800));
                t->setDueDate(t->dueDate().addSecs(1800));
                CalendarEvent::initEventCalendarFromTask(t, RepeatSpan::ThisEvent, former, true);
                // The series loses the start the instance had before the move. For an instance at
                // 10:00 the model skips 10:00 in the series and expects a single event at 10:30.
                m.specs[i].skipped << former.toSecsSinceEpoch();
                // A copy, not a reference, because appending to m.specs may move its elements. It
                // takes over the calendar and drops what belongs to the series: kind, file and
                // skipped starts.
                Spec single = m.specs[i];
                single.kind = Kind::Timed;
                // Read after the bridge call: the model expects the detached event under the UID
                // the task carries by then.
                single.uid = t->calendarID();
                single.start = former.toSecsSinceEpoch() + 1800;
                single.title = t->title();
                single.file.clear();
                single.skipped.clear();
                touched.insert(single.uid);
                m.specs << single;
                ++edits;
            }
        } else if (command == QLatin1String("future")) {
            for (qsizetype i : pick(count, Kind::Weekly, 2, 0)) {
                // The second task exists because pick() asked for two. Taking the second leaves at
                // least one instance in the old series.
                EntityTask *t = tasksOf(m.specs[i].uid)[1];
                const QDateTime former = t->startDate();
                t->setTitle(t->title() + QStringLiteral(" (from here)"));
                CalendarEvent::initEventCalendarFromTask(t, RepeatSpan::FutureEvents, former, true);
                // The old series ends just before this start and the new one begins at it, so the
                // instance is neither lost nor doubled. With the second task on 11 March, the old
                // series keeps the starts before that day and the new one holds 11 March, 18 March
                // and so on.
                m.specs[i].until = former.toSecsSinceEpoch();
                Spec later = m.specs[i];
                later.uid = t->calendarID();
                later.start = former.toSecsSinceEpoch();
                later.title = t->title();
                // The copy was made after the old series got its end, so that end has to be
                // cleared for the new, open series.
                later.until = 0;
                later.file.clear();
                touched.insert(later.uid);
                m.specs << later;
                ++edits;
            }
        } else if (command == QLatin1String("beyond")) {
            const QList<SystemCalendar> calendars = CalendarEvent::getAllAccessCalendars();
            if (calendars.isEmpty())
                return 1;
            for (int n = 0; n < count; ++n) {
                auto *t = store->create<EntityTask>();
                // At least 30 days past the window's end, so the model gets no spec for these
                // tasks: neither the manifest nor the expected occurrences would list them.
                const QDateTime start = QDateTime::fromSecsSinceEpoch(w.end).addDays(30 + n);
                t->setTitle(QStringLiteral("Beyond %1").arg(n));
                t->setType(TaskType::Appointment);
                t->setStartDate(start);
                t->setDueDate(start.addSecs(3600));
                t->setTypeCalendarID(CalendarEvent::identifierOfCalendar(calendars.first()));
                for (int save = 0; save < 3; ++save) {
                    // The details differ on each save, so the second and third save carry a real
                    // change and must update the event made by the first.
                    t->setDetails(QStringLiteral("save %1").arg(save));
                    CalendarEvent::initEventCalendarFromTask(t, RepeatSpan::FutureEvents, start, false);
                }
                // Kept as a copy, since the task's own calendar ID is expected to be empty after
                // the removal below, and the search for leftover events still needs it.
                const QString uid = t->calendarID();
                if (uid.isEmpty() || eventFiles(uid) != 1) {
                    err() << "beyond: " << eventFiles(uid) << " events for one task\n";
                    return 1;
                }
                t->setStatus(TaskStatus::Done);
                CalendarEvent::removeEventCalendarFromTask(t, RepeatSpan::FutureEvents, false);
                if (eventFiles(uid) != 0 || !t->calendarID().isEmpty()) {
                    err() << "beyond: the event of a Done task stayed\n";
                    return 1;
                }
                ++edits;
            }
        } else if (command == QLatin1String("full")) {
            files.full = words.value(1) == QLatin1String("on");
        } else if (command == QLatin1String("inbound")) {
            // The activation's sync (the writes waiting go first).
            CalendarEvent::refreshSourcesIfNecessary();
            CalendarEvent::syncCalendarToAppWithTask(nullptr);
        } else {
            err() << "unknown edit " << command << "\n";
            return 2;
        }
        // Highest index first, as in mutate(), so that earlier removals do not shift the later
        // ones.
        std::sort(gone.begin(), gone.end(), std::greater<>());
        for (qsizetype i : gone)
            m.specs.removeAt(i);
        // Saved after each script line that is not blank or a comment, so the next line starts
        // from stored tasks.
        if (StoreError e = DBWorker::saveContext(); e.failed()) {
            err() << "save failed: " << e.message << "\n";
            return 1;
        }
    }
    // Taken before the reset and the closing of the store, since it asks for tasks that live in
    // that store.
    const int pending = int(CalendarWritePending::pendingTasks().size());
    CalendarWritePending::writeFailed = nullptr;
    CalendarEvent::reset();
    // The store is copied back first; if that fails, the model is not saved either and keeps
    // describing the state before the edits.
    if (!box.close() || !m.save(vdir))
        return 1;
    if (!o.value("manifest").isEmpty() && !writeLines(o.value("manifest"), manifestOf(m)))
        return 1;
    out() << QJsonDocument(QJsonObject{{"edits", edits}, {"pending", pending}, {"told", told}})
                 .toJson(QJsonDocument::Compact)
          << "\n";
    return 0;
}

// What the calendar holds, read by our reader: one UID per file (overrides
// share their master's) and every occurrence in the window as the model says.
int verifyVdir(const Options &o)
{
    const QString vdir = QDir(o.value("vdir")).absolutePath();
    auto model = Model::load(vdir);
    if (!model) {
        err() << "no generated model in " << vdir << "\n";
        return 2;
    }
    const Window w = windowOf(*model);
    // Reads the folder directly, without sandbox or task store, so this check is about the
    // calendar files alone.
    VdirEventStore events(vdir);
    events.refresh();
    QStringList calendars;
    for (const SystemCalendar &c : events.calendars())
        calendars << c.identifier;
    // Both directions are needed: one finds files with several UIDs, the other UIDs spread over
    // several files. The keys include the calendar, because two calendars may use the same file
    // name. Sets make a master and its overrides count once.
    QHash<QString, QSet<QString>> uidsOfFile;
    QHash<QString, QSet<QString>> filesOfUid;
    for (const QString &c : calendars)
        for (const Event &e : events.storedEvents(c)) {
            uidsOfFile[c + QLatin1Char('/') + e.fileName].insert(e.uid);
            filesOfUid[e.uid].insert(c + QLatin1Char('/') + e.fileName);
        }
    int shared = 0, split = 0;
    for (auto it = uidsOfFile.constBegin(); it != uidsOfFile.constEnd(); ++it)
        if (it->size() != 1) {
            ++shared;
            err() << "several UIDs in " << it.key() << "\n";
        }
    for (auto it = filesOfUid.constBegin(); it != filesOfUid.constEnd(); ++it)
        if (it->size() != 1) {
            ++split;
            err() << "one UID in several files: " << it.key() << "\n";
        }
    QStringList found;
    // Here the reader expands the series itself, and the result is held against the model's own
    // arithmetic from occurrencesOf().
    for (const Event &e : events.events(QDateTime::fromSecsSinceEpoch(w.start),
                                        QDateTime::fromSecsSinceEpoch(w.end), calendars))
        found << e.uid + QLatin1Char('\t') + utc(e.start.toSecsSinceEpoch());
    found.sort();
    const QStringList expected = occurrencesOf(*model);
    const QSet<QString> want(expected.begin(), expected.end());
    const QSet<QString> have(found.begin(), found.end());
    int missing = 0, extra = 0;
    // The counter rises for each missing pair, but only the first 20 are printed, so the total
    // stays right while the output stays short. The next loop does the same for extra pairs.
    for (const QString &p : expected)
        if (!have.contains(p) && ++missing <= 20)
            err() << "missing " << p << "\n";
    for (const QString &p : found)
        if (!want.contains(p) && ++extra <= 20)
            err() << "extra " << p << "\n";
    if (!o.value("pairs").isEmpty())
        writeLines(o.value("pairs"), expected);
    out() << QJsonDocument(QJsonObject{{"occurrences", int(found.size())},
                                       {"expected", int(expected.size())},
                                       {"missing", missing},
                                       {"extra", extra},
                                       {"filesWithSeveralUids", shared},
                                       {"uidsInSeveralFiles", split}})
                 .toJson(QJsonDocument::Compact)
          << "\n";
    // Comparing the sizes catches a pair that occurs twice, which the sets hide: with 100 expected
    // and 101 found, one of them doubled, nothing is missing or extra, yet the check fails.
    return missing == 0 && extra == 0 && shared == 0 && split == 0 && found.size() == expected.size() ? 0 : 1;
}

// ---------------------------------------------------------------- checks

QStringList taskPairs(const QString &storeFile, QStringList *dump)
{
    // Works on a sandbox copy. A store that cannot be opened gives no pairs, which verify() then
    // reports as missing tasks.
    Sandbox box;
    QStringList pairs;
    if (!box.open(storeFile))
        return pairs;
    for (EntityTask *t : StoreStacks::managedObjectContext()->all<EntityTask>()) {
        // Tasks without a calendar ID do not come from an event, so the manifest says nothing
        // about them.
        if (t->calendarID().isEmpty())
            continue;
        // A task without a start is placed at its due date.
        const QDateTime start = t->startDate().isValid() ? t->startDate() : t->dueDate();
        pairs << t->calendarID() + QLatin1Char('\t') + utc(start.toSecsSinceEpoch());
        if (dump)
            *dump << QStringList{t->calendarID(),
                                 utc(start.toSecsSinceEpoch()),
                                 t->dueDate().isValid() ? utc(t->dueDate().toSecsSinceEpoch()) : QString(),
                                 t->title(),
                                 QString::number(storedNumber(t->type())),
                                 t->repeat(),
                                 t->typeCalendarID(),
                                 t->alert().isValid() ? utc(t->alert().toSecsSinceEpoch()) : QString()}
                         .join(QLatin1Char('|'));
    }
    box.close();
    pairs.sort();
    if (dump)
        dump->sort();
    return pairs;
}

int verify(const Options &o)
{
    const QStringList expected = readLines(o.value("expect"));
    const QStringList found = taskPairs(o.value("store"), nullptr);
    QStringList missing, extra, twice;
    // Counting instead of a set shows pairs for which more than one task exists. These are
    // reported as twice, not as extra.
    QHash<QString, int> counts;
    for (const QString &p : found)
        ++counts[p];
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        if (it.value() > 1)
            twice << it.key();
    const QSet<QString> want(expected.begin(), expected.end());
    for (const QString &p : expected)
        if (!counts.contains(p))
            missing << p;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        if (!want.contains(it.key()))
            extra << it.key();
    const std::pair<const char *, QStringList *> lists[] = {
        {"missing", &missing}, {"extra", &extra}, {"twice", &twice}};
    for (const auto &[label, list] : lists) {
        // The hash yields its keys in no fixed order, so the lists are sorted before the first 20
        // of each are printed. The JSON below gives the full totals.
        list->sort();
        for (const QString &p : list->mid(0, 20))
            err() << label << " " << p << "\n";
    }
    out() << QJsonDocument(QJsonObject{{"expected", int(expected.size())},
                                       {"tasks", int(found.size())},
                                       {"missing", int(missing.size())},
                                       {"extra", int(extra.size())},
                                       {"twice", int(twice.size())}})
                 .toJson(QJsonDocument::Compact)
          << "\n";
    // An empty expectation fails as well, so an unreadable or empty --expect file cannot pass for
    // a match with an empty store.
    return missing.isEmpty() && extra.isEmpty() && twice.isEmpty() && !expected.isEmpty() ? 0 : 1;
}

int dump(const Options &o)
{
    const QString what = o.positional.value(1);
    if (what == QLatin1String("tasks")) {
        QStringList lines;
        taskPairs(o.value("store"), &lines);
        for (const QString &l : lines)
            out() << l << "\n";
        return 0;
    }
    if (what == QLatin1String("vdir")) {
        const QDir root(o.value("vdir"));
        QStringList lines;
        // Folders and files are listed by name, so two folders with the same contents give the
        // same text and a plain diff shows what changed.
        for (const QString &folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            for (const QString &name : QDir(root.filePath(folder)).entryList(QDir::Files, QDir::Name)) {
                QFile f(root.filePath(folder + QLatin1Char('/') + name));
                if (!f.open(QIODevice::ReadOnly))
                    continue;
                // One line per file, such as "cal-0/name.ics" followed by the SHA-256 of its
                // bytes, so a changed byte shows without printing the contents.
                lines << folder + QLatin1Char('/') + name + QLatin1Char(' ') +
                             QString::fromLatin1(
                                 QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
            }
        for (const QString &l : lines)
            out() << l << "\n";
        return 0;
    }
    err() << "dump tasks|vdir\n";
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Qt uses these names when it builds per-application paths, so they are set before a command
    // looks one up.
    QCoreApplication::setApplicationName(QStringLiteral("Quillmate"));
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmate"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));
    const Options o = parse(QCoreApplication::arguments().mid(1));
    const QString command = o.positional.value(0);
    // Stays 2 for an unknown or missing command, the same status the commands give for wrong use.
    // 0 means success and 1 a failed step or check.
    int status = 2;
    if (command == QLatin1String("gen"))
        status = gen(o);
    else if (command == QLatin1String("sync"))
        status = sync(o);
    else if (command == QLatin1String("mutate"))
        status = mutate(o);
    else if (command == QLatin1String("verify"))
        status = verify(o);
    else if (command == QLatin1String("dump"))
        status = dump(o);
    else if (command == QLatin1String("edit"))
        status = edit(o);
    else if (command == QLatin1String("verify-vdir"))
        status = verifyVdir(o);
    else
        err() << "usage: qm-synccheck gen|sync|mutate|verify|dump|edit|verify-vdir ... (see the source's "
                 "head)\n";
    // Both streams buffer, so they are flushed here, where every command that returns passes
    // through.
    out().flush();
    err().flush();
    return status;
}
