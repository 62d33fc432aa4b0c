#include "CalendarTree.h"

#include "platform/calendar/IcalEventFile.h"
#include "platform/calendar/VdirEventStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTimeZone>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

// The calendar's one writer, row by row: each of the user's changes (as the
// app's roads hand them to the store) against each thing another program may
// do to the same file, done before the user acts or in the moment between
// the write's plan and its rename, in a folder holding the event once, the
// same UID in a second calendar, or a sync tool's conflict copy beside it.
// Whatever happens, the folder holds the other program's text with the
// user's change applied to it (or, where the change no longer fits, the
// other program's text alone, and the write says why), no EXDATE excludes
// nothing, no occurrence stands twice, and the store answers what a fresh
// read of the folder answers.
namespace calendar_writer_table_test
{
namespace
{
const QString Cal = QStringLiteral("cal");
const QString Home = QStringLiteral("home");
const QString UserFile = QStringLiteral("gym.ics");
const QDateTime Named = QDateTime::fromString(QStringLiteral("2026-12-16T10:00:00Z"), Qt::ISODate);
const QDateTime WindowStart = QDateTime::fromString(QStringLiteral("2026-11-01T00:00:00Z"), Qt::ISODate);
const QDateTime WindowEnd = QDateTime::fromString(QStringLiteral("2027-04-01T00:00:00Z"), Qt::ISODate);

QByteArray lines(const QStringList &all)
{
    return (all.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

// "Gym": weekly from Wednesday 9 December 10:00Z, ten of them, 30 December
// excluded.
QByteArray gym()
{
    return lines({"BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//Phone//Sync//EN", "BEGIN:VEVENT", "UID:gym",
                  "DTSTAMP:20261201T080000Z", "DTSTART:20261209T100000Z", "DTEND:20261209T110000Z",
                  "RRULE:FREQ=WEEKLY;COUNT=10", "EXDATE:20261230T100000Z", "SUMMARY:Gym", "END:VEVENT",
                  "END:VCALENDAR"});
}

// What another program does to the user's file.
struct Act {
    const char *name;
    // The file's text after it (nothing: the file goes); renamed: it is
    // written under another name instead.
    std::function<std::optional<QByteArray>(const QByteArray &)> text;
    bool renamed = false;
};

const Act Acts[] = {
    {"nothing", nullptr},
    {"the same bytes again", [](const QByteArray &t) { return std::optional(t); }},
    {"a place added",
     [](const QByteArray &t) {
         QByteArray out = t;
         return std::optional(out.replace("SUMMARY:Gym\r\n", "SUMMARY:Gym\r\nLOCATION:Hall B\r\n"));
     }},
    {"the series moved",
     [](const QByteArray &t) {
         QByteArray out = t;
         out.replace("DTSTART:20261209T100000Z", "DTSTART:20261209T110000Z")
             .replace("DTEND:20261209T110000Z", "DTEND:20261209T120000Z")
             .replace("EXDATE:20261230T100000Z", "EXDATE:20261230T110000Z");
         return std::optional(out);
     }},
    {"ended early",
     [](const QByteArray &t) {
         QByteArray out = t;
         return std::optional(out.replace("COUNT=10", "COUNT=1"));
     }},
    {"an occurrence overridden",
     [](const QByteArray &t) {
         QByteArray out = t;
         return std::optional(out.replace(
             "END:VCALENDAR\r\n",
             lines({"BEGIN:VEVENT", "UID:gym", "DTSTAMP:20261201T090000Z", "RECURRENCE-ID:20261216T100000Z",
                    "DTSTART:20261216T103000Z", "DTEND:20261216T113000Z", "SUMMARY:Gym (late)", "END:VEVENT",
                    "END:VCALENDAR"})));
     }},
    {"the file renamed", [](const QByteArray &t) { return std::optional(t); }, true},
    {"the file deleted", [](const QByteArray &) { return std::optional<QByteArray>(); }},
};

// A change as a road of the app hands it to the store, made on the
// occurrence of 16 December as the store answers it.
struct Road {
    const char *name;
    bool remove;
    RepeatSpan span;
    std::function<void(Event &)> change;
};

const Road Roads[] = {
    {"\"Save This Task Only\", a rename", false, RepeatSpan::ThisEvent,
     [](Event &e) { e.title = QStringLiteral("Gym - legs"); }},
    {"\"Save This Task Only\", a drag", false, RepeatSpan::ThisEvent,
     [](Event &e) {
         e.start = e.start.addSecs(7200);
         e.end = e.end.addSecs(7200);
     }},
    {"\"Save All Future Tasks\", a rename", false, RepeatSpan::FutureEvents,
     [](Event &e) { e.title = QStringLiteral("Gym - legs"); }},
    {"\"Save All Future Tasks\", a drag", false, RepeatSpan::FutureEvents,
     [](Event &e) {
         e.start = e.start.addSecs(7200);
         e.end = e.end.addSecs(7200);
     }},
    {"\"Delete This Task Only\"", true, RepeatSpan::ThisEvent, nullptr},
    {"\"Delete All Future Tasks\"", true, RepeatSpan::FutureEvents, nullptr},
};

enum class When { AtOnce, BeforeRename };

// Where the UID stands besides the user's file.
enum class Layout { OneFile, TwoCalendars, ConflictCopy };

// The disk, with the other program's act done right before the rename of
// the user's file (its temporary written, its expected text looked at).
class OtherProgramMeanwhile : public VdirFileSystem
{
public:
    QString path;
    std::function<void()> act;
    // The write of the path that fails (a full disk), or at whose last look
    // before the rename the process dies (its temporary file written): by
    // its number, from 1.
    int writes = 0;
    int failAt = 0;
    int killAt = 0;
    bool writeAtomically(const QString &at, const QByteArray &bytes, FileStat *newStat,
                         QString *error) override
    {
        if (at == path && act)
            std::exchange(act, nullptr)();
        if (at == path && ++writes == failAt) {
            *error = at + QStringLiteral(": No space left on device");
            return false;
        }
        return VdirFileSystem::writeAtomically(at, bytes, newStat, error);
    }
    std::optional<FileStat> stat(const QString &at, bool *missing) override
    {
        if (at == path && writes == killAt && VdirFileSystem::ReplaceGuard::of(at))
            std::raise(SIGKILL);
        return VdirFileSystem::stat(at, missing);
    }
    bool removeFile(const QString &at, QString *error) override
    {
        if (at == path && act)
            std::exchange(act, nullptr)();
        return VdirFileSystem::removeFile(at, error);
    }
};

using Folder = QMap<QString, QByteArray>; // "calendar/name" -> text

Folder folderOf(const CalendarTree &tree)
{
    Folder out;
    for (const QString &calendar : {Cal, Home}) {
        const QDir dir(tree.path(calendar));
        for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden))
            if (name != QStringLiteral("displayname"))
                out.insert(calendar + QLatin1Char('/') + name, tree.read(calendar + QLatin1Char('/') + name));
    }
    return out;
}

void writeFolder(CalendarTree &tree, const Folder &folder)
{
    for (auto it = folder.cbegin(); it != folder.cend(); ++it)
        tree.write(it.key(), it.value());
}

// A folder as compared: the stamps every write renews left out, a split's
// new UID (and the file named by it) made one name.
Folder normalised(const Folder &folder)
{
    static const QRegularExpression stamps(QStringLiteral("(DTSTAMP|LAST-MODIFIED):[^\r]*\r\n"));
    static const QRegularExpression uid(QStringLiteral("UID:(?!gym\r)[^\r]*"));
    Folder out;
    for (auto it = folder.cbegin(); it != folder.cend(); ++it) {
        QString text = QString::fromUtf8(it.value());
        text.remove(stamps);
        QString name = it.key();
        const QRegularExpressionMatch other = uid.match(text);
        if (other.hasMatch()) {
            const QString made = other.captured().mid(4);
            text.replace(made, QStringLiteral("NEW"));
            name.replace(made, QStringLiteral("NEW"));
        }
        out.insert(name, text.toUtf8());
    }
    return out;
}

void makeLayout(CalendarTree &tree, Layout layout)
{
    tree.addCalendar(Cal, QStringLiteral("Calendar"));
    tree.addCalendar(Home, QStringLiteral("Home"));
    tree.write(Cal + QLatin1Char('/') + UserFile, gym());
    if (layout == Layout::TwoCalendars)
        tree.write(QStringLiteral("home/gym.ics"), gym());
    if (layout == Layout::ConflictCopy)
        tree.write(QStringLiteral("cal/gym-conflict.ics"), gym());
}

// The other program's act on the folder at root.
void doActIn(const QString &root, const Act &act)
{
    const QString at = root + QLatin1Char('/') + Cal + QLatin1Char('/') + UserFile;
    QByteArray held;
    if (QFile file(at); file.open(QIODevice::ReadOnly))
        held = file.readAll();
    const std::optional<QByteArray> text = act.text(held);
    const auto put = [&](const QString &relative, const QByteArray &bytes) {
        QFile file(root + QLatin1Char('/') + relative);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    };
    if (act.renamed) {
        put(QStringLiteral("cal/gym-phone.ics"), *text);
        QFile::remove(at);
    } else if (!text) {
        QFile::remove(at);
    } else {
        // By a temporary file and a rename, as sync tools write.
        put(QStringLiteral("cal/.phone-tmp"), *text);
        QFile::remove(at);
        QFile::rename(root + QStringLiteral("/cal/.phone-tmp"), at);
    }
}

void doAct(CalendarTree &tree, const Act &act)
{
    doActIn(tree.root(), act);
}

// The user's occurrence: the one of 16 December in the file named (by its
// original start when given, else by its day).
std::optional<Event> occurrenceIn(VdirEventStore &store, const QString &fileName,
                                  const std::optional<QDateTime> &originalStart)
{
    for (const Event &e :
         store.occurrencesWithExternalIdentifier(QStringLiteral("gym"), WindowStart, WindowEnd, {Cal})) {
        if (e.fileName != fileName || !e.recurrenceId)
            continue;
        if (originalStart ? e.recurrenceId->originalStart == *originalStart
                          : e.recurrenceId->originalStart.toUTC().date() == Named.date())
            return e;
    }
    return std::nullopt;
}

bool applyRoad(VdirEventStore &store, const Road &road, Event e, QString *error)
{
    if (road.remove)
        return store.remove(e, road.span, true, error);
    road.change(e);
    return store.save(e, road.span, true, error);
}

// Two texts alike but for their zones (told by their event lines alone).
void expectSameEvents(const QByteArray &got, const QByteArray &want, const QString &name)
{
    auto events = [](const QByteArray &text) {
        const qsizetype from = text.indexOf("BEGIN:VEVENT");
        return from < 0 ? QString::fromUtf8(text) : QString::fromUtf8(text.mid(from));
    };
    EXPECT_EQ(events(got).toStdString(), events(want).toStdString()) << name.toStdString();
    EXPECT_EQ(got.size() - events(got).size(), want.size() - events(want).size()) << name.toStdString();
}

// Every EXDATE of the folder's files names an instance of its series (but
// those the other program wrote itself).
void expectEveryExdateExcludesSomething(const Folder &folder, const Folder &theirs)
{
    static const QRegularExpression exdate(QStringLiteral("EXDATE(;TZID=([^:;\r]*))?[^:\r]*:([^\r]*)\r\n"));
    for (auto it = folder.cbegin(); it != folder.cend(); ++it) {
        QString text = QString::fromUtf8(it.value());
        QList<QDateTime> named;
        for (const QRegularExpressionMatch &m : exdate.globalMatch(text)) {
            if (theirs.value(it.key()).contains(m.captured().toUtf8()))
                continue;
            for (QString value : m.captured(3).split(QLatin1Char(','))) {
                const bool utc = value.endsWith(QLatin1Char('Z'));
                value.remove(QLatin1Char('Z'));
                const QDateTime read = QDateTime::fromString(value, QStringLiteral("yyyyMMdd'T'HHmmss"));
                EXPECT_TRUE(read.isValid()) << value.toStdString();
                named << (utc ? QDateTime(read.date(), read.time(), Qt::UTC)
                              : QDateTime(read.date(), read.time(), QTimeZone(m.captured(2).toUtf8())));
            }
        }
        text.remove(exdate);
        QString why;
        const auto without = IcalEventFile::parse(text.toUtf8(), &why);
        ASSERT_TRUE(without) << why.toStdString();
        for (const QDateTime &utc : named) {
            for (const QString &uid : without->uids())
                EXPECT_TRUE(without->instanceOf(uid, utc))
                    << it.key().toStdString() << " excludes nothing at "
                    << utc.toString(Qt::ISODate).toStdString();
        }
    }
}

// What the store answers of the calendars, as a fresh read would.
QStringList answers(VdirEventStore &store)
{
    QStringList out;
    for (const QString &calendar : {Cal, Home})
        for (const Event &e : store.events(WindowStart, WindowEnd, {calendar}))
            out << QStringLiteral("%1/%2 %3 %4 %5 %6")
                       .arg(calendar, e.fileName, e.uid, e.title, e.location,
                            e.start.toUTC().toString(Qt::ISODate));
    out.sort();
    return out;
}

// No occurrence of the user's own files (a conflict copy is another
// program's, the other calendar another calendar) stands twice.
void expectNothingDoubled(VdirEventStore &fresh)
{
    QSet<QString> seen;
    for (const Event &e : fresh.events(WindowStart, WindowEnd, {Cal})) {
        if (e.fileName == QStringLiteral("gym-conflict.ics"))
            continue;
        const QString at = e.start.toUTC().toString(Qt::ISODate);
        EXPECT_FALSE(seen.contains(at)) << "twice at " << at.toStdString();
        seen.insert(at);
    }
}

// The folder the row is to leave: the other program's text with the user's
// change made over it by a write nothing interrupts (nothing, where the
// change no longer fits it).
std::optional<Folder> expectedFolder(const Folder &theirs, const Event &asRead, const Road &road)
{
    CalendarTree tree;
    tree.addCalendar(Cal, QStringLiteral("Calendar"));
    tree.addCalendar(Home, QStringLiteral("Home"));
    writeFolder(tree, theirs);
    VdirEventStore store(tree.root());
    // The occurrence the user changed, where the other program left it (a
    // move of the whole series takes it along, to the same day).
    std::optional<Event> now = occurrenceIn(store, asRead.fileName, asRead.recurrenceId->originalStart);
    if (!now)
        if (const std::optional<Event> onItsDay = occurrenceIn(store, asRead.fileName, std::nullopt);
            onItsDay && !onItsDay->isDetached)
            now = onItsDay;
    // A removal of an occurrence that is gone already leaves the file as it is.
    if (!now)
        return road.remove && theirs.contains(Cal + QLatin1Char('/') + asRead.fileName)
                   ? std::optional(theirs)
                   : std::nullopt;
    Event wanted = *now;
    if (!road.remove) {
        Event changed = asRead;
        road.change(changed);
        // A field both changed, to different values, no longer fits.
        auto take = [&](auto field) {
            if (changed.*field == asRead.*field)
                return true;
            if ((*now).*field != asRead.*field && (*now).*field != changed.*field)
                return false;
            wanted.*field = changed.*field;
            return true;
        };
        if (!take(&Event::title) || !take(&Event::start) || !take(&Event::end))
            return std::nullopt;
    }
    QString error;
    if (!(road.remove ? store.remove(wanted, road.span, true, &error)
                      : store.save(wanted, road.span, true, &error)))
        ADD_FAILURE() << "the change cannot be made over their text: " << error.toStdString();
    return folderOf(tree);
}
} // namespace

TEST(CalendarWriter, EveryChangeIsAppliedToTheFileAsItIsWhenItIsWritten)
{
    const struct {
        When when;
        const char *name;
    } whens[] = {{When::AtOnce, "another program wrote before the change"},
                 {When::BeforeRename, "another program wrote between the plan and the rename"}};
    const struct {
        Layout layout;
        const char *name;
    } layouts[] = {{Layout::OneFile, "one file"},
                   {Layout::TwoCalendars, "one UID in two calendars"},
                   {Layout::ConflictCopy, "a conflict copy beside it"}};
    for (const auto &when : whens)
        for (const auto &layout : layouts)
            for (const Act &act : Acts)
                for (const Road &road : Roads) {
                    SCOPED_TRACE(std::string(road.name) + ", " + act.name + ", " + when.name + ", " +
                                 layout.name);
                    CalendarTree tree;
                    makeLayout(tree, layout.layout);
                    OtherProgramMeanwhile disk;
                    VdirEventStore store(tree.root(), &disk);
                    store.refresh();
                    if (when.when == When::AtOnce && act.text) {
                        doAct(tree, act);
                        store.refresh();
                    }
                    const std::optional<Event> asRead = occurrenceIn(
                        store, act.renamed && when.when == When::AtOnce ? "gym-phone.ics" : UserFile,
                        std::nullopt);
                    if (!asRead) {
                        // Nothing for the road to change: the other program
                        // took the occurrence away before the user saw it.
                        EXPECT_TRUE(when.when == When::AtOnce);
                        continue;
                    }
                    if (when.when == When::BeforeRename && act.text) {
                        disk.path = tree.path(Cal + QLatin1Char('/') + UserFile);
                        disk.act = [&] { doAct(tree, act); };
                    }
                    Folder theirs;
                    if (when.when == When::AtOnce || !act.text) {
                        theirs = folderOf(tree);
                    } else {
                        CalendarTree copy;
                        makeLayout(copy, layout.layout);
                        doAct(copy, act);
                        theirs = folderOf(copy);
                    }
                    const std::optional<Folder> expected = expectedFolder(theirs, *asRead, road);

                    QString error;
                    const bool written = applyRoad(store, road, *asRead, &error);
                    EXPECT_FALSE(disk.act) << "the other program never came";
                    const Folder now = folderOf(tree);
                    if (expected) {
                        EXPECT_TRUE(written) << error.toStdString();
                        const Folder got = normalised(now);
                        const Folder want = normalised(*expected);
                        EXPECT_EQ(got.keys(), want.keys());
                        for (const QString &name : want.keys())
                            expectSameEvents(got.value(name), want.value(name), name);
                    } else {
                        EXPECT_FALSE(written);
                        EXPECT_FALSE(error.isEmpty());
                        EXPECT_EQ(now, theirs);
                    }
                    expectEveryExdateExcludesSomething(now, theirs);
                    VdirEventStore fresh(tree.root());
                    expectNothingDoubled(fresh);
                    EXPECT_EQ(answers(store).join(QLatin1Char('\n')).toStdString(),
                              answers(fresh).join(QLatin1Char('\n')).toStdString());
                }
}

// The writer's steps, each cut short: its first write of the file, and its
// write made again over the file another program rewrote before the
// rename; each failing (a full disk) and killed before its rename. The
// folder holds what it held before the step (the other program's text for
// the second), the failure is told, and after the next launch the store
// answers what the folder holds and no temporary file is left.
namespace
{
const char *const WriterChild = "QM_CALENDAR_WRITER_CHILD";
const Road &KilledRoad = Roads[2]; // "Save All Future Tasks", a rename: two files
const Act &KilledAct = Acts[2];    // a place added

// The write of the road over the folder at root, the other program's act
// made at its first write (again), cut short by a full disk or a kill at
// the first or second write of the user's file.
void writeCutShort(const QString &root, bool again, bool killed)
{
    OtherProgramMeanwhile disk;
    disk.path = root + QLatin1Char('/') + Cal + QLatin1Char('/') + UserFile;
    if (again)
        disk.act = [root] { doActIn(root, KilledAct); };
    (killed ? disk.killAt : disk.failAt) = again ? 2 : 1;
    VdirEventStore store(root, &disk);
    const std::optional<Event> asRead = occurrenceIn(store, UserFile, std::nullopt);
    EXPECT_TRUE(asRead);
    QString error;
    const bool written = asRead && applyRoad(store, KilledRoad, *asRead, &error);
    EXPECT_FALSE(written);
    EXPECT_FALSE(error.isEmpty());
}
} // namespace

// Run by the test below only, as a process of its own: a forked copy of the
// test would hold the writer's thread pools without their threads, and
// wait on them for good.
TEST(CalendarWriter, KilledChild)
{
    const QStringList args = qEnvironmentVariable(WriterChild).split(QLatin1Char('|'));
    if (args.size() != 2)
        GTEST_SKIP() << "run as another process by the kill test";
    writeCutShort(args[0], args[1] == QLatin1String("again"), true);
    ADD_FAILURE() << "the process was to die at its write";
}

TEST(CalendarWriter, EachStepSurvivesAKillAndAFailedWrite)
{
    for (const bool again : {false, true})
        for (const bool killed : {false, true}) {
            SCOPED_TRACE(std::string(again ? "made again over their text" : "the first write") +
                         (killed ? ", killed" : ", failed"));
            CalendarTree tree;
            makeLayout(tree, Layout::OneFile);
            const QByteArray before = gym();
            if (killed) {
                QProcess child;
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                env.insert(QString::fromLatin1(WriterChild),
                           tree.root() + QLatin1Char('|') + (again ? "again" : "first"));
                child.setProcessEnvironment(env);
                child.start(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(),
                            {QStringLiteral("--gtest_filter=CalendarWriter.KilledChild")});
                ASSERT_TRUE(child.waitForFinished(120000));
                ASSERT_EQ(child.exitStatus(), QProcess::CrashExit)
                    << "the child was not killed: " << child.readAllStandardOutput().toStdString();
            } else {
                writeCutShort(tree.root(), again, false);
            }
            const QByteArray theirs = again ? *KilledAct.text(before) : before;
            const Folder now = folderOf(tree);
            EXPECT_EQ(now.value(Cal + QLatin1Char('/') + UserFile), theirs);
            // The next launch.
            VdirEventStore next(tree.root());
            next.refresh();
            EXPECT_EQ(folderOf(tree).keys(), QStringList{Cal + QLatin1Char('/') + UserFile});
            VdirEventStore fresh(tree.root());
            EXPECT_EQ(answers(next).join(QLatin1Char('\n')).toStdString(),
                      answers(fresh).join(QLatin1Char('\n')).toStdString());
        }
}
} // namespace calendar_writer_table_test
