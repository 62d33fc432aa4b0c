#include "VdirSyncFixture.h"

#include "calendar_sync/CalendarReplay.h"
#include "calendar_sync/CalendarWritePending.h"
#include "platform/UserDefaults.h"
#include "platform/objectstore/StoreUndoLog.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <csignal>

#include "support/TestEnvironment.h"

// The mark of an edit whose calendar write failed lives in the store, saved
// with the edit: whatever becomes of the user defaults (unwritable, a kill
// right after the save), the next launch leaves "Swim" as the user typed it
// until it is written, never takes "Gym" back from the file.
namespace pending_marks_test
{
namespace
{
constexpr char kChild[] = "QM_TEST_PENDING_MARKS_CHILD";

// How the calendar's folder refuses the edit's write.
enum class Refusal {
    None,
    DiskFull, // the write fails at its rename: its file waits as planned too
    ReadOnly, // the folder cannot be written: nothing but the mark keeps the edit
};

// The calendar's folder refusing every write at will.
class RefusingDisk : public VdirFileSystem
{
public:
    Refusal refusal = Refusal::None;

    bool isWritableDirectory(const QString &directory) override
    {
        return refusal != Refusal::ReadOnly && VdirFileSystem::isWritableDirectory(directory);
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
    bool refused(const QString &path, QString *error) const
    {
        if (refusal != Refusal::None)
            *error = path + (refusal == Refusal::DiskFull ? QStringLiteral(": No space left on device")
                                                          : QStringLiteral(": Permission denied"));
        return refusal != Refusal::None;
    }
};

enum class Defaults {
    Writable,
    Directory, // a folder where the defaults' file belongs: nothing can be written there
};

enum class End {
    Quit,   // the store closed as a quit closes it, the process gone
    Killed, // kill -9 right after the edit's save
};

class PendingMarksTest : public VdirSyncFixture
{
protected:
    void SetUp() override
    {
        VdirSyncFixture::SetUp();
        useRoot(root);
        CalendarWritePending::writeFailed = [this](const QString &title, const QString &) { told << title; };
        // As the app's wiring has it.
        StoreUndoLog::addFollower("calendar", &follows, &CalendarReplay::follow);
    }
    void TearDown() override
    {
        CalendarWritePending::writeFailed = nullptr;
        VdirSyncFixture::TearDown();
        QDir(defaultsPath()).removeRecursively();
        UserDefaults::standard().reload();
    }
    void useRoot(const QString &path)
    {
        root = path;
        CalendarEvent::setEventStoreFactory([this] { return std::make_shared<VdirEventStore>(root, &disk); });
    }
    static QString defaultsPath()
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               QStringLiteral("/Quillmate/Quillmate.conf");
    }
    static void makeDefaultsUnwritable()
    {
        QFile::remove(defaultsPath());
        ASSERT_TRUE(QDir().mkpath(defaultsPath()));
        UserDefaults::standard().reload();
        choose(QStringLiteral("Work"));
    }
    // A first launch with a store of its own, over the user's event as
    // another program wrote it: its task "Gym".
    void startOver()
    {
        StoreStacks::closeAll();
        CalendarEvent::reset();
        QDir(FileManager::appFolderURL()).removeRecursively();
        disk.refusal = Refusal::None;
        told.clear();
        QDir(defaultsPath()).removeRecursively();
        UserDefaults::standard().reload();
        choose(QStringLiteral("Work"));
        ASSERT_NE(store(), nullptr);
        firstLaunch();
        saveStep();
    }
    void firstLaunch()
    {
        writeEvent(QStringLiteral("gym"), QStringLiteral("Gym"), "20260312T090000", "20260312T100000");
        sync();
        ASSERT_EQ(tasksTitled(QStringLiteral("Gym")).size(), 1u);
    }
    // The store and the calendar as a new run of the program finds them.
    void relaunch()
    {
        StoreStacks::closeAll();
        CalendarEvent::reset();
        UserDefaults::standard().reload();
        choose(QStringLiteral("Work"));
        ASSERT_NE(store(), nullptr);
    }
    // "Gym" renamed "Swim" while the folder refuses the write, saved as the
    // app saves an edit.
    void editRefused(Refusal refusal = Refusal::DiskFull)
    {
        ASSERT_EQ(tasksTitled(QStringLiteral("Gym")).size(), 1u);
        EntityTask *task = tasksTitled(QStringLiteral("Gym")).front();
        disk.refusal = refusal;
        task->setTitle(QStringLiteral("Swim"));
        CalendarEvent::initEventCalendarFromTask(task, RepeatSpan::FutureEvents, task->startDate(), false);
        ASSERT_TRUE(CalendarWritePending::isPending(task));
        saveStep();
    }
    void saveStep()
    {
        ASSERT_TRUE(DBWorker::saveContext().ok());
        // The step ends with this turn of the loop.
        QCoreApplication::processEvents();
    }
    QByteArray eventFile()
    {
        QFile f(root + QStringLiteral("/work/gym.ics"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The edit survives: an activation while the folder still refuses
    // leaves "Swim" marked and the file as it was; once it can be written
    // the next activation writes it.
    void expectEditKeptThenWritten(Refusal refusal = Refusal::DiskFull)
    {
        disk.refusal = refusal;
        sync();
        ASSERT_EQ(tasksTitled(QStringLiteral("Swim")).size(), 1u) << "the edit taken back";
        EXPECT_TRUE(tasksTitled(QStringLiteral("Gym")).empty());
        EXPECT_TRUE(CalendarWritePending::isPending(tasksTitled(QStringLiteral("Swim")).front()));
        EXPECT_TRUE(eventFile().contains("SUMMARY:Gym"));
        disk.refusal = Refusal::None;
        sync();
        ASSERT_EQ(tasksTitled(QStringLiteral("Swim")).size(), 1u);
        EXPECT_TRUE(tasksTitled(QStringLiteral("Gym")).empty());
        EXPECT_FALSE(CalendarWritePending::isPending(tasksTitled(QStringLiteral("Swim")).front()));
        EXPECT_TRUE(eventFile().contains("SUMMARY:Swim")) << eventFile().toStdString();
    }

    RefusingDisk disk;
    QObject follows; // the follower lives as long as the test
    QStringList told;
};
} // namespace

// Run by the table below only, as a process of its own: the edit is
// refused, saved, and the process ends at once.
TEST_F(PendingMarksTest, EndedAfterTheSaveChild)
{
    const QStringList args = qEnvironmentVariable(kChild).split(QLatin1Char('|'));
    if (args.size() != 6)
        GTEST_SKIP() << "run as another process by the table below";
    StoreStacks::closeAll();
    qputenv("XDG_DATA_HOME", args[4].toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", args[5].toLocal8Bit());
    useRoot(args[0]);
    relaunch();
    if (Defaults(args[1].toInt()) == Defaults::Directory)
        makeDefaultsUnwritable();
    // A read-only folder is found so by the activation before the edit:
    // the edit's write is refused before any file is planned.
    const Refusal refusal = Refusal(args[3].toInt());
    if (refusal == Refusal::ReadOnly)
        disk.refusal = refusal;
    sync();
    editRefused(refusal);
    if (End(args[2].toInt()) == End::Quit) {
        StoreStacks::closeAll();
        UserDefaults::standard().synchronize();
        ::_exit(0);
    }
    ::raise(SIGKILL);
    ASSERT_TRUE(false) << "the process was to die after its save";
}

// An edit whose write failed keeps its mark through a quit or a kill right
// after its save, whether or not the user defaults can be written: the
// next launch leaves "Swim" as the user typed it until it is written.
TEST_F(PendingMarksTest, TheMarkOfAFailedWriteLastsAsLongAsItsEdit)
{
    const struct {
        const char *name;
        Defaults defaults;
        End end;
        Refusal refusal;
    } cases[] = {
        {"a quit", Defaults::Writable, End::Quit, Refusal::ReadOnly},
        {"a quit, the defaults unwritable", Defaults::Directory, End::Quit, Refusal::ReadOnly},
        {"a kill", Defaults::Writable, End::Killed, Refusal::ReadOnly},
        {"a kill, the defaults unwritable", Defaults::Directory, End::Killed, Refusal::ReadOnly},
        {"a kill after a full disk, the defaults unwritable", Defaults::Directory, End::Killed,
         Refusal::DiskFull},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        StoreStacks::closeAll();
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChild),
                   QStringList{root, QString::number(int(c.defaults)), QString::number(int(c.end)),
                               QString::number(int(c.refusal)), qEnvironmentVariable("XDG_DATA_HOME"),
                               qEnvironmentVariable("XDG_CONFIG_HOME")}
                       .join(QLatin1Char('|')));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=PendingMarksTest.EndedAfterTheSaveChild")});
        ASSERT_TRUE(child.waitForFinished(120000));
        ASSERT_EQ(child.exitStatus(), c.end == End::Killed ? QProcess::CrashExit : QProcess::NormalExit)
            << child.readAllStandardOutput().toStdString();
        ASSERT_EQ(child.exitCode(), c.end == End::Killed ? SIGKILL : 0)
            << child.readAllStandardOutput().toStdString();

        relaunch();
        ASSERT_EQ(tasksTitled(QStringLiteral("Swim")).size(), 1u);
        EXPECT_TRUE(CalendarWritePending::isPending(tasksTitled(QStringLiteral("Swim")).front()));
        expectEditKeptThenWritten(c.refusal);
    }
}

// Marks an earlier version kept in the user defaults are taken into the
// store at the first launch, then removed there (those of another store's
// tasks are left for it); a copy left in the defaults after they were taken
// in (their removal never reached the disk) is not taken again over what
// the store knows since: another program's later edit of the event stays.
TEST_F(PendingMarksTest, AnEarlierVersionsMarksAreTakenIntoTheStore)
{
    const QString key = QString::fromLatin1(CalendarWritePending::DefaultsKey);
    const QString otherStores = QStringLiteral("quillmate://0000-other-store/EntityTask/p7");
    startOver();
    disk.refusal = Refusal::DiskFull;
    EntityTask *task = tasksTitled(QStringLiteral("Gym")).front();
    const QString id = task->identifier();
    const QDateTime former = task->startDate();
    task->setTitle(QStringLiteral("Swim"));
    saveStep();
    // As the earlier version left them: its edit's mark, another store's.
    const QVariantMap mark{{QStringLiteral("span"), repeatSpanNumber(RepeatSpan::FutureEvents)},
                           {QStringLiteral("formerDate"), former},
                           {QStringLiteral("wasRepeat"), false}};
    UserDefaults::standard().setValue(key, QVariantMap{{id, mark}, {otherStores, mark}});
    UserDefaults::standard().synchronize();

    relaunch();
    task = store()->recordForIdentifier<EntityTask>(id);
    ASSERT_NE(task, nullptr);
    EXPECT_TRUE(CalendarWritePending::isPending(task));
    EXPECT_EQ(CalendarWritePending::formerDate(task), former);
    UserDefaults::standard().reload();
    EXPECT_EQ(UserDefaults::standard().dictionaryForKey(key).keys(), QStringList{otherStores})
        << "this store's marks are gone from the defaults, another's stay";
    expectEditKeptThenWritten();

    // The earlier version's copy again in the defaults; another program
    // then renames the event.
    UserDefaults::standard().setValue(key, QVariantMap{{id, mark}});
    UserDefaults::standard().synchronize();
    writeEvent(QStringLiteral("gym"), QStringLiteral("Run"), "20260312T090000", "20260312T100000");
    relaunch();
    task = store()->recordForIdentifier<EntityTask>(id);
    ASSERT_NE(task, nullptr);
    EXPECT_FALSE(CalendarWritePending::isPending(task));
    sync();
    EXPECT_EQ(task->title(), QStringLiteral("Run"));
    EXPECT_TRUE(eventFile().contains("SUMMARY:Run")) << eventFile().toStdString();
    UserDefaults::standard().reload();
    EXPECT_FALSE(UserDefaults::standard().contains(key));
}

// Undo of an edit whose write failed takes its mark with it (the edit was
// never written and never will be), Redo sets it again; each saved with its
// step, so a relaunch after them finds the marks as they were left.
TEST_F(PendingMarksTest, UndoAndRedoSetTheMarksAsTheyWere)
{
    for (const auto &[refusal, redo] :
         {std::pair(Refusal::DiskFull, false), std::pair(Refusal::DiskFull, true),
          std::pair(Refusal::ReadOnly, false), std::pair(Refusal::ReadOnly, true)}) {
        SCOPED_TRACE(std::string(redo ? "Undo, then Redo" : "Undo") +
                     (refusal == Refusal::DiskFull ? ", a full disk" : ", a read-only folder"));
        startOver();
        if (refusal == Refusal::ReadOnly) {
            disk.refusal = refusal;
            sync();
        }
        editRefused(refusal);
        const QString id = tasksTitled(QStringLiteral("Swim")).front()->identifier();
        StoreUndoLog *log = StoreUndoLog::of(store());
        ASSERT_NE(log, nullptr);

        ASSERT_TRUE(log->undo());
        saveStep();
        EntityTask *task = store()->recordForIdentifier<EntityTask>(id);
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(task->title(), QStringLiteral("Gym"));
        EXPECT_FALSE(CalendarWritePending::isPending(task));
        EXPECT_FALSE(CalendarWritePending::pendingTasks().contains(task));
        if (!redo) {
            relaunch();
            task = store()->recordForIdentifier<EntityTask>(id);
            ASSERT_NE(task, nullptr);
            EXPECT_FALSE(CalendarWritePending::isPending(task));
            disk.refusal = Refusal::None;
            sync();
            EXPECT_EQ(task->title(), QStringLiteral("Gym"));
            EXPECT_TRUE(eventFile().contains("SUMMARY:Gym")) << "the undone edit never written";
            EXPECT_TRUE(tasksTitled(QStringLiteral("Swim")).empty());
            continue;
        }
        ASSERT_TRUE(log->redo());
        saveStep();
        EXPECT_EQ(task->title(), QStringLiteral("Swim"));
        EXPECT_TRUE(CalendarWritePending::isPending(task));
        EXPECT_TRUE(CalendarWritePending::pendingTasks().contains(task));
        relaunch();
        expectEditKeptThenWritten(refusal);
    }
}
} // namespace pending_marks_test
