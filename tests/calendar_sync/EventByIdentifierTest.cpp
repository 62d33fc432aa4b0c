#include "BridgeFixture.h"

#include "store/EntityTask.h"
#include "store/FileManager.h"
#include "store/StoreStacks.h"

#include <QDir>

namespace
{
// A store that counts the events it hands out, by the question asked: every
// event of the calendars (events()) or one event's by its UID, which it finds
// by an index of its own as the calendar folders' store does.
class CountingEventStore : public InMemoryEventStore
{
public:
    qsizetype readByWindow = 0;
    qsizetype readByUid = 0;
    QList<Event> events(const QDateTime &start, const QDateTime &end,
                        const QStringList &calendarIdentifiers) override
    {
        const QList<Event> out = InMemoryEventStore::events(start, end, calendarIdentifiers);
        readByWindow += out.size();
        return out;
    }
    QList<Event> occurrencesWithExternalIdentifier(const QString &uid, const QDateTime &start,
                                                   const QDateTime &end,
                                                   const QStringList &calendarIdentifiers) override
    {
        QList<Event> out;
        for (qsizetype i : byUid.value(uid))
            if (const Event &e = eventList[i];
                calendarIdentifiers.contains(e.calendarIdentifier) && e.start <= end && e.end > start)
                out << e;
        readByUid += out.size();
        return out;
    }
    void index()
    {
        byUid.clear();
        for (qsizetype i = 0; i < eventList.size(); ++i)
            byUid[eventList[i].uid] << i;
    }

private:
    QHash<QString, QList<qsizetype>> byUid;
};
} // namespace

// A task's event found by its identifier in a calendar of 5,000 events: the
// store is asked for that event alone, and what comes back is what the
// window's every event held of it, by start.
class EventByIdentifierTest : public BridgeFixture
{
protected:
    void SetUp() override
    {
        BridgeFixture::SetUp();
        counting = std::make_shared<CountingEventStore>();
        counting->sourceList = events->sourceList;
        events = counting;
        addCalendar(QStringLiteral("work"), QStringLiteral("Work"));
        addCalendar(QStringLiteral("home"), QStringLiteral("Home"));
        addCalendar(QStringLiteral("other"), QStringLiteral("Other"));
        choose(QStringLiteral("Work") + QChar(0x03A9) + QStringLiteral("Home"));
        UserDefaults::standard().setValue(QStringLiteral("isAccessToCalendar"), QStringLiteral("YES"));
        const QDateTime today(QDate(2026, 3, 11), QTime(9, 0));
        for (int i = 0; i < 5000; ++i)
            add(QStringLiteral("bench-%1").arg(i), QStringLiteral("work"), today.addSecs(3600 * (i % 2000)));
        // A weekly series given as its occurrences, newest first; one of
        // them in the past beyond the window.
        for (int week : {3, 1, 2, 0, -200})
            add(QStringLiteral("weekly"), QStringLiteral("work"), today.addDays(7 * week));
        add(QStringLiteral("twice"), QStringLiteral("home"), today.addDays(2));
        add(QStringLiteral("twice"), QStringLiteral("work"), today.addDays(1));
        add(QStringLiteral("unchosen"), QStringLiteral("other"), today);
        counting->index();
        StoreStacks::closeAll();
        QDir(FileManager::appFolderURL()).removeRecursively();
    }
    void TearDown() override
    {
        StoreStacks::closeAll();
        BridgeFixture::TearDown();
    }
    void add(const QString &uid, const QString &calendar, const QDateTime &start)
    {
        Event e;
        e.uid = uid;
        e.calendarIdentifier = calendar;
        e.storedCalendarIdentifier = calendar;
        e.fileName = uid + QStringLiteral(".ics");
        e.start = start;
        e.end = start.addSecs(1800);
        e.title = uid;
        counting->eventList << e;
    }
    static QStringList described(const QList<Event> &events)
    {
        QStringList out;
        for (const Event &e : events)
            out << e.calendarIdentifier + QLatin1Char(' ') + e.start.toString(Qt::ISODate);
        return out;
    }

    std::shared_ptr<CountingEventStore> counting;
};

TEST_F(EventByIdentifierTest, FindsTheEventByItsIdentifierWithoutReadingTheCalendars)
{
    ASSERT_EQ(CalendarEvent::getAllAccessCalendars().size(), 2);
    const QList<Event> window = CalendarEvent::eventsForCalendars(CalendarEvent::getAllAccessCalendars());
    ASSERT_GT(window.size(), 5000);
    for (const char *uid : {"weekly", "twice", "bench-17", "unchosen", "nowhere"}) {
        SCOPED_TRACE(uid);
        const QString link = QString::fromLatin1(uid);
        counting->readByWindow = counting->readByUid = 0;
        const QList<Event> found = CalendarEvent::eventsWithExternalIdentifier(link);
        EXPECT_EQ(counting->readByWindow, 0) << "no event of the calendars read but the task's";
        EXPECT_EQ(counting->readByUid, found.size());
        EXPECT_EQ(described(found), described(CalendarEvent::getEventsWithEventIdentifier(link, window)));
    }
    EXPECT_EQ(CalendarEvent::eventsWithExternalIdentifier(QStringLiteral("weekly")).size(), 4)
        << "the occurrences in the window, by start";

    // A series task's own occurrence, as Done looks at it before the save.
    counting->readByWindow = 0;
    const QDateTime second(QDate(2026, 3, 18), QTime(9, 0));
    ObjectStore *records = StoreStacks::managedObjectContext();
    ASSERT_NE(records, nullptr);
    EntityTask *task = records->create<EntityTask>();
    task->setCalendarID(QStringLiteral("weekly"));
    const std::optional<Event> occurrence = CalendarEvent::occurrenceOfTask(task, second);
    ASSERT_TRUE(occurrence);
    EXPECT_EQ(occurrence->start, second);
    EXPECT_EQ(counting->readByWindow, 0) << "no day of the calendars read but the task's event's";
    EXPECT_FALSE(CalendarEvent::occurrenceOfTask(task, second.addDays(1)));
}
