#include "VdirSyncFixture.h"

#include "calendar_sync/CalendarFileUndo.h"
#include "calendar_sync/CalendarReplay.h"
#include "calendar_sync/CalendarWritePending.h"
#include "calendar_sync/PutBackJournal.h"
#include "platform/objectstore/StoreUndoLog.h"
#include "store/CloudDefaults.h"
#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/EntityProject.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <csignal>

namespace series_undo_test
{

namespace
{
constexpr RepeatSpan ThisOnly = RepeatSpan::ThisEvent;
constexpr RepeatSpan Future = RepeatSpan::FutureEvents;

QDateTime at(int month, int day, int hour = 0)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, 0));
}

// The calendar folders as seen by a user who may not write them for a
// while (the tests run as root, whom file permissions do not stop); and a
// process that dies at a chosen write of its own.
class FilesAtWill : public VdirFileSystem
{
public:
    bool unwritable = false;
    int killBeforeWrite = 0; // counts down the writes; dies at 1
    int failAtWrite = 0;     // counts down the writes; that one and the later ones fail
    bool isWritableDirectory(const QString &directory) override
    {
        return !unwritable && VdirFileSystem::isWritableDirectory(directory);
    }
    bool writeAtomically(const QString &path, const QByteArray &bytes, FileStat *newStat,
                         QString *error) override
    {
        if (refused(path, error))
            return false;
        return VdirFileSystem::writeAtomically(path, bytes, newStat, error);
    }
    bool removeFile(const QString &path, QString *error) override
    {
        if (refused(path, error))
            return false;
        return VdirFileSystem::removeFile(path, error);
    }

private:
    bool refused(const QString &path, QString *error)
    {
        if (killBeforeWrite > 0 && --killBeforeWrite == 0)
            std::raise(SIGKILL);
        if (failAtWrite > 0 && --failAtWrite == 0)
            unwritable = true;
        if (unwritable)
            *error = QFileInfo(path).absolutePath() + QStringLiteral(": Permission denied");
        return unwritable;
    }
};

constexpr char kCrashChild[] = "QM_TEST_SERIES_PUT_BACK_CRASH";

class SeriesUndoTest : public VdirSyncFixture
{
protected:
    void SetUp() override
    {
        VdirSyncFixture::SetUp();
        useRoot(root);
        // The series' occurrences become tasks for two months ahead.
        ASSERT_TRUE(CloudDefaults::shared().setValue(QStringLiteral("FrequencyCalendarPeriod"), 2));
        CalendarWritePending::writeFailed = [this](const QString &title, const QString &) {
            failures << title;
        };
        CalendarFileUndo::told = [this](const QString &message, const QString &) { told << message; };
        // As the app's wiring has it.
        StoreUndoLog::addFollower("calendar", &follows, &CalendarReplay::follow);
    }
    void TearDown() override
    {
        CalendarWritePending::writeFailed = nullptr;
        CalendarFileUndo::told = nullptr;
        VdirSyncFixture::TearDown();
    }
    void useRoot(const QString &path)
    {
        root = path;
        CalendarEvent::setEventStoreFactory(
            [this] { return std::make_shared<VdirEventStore>(root, &files); });
    }

    EntityTask *weekly(const QString &title, const QDateTime &first, int count)
    {
        auto *t = store()->create<EntityTask>();
        t->setTitle(title);
        t->setType(TaskType::Appointment);
        t->setStatus(TaskStatus::Open);
        t->setStartDate(first);
        t->setDueDate(first.addSecs(3600));
        t->setTypeCalendarID(QStringLiteral("Work"));
        t->setCreationDate(Clock::now());
        t->setLastModificationDate(Clock::now());
        t->setRepeat(QStringLiteral("RRULE:FREQ=WEEKLY;COUNT=%1").arg(count));
        CalendarEvent::initEventCalendarFromTask(t, Future, QDateTime(), false);
        return t;
    }
    std::vector<EntityTask *> seriesTasks(const QStringList &titles)
    {
        std::vector<EntityTask *> out;
        for (const QString &title : titles)
            for (EntityTask *t : tasksTitled(title))
                out.push_back(t);
        std::sort(out.begin(), out.end(),
                  [](EntityTask *a, EntityTask *b) { return a->startDate() < b->startDate(); });
        return out;
    }
    // Each occurrence in the folder as another reader sees it, by date and
    // title: a series cut or doubled shows.
    std::string occurrences(const QStringList &titles)
    {
        return occurrenceList(titles).join(QLatin1Char('\n')).toStdString();
    }
    QStringList occurrenceList(const QStringList &titles)
    {
        VdirEventStore fresh(root);
        QStringList out;
        for (const Event &e : fresh.events(at(1, 1), at(12, 31), {QStringLiteral("work")}))
            if (titles.contains(e.title))
                out << e.start.toString(Qt::ISODate) + QLatin1Char(' ') + e.title;
        out.sort();
        return out;
    }
    // The same of the store's tasks, each with whether its event is there.
    std::string taskRows(const QStringList &titles)
    {
        return taskList(titles).join(QLatin1Char('\n')).toStdString();
    }
    QStringList taskList(const QStringList &titles)
    {
        QStringList out;
        for (EntityTask *t : seriesTasks(titles))
            out << t->startDate().toString(Qt::ISODate) + QLatin1Char(' ') + t->title();
        out.sort();
        return out;
    }
    QString fileHolding(const QString &uid)
    {
        const QDir work(root + QStringLiteral("/work"));
        for (const QString &name : work.entryList({QStringLiteral("*.ics")}, QDir::Files)) {
            QFile f(work.filePath(name));
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains("UID:" + uid.toUtf8() + "\r\n"))
                return name;
        }
        return QString();
    }
    QByteArray read(const QString &name)
    {
        QFile f(root + QStringLiteral("/work/") + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Another program (a sync client) adds a description to the series.
    void otherProgramEdits(const QString &uid)
    {
        const QString name = fileHolding(uid);
        ASSERT_FALSE(name.isEmpty());
        QByteArray text = read(name);
        const qsizetype at = text.indexOf("BEGIN:VEVENT\r\n");
        ASSERT_GE(at, 0);
        text.insert(at + 14, QByteArray("DESCRIPTION:") + TheirText + "\r\n");
        write(QStringLiteral("work/") + name, text);
    }
    void saveStep()
    {
        ASSERT_TRUE(DBWorker::saveContext().ok());
        // The step ends with this turn of the loop; what waits for the save
        // is seen through.
        QCoreApplication::processEvents();
    }
    StoreUndoLog *log() { return StoreUndoLog::of(store()); }

    static constexpr const char *TheirText = "From the phone";
    FilesAtWill files;
    QObject follows; // the follower lives as long as the test
    QStringList failures;
    QStringList told;
};

enum class Change {
    SaveAllFutureFromFirst,
    SaveAllFutureFromLater,
    SaveThisOnly,
    DeleteThisOnly,
    DeleteAllFuture,
    DoneThisOnly
};
enum class Between { Nothing, OtherProgramEdits, FolderUnwritable };

// Makes the change on the series' tasks as the task panel's save does.
void change(Change c, std::vector<EntityTask *> series, const QString &renamed)
{
    EntityTask *first = series.front();
    EntityTask *third = series[2];
    const QDateTime former = third->startDate();
    switch (c) {
    case Change::SaveAllFutureFromFirst:
        first->setTitle(renamed);
        CalendarEvent::initEventCalendarFromTask(first, Future, first->startDate(), true);
        break;
    case Change::SaveAllFutureFromLater:
        third->setTitle(renamed);
        CalendarEvent::initEventCalendarFromTask(third, Future, former, true);
        break;
    case Change::SaveThisOnly:
        third->setTitle(renamed);
        third->setStartDate(former.addSecs(2 * 3600));
        third->setDueDate(former.addSecs(3 * 3600));
        CalendarEvent::initEventCalendarFromTask(third, ThisOnly, former, true);
        break;
    case Change::DeleteThisOnly:
        CalendarEvent::removeEventCalendarFromTask(third, ThisOnly, true);
        break;
    case Change::DeleteAllFuture:
        CalendarEvent::removeEventCalendarFromTask(third, Future, true);
        break;
    case Change::DoneThisOnly:
        third->setStatus(TaskStatus::Done);
        CalendarEvent::removeEventCalendarFromTask(third, ThisOnly, false);
        break;
    }
}

} // namespace

// Every change of a series, then Undo, Redo and Undo again: with nothing in
// between, with another program's edit of the series' file, and with the
// folder unwritable at the first Undo (then writable again). After each the
// folder holds the occurrences expected, each once (nothing cut, doubled or
// reverted by the next sync), the other program's text stays, and the
// store's tasks agree after the next sync.
TEST_F(SeriesUndoTest, UndoAndRedoPutTheSeriesBackWholeOverOtherWritesAndAnUnwritableFolder)
{
    const struct {
        const char *name;
        Change change;
    } changes[] = {
        {"Save All Future Tasks from the first", Change::SaveAllFutureFromFirst},
        {"Save All Future Tasks from a later one", Change::SaveAllFutureFromLater},
        {"Save This Task Only", Change::SaveThisOnly},
        {"Delete This Task Only", Change::DeleteThisOnly},
        {"Delete All Future Tasks", Change::DeleteAllFuture},
        {"an occurrence done alone", Change::DoneThisOnly},
    };
    const struct {
        const char *name;
        Between between;
    } betweens[] = {
        {"nothing between", Between::Nothing},
        {"another program's edit", Between::OtherProgramEdits},
        {"the folder unwritable", Between::FolderUnwritable},
    };
    int n = 0;
    for (const auto &c : changes) {
        for (const auto &b : betweens) {
            SCOPED_TRACE(std::string(c.name) + ", " + b.name);
            ++n;
            const QString title = QStringLiteral("Gym %1").arg(n);
            const QString renamed = QStringLiteral("Swim %1").arg(n);
            const QStringList titles{title, renamed};
            files.unwritable = false;
            failures.clear();
            told.clear();
            weekly(title, at(3, 16, 6).addSecs(n * 1800), 5);
            saveStep();
            auto series = seriesTasks(titles);
            ASSERT_EQ(series.size(), 5u);
            const QString uid = series.front()->calendarID();
            ASSERT_EQ(occurrenceList(titles).size(), 5);
            const std::string whole = occurrences(titles);
            const std::string wholeTasks = taskRows(titles);

            change(c.change, series, renamed);
            saveStep();
            const std::string changed = occurrences(titles);
            ASSERT_NE(changed, whole);
            const std::string changedTasks = taskRows(titles);

            if (b.between == Between::OtherProgramEdits)
                otherProgramEdits(uid);
            files.unwritable = b.between == Between::FolderUnwritable;
            ASSERT_TRUE(log()->undo());
            saveStep();
            EXPECT_TRUE(told.isEmpty()) << told.join(QLatin1Char('\n')).toStdString();
            if (b.between == Between::FolderUnwritable) {
                EXPECT_EQ(occurrences(titles), changed) << "nothing written part way";
                EXPECT_EQ(failures.size(), 1) << "told once";
                // The next activations leave the tasks as Undo made them.
                sync();
                sync();
                EXPECT_EQ(taskRows(titles), wholeTasks);
                EXPECT_EQ(failures.size(), 1);
                files.unwritable = false;
                sync();
            }
            EXPECT_EQ(occurrences(titles), whole);
            EXPECT_TRUE(PutBackJournal::entries().empty());
            if (b.between == Between::OtherProgramEdits)
                EXPECT_TRUE(read(fileHolding(uid)).contains(TheirText)) << "another program's text stays";
            sync();
            EXPECT_EQ(taskRows(titles), wholeTasks);
            EXPECT_EQ(occurrences(titles), whole);

            ASSERT_TRUE(log()->redo());
            saveStep();
            EXPECT_EQ(occurrences(titles), changed);
            if (b.between == Between::OtherProgramEdits)
                EXPECT_TRUE(read(fileHolding(uid)).contains(TheirText));
            sync();
            EXPECT_EQ(taskRows(titles), changedTasks);
            EXPECT_EQ(occurrences(titles), changed);

            ASSERT_TRUE(log()->undo());
            saveStep();
            EXPECT_EQ(occurrences(titles), whole);
            sync();
            EXPECT_EQ(taskRows(titles), wholeTasks);
            EXPECT_TRUE(told.isEmpty()) << told.join(QLatin1Char('\n')).toStdString();
        }
    }
}

// Where the step's change cannot be taken back over another program's
// write, nothing is written and the user is told; so too where another
// program removed the series' file (nothing of it is brought back). Never
// a series cut or doubled, never a task deleted in silence.
TEST_F(SeriesUndoTest, AnUndoThatCannotBeMergedIsToldAndWritesNothing)
{
    weekly(QStringLiteral("Gym"), at(3, 16, 9), 5);
    saveStep();
    auto series = seriesTasks({QStringLiteral("Gym")});
    ASSERT_EQ(series.size(), 5u);
    const QString uid = series.front()->calendarID();
    const QStringList titles{QStringLiteral("Gym"), QStringLiteral("Swim"), QStringLiteral("Run")};

    // Another program renames the series the user renamed for all future tasks.
    change(Change::SaveAllFutureFromFirst, series, QStringLiteral("Swim"));
    saveStep();
    const QString name = fileHolding(uid);
    write(QStringLiteral("work/") + name, read(name).replace("SUMMARY:Swim", "SUMMARY:Run"));
    const QByteArray theirs = read(name);
    ASSERT_TRUE(log()->undo());
    saveStep();
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.front().startsWith(QStringLiteral("Undo could not change the calendar")))
        << told.front().toStdString();
    EXPECT_EQ(read(name), theirs) << "the other program's file as it wrote it";
    EXPECT_TRUE(PutBackJournal::entries().empty());
    sync();
    EXPECT_EQ(occurrenceList(titles).size(), 5) << occurrences(titles);
    EXPECT_EQ(taskRows(titles), occurrences(titles)) << "the tasks follow the calendar, none doubled";

    // The series' file removed by another program, then Undo of a split.
    told.clear();
    const QStringList gym{QStringLiteral("Gym 2")};
    weekly(QStringLiteral("Gym 2"), at(3, 17, 9), 5);
    saveStep();
    auto second = seriesTasks(gym);
    ASSERT_EQ(second.size(), 5u);
    const QString uid2 = second.front()->calendarID();
    const std::string whole2 = occurrences(gym);
    change(Change::SaveAllFutureFromLater, second, QStringLiteral("Swim 2"));
    saveStep();
    ASSERT_TRUE(QFile::remove(root + QStringLiteral("/work/") + fileHolding(uid2)));
    const QStringList both{QStringLiteral("Gym 2"), QStringLiteral("Swim 2")};
    const std::string theirs2 = occurrences(both);
    ASSERT_TRUE(log()->undo());
    saveStep();
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told.front(),
              QStringLiteral("Undo could not change the calendar: another program removed “Gym 2” since."));
    EXPECT_EQ(occurrences(both), theirs2) << "nothing written, the removed series not brought back";
    EXPECT_TRUE(PutBackJournal::entries().empty());
    sync();
    EXPECT_EQ(taskRows(both), occurrences(both)) << "the tasks follow the calendar";
}

// A single task edited in its panel, then another program adds a
// description to its event: Undo takes back the title alone and the
// other program's text stays, as Redo keeps it too.
TEST_F(SeriesUndoTest, UndoOfASingleTasksEditKeepsAnotherProgramsText)
{
    auto *t = store()->create<EntityTask>();
    t->setTitle(QStringLiteral("Dentist"));
    t->setType(TaskType::Appointment);
    t->setStatus(TaskStatus::Open);
    t->setStartDate(at(3, 20, 9));
    t->setDueDate(at(3, 20, 10));
    t->setTypeCalendarID(QStringLiteral("Work"));
    CalendarEvent::initEventCalendarFromTask(t, Future, QDateTime(), false);
    saveStep();
    const QString uid = t->calendarID();
    ASSERT_FALSE(uid.isEmpty());

    t->setTitle(QStringLiteral("Dentist, Dr. Li"));
    CalendarEvent::initEventCalendarFromTask(t, Future, t->startDate(), false);
    saveStep();
    otherProgramEdits(uid);
    ASSERT_TRUE(log()->undo());
    saveStep();
    const QStringList titles{QStringLiteral("Dentist"), QStringLiteral("Dentist, Dr. Li")};
    EXPECT_EQ(occurrences(titles), "2026-03-20T09:00:00 Dentist");
    EXPECT_TRUE(read(fileHolding(uid)).contains(TheirText));
    ASSERT_TRUE(log()->redo());
    saveStep();
    EXPECT_EQ(occurrences(titles), "2026-03-20T09:00:00 Dentist, Dr. Li");
    EXPECT_TRUE(read(fileHolding(uid)).contains(TheirText));
    sync();
    EXPECT_EQ(taskRows(titles), "2026-03-20T09:00:00 Dentist, Dr. Li");
    EXPECT_TRUE(told.isEmpty());
}

// Deleting a project, a contact or a company unlinks its tasks and leaves
// their events' files as they are; Undo and Redo then leave them too, with
// what another program wrote into them since.
TEST_F(SeriesUndoTest, UndoAndRedoOfADeleteThatChangedNoFileWriteNone)
{
    enum class Owner { Project, Contact, Company };
    const struct {
        const char *name;
        Owner owner;
    } owners[] = {
        {"a project", Owner::Project}, {"a contact", Owner::Contact}, {"a company", Owner::Company}};
    for (const auto &o : owners) {
        SCOPED_TRACE(o.name);
        Record *owner = nullptr;
        std::vector<EntityTask *> tasks;
        for (int i = 0; i < 2; ++i) {
            auto *t = store()->create<EntityTask>();
            t->setTitle(QStringLiteral("Call %1 %2").arg(o.name).arg(i));
            t->setType(TaskType::Appointment);
            t->setStatus(TaskStatus::Open);
            t->setStartDate(at(3, 20 + i, 9));
            t->setDueDate(at(3, 20 + i, 10));
            t->setTypeCalendarID(QStringLiteral("Work"));
            switch (o.owner) {
            case Owner::Project: {
                auto *p = owner ? static_cast<EntityProject *>(owner) : store()->create<EntityProject>();
                p->setTitle(QStringLiteral("Roof"));
                t->setProject(p);
                owner = p;
                break;
            }
            case Owner::Contact: {
                auto *c = owner ? static_cast<EntityContacts *>(owner) : store()->create<EntityContacts>();
                c->setFirstName(QStringLiteral("Anna"));
                t->setDelegateToUser(c);
                owner = c;
                break;
            }
            case Owner::Company: {
                auto *c = owner ? static_cast<EntityCompany *>(owner) : store()->create<EntityCompany>();
                c->setTitle(QStringLiteral("Acme"));
                t->setCompany(c);
                owner = c;
                break;
            }
            }
            CalendarEvent::initEventCalendarFromTask(t, Future, QDateTime(), false);
            ASSERT_FALSE(t->calendarID().isEmpty());
            tasks.push_back(t);
        }
        saveStep();
        store()->deleteRecord(owner);
        saveStep();
        QHash<QString, QByteArray> theirs;
        for (EntityTask *t : tasks) {
            otherProgramEdits(t->calendarID());
            theirs.insert(t->calendarID(), read(fileHolding(t->calendarID())));
        }
        for (const bool undo : {true, false}) {
            SCOPED_TRACE(undo ? "Undo" : "Redo");
            ASSERT_TRUE(undo ? log()->undo() : log()->redo());
            saveStep();
            for (EntityTask *t : tasks)
                EXPECT_EQ(read(fileHolding(t->calendarID())), theirs.value(t->calendarID()))
                    << "byte for byte as the other program left it";
        }
        EXPECT_TRUE(told.isEmpty());
    }
}

// Another program deleted the file a step wrote (the user deleted the
// future part of a split on a phone): Undo would bring its occurrences back
// through the old file, so it writes nothing and says so.
TEST_F(SeriesUndoTest, UndoAfterAnotherProgramDeletedWhatTheStepWroteWritesNothing)
{
    const struct {
        const char *name;
        Change change;
    } changes[] = {{"Save All Future Tasks", Change::SaveAllFutureFromLater},
                   {"Save This Task Only", Change::SaveThisOnly}};
    int n = 0;
    for (const auto &c : changes) {
        SCOPED_TRACE(c.name);
        told.clear();
        const QString title = QStringLiteral("Yoga %1").arg(++n);
        const QString renamed = QStringLiteral("Pilates %1").arg(n);
        weekly(title, at(3, 16 + n, 9), 5);
        saveStep();
        auto series = seriesTasks({title});
        ASSERT_EQ(series.size(), 5u);
        const QString oldUid = series.front()->calendarID();
        change(c.change, series, renamed);
        saveStep();
        const QString newUid = series[2]->calendarID();
        ASSERT_NE(newUid, oldUid);
        ASSERT_TRUE(QFile::remove(root + QStringLiteral("/work/") + fileHolding(newUid)));
        const QByteArray old = read(fileHolding(oldUid));
        const std::string left = occurrences({title, renamed});

        ASSERT_TRUE(log()->undo());
        saveStep();
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told.front().startsWith(QStringLiteral("Undo could not change the calendar")))
            << told.front().toStdString();
        EXPECT_TRUE(told.front().contains(renamed)) << told.front().toStdString();
        EXPECT_EQ(read(fileHolding(oldUid)), old);
        EXPECT_EQ(occurrences({title, renamed}), left) << "the deleted occurrences stay deleted";
        sync();
        EXPECT_EQ(taskRows({title, renamed}), left);
    }
}

// The event of a step under another file name (another program wrote it
// back as its own copy, or renamed the file): Undo finds it by its UID and
// changes it there, never a second file of the same UID.
TEST_F(SeriesUndoTest, UndoFindsTheEventByItsUidUnderAnotherFileName)
{
    enum class Step { DeleteSingle, DeleteSeries, DeleteLaterOccurrences };
    const struct {
        const char *name;
        Step step;
        bool renamed; // the file renamed; else a copy written back
    } cases[] = {
        {"a task deleted, a copy written back", Step::DeleteSingle, false},
        {"a series deleted, a copy written back", Step::DeleteSeries, false},
        {"the later occurrences deleted, the file renamed", Step::DeleteLaterOccurrences, true},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        told.clear();
        const QString title = QStringLiteral("Walk %1").arg(++n);
        EntityTask *first = nullptr;
        if (c.step == Step::DeleteSingle) {
            first = store()->create<EntityTask>();
            first->setTitle(title);
            first->setType(TaskType::Appointment);
            first->setStatus(TaskStatus::Open);
            first->setStartDate(at(3, 20 + n, 9));
            first->setDueDate(at(3, 20 + n, 10));
            first->setTypeCalendarID(QStringLiteral("Work"));
            CalendarEvent::initEventCalendarFromTask(first, Future, QDateTime(), false);
        } else {
            first = weekly(title, at(3, 16 + n, 9), 5);
        }
        saveStep();
        const QString uid = first->calendarID();
        const QString name = fileHolding(uid);
        const QByteArray whole = read(name);
        const std::string before = occurrences({title});
        auto series = seriesTasks({title});
        if (c.step == Step::DeleteSingle)
            CalendarEvent::removeEventCalendarFromTask(first, ThisOnly, true);
        else
            CalendarEvent::removeEventCalendarFromTask(series[c.step == Step::DeleteSeries ? 0 : 2], Future,
                                                       true);
        saveStep();
        if (c.renamed) {
            ASSERT_TRUE(QFile::rename(root + QStringLiteral("/work/") + name,
                                      root + QStringLiteral("/work/phone-copy.ics")));
        } else {
            ASSERT_FALSE(QFile::exists(root + QStringLiteral("/work/") + name));
            write(QStringLiteral("work/phone-copy.ics"), whole);
        }

        ASSERT_TRUE(log()->undo());
        saveStep();
        EXPECT_TRUE(told.isEmpty()) << told.join(' ').toStdString();
        EXPECT_EQ(occurrences({title}), before) << "once each";
        EXPECT_FALSE(QFile::exists(root + QStringLiteral("/work/") + name)) << "no second file";
        sync();
        EXPECT_EQ(taskRows({title}), before);
        // After a relaunch too.
        CalendarEvent::reset();
        choose(QStringLiteral("Work"));
        sync();
        EXPECT_EQ(occurrences({title}), before);
        EXPECT_EQ(taskRows({title}), before);
        ASSERT_TRUE(QFile::remove(root + QStringLiteral("/work/phone-copy.ics")));
        sync();
    }
}

// Another program deleted the series' file before the app read the folder
// again; the user then ticks, deletes this or deletes all future of a stale
// task. The step wrote and removed no file: Undo and Redo write none
// either, no new file brings the series back, and the next sync takes the
// tasks as the calendar has them.
TEST_F(SeriesUndoTest, UndoAndRedoOfAStepOverASeriesAnotherProgramDeletedWriteNoFile)
{
    const struct {
        const char *name;
        Change change;
    } changes[] = {{"Done", Change::DoneThisOnly},
                   {"Delete This Task Only", Change::DeleteThisOnly},
                   {"Delete All Future Tasks", Change::DeleteAllFuture}};
    int n = 0;
    for (const auto &c : changes) {
        SCOPED_TRACE(c.name);
        const QString title = QStringLiteral("Gym %1").arg(++n);
        weekly(title, at(3, 16 + n, 9), 5);
        saveStep();
        auto series = seriesTasks({title});
        ASSERT_EQ(series.size(), 5u);
        const QString name = fileHolding(series.front()->calendarID());
        ASSERT_TRUE(QFile::remove(root + QStringLiteral("/work/") + name));
        // The folder read as a list's or the panel's change reads it first.
        CalendarEvent::eventStore()->refresh();
        const QStringList before = QDir(root + QStringLiteral("/work")).entryList(QDir::Files);

        change(c.change, series, QString());
        saveStep();
        for (const bool undo : {true, false}) {
            SCOPED_TRACE(undo ? "Undo" : "Redo");
            ASSERT_TRUE(undo ? log()->undo() : log()->redo());
            saveStep();
            EXPECT_EQ(QDir(root + QStringLiteral("/work")).entryList(QDir::Files), before);
            EXPECT_EQ(occurrences({title}), "");
        }
        sync();
        for (EntityTask *t : seriesTasks({title}))
            EXPECT_EQ(t->status(), TaskStatus::Done) << "an open task of a deleted series stays";
    }
}

// A file the step made or moved, to which another program only added a
// description: Undo takes the step back as for any other file.
TEST_F(SeriesUndoTest, UndoIsNotRefusedForADescriptionAddedToAFileTheStepMadeOrMoved)
{
    QDir().mkpath(root + QStringLiteral("/home"));
    write(QStringLiteral("home/displayname"), "Home");
    choose(QStringLiteral("Work\u03A9Home"));
    auto *t = store()->create<EntityTask>();
    t->setTitle(QStringLiteral("Dentist"));
    t->setType(TaskType::Appointment);
    t->setStatus(TaskStatus::Open);
    t->setStartDate(at(3, 20, 9));
    t->setDueDate(at(3, 20, 10));
    t->setTypeCalendarID(QStringLiteral("Work"));
    CalendarEvent::initEventCalendarFromTask(t, Future, QDateTime(), false);
    saveStep();
    const QString uid = t->calendarID();
    const QString name = fileHolding(uid);

    // Moved to Home; another program adds a description there; Undo.
    t->setTypeCalendarID(QStringLiteral("Home"));
    CalendarEvent::initEventCalendarFromTask(t, Future, t->startDate(), false);
    saveStep();
    ASSERT_TRUE(fileHolding(uid).isEmpty()) << "no longer in Work";
    const QDir home(root + QStringLiteral("/home"));
    const QStringList moved = home.entryList({QStringLiteral("*.ics")}, QDir::Files);
    ASSERT_EQ(moved.size(), 1);
    QByteArray text = read(QStringLiteral("../home/") + moved.first());
    text.insert(text.indexOf("BEGIN:VEVENT\r\n") + 14, QByteArray("DESCRIPTION:") + TheirText + "\r\n");
    write(QStringLiteral("home/") + moved.first(), text);
    ASSERT_TRUE(log()->undo());
    saveStep();
    EXPECT_TRUE(told.isEmpty()) << told.join(' ').toStdString();
    EXPECT_TRUE(home.entryList({QStringLiteral("*.ics")}, QDir::Files).isEmpty());
    EXPECT_EQ(fileHolding(uid), name);
    EXPECT_TRUE(read(name).contains(TheirText)) << "the description came along";

    // Made by the step; another program adds a description; Undo of the make.
    auto *n = store()->create<EntityTask>();
    n->setTitle(QStringLiteral("Optician"));
    n->setType(TaskType::Appointment);
    n->setStatus(TaskStatus::Open);
    n->setStartDate(at(3, 21, 9));
    n->setDueDate(at(3, 21, 10));
    n->setTypeCalendarID(QStringLiteral("Work"));
    n->setCreationDate(Clock::now());
    CalendarEvent::initEventCalendarFromTask(n, Future, QDateTime(), false);
    saveStep();
    const QString made = n->calendarID();
    otherProgramEdits(made);
    ASSERT_TRUE(log()->undo());
    saveStep();
    EXPECT_TRUE(told.isEmpty()) << told.join(' ').toStdString();
    EXPECT_TRUE(fileHolding(made).isEmpty());
}

// The same invitation in Home and Work, or a sync tool's conflict copy
// beside it: the task of the Work copy done, or deleted, then Undo writes
// work's own file back (the other copy, there all along, is no rename of
// it), and the next activation keeps the event and its task.
TEST_F(SeriesUndoTest, UndoOfDoneOrDeleteOfOneOfTwoCopiesWritesThatCopysFileBack)
{
    QDir().mkpath(root + QStringLiteral("/home"));
    write(QStringLiteral("home/displayname"), "Home");
    choose(QStringLiteral("Work\u03A9Home"));
    const QByteArray invite = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\n"
                              "UID:invite\r\nSUMMARY:Invitation\r\nDTSTART:20260320T090000Z\r\n"
                              "DTEND:20260320T100000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    for (const char *other : {"home/invite.ics", "work/invite-conflict.ics"}) {
        for (const bool done : {true, false}) {
            SCOPED_TRACE(std::string(other) + (done ? ", done" : ", deleted"));
            told.clear();
            write(QStringLiteral("work/invite.ics"), invite);
            write(QString::fromLatin1(other), invite);
            sync();
            EntityTask *work = nullptr;
            for (EntityTask *t : tasksTitled(QStringLiteral("Invitation")))
                if (t->typeCalendarID() == QStringLiteral("Work") && t->status() == TaskStatus::Open)
                    work = t;
            ASSERT_NE(work, nullptr);
            const QStringList before = taskList({QStringLiteral("Invitation")});
            if (done)
                work->setStatus(TaskStatus::Done);
            CalendarEvent::removeEventCalendarFromTask(work, ThisOnly, !done);
            saveStep();
            ASSERT_TRUE(log()->undo());
            saveStep();
            EXPECT_TRUE(told.isEmpty()) << told.join(' ').toStdString();
            EXPECT_EQ(read(QStringLiteral("invite.ics")), invite) << "work's own file written back";
            QFile copy(root + QLatin1Char('/') + QString::fromLatin1(other));
            ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
            EXPECT_EQ(copy.readAll(), invite);
            sync();
            EXPECT_EQ(taskList({QStringLiteral("Invitation")}), before) << "kept by the next activation";
            ASSERT_TRUE(QFile::remove(root + QStringLiteral("/work/invite.ics")));
            ASSERT_TRUE(QFile::remove(root + QLatin1Char('/') + QString::fromLatin1(other)));
            sync();
        }
    }
}

// A put-back over another program's write of the series' file whose
// second file's write fails: told once, it waits; once the folder can be
// written it is finished over the files as they are then (the first
// already written), whole, the other program's text kept.
TEST_F(SeriesUndoTest, APutBackOverAnotherProgramsWriteThatFailsPartWayIsFinishedLater)
{
    for (const bool redo : {false, true}) {
        SCOPED_TRACE(redo ? "Redo" : "Undo");
        const QString title = redo ? QStringLiteral("Run") : QStringLiteral("Gym");
        const QString renamed = title + QStringLiteral(" later");
        const QStringList titles{title, renamed};
        failures.clear();
        told.clear();
        weekly(title, at(3, 16, 9).addSecs(redo ? 3600 : 0), 5);
        saveStep();
        const QString uid = seriesTasks(titles).front()->calendarID();
        const std::string whole = occurrences(titles);
        change(Change::SaveAllFutureFromLater, seriesTasks(titles), renamed);
        saveStep();
        const std::string changed = occurrences(titles);
        if (redo) {
            ASSERT_TRUE(log()->undo());
            saveStep();
            ASSERT_EQ(occurrences(titles), whole);
        }
        otherProgramEdits(uid);
        files.failAtWrite = 2;
        ASSERT_TRUE(redo ? log()->redo() : log()->undo());
        saveStep();
        EXPECT_EQ(failures.size(), 1) << "told once";
        EXPECT_FALSE(PutBackJournal::entries().empty()) << "it waits";
        files.failAtWrite = 0;
        files.unwritable = false;
        sync();
        EXPECT_TRUE(PutBackJournal::entries().empty());
        EXPECT_EQ(occurrences(titles), redo ? changed : whole);
        EXPECT_TRUE(read(fileHolding(uid)).contains(TheirText)) << "another program's text stays";
        EXPECT_TRUE(told.isEmpty()) << told.join(QLatin1Char('\n')).toStdString();
        sync();
        EXPECT_EQ(taskRows(titles), occurrences(titles));
    }
}

// Run by the crash test only, as a process of its own: the series is made
// and split in the parent's folders, then Undo (or Undo and Redo) puts the
// split back and the process dies at the moment it is told.
TEST_F(SeriesUndoTest, PutBackCutShortChild)
{
    const QStringList args = qEnvironmentVariable(kCrashChild).split(QLatin1Char('|'));
    if (args.size() != 4)
        GTEST_SKIP() << "run as another process by the crash test";
    const bool redo = args[1] == QLatin1String("redo");
    const int moment = args[2].toInt();
    // The parent's store and calendar folder, which its next launch opens.
    StoreStacks::closeAll();
    qputenv("XDG_DATA_HOME", args[3].toLocal8Bit());
    useRoot(args[0]);
    QDir().mkpath(root + QStringLiteral("/work"));
    write(QStringLiteral("work/displayname"), "Work");
    CalendarEvent::reset();
    ASSERT_NE(store(), nullptr);
    ASSERT_TRUE(CloudDefaults::shared().setValue(QStringLiteral("FrequencyCalendarPeriod"), 2));
    weekly(QStringLiteral("Gym"), at(3, 16, 9), 5);
    saveStep();
    change(Change::SaveAllFutureFromLater, seriesTasks({QStringLiteral("Gym")}), QStringLiteral("Swim"));
    saveStep();
    if (redo) {
        ASSERT_TRUE(log()->undo());
        saveStep();
    }
    // Another program writes the series' file first: the put-back takes
    // the step back (or makes it again) over what it wrote.
    otherProgramEdits(seriesTasks({QStringLiteral("Gym")}).front()->calendarID());
    // 1, 2: before the first or second file's write; 3: the files written,
    // the store not saved; 4: the store saved, its step not yet seen through.
    if (moment <= 2)
        files.killBeforeWrite = moment;
    ASSERT_TRUE(redo ? log()->redo() : log()->undo());
    if (moment == 3)
        std::raise(SIGKILL);
    ASSERT_TRUE(DBWorker::saveContext().ok());
    std::raise(SIGKILL);
}

// A put-back of several files killed at each moment: after the next launch
// the files are whole (as after the Undo or Redo, which the store kept with
// the put-back's plan before the first file), the store agrees with them,
// and the series keeps every occurrence.
TEST_F(SeriesUndoTest, APutBackKilledMidwayIsWholeAfterTheNextLaunch)
{
    const QStringList titles{QStringLiteral("Gym"), QStringLiteral("Swim")};
    for (const char *direction : {"undo", "redo"}) {
        for (int moment = 1; moment <= 4; ++moment) {
            SCOPED_TRACE(std::string(direction) + " killed at moment " + std::to_string(moment));
            StoreStacks::closeAll();
            CalendarEvent::reset();
            QDir(root + QStringLiteral("/work")).removeRecursively();
            QDir(FileManager::appFolderURL()).removeRecursively();

            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(kCrashChild),
                       QStringList{root, QString::fromLatin1(direction), QString::number(moment),
                                   qEnvironmentVariable("XDG_DATA_HOME")}
                           .join(QLatin1Char('|')));
            child.setProcessEnvironment(env);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--gtest_filter=SeriesUndoTest.PutBackCutShortChild")});
            ASSERT_TRUE(child.waitForFinished(60000));
            ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().toStdString();

            // The next launch: the store as saved, its first activation.
            ASSERT_NE(store(), nullptr);
            ASSERT_TRUE(CloudDefaults::shared().setValue(QStringLiteral("FrequencyCalendarPeriod"), 2));
            choose(QStringLiteral("Work"));
            sync();
            EXPECT_TRUE(PutBackJournal::entries().empty());
            const QStringList now = occurrenceList(titles);
            EXPECT_EQ(now.size(), 5) << now.join(QLatin1Char('\n')).toStdString();
            const bool split = now.filter(QStringLiteral("Swim")).size() == 3;
            EXPECT_TRUE(split || now.filter(QStringLiteral("Gym")).size() == 5)
                << now.join(QLatin1Char('\n')).toStdString();
            // The Undo (Redo) is saved with the put-back's plan before the
            // first file is written: at every moment it is finished.
            const bool saved = true;
            EXPECT_EQ(split, std::string(direction) == "undo" ? !saved : saved);
            EXPECT_EQ(taskRows(titles), occurrences(titles)) << "the store agrees with the files";
            const QString uid = seriesTasks({QStringLiteral("Gym")}).front()->calendarID();
            EXPECT_TRUE(read(fileHolding(uid)).contains(TheirText)) << "another program's text stays";
            const QStringList left =
                QDir(root + QStringLiteral("/work")).entryList(QDir::Files | QDir::Hidden);
            EXPECT_TRUE(left.filter(QStringLiteral(".qm")).isEmpty()) << left.join(' ').toStdString();
        }
    }
}

} // namespace series_undo_test
