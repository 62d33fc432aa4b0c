#include "VdirSyncFixture.h"

#include "calendar_sync/CalendarReplay.h"
#include "calendar_sync/VanishedTasks.h"
#include "platform/objectstore/StoreUndoLog.h"
#include "store/EntityCategory.h"
#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/EntityProject.h"
#include "support/FailingVfs.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <csignal>

// What the user gave a task the sync deleted because its event went is kept
// in the store with the delete: the event back after a quit, or a kill
// right after the delete's save, the task made for it is the task it was.
namespace vanished_tasks_test
{
namespace
{
constexpr char kChild[] = "QM_TEST_VANISHED_TASKS_CHILD";

const QByteArray kGym = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//exporter//EN\r\nBEGIN:VEVENT\r\n"
                        "UID:gym\r\nSUMMARY:Gym\r\nDTSTART:20260312T070000Z\r\nDTEND:20260312T080000Z\r\n"
                        "END:VEVENT\r\nEND:VCALENDAR\r\n";
const QByteArray kDentist = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//exporter//EN\r\nBEGIN:VEVENT\r\n"
                            "UID:dentist\r\nSUMMARY:Dentist\r\nDTSTART:20260312T090000Z\r\n"
                            "DTEND:20260312T100000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

// How the event went.
enum class Gone {
    Removed,  // another program removed its file
    StreamCut // a stream of VCALENDARs cut right after the one before it, left so
};

enum class End {
    Quit,   // the store closed as a quit closes it
    Killed, // kill -9 right after the delete's save
};

class VanishedTasksTest : public VdirSyncFixture
{
protected:
    void SetUp() override
    {
        VdirSyncFixture::SetUp();
        // As the app's wiring has it.
        StoreUndoLog::addFollower("calendar", &follows, &CalendarReplay::follow);
    }

    // A store of its own and the event as another program wrote it: its
    // task "Dentist", given a category, project, company, delegate,
    // priority and status by the user.
    void startOver(Gone gone)
    {
        StoreStacks::closeAll();
        CalendarEvent::reset();
        QDir(FileManager::appFolderURL()).removeRecursively();
        QDir(root + QStringLiteral("/work")).removeRecursively();
        QDir().mkpath(root + QStringLiteral("/work"));
        write(QStringLiteral("work/displayname"), "Work");
        putEventBack(gone);
        relaunch();
    }
    void relaunch()
    {
        StoreStacks::closeAll();
        CalendarEvent::reset();
        choose(QStringLiteral("Work"));
        ASSERT_NE(store(), nullptr);
    }
    void putEventBack(Gone gone)
    {
        if (gone == Gone::Removed)
            write(QStringLiteral("work/dentist.ics"), kDentist);
        else
            write(QStringLiteral("work/export.ics"), kGym + kDentist);
    }
    // The event goes, and the sync deletes its task; saved.
    void takeEventAway(Gone gone)
    {
        if (gone == Gone::Removed) {
            ASSERT_TRUE(QFile::remove(root + QStringLiteral("/work/dentist.ics")));
            sync();
        } else {
            write(QStringLiteral("work/export.ics"), kGym);
            sync();
            ASSERT_EQ(tasksTitled(QStringLiteral("Dentist")).size(), 1u) << "held while the stream may grow";
            QTest::qWait(int(VdirEventStore::ShrunkStreamHoldMs) + 300);
            sync();
        }
        ASSERT_TRUE(tasksTitled(QStringLiteral("Dentist")).empty());
        ASSERT_TRUE(DBWorker::saveContext().ok());
    }
    void giveTheUsersFields()
    {
        sync();
        ASSERT_EQ(tasksTitled(QStringLiteral("Dentist")).size(), 1u);
        EntityTask *t = tasksTitled(QStringLiteral("Dentist")).front();
        auto *category = store()->create<EntityCategory>();
        category->setTitle(QStringLiteral("Health"));
        auto *project = store()->create<EntityProject>();
        project->setTitle(QStringLiteral("Teeth"));
        auto *company = store()->create<EntityCompany>();
        company->setTitle(QStringLiteral("Clinic"));
        auto *contact = store()->create<EntityContacts>();
        contact->setFirstName(QStringLiteral("Li"));
        t->setCategory(category);
        t->setProject(project);
        t->setCompany(company);
        t->setDelegateToUser(contact);
        t->setPriority(TaskPriority::High);
        t->setStatus(TaskStatus::InProgress);
        saveStep();
    }
    void saveStep()
    {
        ASSERT_TRUE(DBWorker::saveContext().ok());
        // The undo step ends with this turn of the loop.
        QCoreApplication::processEvents();
    }
    QStringList kept() { return store()->keptTextNames(QString::fromLatin1(VanishedTasks::KeptTextPrefix)); }
    template <class T> T *live(const std::function<bool(T *)> &named)
    {
        for (T *r : store()->all<T>())
            if (!r->isDeleted() && named(r))
                return r;
        return nullptr;
    }
    EntityCategory *health()
    {
        return live<EntityCategory>([](auto *r) { return r->title() == QLatin1String("Health"); });
    }
    EntityProject *teeth()
    {
        return live<EntityProject>([](auto *r) { return r->title() == QLatin1String("Teeth"); });
    }
    EntityCompany *clinic()
    {
        return live<EntityCompany>([](auto *r) { return r->title() == QLatin1String("Clinic"); });
    }
    EntityContacts *li()
    {
        return live<EntityContacts>([](auto *r) { return r->firstName() == QLatin1String("Li"); });
    }
    // The event back: its task is the one it was, with every link that
    // still exists, and nothing is kept for it any more.
    void expectRestored(Gone gone)
    {
        putEventBack(gone);
        sync();
        ASSERT_TRUE(DBWorker::saveContext().ok());
        ASSERT_EQ(tasksTitled(QStringLiteral("Dentist")).size(), 1u);
        const EntityTask *t = tasksTitled(QStringLiteral("Dentist")).front();
        EXPECT_EQ(t->category(), health());
        EXPECT_EQ(t->project(), teeth());
        EXPECT_EQ(t->company(), clinic());
        EXPECT_EQ(t->delegateToUser(), li());
        EXPECT_EQ(t->priority(), TaskPriority::High);
        EXPECT_EQ(t->status(), TaskStatus::InProgress);
        EXPECT_TRUE(kept().isEmpty()) << kept().join(QLatin1Char(' ')).toStdString();
    }

    QObject follows; // the follower lives as long as the test
};
} // namespace

// Run by the table below only, as a process of its own: the sync deletes
// the task, saves, and the process is killed at once.
TEST_F(VanishedTasksTest, KilledAfterTheDeleteChild)
{
    const QStringList args = qEnvironmentVariable(kChild).split(QLatin1Char('|'));
    if (args.size() != 3)
        GTEST_SKIP() << "run as another process by the table below";
    StoreStacks::closeAll();
    qputenv("XDG_DATA_HOME", args[2].toLocal8Bit());
    root = args[0];
    relaunch();
    giveTheUsersFields();
    takeEventAway(Gone(args[1].toInt()));
    ::raise(SIGKILL);
    ASSERT_TRUE(false) << "the process was to die after its save";
}

// The user's story: the event goes (a file removed, or a stream left cut
// short), the app is quit or killed, and the event comes back at a later
// launch: the task is the one the user had, not a bare new one.
TEST_F(VanishedTasksTest, WhatTheUserGaveATaskSurvivesARelaunchBeforeItsEventComesBack)
{
    const struct {
        const char *name;
        Gone gone;
        End end;
    } cases[] = {
        {"file removed, quit", Gone::Removed, End::Quit},
        {"file removed, killed", Gone::Removed, End::Killed},
        {"stream cut short, quit", Gone::StreamCut, End::Quit},
        {"stream cut short, killed", Gone::StreamCut, End::Killed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        startOver(c.gone);
        if (c.end == End::Quit) {
            giveTheUsersFields();
            takeEventAway(c.gone);
            EXPECT_EQ(kept().size(), 1);
        } else {
            StoreStacks::closeAll();
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(
                QString::fromLatin1(kChild),
                QStringList{root, QString::number(int(c.gone)), qEnvironmentVariable("XDG_DATA_HOME")}.join(
                    QLatin1Char('|')));
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--gtest_filter=VanishedTasksTest.KilledAfterTheDeleteChild")});
            ASSERT_TRUE(child.waitForFinished(120000));
            ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().toStdString();
            ASSERT_EQ(child.exitCode(), SIGKILL) << child.readAllStandardOutput().toStdString();
        }
        relaunch();
        ASSERT_TRUE(tasksTitled(QStringLiteral("Dentist")).empty()) << "the delete was saved";
        ASSERT_NE(teeth(), nullptr);
        expectRestored(c.gone);
        // Saved with the task made anew: as restored at the next launch.
        relaunch();
        sync();
        ASSERT_EQ(tasksTitled(QStringLiteral("Dentist")).size(), 1u);
        EXPECT_EQ(tasksTitled(QStringLiteral("Dentist")).front()->project(), teeth());
        EXPECT_EQ(tasksTitled(QStringLiteral("Dentist")).front()->priority(), TaskPriority::High);
    }
}

// A save that fails (a full disk) keeps what is kept pending with the
// change it belongs to: written with it once there is room, or, the run
// ended first, the task is still in the file as it was and is deleted and
// kept again by the next launch's sync; a restore whose save failed leaves
// what was kept in the file for the next launch.
TEST_F(VanishedTasksTest, AFailedSaveKeepsWhatIsKeptWithItsChange)
{
    enum class Fails { TheDelete, TheRestore };
    const struct {
        const char *name;
        Fails fails;
        bool roomBeforeTheEnd;
    } cases[] = {
        {"the delete's save, room again before the end", Fails::TheDelete, true},
        {"the delete's save, the run ends first", Fails::TheDelete, false},
        {"the restore's save, the run ends first", Fails::TheRestore, false},
    };
    FailingVfs vfs;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FailingVfs::setFailure(FailingVfs::None);
        startOver(Gone::Removed);
        giveTheUsersFields();
        if (c.fails == Fails::TheDelete) {
            FailingVfs::setFailure(FailingVfs::DiskFull);
            ASSERT_TRUE(QFile::remove(root + QStringLiteral("/work/dentist.ics")));
            sync();
            ASSERT_TRUE(tasksTitled(QStringLiteral("Dentist")).empty());
            EXPECT_FALSE(DBWorker::saveContext().ok());
        } else {
            takeEventAway(Gone::Removed);
            relaunch();
            FailingVfs::setFailure(FailingVfs::DiskFull);
            write(QStringLiteral("work/dentist.ics"), kDentist);
            sync();
            ASSERT_EQ(tasksTitled(QStringLiteral("Dentist")).size(), 1u);
            EXPECT_EQ(tasksTitled(QStringLiteral("Dentist")).front()->project(), teeth());
            EXPECT_FALSE(DBWorker::saveContext().ok());
        }
        if (c.roomBeforeTheEnd) {
            FailingVfs::setFailure(FailingVfs::None);
            ASSERT_TRUE(DBWorker::saveContext().ok());
        }
        StoreStacks::closeAll();
        FailingVfs::setFailure(FailingVfs::None);
        relaunch();
        if (c.fails == Fails::TheDelete && !c.roomBeforeTheEnd) {
            ASSERT_EQ(tasksTitled(QStringLiteral("Dentist")).size(), 1u) << "its delete was never written";
            EXPECT_EQ(tasksTitled(QStringLiteral("Dentist")).front()->project(), teeth());
            EXPECT_TRUE(kept().isEmpty());
            sync();
            ASSERT_TRUE(DBWorker::saveContext().ok());
            relaunch();
        }
        if (c.fails == Fails::TheRestore)
            QFile::remove(root + QStringLiteral("/work/dentist.ics"));
        ASSERT_TRUE(tasksTitled(QStringLiteral("Dentist")).empty());
        EXPECT_EQ(kept().size(), 1);
        expectRestored(Gone::Removed);
    }
}

// A record the task linked to and the user deleted meanwhile (before the
// relaunch, or after it) stays deleted: the task gets every other link.
TEST_F(VanishedTasksTest, ALinkToARecordDeletedMeanwhileIsLeftOutAndTheRecordStaysDeleted)
{
    enum class Link { Category, Project, Company, Delegate };
    const struct {
        const char *name;
        Link link;
        bool beforeRelaunch;
    } cases[] = {
        {"project, after the relaunch", Link::Project, false},
        {"project, before the relaunch", Link::Project, true},
        {"company, before the relaunch", Link::Company, true},
        {"delegate, after the relaunch", Link::Delegate, false},
        {"category, before the relaunch", Link::Category, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        startOver(Gone::Removed);
        giveTheUsersFields();
        takeEventAway(Gone::Removed);
        const auto deleteLinked = [&] {
            Record *r = nullptr;
            switch (c.link) {
            case Link::Category:
                r = health();
                break;
            case Link::Project:
                r = teeth();
                break;
            case Link::Company:
                r = clinic();
                break;
            case Link::Delegate:
                r = li();
                break;
            }
            ASSERT_NE(r, nullptr);
            store()->deleteRecord(r);
            saveStep();
        };
        if (c.beforeRelaunch)
            deleteLinked();
        relaunch();
        if (!c.beforeRelaunch)
            deleteLinked();
        write(QStringLiteral("work/dentist.ics"), kDentist);
        sync();
        ASSERT_TRUE(DBWorker::saveContext().ok());
        ASSERT_EQ(tasksTitled(QStringLiteral("Dentist")).size(), 1u);
        const EntityTask *t = tasksTitled(QStringLiteral("Dentist")).front();
        EXPECT_EQ(t->category(), c.link == Link::Category ? nullptr : health());
        EXPECT_EQ(t->project(), c.link == Link::Project ? nullptr : teeth());
        EXPECT_EQ(t->company(), c.link == Link::Company ? nullptr : clinic());
        EXPECT_EQ(t->delegateToUser(), c.link == Link::Delegate ? nullptr : li());
        EXPECT_EQ(t->priority(), TaskPriority::High);
        EXPECT_EQ(t->status(), TaskStatus::InProgress);
        EXPECT_TRUE(kept().isEmpty());
        relaunch();
        EXPECT_EQ(health() == nullptr, c.link == Link::Category) << "not brought back";
        EXPECT_EQ(teeth() == nullptr, c.link == Link::Project) << "not brought back";
        EXPECT_EQ(clinic() == nullptr, c.link == Link::Company) << "not brought back";
        EXPECT_EQ(li() == nullptr, c.link == Link::Delegate) << "not brought back";
    }
}

// What one store keeps is never given to a task of another: the event
// comes back while another store is open, its task there is bare; the
// store that kept it gives it back when it is opened again.
TEST_F(VanishedTasksTest, AnotherStoreNeverGetsWhatAStoreKept)
{
    startOver(Gone::Removed);
    giveTheUsersFields();
    takeEventAway(Gone::Removed);
    StoreStacks::closeAll();
    const QString folder = FileManager::appFolderURL();
    const QString aside = folder + QStringLiteral(".first");
    QDir(aside).removeRecursively();
    ASSERT_TRUE(QDir().rename(folder, aside));

    relaunch();
    EXPECT_TRUE(kept().isEmpty());
    write(QStringLiteral("work/dentist.ics"), kDentist);
    sync();
    ASSERT_TRUE(DBWorker::saveContext().ok());
    ASSERT_EQ(tasksTitled(QStringLiteral("Dentist")).size(), 1u);
    const EntityTask *bare = tasksTitled(QStringLiteral("Dentist")).front();
    EXPECT_EQ(bare->project(), nullptr);
    EXPECT_EQ(bare->company(), nullptr);
    EXPECT_EQ(bare->delegateToUser(), nullptr);
    EXPECT_TRUE(!bare->category() || bare->category()->title() != QLatin1String("Health"));
    EXPECT_EQ(bare->priority(), TaskPriority::None);
    EXPECT_EQ(bare->status(), TaskStatus::Open);

    StoreStacks::closeAll();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(QDir().rename(aside, folder));
    relaunch();
    EXPECT_EQ(kept().size(), 1);
    expectRestored(Gone::Removed);
}

// A pass of the sync for one task (a series' save) deletes it inside the
// user's undo step: Undo brings the task back and lets go of what was kept
// for it, Redo keeps it again, and the event back restores it.
TEST_F(VanishedTasksTest, UndoAndRedoOfTheSyncsDeleteKeepWhatIsKeptInStep)
{
    startOver(Gone::Removed);
    giveTheUsersFields();
    EntityTask *task = tasksTitled(QStringLiteral("Dentist")).front();
    ASSERT_TRUE(QFile::remove(root + QStringLiteral("/work/dentist.ics")));
    CalendarEvent::refreshSourcesIfNecessary();
    sync(task);
    ASSERT_TRUE(task->isDeleted());
    saveStep();
    EXPECT_EQ(kept().size(), 1);

    StoreUndoLog *log = StoreUndoLog::of(store());
    ASSERT_NE(log, nullptr);
    ASSERT_TRUE(log->undo());
    saveStep();
    EXPECT_FALSE(task->isDeleted());
    EXPECT_TRUE(kept().isEmpty()) << "the task is back: nothing to give a new one";

    ASSERT_TRUE(log->redo());
    saveStep();
    EXPECT_TRUE(task->isDeleted());
    EXPECT_EQ(kept().size(), 1);

    relaunch();
    EXPECT_EQ(kept().size(), 1);
    QFile::remove(root + QStringLiteral("/work/dentist.ics"));
    expectRestored(Gone::Removed);
}

// At most MaxKept are kept, the oldest going first, in the order they were
// noted across a relaunch too.
TEST_F(VanishedTasksTest, AtMostMaxKeptAreKeptTheOldestGoingFirst)
{
    startOver(Gone::Removed);
    auto *project = store()->create<EntityProject>();
    project->setTitle(QStringLiteral("Teeth"));
    const auto note = [&](int i) {
        auto *t = store()->create<EntityTask>();
        t->setTitle(QStringLiteral("Task %1").arg(i));
        t->setCalendarID(QStringLiteral("uid-%1").arg(i));
        t->setStartDate(QDateTime(QDate(2026, 3, 12), QTime(9, 0)));
        t->setDueDate(QDateTime(QDate(2026, 3, 12), QTime(10, 0)));
        t->setProject(project);
        VanishedTasks::noteDeleted(t);
        store()->deleteRecord(t);
    };
    const auto keptFor = [&](int i) {
        const QString tail = QStringLiteral("|uid-%1|2026-03-12").arg(i);
        const QStringList names = kept();
        return std::any_of(names.begin(), names.end(), [&](const QString &n) { return n.endsWith(tail); });
    };
    for (int i = 0; i <= VanishedTasks::MaxKept; ++i)
        note(i);
    saveStep();
    EXPECT_EQ(kept().size(), VanishedTasks::MaxKept);
    EXPECT_FALSE(keptFor(0));
    EXPECT_TRUE(keptFor(1));
    EXPECT_TRUE(keptFor(VanishedTasks::MaxKept));

    relaunch();
    EXPECT_EQ(kept().size(), VanishedTasks::MaxKept);
    note(VanishedTasks::MaxKept + 1);
    saveStep();
    EXPECT_EQ(kept().size(), VanishedTasks::MaxKept);
    EXPECT_FALSE(keptFor(1)) << "the oldest of an earlier run goes first";
    EXPECT_TRUE(keptFor(2));
    EXPECT_TRUE(keptFor(VanishedTasks::MaxKept + 1));
}

// A task whose day has left the sync window can never come back: what was
// kept for it goes at the next sync.
TEST_F(VanishedTasksTest, WhatWasKeptForADayTheSyncNoLongerReadsIsLetGoOf)
{
    startOver(Gone::Removed);
    giveTheUsersFields();
    takeEventAway(Gone::Removed);
    ASSERT_EQ(kept().size(), 1);
    Clock::setFixed(QDateTime(QDate(2026, 4, 11), QTime(10, 0)));
    relaunch();
    sync();
    EXPECT_EQ(kept().size(), 1) << "12 March is still inside the window";
    Clock::setFixed(QDateTime(QDate(2026, 4, 13), QTime(10, 0)));
    sync();
    ASSERT_TRUE(DBWorker::saveContext().ok());
    relaunch();
    EXPECT_TRUE(kept().isEmpty());
}

} // namespace vanished_tasks_test
