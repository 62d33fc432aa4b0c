#include "calendar_sync/CalendarEvent.h"
#include "calendar_sync/CalendarFileUndo.h"
#include "calendar_sync/CalendarWriteRecord.h"

#include "calendar_sync/CalendarReadErrors.h"
#include "calendar_sync/CalendarRemovals.h"
#include "calendar_sync/CalendarWritePending.h"
#include "platform/NotificationCenter.h"

#include "calendar_sync/EventStoreBridge.h"
#include "calendar_sync/InboundSyncRun.h"
#include "calendar_sync/OfflineCalendarBridge.h"
#include "platform/Clock.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/StepPacer.h"
#include "platform/UserDefaults.h"
#include "platform/calendar/EventStore.h"
#include "platform/calendar/VdirEventStore.h"
#include "store/CalendarSyncSettings.h"
#include "store/DayBounds.h"
#include "store/EntityTask.h"
#include "store/IcloudManager.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

namespace
{
struct BridgeState {
    CalendarBridge *bridge = nullptr;
    std::shared_ptr<EventStore> store;
    std::function<std::shared_ptr<EventStore>()> factory;
    std::optional<CalendarAuthorization> authorization;
    bool requestPending = false;
    QString refusal;
    // A read in steps under way, and what runs once it is whole.
    bool reading = false;
    // The read was whole at its last step; a request joining after it
    // reads once more.
    bool readWhole = false;
    std::vector<std::function<void()>> afterReading;
};

BridgeState &state()
{
    static BridgeState s;
    return s;
}

OfflineCalendarBridge &offline()
{
    static OfflineCalendarBridge bridge;
    return bridge;
}

std::shared_ptr<EventStore> makeStore()
{
    if (state().factory)
        return state().factory();
    return std::make_shared<VdirEventStore>();
}

// The shared store, made if there is none. A new one knows its calendars
// (what the lists' hiding and the colours ask at launch) but has read no
// event file yet: the read in steps reads them, or else the first question
// about events, in full.
const std::shared_ptr<EventStore> &sharedStore()
{
    BridgeState &s = state();
    if (!s.store) {
        s.store = makeStore();
        // Every commit of several files is recorded before it is written.
        s.store->setWriteRecord(CalendarWriteRecord::shared());
        s.store->setNamedCalendars(&CalendarEvent::calendarsNamedByTasks);
        s.store->refreshCalendars();
    }
    return s.store;
}

const QString &statusKey()
{
    static const QString key = QStringLiteral("statusRequestAccessToCalendar");
    return key;
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("YES") : QStringLiteral("NO");
}
} // namespace

// ---------------------------------------------------------------- bridge

CalendarBridge *CalendarEvent::bridge()
{
    return state().bridge ? state().bridge : &offline();
}

void CalendarEvent::installSystemCalendar()
{
    static EventStoreBridge bridge;
    state().bridge = &bridge;
}

void CalendarEvent::setBridge(CalendarBridge *bridge)
{
    state().bridge = bridge;
}

void CalendarEvent::initEventCalendarFromTask(EntityTask *task, RepeatSpan span, const QDateTime &formerDate,
                                              bool wasRepeatRule)
{
    const CalendarFileUndo::Keeping kept(task ? task->store() : nullptr);
    bridge()->initEventCalendarFromTask(task, span, formerDate, wasRepeatRule);
}

void CalendarEvent::removeEventCalendarFromTask(EntityTask *task, RepeatSpan span, bool isDeleteTasks)
{
    const CalendarFileUndo::Keeping kept(task ? task->store() : nullptr);
    bridge()->removeEventCalendarFromTask(task, span, isDeleteTasks);
}

// ---------------------------------------------------------------- access

bool CalendarEvent::hasAccesToCalendar()
{
    // Asked for each task of a delete of thousands: the same all along.
    if (CalendarRemovals *together = CalendarRemovals::current())
        return together->calendarAccess(&readCalendarAccess);
    return readCalendarAccess();
}

bool CalendarEvent::readCalendarAccess()
{
    if (UserDefaults::standard().stringForKey(QStringLiteral("isAccessToCalendar")) == QLatin1String("NO"))
        return false;
    return hasAccesToAppleCalendar();
}

bool CalendarEvent::hasAccesToAppleCalendar()
{
    return bridge()->hasAccesToAppleCalendar();
}

void CalendarEvent::forgetAuthorization()
{
    state().authorization.reset();
}

bool CalendarEvent::systemCalendarAccess()
{
    BridgeState &s = state();
    if (!s.authorization)
        s.authorization = eventStore()->authorizationStatus();
    switch (*s.authorization) {
    case CalendarAuthorization::Authorized:
        return true;
    case CalendarAuthorization::Denied:
    case CalendarAuthorization::Restricted:
        return false;
    case CalendarAuthorization::NotDetermined:
        break;
    }
    // One request at a time: every access check asks while it is open.
    if (s.requestPending)
        return false;
    UserDefaults &defaults = UserDefaults::standard();
    (void)defaults.stringForKey(statusKey());
    defaults.setValue(statusKey(), QStringLiteral("start"));
    s.requestPending = true;
    // The answer always arrives later, on the main thread: the store that
    // asked is replaced there, and whoever still holds it keeps it.
    eventStore()->requestAccess([](bool granted) {
        BridgeState &st = state();
        st.requestPending = false;
        UserDefaults::standard().setValue(statusKey(), QStringLiteral("end"));
        st.authorization.reset();
        if (granted) {
            st.store = makeStore();
            st.store->refresh();
            // Elsewhere the system's access dialog takes the app out of the
            // foreground, and coming back runs the activation's checks again.
            // Here the answer comes without that round trip: say so instead.
            NotificationCenter::defaultCenter().post(QStringLiteral("CalendarAccessGranted"));
        }
    });
    return false;
}

bool CalendarEvent::isAccessChangeRepeatTaskWithMessage(bool)
{
    return bridge()->repeatTaskRefusalMessage().isEmpty();
}

QString CalendarEvent::repeatTaskRefusalMessage()
{
    return bridge()->repeatTaskRefusalMessage();
}

QString CalendarEvent::recordedRefusal()
{
    return state().refusal;
}

void CalendarEvent::tryCreateMessageForBanEditingRepeatTask()
{
    const bool cloud = IcloudManager::connectIcloud();
    const bool access = hasAccesToAppleCalendar();
    const bool cloudCalendars = getSourceType() == 2;
    Log::trace(QStringLiteral("SYNC:%@ - ACCESS APP TO iCLOUD"), yesNo(cloud));
    Log::trace(QStringLiteral("SYNC:%@ - ACCESS APP TO iCALENDAR"), yesNo(access));
    Log::trace(QStringLiteral("SYNC:%@ - iCLOUD CALENDARS"), yesNo(cloudCalendars));
    QString &refusal = state().refusal;
    if (!access)
        refusal = QMLocalized(
            "Editing Repeated tasks is not allowed because the app has no access to the system calendar!");
    else if (cloud && !cloudCalendars)
        refusal = QMLocalized("Editing Repeated tasks is not allowed because the cloud folder "
                              "(QUILLMATE_CLOUD_DIR) is there but the system calendar has no source "
                              "titled “iCloud”!");
    else if (!cloud && cloudCalendars)
        refusal = QMLocalized("Editing Repeated tasks is not allowed because the system calendar has a "
                              "source titled “iCloud” but the cloud folder (QUILLMATE_CLOUD_DIR) is not "
                              "there!");
    else
        refusal.clear();
}

void CalendarEvent::resetMessageForBanChangeRepeat()
{
    state().refusal.clear();
}

// ---------------------------------------------------------------- store

std::shared_ptr<EventStore> CalendarEvent::eventStore()
{
    return sharedStore();
}

namespace
{
QDeadlineTimer readDeadline()
{
    return QDeadlineTimer(InboundSyncRun::sliceMs(), Qt::PreciseTimer);
}

// The read's steps give way to input and paints, as the pass's do.
StepPacer &readPacer(void (*next)())
{
    static StepPacer pacer(next);
    // Named for traces and benchmarks: its events are the read's steps.
    if (pacer.objectName().isEmpty())
        pacer.setObjectName(QStringLiteral("calendarReadStep"));
    return pacer;
}
} // namespace

void CalendarEvent::readCalendarsInSteps(std::function<void()> then)
{
    BridgeState &s = state();
    if (then)
        s.afterReading.push_back(std::move(then));
    if (s.reading) {
        s.readWhole = false;
        return;
    }
    s.reading = true;
    s.readWhole = sharedStore()->refreshInSteps(readDeadline());
    if (s.readWhole)
        readDone();
    else
        readPacer(&CalendarEvent::readNext).next();
}

bool CalendarEvent::isReadingCalendars()
{
    return state().reading;
}

void CalendarEvent::readStep()
{
    BridgeState &s = state();
    if (!s.reading)
        return; // reset meanwhile
    s.readWhole = sharedStore()->refreshInSteps(readDeadline());
    // What waits for the read runs in a turn of its own: the last step took
    // the files in.
    readPacer(&CalendarEvent::readNext).next();
}

void CalendarEvent::readNext()
{
    // The read's next part, or what waited for it once it is whole.
    if (state().readWhole)
        readDone();
    else
        readStep();
}

void CalendarEvent::readDone()
{
    BridgeState &s = state();
    if (!s.reading)
        return;
    if (!s.readWhole) {
        readStep(); // asked again since the last step
        return;
    }
    s.reading = false;
    const std::vector<std::function<void()>> then = std::exchange(s.afterReading, {});
    for (const std::function<void()> &f : then)
        f();
}

void CalendarEvent::setEventStoreFactory(std::function<std::shared_ptr<EventStore>()> factory)
{
    state().factory = std::move(factory);
    state().store.reset();
    state().authorization.reset();
}

void CalendarEvent::reset()
{
    BridgeState &s = state();
    s.store.reset();
    // A read in steps under way goes on, on the next store.
    s.authorization.reset();
    s.requestPending = false;
    s.refusal.clear();
    CalendarWritePending::noteSuccess();
    CalendarReadErrors::reset();
}

void CalendarEvent::refreshSourcesIfNecessary()
{
    forgetAuthorization();
    const std::shared_ptr<EventStore> store = eventStore();
    store->refresh();
    // A calendar that cannot be named is offered disabled; say so once a refresh.
    for (const SystemCalendar &c : store->calendars())
        if (!isRepresentable(c))
            Log::line(QStringLiteral("calendar %@ (%@) cannot be chosen: its title holds \"Ω\" or \"[<±>]\""),
                      c.title, c.identifier);
}

// ---------------------------------------------------------------- events

QDateTime CalendarEvent::syncWindowStart()
{
    const QDate today = Clock::now().date();
    return today.addDays(CalendarSyncSettings::leftIntervalAccessCalendar() / 86400).startOfDay();
}

QDateTime CalendarEvent::syncWindowEnd()
{
    const QDate today = Clock::now().date();
    const QDate last = today.addDays(CalendarSyncSettings::rightIntervalAccessCalendar() / 86400);
    return DayBounds::endOfDay(QDateTime(last, QTime(12, 0)));
}

namespace
{
QStringList identifiersOf(const QList<SystemCalendar> &calendars)
{
    QStringList identifiers;
    for (const SystemCalendar &c : calendars)
        identifiers << c.identifier;
    return identifiers;
}
} // namespace

QList<Event> CalendarEvent::eventsForCalendars(const QList<SystemCalendar> &calendars)
{
    if (calendars.isEmpty())
        return {};
    return eventStore()->events(syncWindowStart(), syncWindowEnd(), identifiersOf(calendars));
}

bool CalendarEvent::prepareEventsForCalendars(const QList<SystemCalendar> &calendars, QDeadlineTimer deadline)
{
    if (calendars.isEmpty())
        return true;
    return eventStore()->prepareEvents(syncWindowStart(), syncWindowEnd(), identifiersOf(calendars),
                                       deadline);
}

bool CalendarEvent::eventExists(const QString &externalIdentifier)
{
    const std::shared_ptr<EventStore> store = eventStore();
    for (const SystemCalendar &c : store->calendars())
        if (c.hasReadErrors())
            return true;
    return !store->eventsWithExternalIdentifier(externalIdentifier).isEmpty();
}
