// Every road that changes a calendar task, through the app's own calls,
// against everything another program may do to the event's file, at every
// moment the change may be written, in a folder holding the event once,
// the same UID in a second calendar, or a sync tool's conflict copy beside
// it; each change then taken back by Undo, and made again by Redo.
// Whatever happens, the folder gives the other program's occurrences with
// the user's change made over them (or, where the change no longer fits,
// theirs alone and the user told), no EXDATE excludes nothing, nothing
// stands twice or comes back, and the store's tasks are what a fresh read
// of the folder gives. The expected occurrences are worked out here from a
// fresh read of the other program's text, never by the app's writer.

#include "../calendar_sync/FaultyDisk.h"
#include "../calendar_sync/VdirSyncFixture.h"

#include "calendar_sync/CalendarFileUndo.h"
#include "calendar_sync/CalendarReplay.h"
#include "calendar_sync/CalendarWritePending.h"
#include "model/QMTask.h"
#include "model/TaskManager.h"
#include "platform/Alert.h"
#include "platform/Clock.h"
#include "platform/calendar/IcalEventFile.h"
#include "platform/objectstore/StoreUndoLog.h"
#include "store/CloudDefaults.h"
#include "store/EntityCategory.h"
#include "support/LibicalListing.h"
#include "tasks/table/TaskContextMenu.h"
#include "tasks/table/TaskRowDelegate.h"

#include <QLockFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <unistd.h>

namespace calendar_roads_table
{
namespace
{
const QByteArray kHead = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//Sync//EN\r\n";

// "Gym": weekly from Wednesday 9 December 2026 10:00Z, ten of them, 30
// December excluded.
const QByteArray kGym = kHead + "BEGIN:VEVENT\r\nUID:gym\r\nDTSTAMP:20261201T080000Z\r\nSUMMARY:Gym\r\n"
                                "DTSTART:20261209T100000Z\r\nDTEND:20261209T110000Z\r\n"
                                "RRULE:FREQ=WEEKLY;COUNT=10\r\nEXDATE:20261230T100000Z\r\n"
                                "END:VEVENT\r\nEND:VCALENDAR\r\n";
const QDate kEdited(2026, 12, 16);
constexpr char kChild[] = "QM_TEST_CALENDAR_ROADS_KILLED";
const QDateTime kEditedStart(kEdited, QTime(10, 0), Qt::UTC);

// The table's known open faults: one row key a line (road | when | act |
// layout | column), each group under a comment saying what is wrong. A
// listed row that fails is reported and let be; a listed row that passes
// fails its entry, so the list only shrinks as the faults are mended.
// QM_CALENDAR_ROADS_KNOWN_FAULTS_OUT names a file each entry writes its
// failing rows into (merged with the other entries', which may run at the
// same time): a run of the table with it set regenerates the list.
constexpr char kKnownFaultsOut[] = "QM_CALENDAR_ROADS_KNOWN_FAULTS_OUT";

using FaultGroups = std::map<std::string, std::set<std::string>>; // comment -> row keys

FaultGroups readFaults(const QString &path, bool *found = nullptr)
{
    FaultGroups out;
    QFile f(path);
    if (found)
        *found = f.open(QIODevice::ReadOnly | QIODevice::Text);
    else
        std::ignore = f.open(QIODevice::ReadOnly | QIODevice::Text);
    std::string comment;
    for (const QByteArray &raw : f.readAll().split('\n')) {
        const std::string line = raw.trimmed().toStdString();
        if (line.empty())
            continue;
        if (line[0] == '#')
            comment = QByteArray::fromStdString(line.substr(1)).trimmed().toStdString();
        else
            out[comment].insert(line);
    }
    return out;
}

std::set<std::string> keysOf(const FaultGroups &groups)
{
    std::set<std::string> out;
    for (const auto &[comment, keys] : groups)
        out.insert(keys.begin(), keys.end());
    return out;
}

// This entry's failing rows into the list at path, in place of what the
// list held for the entry before; other entries' rows stay.
bool writeFaults(const QString &path, const std::string &entry, const FaultGroups &entrys)
{
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.lock())
        return false;
    FaultGroups all = readFaults(path);
    for (auto it = all.begin(); it != all.end();) {
        std::erase_if(it->second, [&](const std::string &key) { return key.starts_with(entry); });
        it = it->second.empty() ? all.erase(it) : std::next(it);
    }
    for (const auto &[comment, keys] : entrys)
        all[comment].insert(keys.begin(), keys.end());
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    out.write("# Rows of CalendarRoadsTableTest that fail today, each group under what is\n"
              "# wrong with it (its first failed check). Regenerate by running the table\n"
              "# with QM_CALENDAR_ROADS_KNOWN_FAULTS_OUT naming a file; a row that passes\n"
              "# must come off.\n");
    for (const auto &[comment, keys] : all) {
        out.write("\n# " + QByteArray::fromStdString(comment) + '\n');
        for (const std::string &key : keys)
            out.write(QByteArray::fromStdString(key) + '\n');
    }
    return out.commit();
}

// One line of what a failed check saw, short enough to head a group.
std::string faultLine(const char *check, const QString &expected, const QString &seen)
{
    QString line =
        QStringLiteral("%1: expected %2; seen %3").arg(QString::fromUtf8(check), expected, seen).simplified();
    if (line.size() > 200)
        line = line.left(199) + QChar(0x2026);
    return line.toStdString();
}

// What another program does to the user's file.
enum class Act { None, SameBytes, PlaceAdded, SeriesMoved, EndedEarly, Overridden, Renamed, Deleted };
const Act kActs[] = {Act::None,       Act::SameBytes,  Act::PlaceAdded, Act::SeriesMoved,
                     Act::EndedEarly, Act::Overridden, Act::Renamed,    Act::Deleted};

const char *nameOf(Act a)
{
    switch (a) {
    case Act::None:
        return "nothing";
    case Act::SameBytes:
        return "the same bytes again";
    case Act::PlaceAdded:
        return "a place added";
    case Act::SeriesMoved:
        return "the series moved to 11:00";
    case Act::EndedEarly:
        return "the series ended early";
    case Act::Overridden:
        return "a later occurrence overridden";
    case Act::Renamed:
        return "the file renamed";
    case Act::Deleted:
        return "the file deleted";
    }
    return "";
}

// Their text for the user's file (nothing: the file goes).
std::optional<QByteArray> theirText(Act a, QByteArray text)
{
    switch (a) {
    case Act::None:
    case Act::SameBytes:
    case Act::Renamed:
        return text;
    case Act::PlaceAdded:
        return text.replace("SUMMARY:Gym\r\n", "SUMMARY:Gym\r\nLOCATION:Hall B\r\n");
    case Act::SeriesMoved:
        return text.replace("DTSTART:20261209T100000Z", "DTSTART:20261209T110000Z")
            .replace("DTEND:20261209T110000Z", "DTEND:20261209T120000Z")
            .replace("EXDATE:20261230T100000Z", "EXDATE:20261230T110000Z");
    case Act::EndedEarly:
        return text.replace("COUNT=10", "COUNT=4");
    case Act::Overridden:
        return text.replace("END:VCALENDAR\r\n", "BEGIN:VEVENT\r\nUID:gym\r\nDTSTAMP:20261201T090000Z\r\n"
                                                 "RECURRENCE-ID:20261223T100000Z\r\nSUMMARY:Gym\r\n"
                                                 "DTSTART:20261223T150000Z\r\nDTEND:20261223T160000Z\r\n"
                                                 "DESCRIPTION:Late today\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    case Act::Deleted:
        return std::nullopt;
    }
    return text;
}

// When the change is written.
enum class When { AtOnce, NextActivation, NextLaunch, KilledAfterPlan, RewrittenBeforeRename };
const When kWhens[] = {When::AtOnce, When::NextActivation, When::NextLaunch, When::KilledAfterPlan,
                       When::RewrittenBeforeRename};

const char *nameOf(When w)
{
    switch (w) {
    case When::AtOnce:
        return "written at once";
    case When::NextActivation:
        return "waiting, written at the next activation";
    case When::NextLaunch:
        return "waiting, written at the next launch";
    case When::KilledAfterPlan:
        return "killed after the plan, finished at the next launch";
    case When::RewrittenBeforeRename:
        return "the file rewritten between plan and rename";
    }
    return "";
}

// Where the UID stands besides the user's file.
enum class Layout { OneFile, TwoCalendars, ConflictCopy };
const Layout kLayouts[] = {Layout::OneFile, Layout::TwoCalendars, Layout::ConflictCopy};

const char *nameOf(Layout l)
{
    switch (l) {
    case Layout::OneFile:
        return "one file";
    case Layout::TwoCalendars:
        return "one UID in two calendars";
    case Layout::ConflictCopy:
        return "a conflict copy beside it";
    }
    return "";
}

// The user's change of the 16 December occurrence, through its road.
enum class Intent { Rename, Move, Remove, RemoveFuture, None };
struct Road {
    const char *name;
    const char *test;
    const char *answer; // the series question's answer
    Intent intent;
    RepeatSpan span;
};
const Road kRoads[] = {
    {"the panel's Done, renamed, \"Save This Task Only\"", "PanelSaveThisTaskOnly", "Save This Task Only",
     Intent::Rename, RepeatSpan::ThisEvent},
    {"the panel's Done, renamed, \"Save All Future Tasks\"", "PanelSaveAllFutureTasks",
     "Save All Future Tasks", Intent::Rename, RepeatSpan::FutureEvents},
    {"a drag two hours later, \"Save This Task Only\"", "DragSaveThisTaskOnly", "Save This Task Only",
     Intent::Move, RepeatSpan::ThisEvent},
    {"a drag two hours later, \"Save All Future Tasks\"", "DragSaveAllFutureTasks", "Save All Future Tasks",
     Intent::Move, RepeatSpan::FutureEvents},
    {"the list's menu, Priority", "MenuPriority", "Save This Task Only", Intent::None, RepeatSpan::ThisEvent},
    {"the list's menu, Category", "MenuCategory", "Save All Future Tasks", Intent::None,
     RepeatSpan::FutureEvents},
    {"the list's menu, Status", "MenuStatus", "Save This Task Only", Intent::None, RepeatSpan::ThisEvent},
    {"the list's rename", "ListRename", "Save All Future Tasks", Intent::Rename, RepeatSpan::FutureEvents},
    {"the check box", "CheckBox", "Save This Task Only", Intent::Remove, RepeatSpan::ThisEvent},
    {"\"Delete This Task Only\"", "DeleteThisTaskOnly", "Delete This Task Only", Intent::Remove,
     RepeatSpan::ThisEvent},
    {"\"Delete All Future Tasks\"", "DeleteAllFutureTasks", "Delete All Future Tasks", Intent::RemoveFuture,
     RepeatSpan::FutureEvents},
};
constexpr qint64 kMoved = 2 * 3600;

// One occurrence as read: where it stands, and what a user sees of it.
struct Occurrence {
    QString calendar; // its folder
    QString file;
    QString uid;
    QDateTime original; // its series' own time for it
    QDateTime start;
    QDateTime end;
    QString title;
    QString location;
    QString row() const
    {
        return QStringLiteral("%1 %2–%3 %4 @%5")
            .arg(calendar, start.toUTC().toString(QStringLiteral("MM-dd HH:mm")),
                 end.toUTC().toString(QStringLiteral("HH:mm")), title, location);
    }
};

QStringList rowsOf(const std::vector<Occurrence> &all)
{
    QStringList out;
    for (const Occurrence &o : all)
        out << o.row();
    out.sort();
    return out;
}

const QDateTime kFrom(QDate(2026, 12, 1), QTime(), Qt::UTC);
const QDateTime kTo(QDate(2027, 4, 1), QTime(), Qt::UTC);

std::vector<Occurrence> readFolder(const QString &root, const QStringList &calendars)
{
    VdirEventStore fresh(root);
    fresh.refresh();
    std::vector<Occurrence> out;
    for (const QString &calendar : calendars)
        for (const Event &e : fresh.events(kFrom, kTo, {calendar}))
            out.push_back({calendar, e.fileName, e.uid,
                           e.recurrenceId ? e.recurrenceId->originalStart.toUTC() : e.start.toUTC(),
                           e.start.toUTC(), e.end.toUTC(), e.title, e.location});
    return out;
}

// The user's change made over the other program's occurrences, by the
// rules a user expects: the occurrence the user changed is found in its
// file by its series' own time (a move of the whole series takes it
// along); a field the other program changed to something else, or an
// occurrence gone, leaves everything as they wrote it.
struct Expected {
    std::vector<Occurrence> after;
    bool fits = true;
    bool found = true; // the occurrence the user changed is still there
};
Expected applyIntent(std::vector<Occurrence> theirs, const Road &road, const QString &calendar,
                     const QString &file)
{
    Expected out{theirs, true};
    const auto ofTheFile = [&](const Occurrence &o) {
        return o.calendar == calendar && o.file == file && o.uid == QLatin1String("gym");
    };
    auto edited = std::find_if(theirs.begin(), theirs.end(), [&](const Occurrence &o) {
        return ofTheFile(o) && o.original.date() == kEdited;
    });
    if (edited == theirs.end()) {
        out.found = false;
        out.fits = road.intent == Intent::None || road.intent == Intent::Remove ||
                   road.intent == Intent::RemoveFuture;
        return out;
    }
    const Occurrence at = *edited;
    const auto inScope = [&](const Occurrence &o) {
        return ofTheFile(o) &&
               (road.span == RepeatSpan::ThisEvent ? o.original == at.original : o.original >= at.original);
    };
    std::vector<Occurrence> after;
    switch (road.intent) {
    case Intent::None:
        return out;
    case Intent::Remove:
    case Intent::RemoveFuture:
        for (const Occurrence &o : theirs)
            if (!inScope(o))
                after.push_back(o);
        out.after = after;
        return out;
    case Intent::Rename:
        if (at.title != QLatin1String("Gym")) {
            out.fits = false;
            return out;
        }
        for (Occurrence o : theirs) {
            if (inScope(o) && o.title == QLatin1String("Gym"))
                o.title = QStringLiteral("Swim");
            after.push_back(o);
        }
        out.after = after;
        return out;
    case Intent::Move:
        if (at.start != kEditedStart) {
            out.fits = false;
            return out;
        }
        for (Occurrence o : theirs) {
            if (inScope(o)) {
                o.start = o.start.addSecs(kMoved);
                o.end = o.end.addSecs(kMoved);
            }
            after.push_back(o);
        }
        out.after = after;
        return out;
    }
    return out;
}

// The disk, with the other program's act done as the writer comes to the
// user's file (its plan made, its rename not yet).
class TableDisk : public FaultyDisk
{
public:
    QString path;
    std::function<void()> act;
    bool writeAtomically(const QString &at, const QByteArray &bytes, FileStat *newStat,
                         QString *error) override
    {
        meet(at);
        return FaultyDisk::writeAtomically(at, bytes, newStat, error);
    }
    bool removeFile(const QString &at, QString *error) override
    {
        meet(at);
        return FaultyDisk::removeFile(at, error);
    }
    bool moveFile(const QString &from, const QString &to, FileStat *newStat, QString *error) override
    {
        meet(from);
        return FaultyDisk::moveFile(from, to, newStat, error);
    }

private:
    void meet(const QString &at)
    {
        if (act && at == path)
            std::exchange(act, nullptr)();
    }
};

// Each EXDATE the app wrote that names no instance of its series.
QStringList exdatesExcludingNothing(const QString &root, const QByteArray &theirs)
{
    QStringList out;
    static const QRegularExpression exdate(QStringLiteral("EXDATE(;TZID=([^:;\r]*))?[^:\r]*:([^\r]*)\r\n"));
    for (const QString &calendar : {QStringLiteral("work"), QStringLiteral("home")}) {
        const QDir dir(root + QLatin1Char('/') + calendar);
        for (const QString &name : dir.entryList({QStringLiteral("*.ics")}, QDir::Files)) {
            QFile f(dir.filePath(name));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            QString content = QString::fromUtf8(f.readAll());
            QList<QDateTime> named;
            for (const QRegularExpressionMatch &m : exdate.globalMatch(content)) {
                if (theirs.contains(m.captured().toUtf8()))
                    continue;
                for (QString value : m.captured(3).split(QLatin1Char(','))) {
                    const bool utc = value.endsWith(QLatin1Char('Z'));
                    value.remove(QLatin1Char('Z'));
                    const QDateTime read = QDateTime::fromString(value, QStringLiteral("yyyyMMdd'T'HHmmss"));
                    named << (utc ? QDateTime(read.date(), read.time(), Qt::UTC)
                                  : QDateTime(read.date(), read.time(), QTimeZone(m.captured(2).toUtf8())));
                }
            }
            if (named.isEmpty())
                continue;
            content.remove(exdate);
            QString why;
            const auto without = IcalEventFile::parse(content.toUtf8(), &why);
            if (!without) {
                out << calendar + QLatin1Char('/') + name + QStringLiteral(" unreadable: ") + why;
                continue;
            }
            for (const QDateTime &utc : named)
                for (const QString &uid : without->uids())
                    if (!without->instanceOf(uid, utc))
                        out << calendar + QLatin1Char('/') + name + QStringLiteral(" EXDATE ") +
                                   utc.toUTC().toString(Qt::ISODate);
        }
    }
    return out;
}

// What one list has and the other not, for a short trace.
QString onlyIn(const QStringList &these, QStringList others)
{
    QStringList out;
    for (const QString &row : these)
        if (!others.removeOne(row))
            out << row;
    return out.isEmpty() ? QStringLiteral("-") : out.join(QStringLiteral("; "));
}

class CalendarRoadsTableTest : public VdirSyncFixture,
                               public ::testing::WithParamInterface<std::tuple<int, int>>
{
public:
    // The table's folders and stores in memory where the machine has it:
    // its rows make some thousand fsyncs each entry, which on a busy disk
    // cost far more than the rows themselves; a killed process keeps what
    // it wrote either way (a kill is no power cut).
    static void SetUpTestSuite()
    {
        savedTmp = qgetenv("TMPDIR");
        savedData = qgetenv("XDG_DATA_HOME");
        // (A killed row's own process works in the table's folders.)
        if (qEnvironmentVariableIsSet(kChild) || !QFileInfo(QStringLiteral("/dev/shm")).isWritable())
            return;
        memory = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/quillmate-roads-XXXXXX"));
        if (!memory->isValid())
            return;
        QDir().mkpath(memory->path() + QStringLiteral("/data"));
        qputenv("TMPDIR", memory->path().toLocal8Bit());
        qputenv("XDG_DATA_HOME", (memory->path() + QStringLiteral("/data")).toLocal8Bit());
    }
    static void TearDownTestSuite()
    {
        const auto restore = [](const char *name, const QByteArray &value) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        };
        restore("TMPDIR", savedTmp);
        restore("XDG_DATA_HOME", savedData);
        memory.reset();
    }

protected:
    static inline std::unique_ptr<QTemporaryDir> memory;
    static inline QByteArray savedTmp;
    static inline QByteArray savedData;

    void SetUp() override
    {
        QDir(dir.path() + QStringLiteral("/calendars")).removeRecursively();
        disk = std::make_unique<TableDisk>();
        told.clear();
        answers.clear();
        VdirSyncFixture::SetUp();
        Clock::setFixed(QDateTime(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC));
        CalendarEvent::setEventStoreFactory(
            [this] { return std::make_shared<VdirEventStore>(root, disk.get()); });
        CalendarEvent::reset();
        CalendarWritePending::writeFailed = [this](const QString &title, const QString &) {
            told << QStringLiteral("waits: ") + title;
        };
        CalendarFileUndo::told = [this](const QString &message, const QString &detail) {
            told << message + QLatin1Char(' ') + detail;
        };
        Alert::setAnswerer([this](const AlertRequest &r) {
            if (r.buttons.size() > 1) {
                const int i = answers.isEmpty() ? -1 : int(r.buttons.indexOf(answers.takeFirst()));
                if (i < 0)
                    unexpected << r.title;
                return i >= 0 ? int(Alert::FirstButton) + i : Alert::escapeAnswer(r);
            }
            told << r.title + QLatin1Char(' ') + r.message;
            return int(Alert::FirstButton);
        });
        // As the app's wiring has it.
        StoreUndoLog::addFollower("calendar", &follows, &CalendarReplay::follow);
    }
    void TearDown() override
    {
        Alert::setAnswerer(nullptr);
        CalendarWritePending::writeFailed = nullptr;
        CalendarFileUndo::told = nullptr;
        VdirSyncFixture::TearDown();
    }

    QStringList calendars() const
    {
        return layout == Layout::TwoCalendars ? QStringList{QStringLiteral("work"), QStringLiteral("home")}
                                              : QStringList{QStringLiteral("work")};
    }
    void makeFolder()
    {
        write(QStringLiteral("work/gym.ics"), kGym);
        if (layout == Layout::TwoCalendars) {
            QDir().mkpath(root + QStringLiteral("/home"));
            write(QStringLiteral("home/displayname"), "Home");
            write(QStringLiteral("home/gym.ics"), kGym);
        }
        if (layout == Layout::ConflictCopy)
            write(QStringLiteral("work/gym-conflict.ics"), kGym);
    }
    // A launch over the folder as it is, the store as it was.
    void launch()
    {
        ASSERT_NE(store(), nullptr);
        ASSERT_TRUE(CloudDefaults::shared().setValue(QStringLiteral("FrequencyCalendarPeriod"), 2));
        choose(layout == Layout::TwoCalendars ? QStringLiteral("Work\u03A9Home") : QStringLiteral("Work"));
        sync();
        ASSERT_TRUE(DBWorker::saveContext().ok());
        QCoreApplication::processEvents();
    }
    void relaunch()
    {
        StoreStacks::closeAll();
        CalendarEvent::reset();
        CalendarWritePending::noteSuccess();
        launch();
    }
    void endStep()
    {
        std::ignore = DBWorker::saveContext();
        // The step ends with this turn of the loop.
        QCoreApplication::processEvents();
    }
    StoreUndoLog *log() { return StoreUndoLog::of(store()); }

    // The user's task: the 16 December occurrence of the work file.
    EntityTask *usersTask()
    {
        EntityTask *found = nullptr;
        for (EntityTask *t : store()->all<EntityTask>())
            if (!t->isDeleted() && t->typeCalendarID() == QLatin1String("Work") &&
                t->startDate().toUTC().date() == kEdited &&
                (!found || t->eventFile() == QLatin1String("gym.ics")))
                found = t;
        return found;
    }

    // The other program writes the user's file, by a temporary file and a
    // rename as sync tools do.
    void doAct(Act a, const QString &file)
    {
        const QString at = root + QStringLiteral("/work/") + file;
        QFile f(at);
        const QByteArray before = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        f.close();
        if (a == Act::None)
            return;
        const std::optional<QByteArray> after = theirText(a, before);
        if (a == Act::Renamed) {
            write(QStringLiteral("work/gym-phone.ics"), *after);
            QFile::remove(at);
        } else if (!after) {
            QFile::remove(at);
        } else {
            write(QStringLiteral("work/.phone-tmp"), *after);
            QFile::remove(at);
            QFile::rename(root + QStringLiteral("/work/.phone-tmp"), at);
        }
    }
    // The other program's folder: the row's folder with its act, read
    // afresh in a place of its own.
    std::vector<Occurrence> theirOccurrences(Act a, const QString &file)
    {
        const QString saved = root;
        QTemporaryDir scratch;
        root = scratch.path();
        QDir().mkpath(root + QStringLiteral("/work"));
        makeFolder();
        doAct(a, file);
        const auto out = readFolder(root, calendars());
        root = saved;
        return out;
    }

    // The user's step through its road.
    void step(const Road &road, EntityTask *task)
    {
        answers << QString::fromUtf8(road.answer);
        const QString name = QString::fromUtf8(road.test);
        if (name.startsWith(QLatin1String("Panel"))) {
            QMTask copy(task);
            copy.setTitle(QStringLiteral("Swim"));
            std::ignore = TaskManager::saveTaskTemp(copy, true);
        } else if (name.startsWith(QLatin1String("Drag"))) {
            QMTask copy(task);
            copy.setStartDate(task->startDate().addSecs(kMoved));
            copy.setDueDate(task->dueDate().addSecs(kMoved));
            std::ignore = TaskManager::saveDroppedTask(copy);
        } else if (name == QLatin1String("ListRename")) {
            QMTask copy(task);
            copy.setTitle(QStringLiteral("Swim"));
            std::ignore = TaskManager::saveTaskOverEvent(copy);
        } else if (name.startsWith(QLatin1String("Menu"))) {
            TaskContextMenu menu(task);
            const QString pick = name == QLatin1String("MenuPriority") ? QStringLiteral("Priority/High")
                                 : name == QLatin1String("MenuCategory")
                                     ? QStringLiteral("Category/Sport")
                                     : QStringLiteral("Status/In Progress");
            EXPECT_TRUE(menu.pick(pick)) << pick.toStdString();
        } else if (name == QLatin1String("CheckBox")) {
            TaskRowDelegate::toggleDone(task);
        } else {
            TaskManager::deleteTasks({task}, {});
        }
        answers.clear(); // a question not asked (a stale task's) is no fault here
        endStep();
    }

    // The store's open calendar tasks, as rows, each calendar by its folder.
    QStringList taskRows()
    {
        QStringList out;
        for (EntityTask *t : store()->all<EntityTask>()) {
            if (t->isDeleted() || t->status() == TaskStatus::Done || !t->startDate().isValid() ||
                t->typeCalendarID().isEmpty() || !inWindow(t->startDate()))
                continue;
            out << QStringLiteral("%1 %2–%3 %4")
                       .arg(t->typeCalendarID().toLower(),
                            t->startDate().toUTC().toString(QStringLiteral("MM-dd HH:mm")),
                            t->dueDate().toUTC().toString(QStringLiteral("HH:mm")), t->title());
        }
        out.sort();
        return out;
    }
    // A fresh read's rows as tasks show them: in the store's window (a
    // conflict copy's occurrences are tasks of their own).
    static QStringList asTasks(const std::vector<Occurrence> &all)
    {
        QStringList out;
        for (const Occurrence &o : all)
            if (inWindow(o.start))
                out << QStringLiteral("%1 %2–%3 %4")
                           .arg(o.calendar, o.start.toUTC().toString(QStringLiteral("MM-dd HH:mm")),
                                o.end.toUTC().toString(QStringLiteral("HH:mm")), o.title);
        out.sort();
        return out;
    }
    // (Whether the last, 10 February, is a task depends on how many
    // occurrences of its series come before it.)
    static bool inWindow(const QDateTime &at)
    {
        return at >= CalendarEvent::syncWindowStart() && at < QDateTime(QDate(2027, 2, 10), QTime(), Qt::UTC);
    }

    // The folder gives what is expected, no EXDATE excludes nothing.
    void expectFolder(const std::vector<Occurrence> &expected, const QByteArray &theirs, const char *column)
    {
        const auto now = readFolder(root, calendars());
        const QStringList seen = rowsOf(now);
        const QStringList wanted = rowsOf(expected);
        if (seen != wanted)
            fail(column, "folder (rows in both left out)", onlyIn(wanted, seen), onlyIn(seen, wanted));
        // libical's own iterator gives the same starts.
        QStringList ours;
        for (const Occurrence &o : now)
            if (o.calendar == QLatin1String("work"))
                ours << o.start.toString(Qt::ISODate) + QLatin1Char(' ') + o.title;
        QStringList libical;
        for (const LibicalListing::Occurrence &o :
             LibicalListing::folder(root + QStringLiteral("/work"), kFrom, kTo))
            libical << o.start.toUTC().toString(Qt::ISODate) + QLatin1Char(' ') + o.title;
        ours.sort();
        libical.sort();
        if (ours != libical)
            fail(column, "libical reads the folder alike", onlyIn(ours, libical), onlyIn(libical, ours));
        if (const QStringList idle = exdatesExcludingNothing(root, theirs); !idle.isEmpty())
            fail(column, "no EXDATE excludes nothing", QStringLiteral("-"), idle.join(QStringLiteral("; ")));
        // No temporary file left.
        if (const QStringList left = QDir(root + QStringLiteral("/work"))
                                         .entryList({QStringLiteral(".*.qm*")}, QDir::Files | QDir::Hidden);
            !left.isEmpty())
            fail(column, "no temporary file", QStringLiteral("-"), left.join(QStringLiteral("; ")));
    }
    // The store, after an activation, agrees with a fresh read of the
    // folder: each task is one of its occurrences (none more often than
    // the folder has it), and each of December's is a task (a series makes
    // tasks of its first occurrences only).
    void expectStoreAgrees(const char *column)
    {
        sync();
        endStep();
        const QStringList tasks = taskRows();
        QStringList folder = asTasks(readFolder(root, calendars()));
        QStringList extra;
        for (const QString &t : tasks)
            if (!folder.removeOne(t))
                extra << t;
        QStringList missing;
        for (const QString &row : folder)
            if (row.contains(QLatin1String(" 12-")))
                missing << row;
        if (!extra.isEmpty() || !missing.isEmpty())
            fail(column, "store = fresh read", QStringLiteral("%1 (no task)").arg(onlyIn(missing, {})),
                 QStringLiteral("%1 (no occurrence, or twice)").arg(onlyIn(extra, {})));
    }
    // One failed check of a row, its first line the same for every row of
    // a kind (road | when | act | layout | column | check), so failures sort
    // and count by a grep; then what was expected and what was seen.
    // A row on the known-faults list is printed as a known open fault and
    // fails nothing.
    void fail(const char *column, const char *check, const QString &expected, const QString &seen)
    {
        const std::string key = row + " | " + column;
        const std::string said = "ROW " + key + " | " + check + "\n    expected: " + expected.toStdString() +
                                 "\n    seen:     " + seen.toStdString();
        if (knownFaults.contains(key)) {
            std::cout << "KNOWN OPEN FAULT " << said << std::endl;
            knownFailed.insert(key);
        } else {
            ADD_FAILURE() << said;
            failedRows.insert(row);
        }
        // (A row key's first failed check heads its group.)
        if (std::none_of(seenFaults.begin(), seenFaults.end(),
                         [&](const auto &group) { return group.second.contains(key); }))
            seenFaults[faultLine(check, expected, seen)].insert(key);
    }
    // The told messages but the wait's notice.
    QStringList toldBut()
    {
        QStringList out;
        for (const QString &t : told)
            if (!t.startsWith(QLatin1String("waits: ")) &&
                !t.contains(QStringLiteral("written to the calendar as soon as it can be")))
                out << t;
        return out;
    }

    void runRow(const Road &road, When when, Act act);

    std::unique_ptr<TableDisk> disk;
    Layout layout = Layout::OneFile;
    QStringList told;
    QStringList answers;
    QStringList unexpected;
    QObject follows; // the follower lives as long as the test
    std::string row; // road | when | act | layout
    std::set<std::string> failedRows;
    std::set<std::string> knownFaults; // road | when | act | layout | column
    std::set<std::string> knownFailed;
    FaultGroups seenFaults;
};

void CalendarRoadsTableTest::runRow(const Road &road, When when, Act act)
{
    // Each column on its own start where the step's process ends (a launch
    // clears the undo log): the change, Undo, Undo and Redo.
    const bool ends = when == When::NextLaunch || when == When::KilledAfterPlan;
    for (int column = 0; column < (ends ? 3 : 1); ++column) {
        const char *const columnName[] = {"the change", "Undo", "Undo and Redo"};
        TearDown();
        SetUp();
        // (A killed row's start is made by its own process.)
        EntityTask *task = nullptr;
        if (when != When::KilledAfterPlan) {
            makeFolder();
            launch();
            auto *category = store()->create<EntityCategory>();
            category->setTitle(QStringLiteral("Sport"));
            endStep();
            task = usersTask();
            if (!task)
                return fail(columnName[column], "the user's task at the start", QStringLiteral("16 Dec"),
                            taskRows().join(QStringLiteral("; ")));
        }
        const QString file =
            !task || task->eventFile().isEmpty() ? QStringLiteral("gym.ics") : task->eventFile();
        const QString theirFile = act == Act::Renamed ? QStringLiteral("gym-phone.ics") : file;
        const auto theirs = theirOccurrences(act, file);
        const Expected expected = applyIntent(theirs, road, QStringLiteral("work"), theirFile);
        const auto changed = expected.fits ? expected.after : theirs;
        // (An EXDATE line the other program wrote is theirs to keep.)
        const QByteArray theirTexts = kGym + theirText(act, kGym).value_or(QByteArray());

        const auto expectToldUnlessFits = [&](const char *what) {
            if (road.intent == Intent::Rename || road.intent == Intent::Move) {
                if (expected.fits && !toldBut().isEmpty())
                    fail(what, "nothing told", QStringLiteral("-"), toldBut().join(QStringLiteral("; ")));
                else if (!expected.fits && toldBut().isEmpty())
                    fail(what, "the user told the change was not made", QStringLiteral("a message"),
                         QStringLiteral("-"));
            }
        };
        // (False, told, where a step cannot be taken: the row ends there.)
        const auto undoRedo = [&](bool redo, const char *what) {
            if (!log() || !log()->canUndo() || !log()->undo()) {
                fail(what, "Undo taken", QStringLiteral("yes"), QStringLiteral("no"));
                return false;
            }
            endStep();
            if (redo && !log()->redo()) {
                fail(what, "Redo taken", QStringLiteral("yes"), QStringLiteral("no"));
                return false;
            }
            endStep();
            return true;
        };

        switch (when) {
        case When::AtOnce:
        case When::RewrittenBeforeRename:
        case When::NextActivation: {
            if (when == When::AtOnce) {
                // Written after the app's last read; it reads the folder
                // again only when it is active again.
                doAct(act, file);
            } else if (when == When::RewrittenBeforeRename) {
                disk->path = root + QStringLiteral("/work/") + file;
                disk->act = [this, act, file] { doAct(act, file); };
            } else {
                disk->failFrom = disk->writes + 1;
            }
            step(road, task);
            if (when == When::NextActivation) {
                disk->failFrom = 0;
                doAct(act, file);
                sync();
                endStep();
            }
            if (disk->act) // the step wrote no file: their write all the same
                std::exchange(disk->act, nullptr)();
            expectFolder(changed, theirTexts, "the change");
            expectToldUnlessFits("the change");
            told.clear();
            // Undo, before the app reads the folder again.
            if (!undoRedo(false, "Undo"))
                break;
            expectFolder(theirs, theirTexts, "Undo");
            if (!log()->redo()) {
                fail("Undo and Redo", "Redo taken", QStringLiteral("yes"), QStringLiteral("no"));
                break;
            }
            endStep();
            expectFolder(changed, theirTexts, "Undo and Redo");
            expectStoreAgrees("Undo and Redo");
            if (!undoRedo(false, "Undo after Redo"))
                break;
            expectFolder(theirs, theirTexts, "Undo after Redo");
            expectStoreAgrees("Undo after Redo");
            // (Undo over an occurrence another program removed may say so.)
            if (expected.fits && expected.found && road.intent != Intent::None && !toldBut().isEmpty())
                fail("Undo, Redo, Undo", "nothing told", QStringLiteral("-"),
                     toldBut().join(QStringLiteral("; ")));
            break;
        }
        case When::NextLaunch: {
            disk->failFrom = disk->writes + 1;
            step(road, task);
            if (column > 0 && !undoRedo(column == 2, columnName[column]))
                break;
            std::ignore = DBWorker::saveContext();
            disk->failFrom = 0;
            doAct(act, file);
            relaunch();
            expectFolder(column == 1 ? theirs : changed, theirTexts, columnName[column]);
            if (column == 0)
                expectToldUnlessFits("the change");
            expectStoreAgrees(columnName[column]);
            break;
        }
        case When::KilledAfterPlan: {
            // A process of its own (the file writer's thread is not a
            // fork's) makes the row's start and the change killed at its
            // first file write, their write coming while the app is
            // stopped; or their write first, the change, and its Undo
            // (Redo) killed.
            StoreStacks::closeAll();
            CalendarEvent::reset();
            QDir(root).removeRecursively();
            QDir(FileManager::appFolderURL()).removeRecursively();
            QDir().mkpath(root + QStringLiteral("/work"));
            write(QStringLiteral("work/displayname"), "Work");
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(kChild),
                       QStringList{root, qEnvironmentVariable("XDG_DATA_HOME"),
                                   QString::number(int(&road - kRoads)), QString::number(int(act)),
                                   QString::number(int(layout)), QString::number(column)}
                           .join(QLatin1Char('|')));
            child.setProcessEnvironment(env);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--gtest_filter=CalendarRoadsKillChild.*")});
            if (!child.waitForFinished(60000))
                return fail(columnName[column], "the killed process ends", QStringLiteral("ended"),
                            QStringLiteral("still running after a minute"));
            if (const QByteArray out = child.readAllStandardOutput(); out.contains("[  FAILED  ]"))
                return fail(columnName[column], "the killed process's own steps",
                            QStringLiteral("no failure"), QString::fromUtf8(out));
            if (column == 0) {
                if (child.exitStatus() != QProcess::CrashExit && road.intent != Intent::None)
                    fail(columnName[column], "the change writes a file", QStringLiteral("killed at it"),
                         QStringLiteral("no file written"));
                doAct(act, file);
            }
            relaunch();
            expectFolder(column == 1 ? theirs : changed, theirTexts, columnName[column]);
            expectStoreAgrees(columnName[column]);
            break;
        }
        }
        if (!unexpected.isEmpty())
            fail(ends ? columnName[column] : "any", "no question but the road's", QStringLiteral("-"),
                 unexpected.join(QStringLiteral("; ")));
    }
}
} // namespace

// The rows of one road written at one moment (a ctest entry each): every
// act of the other program, every layout.
TEST_P(CalendarRoadsTableTest, TheFolderHoldsTheirTextWithTheUsersChangeThroughUndoAndRedo)
{
    const Road &road = kRoads[std::get<0>(GetParam())];
    const When when = kWhens[std::get<1>(GetParam())];
    // A killed row runs over the one file alone: the kill stops the writer
    // at its first file write whichever calendar also holds the UID, the
    // other layouts go through the same writer, Undo and Redo on every
    // other moment, and each killed row costs three processes and launches.
    const std::vector<Layout> layouts = when == When::KilledAfterPlan
                                            ? std::vector<Layout>{Layout::OneFile}
                                            : std::vector<Layout>(std::begin(kLayouts), std::end(kLayouts));
    const std::string entry = std::string(road.name) + " | " + nameOf(when) + " | ";
    bool listFound = false;
    for (const std::string &key :
         keysOf(readFaults(QStringLiteral(QM_CALENDAR_ROADS_KNOWN_FAULTS), &listFound)))
        if (key.starts_with(entry))
            knownFaults.insert(key);
    EXPECT_TRUE(listFound) << "no known-faults list at " QM_CALENDAR_ROADS_KNOWN_FAULTS;
    int rows = 0;
    for (const Act act : kActs)
        for (const Layout l : layouts) {
            row = std::string(road.name) + " | " + nameOf(when) + " | " + nameOf(act) + " | " + nameOf(l);
            layout = l;
            runRow(road, when, act);
            ++rows;
        }
    if (!failedRows.empty()) {
        std::string list;
        for (const std::string &r : failedRows)
            list += "\n  " + r;
        ADD_FAILURE() << failedRows.size() << " of " << rows << " rows failed:" << list;
    }
    for (const std::string &key : knownFaults)
        if (!knownFailed.contains(key))
            ADD_FAILURE() << "ROW " << key << " now passes: take it off the known-faults list";
    if (!knownFailed.empty())
        std::cout << knownFailed.size() << " known open faults (rows and columns) of this entry still fail"
                  << std::endl;
    if (const QString out = qEnvironmentVariable(kKnownFaultsOut); !out.isEmpty())
        EXPECT_TRUE(writeFaults(out, entry, seenFaults)) << "could not write " << out.toStdString();
}

// Each row of the known-faults list names a row and column of the table,
// so none stays on it unchecked.
TEST(CalendarRoadsKnownFaults, EachListedRowIsARowOfTheTable)
{
    std::set<std::string> rows;
    for (const Road &road : kRoads)
        for (const When when : kWhens)
            for (const Act act : kActs)
                for (const Layout l : kLayouts)
                    for (const char *column : {"the change", "Undo", "Undo and Redo", "Undo after Redo",
                                               "Undo, Redo, Undo", "any"})
                        rows.insert(std::string(road.name) + " | " + nameOf(when) + " | " + nameOf(act) +
                                    " | " + nameOf(l) + " | " + column);
    bool found = false;
    for (const std::string &key : keysOf(readFaults(QStringLiteral(QM_CALENDAR_ROADS_KNOWN_FAULTS), &found)))
        EXPECT_TRUE(rows.contains(key)) << "not a row of the table: " << key;
    EXPECT_TRUE(found) << "no known-faults list at " QM_CALENDAR_ROADS_KNOWN_FAULTS;
}

// Run by the table only, as a process of its own: the row's start, their
// write, the change, its Undo (and Redo) killed at its first file write.
class CalendarRoadsKillChild : public CalendarRoadsTableTest
{
};
TEST_F(CalendarRoadsKillChild, UndoOrRedoKilled)
{
    const QStringList args = qEnvironmentVariable(kChild).split(QLatin1Char('|'));
    if (args.size() != 6)
        GTEST_SKIP() << "run as another process by the table";
    StoreStacks::closeAll();
    qputenv("XDG_DATA_HOME", args[1].toLocal8Bit());
    root = args[0];
    const Road &road = kRoads[args[2].toInt()];
    const Act act = Act(args[3].toInt());
    layout = Layout(args[4].toInt());
    const int column = args[5].toInt();
    CalendarEvent::reset();
    makeFolder();
    launch();
    auto *category = store()->create<EntityCategory>();
    category->setTitle(QStringLiteral("Sport"));
    endStep();
    EntityTask *task = usersTask();
    ASSERT_NE(task, nullptr);
    const QString file = QStringLiteral("gym.ics");
    ASSERT_TRUE(task->eventFile().isEmpty() || task->eventFile() == file) << task->eventFile().toStdString();
    if (column == 0) {
        disk->killAt = disk->writes + 1;
        step(road, task);
        ::_exit(3); // no file written
    }
    doAct(act, file);
    step(road, task);
    ASSERT_TRUE(log() && log()->canUndo());
    if (column == 2) {
        ASSERT_TRUE(log()->undo());
        endStep();
        disk->killAt = disk->writes + 1;
        ASSERT_TRUE(log()->redo());
    } else {
        disk->killAt = disk->writes + 1;
        ASSERT_TRUE(log()->undo());
    }
    endStep();
    ::_exit(3); // no file written
}

std::string rowsName(const ::testing::TestParamInfo<std::tuple<int, int>> &info)
{
    static const char *const whens[] = {"AtOnce", "NextActivation", "NextLaunch", "KilledAfterPlan",
                                        "RewrittenBeforeRename"};
    return std::string(kRoads[std::get<0>(info.param)].test) + "_" + whens[std::get<1>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Roads, CalendarRoadsTableTest,
                         ::testing::Combine(::testing::Range(0, int(std::size(kRoads))),
                                            ::testing::Range(0, int(std::size(kWhens)))),
                         rowsName);

} // namespace calendar_roads_table
