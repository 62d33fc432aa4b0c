#include "ShellFixture.h"

#include "app/AppWiring.h"
#include "calendar_sync/CalendarEvent.h"
#include "calendar_sync/CalendarWritePending.h"
#include "calendar_sync/InboundSyncRun.h"
#include "calendar_sync/SeriesSaveSteps.h"
#include "cards/CardPhoto.h"
#include "model/QMTask.h"
#include "model/TaskLocalNotifications.h"
#include "model/TaskManager.h"
#include "platform/calendar/VdirEventStore.h"
#include "shell/app/AppDelegate.h"
#include "shell/app/StoreUndo.h"
#include "shell/home/HomeTabViewController.h"
#include "shell/lists/ListTab.h"
#include "shell/main_window/OutlineViewExtended.h"
#include "store/CloudDefaults.h"
#include "store/DBWorker.h"
#include "store/EntityContactGroup.h"
#include "store/EntityContacts.h"
#include "store/EntitySearchIndex.h"
#include "store/EntityTask.h"
#include "store/IcloudManager.h"
#include "store/ReleasedPhotos.h"
#include "support/PhotoFilesForTests.h"
#include "tasks/table/TaskTableModel.h"
#include "uikit/views/RecordRoles.h"
#include "uikit/views/TableViewExtended.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QMap>
#include <QTreeWidgetItemIterator>
#include <map>
#include <set>

namespace
{
// What the side effects should hold, each read from the store.
using Texts = std::multiset<std::string>;

void add(Texts &texts, const QString &text)
{
    texts.insert(text.toStdString());
}

QString line(const QByteArray &ics, const QByteArray &key)
{
    for (const QByteArray &l : ics.split('\n'))
        if (l.startsWith(key + ':'))
            return QString::fromUtf8(l.mid(key.size() + 1)).trimmed();
    return QString();
}

// A side effect's world: with calendar access (alerts are event alarms)
// or without (alerts are local notifications).
enum class World { Calendar, Offline };

enum class Change {
    Done,
    Delete,
    Edit,
    NewTask,
    SeriesSave,
    SeriesDelete,
    OccurrenceDone,
    OccurrenceDeleted,
    PhotoReplaced,
    ContactDeleted,
    GroupDeleted
};

const char *nameOf(Change c)
{
    switch (c) {
    case Change::Done:
        return "Done";
    case Change::Delete:
        return "Delete";
    case Change::Edit:
        return "an edit";
    case Change::NewTask:
        return "a new task";
    case Change::SeriesSave:
        return "a series saved for all future tasks";
    case Change::SeriesDelete:
        return "a series deleted for all future tasks";
    case Change::OccurrenceDone:
        return "an occurrence done alone";
    case Change::OccurrenceDeleted:
        return "an occurrence deleted alone";
    case Change::PhotoReplaced:
        return "a photo replaced";
    case Change::ContactDeleted:
        return "a contact with a photo deleted";
    case Change::GroupDeleted:
        return "a group deleted";
    }
    return "";
}
} // namespace

// The app as it runs, wired as main() wires it, on a store of a task "X"
// of today with an alert, weekly "Gym" occurrences with alerts from
// tomorrow, a contact "Anna" with a photo in a group "Friends". In the
// calendar world the calendar "Home" is chosen, X has its event file and
// the Gym series one file whose occurrences the sync made tasks.
class UndoSideEffectsTest : public ShellFixture
{
protected:
    void TearDown() override
    {
        delegate.reset();
        CalendarEvent::reset();
        QDir(calendars()).removeRecursively();
        QDir(IcloudManager::localImagesUrl()).removeRecursively();
        ShellFixture::TearDown();
    }

    static QString calendars() { return VdirEventStore::defaultRoot(); }

    void prepare(World w)
    {
        world = w;
        QDir(calendars()).removeRecursively();
        QDir().mkpath(calendars());
        if (world == World::Calendar) {
            QDir().mkpath(calendars() + QStringLiteral("/home"));
            write(calendars() + QStringLiteral("/home/displayname"), "Home\n");
            UserDefaults::standard().setValue(QStringLiteral("savedChooseCalendars"), QStringLiteral("Home"));
            // A week of a series' occurrences ahead are tasks.
            ASSERT_TRUE(CloudDefaults::shared().setValue(QStringLiteral("FrequencyCalendarPeriod"), 2));
        } else {
            write(calendars() + QStringLiteral("/.system-calendar.json"), R"({"authorization": "denied"})");
        }
        launch();
        const QDateTime today = Clock::now();
        x = newTask(QStringLiteral("X"), today, today.addSecs(3600), today.addSecs(1800));
        gyms.clear();
        // The series as the user makes it: one repeating task, saved.
        if (world == World::Calendar)
            newTask(QStringLiteral("Gym"), today.addDays(1), today.addDays(1).addSecs(3600),
                    today.addDays(1).addSecs(-600), QStringLiteral("FREQ=WEEKLY"));
        for (int week = 0; week < 3 && world == World::Offline; ++week) {
            auto *gym = store()->create<EntityTask>();
            gym->setTitle(QStringLiteral("Gym"));
            gym->setType(TaskType::Appointment);
            gym->setStatus(TaskStatus::Open);
            gym->setStartDate(today.addDays(7 * week + 1));
            gym->setDueDate(today.addDays(7 * week + 1).addSecs(3600));
            gym->setAlert(today.addDays(7 * week + 1).addSecs(-600));
            gym->setRepeat(QStringLiteral("FREQ=WEEKLY"));
            gym->setCalendarID(QStringLiteral("gym-series"));
            gyms.push_back(gym);
        }
        anna = store()->create<EntityContacts>();
        anna->setFirstName(QStringLiteral("Anna"));
        anna->setPhotoName(photo(Qt::red));
        auto *friends = store()->create<EntityContactGroup>();
        friends->setTitle(QStringLiteral("Friends"));
        friends->addContactsObject(anna);
        ASSERT_TRUE(DBWorker::saveContext().ok());
        // The user starts the app on this store.
        relaunch();
        reload();
        gyms.clear();
        for (EntityTask *t : liveTasks())
            if (t->title() == QLatin1String("Gym"))
                gyms.push_back(t);
        std::sort(gyms.begin(), gyms.end(),
                  [](const EntityTask *a, const EntityTask *b) { return a->startDate() < b->startDate(); });
    }

    void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A photo file of one colour in the images folder; its stored name.
    QString photo(Qt::GlobalColor colour)
    {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(colour);
        return IcloudManager::saveImageWithData(CardPhoto::bytesOf(image),
                                                colour == Qt::red ? QStringLiteral("anna.png")
                                                                  : QStringLiteral("anna-blue.png"))
            .value_or(QString());
    }

    void launch()
    {
        AppWiring::install();
        delegate = std::make_unique<AppDelegate>();
        ASSERT_TRUE(delegate->launch());
        settle();
    }
    // The calendar's read and the inbound pass of an activation are over.
    static void settle()
    {
        ASSERT_TRUE(QTest::qWaitFor(
            [] { return !CalendarEvent::isReadingCalendars() && !InboundSyncRun::isRunning(); }, 20000));
        QTest::qWait(20);
    }
    // Quit, and start again as a new process does: its schedule of local
    // notifications and its reading of the calendar start empty.
    void relaunch()
    {
        delegate->applicationWillTerminate();
        delegate.reset();
        StoreStacks::closeAll();
        UserNotificationCenter::defaultUserNotificationCenter().reset();
        CalendarEvent::reset();
        launch();
    }
    // The records by title again (after a relaunch they are new objects).
    void reload()
    {
        x = task(QStringLiteral("X"));
        if (!x)
            x = task(QStringLiteral("Y"));
        anna = nullptr;
        for (EntityContacts *c : store()->all<EntityContacts>())
            if (!c->isDeleted() && c->firstName() == QLatin1String("Anna"))
                anna = c;
    }
    EntityTask *task(const QString &title)
    {
        for (EntityTask *t : store()->all<EntityTask>())
            if (!t->isDeleted() && t->title() == title)
                return t;
        return nullptr;
    }

    EntityTask *newTask(const QString &title, const QDateTime &start, const QDateTime &due,
                        const QDateTime &alert, const QString &repeat = QString())
    {
        QMTask copy;
        copy.setTitle(title);
        copy.setRepeat(repeat);
        copy.setType(TaskType::Appointment);
        copy.setStatus(TaskStatus::Open);
        copy.setStartDate(start);
        copy.setDueDate(due);
        copy.setAlert(alert);
        if (world == World::Calendar) {
            copy.setTypeCalendarID(QStringLiteral("Home"));
            copy.setCalendarTitle(QStringLiteral("Home"));
        }
        EXPECT_TRUE(TaskManager::saveTaskTemp(copy, true));
        return copy.task();
    }

    void make(Change change)
    {
        switch (change) {
        case Change::Done: {
            QMTask copy(x);
            copy.setStatus(TaskStatus::Done);
            ASSERT_TRUE(TaskManager::saveTaskTemp(copy, true));
            break;
        }
        case Change::Delete:
            alerts.answer(QStringLiteral("Delete"));
            TaskManager::deleteTasks({x}, nullptr);
            break;
        case Change::Edit: {
            QMTask copy(x);
            copy.setTitle(QStringLiteral("Y"));
            ASSERT_TRUE(TaskManager::saveTaskTemp(copy, true));
            break;
        }
        case Change::NewTask: {
            const QDateTime day = Clock::now().addDays(2);
            newTask(QStringLiteral("New"), day, day.addSecs(3600), day.addSecs(-900));
            break;
        }
        // Each on the second occurrence: the series is split, or cut short,
        // or loses that one alone.
        case Change::SeriesSave: {
            ASSERT_GE(gyms.size(), 3u);
            QMTask copy(gyms[1]);
            copy.setTitle(QStringLiteral("Swim"));
            alerts.answer(QStringLiteral("Save All Future Tasks"));
            ASSERT_TRUE(TaskManager::saveTaskTemp(copy, true));
            break;
        }
        case Change::SeriesDelete:
        case Change::OccurrenceDeleted:
            ASSERT_GE(gyms.size(), 3u);
            alerts.answer(change == Change::SeriesDelete ? QStringLiteral("Delete All Future Tasks")
                                                         : QStringLiteral("Delete This Task Only"));
            TaskManager::deleteTasks({gyms[1]}, nullptr);
            break;
        case Change::OccurrenceDone: {
            ASSERT_GE(gyms.size(), 3u);
            QMTask copy(gyms[1]);
            copy.setStatus(TaskStatus::Done);
            alerts.answer(QStringLiteral("Save This Task Only"));
            ASSERT_TRUE(TaskManager::saveTaskTemp(copy, true));
            break;
        }
        case Change::PhotoReplaced: {
            // The card's photo well and Done, as the card panel runs them.
            CardPhoto well;
            well.load(anna->photoName());
            QImage blue(8, 8, QImage::Format_RGB32);
            blue.fill(Qt::blue);
            const auto name = well.take(blue);
            ASSERT_TRUE(name);
            const CardPhoto::Written written = well.writePending(*name);
            ASSERT_TRUE(written.ok);
            anna->setPhotoName(written.name);
            ASSERT_TRUE(DBWorker::saveContext().ok());
            well.removeReplaced(written.name);
            break;
        }
        case Change::ContactDeleted: {
            ASSERT_TRUE(main()->selectSidebarItem({QStringLiteral("People"), nullptr}));
            auto *people = qobject_cast<ListTab *>(main()->listOnShow());
            ASSERT_NE(people, nullptr);
            QAbstractItemModel *rows = people->table()->model();
            int row = -1;
            for (int i = 0; i < rows->rowCount(); ++i)
                if (RecordRoles::recordAt(rows->index(i, 0)) == anna)
                    row = i;
            ASSERT_GE(row, 0);
            alerts.answer(QStringLiteral("Delete"));
            people->removeRows({row});
            break;
        }
        case Change::GroupDeleted: {
            QTreeWidgetItem *row = groupRow(QStringLiteral("Friends"));
            ASSERT_NE(row, nullptr);
            main()->selectSidebarItem(OutlineViewExtended::sidebarItem(row));
            alerts.answer(QStringLiteral("Delete"));
            main()->outlineViewDidRemoveRow(row);
            break;
        }
        }
        QTest::qWait(5); // the change's turn ends: Undo takes it as one step
    }

    MainWindowController *main() const { return delegate->mainWindow(); }
    QTreeWidgetItem *groupRow(const QString &title) const
    {
        for (QTreeWidgetItemIterator it(main()->outlineViewListItem()); *it; ++it)
            if (EntityContactGroup *g = OutlineViewExtended::sidebarItem(*it).group; g && g->title() == title)
                return *it;
        return nullptr;
    }

    // ------------------------------------------------------------ agreement

    std::vector<EntityTask *> liveTasks()
    {
        std::vector<EntityTask *> out;
        for (EntityTask *t : store()->all<EntityTask>())
            if (!t->isDeleted())
                out.push_back(t);
        return out;
    }
    // The event files of "Home" by name, as they are.
    static std::map<QString, QByteArray> eventFileTexts()
    {
        std::map<QString, QByteArray> out;
        const QDir home(calendars() + QStringLiteral("/home"));
        for (const QString &name : home.entryList({QStringLiteral("*.ics")}, QDir::Files)) {
            QFile f(home.filePath(name));
            if (f.open(QIODevice::ReadOnly))
                out[name] = f.readAll();
        }
        return out;
    }
    // "UID title" of every event of those files (a series' overrides too),
    // each once.
    static std::set<std::string> eventFiles()
    {
        std::set<std::string> out;
        for (const auto &[name, ics] : eventFileTexts()) {
            QString uid, summary;
            for (const QByteArray &l : ics.split('\n')) {
                if (l.startsWith("BEGIN:VEVENT"))
                    uid.clear(), summary.clear();
                else if (l.startsWith("UID:"))
                    uid = line(l, "UID");
                else if (l.startsWith("SUMMARY:"))
                    summary = line(l, "SUMMARY");
                else if (l.startsWith("END:VEVENT"))
                    out.insert((uid + QLatin1Char(' ') + summary).toStdString());
            }
        }
        return out;
    }
    static bool hasEvent(const EntityTask *t)
    {
        return !t->typeCalendarID().isEmpty() && t->status() != TaskStatus::Done && t->startDate().isValid();
    }
    std::set<std::string> expectedEvents()
    {
        std::set<std::string> out;
        for (EntityTask *t : liveTasks())
            if (hasEvent(t))
                out.insert((t->calendarID() + QLatin1Char(' ') + t->title()).toStdString());
        return out;
    }
    // Each task with an event has its occurrence in the files, on its day.
    void expectEachTaskOnItsOccurrence()
    {
        VdirEventStore files(calendars(), &VdirFileSystem::standard(), nullptr);
        files.refresh();
        QStringList ids;
        for (const SystemCalendar &c : files.calendars())
            ids << c.identifier;
        Texts occurrences;
        for (const Event &e :
             files.events(CalendarEvent::syncWindowStart(), CalendarEvent::syncWindowEnd(), ids))
            add(occurrences, e.uid + QLatin1Char(' ') + e.title + QLatin1Char(' ') +
                                 e.start.toLocalTime().date().toString(Qt::ISODate));
        for (EntityTask *t : liveTasks())
            if (hasEvent(t)) {
                const QString seen = t->calendarID() + QLatin1Char(' ') + t->title() + QLatin1Char(' ') +
                                     t->startDate().toLocalTime().date().toString(Qt::ISODate);
                EXPECT_TRUE(occurrences.contains(seen.toStdString()))
                    << "no occurrence " << seen.toStdString();
            }
    }
    Texts scheduled() const
    {
        Texts out;
        for (const UserNotification &n :
             UserNotificationCenter::defaultUserNotificationCenter().scheduledNotifications())
            add(out, n.subtitle + QLatin1Char(' ') + n.deliveryDate.toString(Qt::ISODate));
        return out;
    }
    Texts expectedReminders()
    {
        Texts out;
        for (EntityTask *t : liveTasks())
            if (t->status() != TaskStatus::Done)
                for (const QDateTime &when : {t->alert(), t->secondAlert()})
                    if (when.isValid() && when >= Clock::now())
                        add(out, t->title() + QLatin1Char(' ') + when.toString(Qt::ISODate));
        return out;
    }
    Texts photoFiles() const
    {
        Texts out;
        for (const QString &name : QDir(IcloudManager::localImagesUrl()).entryList(QDir::Files))
            add(out, name);
        return out;
    }
    Texts namedPhotos()
    {
        Texts out;
        for (EntityContacts *c : store()->all<EntityContacts>())
            if (!c->isDeleted() && !c->photoName().isEmpty())
                add(out, c->photoName());
        return out;
    }
    Texts groupRows() const
    {
        Texts out;
        for (QTreeWidgetItemIterator it(main()->outlineViewListItem()); *it; ++it)
            if (EntityContactGroup *g = OutlineViewExtended::sidebarItem(*it).group)
                add(out, g->isDeleted() ? QStringLiteral("(deleted)") : g->title());
        return out;
    }
    Texts liveGroups()
    {
        Texts out;
        for (EntityContactGroup *g : store()->all<EntityContactGroup>())
            if (!g->isDeleted())
                add(out, g->title());
        return out;
    }
    // Each record's search rows once; none of a record that is gone.
    void expectSearchRowsOnce()
    {
        std::map<QString, Texts> rows;
        for (EntitySearchIndex *row : store()->all<EntitySearchIndex>())
            if (!row->isDeleted())
                add(rows[row->objectId()], row->string());
        for (const auto &[id, strings] : rows) {
            Record *r = store()->recordForIdentifier(id);
            EXPECT_TRUE(r && !r->isDeleted()) << "rows of a record that is gone: " << id.toStdString();
            EXPECT_EQ(std::set<std::string>(strings.begin(), strings.end()).size(), strings.size())
                << "rows twice for " << id.toStdString();
        }
        if (anna)
            EXPECT_TRUE(rows.contains(anna->identifier())) << "Anna is found";
        if (x)
            EXPECT_TRUE(rows.contains(x->identifier())) << "X is found";
    }

    // Every side effect agrees with the store (after a quit, the photo
    // folder holds exactly the photos named).
    void expectAgreement(bool afterQuit)
    {
        if (world == World::Calendar) {
            EXPECT_EQ(eventFiles(), expectedEvents()) << "the event files";
            expectEachTaskOnItsOccurrence();
            for (EntityTask *t : liveTasks())
                EXPECT_FALSE(CalendarWritePending::isPending(t)) << t->title().toStdString();
        } else {
            EXPECT_EQ(scheduled(), expectedReminders()) << "the reminders";
        }
        const Texts named = namedPhotos();
        const Texts files = photoFiles();
        for (const std::string &name : named)
            EXPECT_TRUE(files.contains(name)) << "the photo file " << name;
        if (afterQuit)
            EXPECT_EQ(files, named) << "only named photos are left after a quit";
        EXPECT_EQ(groupRows(), liveGroups()) << "the sidebar's group rows";
        expectSearchRowsOnce();
    }

    // The state the change's Undo must bring back.
    struct Seen {
        Texts tasks;
        Texts named;
        std::map<QString, QByteArray> files; // the calendar's
    };
    Seen seen()
    {
        Seen s;
        s.files = eventFileTexts();
        for (EntityTask *t : liveTasks())
            add(s.tasks,
                t->title() + (t->status() == TaskStatus::Done ? QStringLiteral(" done") : QString()));
        s.named = namedPhotos();
        return s;
    }
    // The calendar world: the next activation's inbound sync leaves the
    // tasks as they are and the files agree still.
    void expectActivationKeepsIt()
    {
        if (world != World::Calendar)
            return;
        const Texts before = seen().tasks;
        delegate->applicationDidBecomeActive();
        settle();
        // Every task stays as it is; the sync may only add the occurrences
        // a series holds ahead (one done alone makes room for the next), as
        // after the same change by hand.
        const Texts now = seen().tasks;
        EXPECT_TRUE(std::includes(now.begin(), now.end(), before.begin(), before.end()))
            << "after the next activation";
        for (const std::string &title : now)
            if (!before.contains(title))
                ADD_FAILURE() << "the next activation made " << title;
        EXPECT_EQ(eventFiles(), expectedEvents()) << "the event files after the next activation";
        expectEachTaskOnItsOccurrence();
    }

    World world = World::Offline;
    std::unique_ptr<AppDelegate> delegate;
    EntityTask *x = nullptr;
    EntityContacts *anna = nullptr;
    std::vector<EntityTask *> gyms;
};

// Each change, then Undo (and Redo), then a relaunch: after every step each
// side effect (event files, reminders, photo files, sidebar rows, search
// rows) agrees with the store, as if the user had made the same change by
// hand; in the calendar world also after the next activation's sync.
TEST_F(UndoSideEffectsTest, EverySideEffectFollowsUndoRedoAndARelaunch)
{
    struct Case {
        World world;
        Change change;
    };
    const Case cases[] = {
        {World::Calendar, Change::Done},
        {World::Calendar, Change::Delete},
        {World::Calendar, Change::Edit},
        {World::Calendar, Change::NewTask},
        {World::Calendar, Change::SeriesSave},
        {World::Calendar, Change::SeriesDelete},
        {World::Calendar, Change::OccurrenceDone},
        {World::Calendar, Change::OccurrenceDeleted},
        {World::Calendar, Change::GroupDeleted},
        {World::Offline, Change::Done},
        {World::Offline, Change::Delete},
        {World::Offline, Change::Edit},
        {World::Offline, Change::NewTask},
        // Without calendar access repeating tasks cannot be deleted.
        {World::Offline, Change::SeriesSave},
        {World::Offline, Change::OccurrenceDone},
        {World::Offline, Change::PhotoReplaced},
        {World::Offline, Change::ContactDeleted},
        {World::Offline, Change::GroupDeleted},
    };
    for (const Case &c : cases) {
        for (const bool redo : {false, true}) {
            SCOPED_TRACE(std::string(c.world == World::Calendar ? "calendar: " : "offline: ") +
                         nameOf(c.change) + (redo ? ", Undo, Redo" : ", Undo"));
            SetUp();
            prepare(c.world);
            if (HasFatalFailure())
                return;
            const Seen before = seen();
            make(c.change);
            if (HasFatalFailure())
                return;
            // A series' later tasks are rebuilt in steps after its save; an
            // occurrence deleted alone brings in the next with a sync after it.
            ASSERT_TRUE(QTest::qWaitFor([] { return !SeriesSaveSteps::isUnderWay(); }, 10000));
            settle();
            reload();
            {
                SCOPED_TRACE("the change by hand");
                expectAgreement(false);
            }
            const Seen after = seen();

            // The occurrence the sync after the delete brought in is not the
            // delete's: Undo and Redo leave it, and the next sync keeps the
            // series' tasks to its number of future occurrences.
            const bool broughtIn = c.world == World::Calendar && c.change == Change::OccurrenceDeleted;
            const auto syncedAfter = [&](const Texts &expected, int gyms) {
                Texts now = seen().tasks;
                EXPECT_EQ(now.count("Gym"), expected.count("Gym") + gyms) << "before the next sync";
                delegate->applicationDidBecomeActive();
                settle();
                reload();
            };
            ASSERT_TRUE(StoreUndo::undo());
            reload();
            if (broughtIn)
                syncedAfter(before.tasks, 1);
            {
                SCOPED_TRACE("Undo");
                EXPECT_EQ(seen().tasks, before.tasks);
                EXPECT_EQ(seen().named, before.named);
                EXPECT_EQ(seen().files, before.files) << "the calendar's files as before the change";
                expectAgreement(false);
                expectActivationKeepsIt();
            }
            if (redo) {
                ASSERT_TRUE(StoreUndo::redo());
                reload();
                if (broughtIn)
                    syncedAfter(after.tasks, -1);
                SCOPED_TRACE("Redo");
                EXPECT_EQ(seen().tasks, after.tasks);
                EXPECT_EQ(seen().named, after.named);
                EXPECT_EQ(seen().files, after.files) << "the calendar's files as the change left them";
                expectAgreement(false);
                expectActivationKeepsIt();
            }
            const Seen kept = seen();
            relaunch();
            reload();
            {
                SCOPED_TRACE("a relaunch");
                EXPECT_EQ(seen().tasks, kept.tasks);
                EXPECT_EQ(seen().named, kept.named);
                EXPECT_EQ(seen().files, kept.files);
                expectAgreement(true);
                expectActivationKeepsIt();
            }
            TearDown();
        }
    }
}

// A photo file waits while an Undo step may bring its record back to it and
// goes once none can: a new change ends what could be redone.
TEST_F(UndoSideEffectsTest, AReplacedPhotoGoesOnceNoUndoStepCanBringItBack)
{
    prepare(World::Offline);
    const QString red = anna->photoName();
    make(Change::PhotoReplaced);
    const QString blue = anna->photoName();
    ASSERT_NE(blue, red);
    EXPECT_TRUE(photoFiles().contains(red.toStdString())) << "Undo may still bring it back";

    ASSERT_TRUE(StoreUndo::undo());
    EXPECT_EQ(anna->photoName(), red);
    EXPECT_FALSE(PhotoFilesForTests::readPhoto(red).isNull()) << "the old photo shows again";
    EXPECT_TRUE(photoFiles().contains(blue.toStdString())) << "Redo may still bring it back";

    // A change of something else: nothing can be redone any more.
    anna->setFirstName(QStringLiteral("Anne"));
    ASSERT_TRUE(DBWorker::saveContext().ok());
    EXPECT_FALSE(photoFiles().contains(blue.toStdString()));
    EXPECT_TRUE(photoFiles().contains(red.toStdString()));
    EXPECT_TRUE(ReleasedPhotos::waiting().isEmpty());
}

// A photo file waiting for Undo when the run ends without a quit (a crash)
// goes at the next launch, where Undo starts empty; one a record names stays.
TEST_F(UndoSideEffectsTest, APhotoLeftWaitingByACrashGoesAtTheNextLaunch)
{
    for (const Change change : {Change::ContactDeleted, Change::PhotoReplaced}) {
        SCOPED_TRACE(nameOf(change));
        SetUp();
        prepare(World::Offline);
        if (HasFatalFailure())
            return;
        const QString red = anna->photoName();
        make(change);
        if (change == Change::PhotoReplaced) {
            // The old photo named again, the new one waiting for Redo.
            ASSERT_TRUE(StoreUndo::undo());
            ASSERT_EQ(anna->photoName(), red);
        }
        reload();
        ASSERT_FALSE(ReleasedPhotos::waiting().isEmpty());
        ASSERT_NE(photoFiles(), namedPhotos()) << "a file waits for Undo or Redo";

        // The process ends: nothing of a quit runs, the store is as saved.
        delegate.reset();
        StoreStacks::closeAll();
        UserNotificationCenter::defaultUserNotificationCenter().reset();
        CalendarEvent::reset();
        launch();
        reload();
        EXPECT_EQ(photoFiles(), namedPhotos()) << "only the named photos are left";
        if (change == Change::PhotoReplaced)
            EXPECT_FALSE(PhotoFilesForTests::readPhoto(red).isNull()) << "the named photo stays";

        // The next launch finds nothing more to do.
        const Texts kept = photoFiles();
        relaunch();
        EXPECT_EQ(photoFiles(), kept);
        TearDown();
    }
}

// "Save All Future Tasks" with Home shown: the series is rebuilt in steps
// after the save, and Home queries its blocks once, when the series is
// whole, not in the save's own event as well.
TEST_F(UndoSideEffectsTest, HomeShowsASeriesSavedInStepsOnceItIsWhole)
{
    prepare(World::Calendar);
    if (HasFatalFailure())
        return;
    ASSERT_FALSE(gyms.empty());
    ASSERT_TRUE(delegate->mainWindow()->selectSidebarItem(SidebarItem{QStringLiteral("Home")}));
    auto *home = delegate->mainWindow()->findChild<HomeTabViewController *>();
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return home->isVisible() && home->weekEventsTableView(); }));
    const auto weekTitles = [&] {
        QStringList out;
        for (const auto &row : home->weekEvetsData())
            if (const auto *t = std::get_if<EntityTask *>(&row))
                out << (*t)->title();
        return out;
    };
    ASSERT_TRUE(weekTitles().contains(QStringLiteral("Gym")));

    // The rows are the records: a query is told by a new answer.
    const auto *answer = &home->weekEvetsData();
    QMTask copy(gyms.front());
    copy.setTitle(QStringLiteral("Swim"));
    alerts.answer(QStringLiteral("Save All Future Tasks"));
    ASSERT_TRUE(TaskManager::saveTaskTemp(copy, true));
    ASSERT_TRUE(SeriesSaveSteps::isUnderWay());
    // No query in the save's own event, nor while the series is rebuilt.
    QDeadlineTimer limit(10000);
    while (SeriesSaveSteps::isUnderWay()) {
        EXPECT_EQ(&home->weekEvetsData(), answer);
        ASSERT_FALSE(limit.hasExpired());
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return &home->weekEvetsData() != answer; }));
    EXPECT_TRUE(weekTitles().contains(QStringLiteral("Swim")));
    EXPECT_FALSE(weekTitles().contains(QStringLiteral("Gym")));
}

// "Save All Future Tasks" through the panel's save while the store cannot
// be written, splitting the series: the plan of the change's files is
// saved with the change, so
// the store's refusal writes nothing to the calendar, the save answers no
// (the panel stays in Edit), and the one alert is the store's.
TEST_F(UndoSideEffectsTest, ASeriesSaveTheStoreRefusesWritesNoFile)
{
    prepare(World::Calendar);
    if (HasFatalFailure())
        return;
    ASSERT_FALSE(gyms.empty());
    const auto folder = [] {
        QMap<QString, QByteArray> out;
        const QString home = calendars() + QStringLiteral("/home/");
        for (const QString &name : QDir(home).entryList({QStringLiteral("*.ics")})) {
            QFile f(home + name);
            if (f.open(QIODevice::ReadOnly))
                out.insert(name, f.readAll());
        }
        return out;
    };
    const QMap<QString, QByteArray> before = folder();
    ASSERT_FALSE(before.isEmpty());
    ASSERT_GE(gyms.size(), 2u);
    makeSavesFail();
    // The second occurrence on: the series split, two files.
    QMTask copy(gyms[1]);
    copy.setTitle(QStringLiteral("Swim"));
    alerts.answer(QStringLiteral("Save All Future Tasks"));
    alerts.answer(QStringLiteral("OK"));
    EXPECT_FALSE(TaskManager::saveTaskTemp(copy, true));
    QDeadlineTimer limit(10000);
    while (SeriesSaveSteps::isUnderWay() && !limit.hasExpired())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    QApplication::processEvents();
    EXPECT_EQ(folder(), before) << "nothing written to the calendar";
    EXPECT_EQ(alerts.titles(), (QStringList{QStringLiteral("This is a repeating task."),
                                            QStringLiteral("Your changes could not be saved")}));
}

// Just before the user deletes an occurrence alone, another program adds an
// event file ("Lunch") and renames X's event, moving it into a file of its
// own name. The sync after the delete brings both in, apart from the
// delete's Undo step: Undo puts the occurrence back into its series and
// leaves both files and their tasks as the other program left them, and so
// does Redo; the next activation keeps them too.
TEST_F(UndoSideEffectsTest, UndoOfAnOccurrencesDeleteLeavesWhatAnotherProgramWroteJustBefore)
{
    prepare(World::Calendar);
    if (HasFatalFailure())
        return;
    ASSERT_GE(gyms.size(), 3u);
    ASSERT_NE(x, nullptr);
    const QString home = calendars() + QStringLiteral("/home/");
    const QString uidOfX = x->calendarID();
    QString fileOfX;
    for (const auto &[name, text] : eventFileTexts())
        if (text.contains("UID:" + uidOfX.toUtf8()))
            fileOfX = name;
    ASSERT_FALSE(fileOfX.isEmpty());

    // The other program's writes.
    const QDateTime day = Clock::now().addDays(2);
    const QByteArray lunch =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//phone//EN\r\nBEGIN:VEVENT\r\n"
        "UID:lunch-from-the-phone\r\nSUMMARY:Lunch\r\nDTSTART:" +
        day.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1() +
        "\r\nDTEND:" + day.addSecs(3600).toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1() +
        "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    write(home + QStringLiteral("lunch.ics"), lunch);
    QFile original(home + fileOfX);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray renamed = original.readAll().replace("SUMMARY:X", "SUMMARY:X at the dentist");
    original.close();
    ASSERT_TRUE(QFile::remove(home + fileOfX));
    write(home + QStringLiteral("x-phone.ics"), renamed);
    const std::map<QString, QByteArray> theirs{{QStringLiteral("lunch.ics"), lunch},
                                               {QStringLiteral("x-phone.ics"), renamed}};
    const auto theirFiles = [&theirs] {
        std::map<QString, QByteArray> out;
        for (const auto &[name, text] : eventFileTexts())
            if (theirs.contains(name))
                out[name] = text;
        return out;
    };
    const auto theirTasks = [this] {
        QStringList out;
        for (EntityTask *t : liveTasks())
            if (t->title() == QLatin1String("Lunch") || t->title().startsWith(QLatin1String("X")))
                out << t->title() + QLatin1Char(' ') + t->calendarID();
        out.sort();
        return out;
    };
    const QStringList expectedTasks{QStringLiteral("Lunch lunch-from-the-phone"),
                                    QStringLiteral("X at the dentist ") + uidOfX};
    const auto gymFile = [this] {
        for (const auto &[name, text] : eventFileTexts())
            if (text.contains("SUMMARY:Gym"))
                return text;
        return QByteArray();
    };
    const QByteArray gymBefore = gymFile();
    ASSERT_FALSE(gymBefore.isEmpty());

    make(Change::OccurrenceDeleted);
    if (HasFatalFailure())
        return;
    settle();
    EXPECT_EQ(theirTasks(), expectedTasks) << "the sync after the delete brought them in";
    const QByteArray gymAfter = gymFile();
    EXPECT_NE(gymAfter, gymBefore) << "the occurrence taken out of its series";

    ASSERT_TRUE(StoreUndo::undo());
    settle();
    {
        SCOPED_TRACE("Undo");
        EXPECT_EQ(theirFiles(), theirs) << "the other program's files as it left them";
        EXPECT_EQ(theirTasks(), expectedTasks);
        EXPECT_EQ(gymFile(), gymBefore) << "the occurrence back in its series";
        EXPECT_EQ(eventFileTexts().size(), 3u) << "no other file";
    }
    ASSERT_TRUE(StoreUndo::redo());
    settle();
    {
        SCOPED_TRACE("Redo");
        EXPECT_EQ(theirFiles(), theirs);
        EXPECT_EQ(theirTasks(), expectedTasks);
        EXPECT_EQ(gymFile(), gymAfter);
        EXPECT_EQ(eventFileTexts().size(), 3u);
    }
    delegate->applicationDidBecomeActive();
    settle();
    SCOPED_TRACE("the next activation");
    EXPECT_EQ(theirFiles(), theirs);
    EXPECT_EQ(theirTasks(), expectedTasks);
    EXPECT_EQ(gymFile(), gymAfter);
}
