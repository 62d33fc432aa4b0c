#pragma once

#include "platform/calendar/CalendarAuthorization.h"
#include "platform/calendar/CalendarSource.h"
#include "platform/calendar/Event.h"
#include "platform/calendar/RepeatSpan.h"
#include "platform/calendar/SystemCalendar.h"
#include "store/CalendarEventInfo.h"

#include <QColor>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class CalendarBridge;
class EntityTask;
class EventStore;

// One entry of a calendar picker: a source's display title or a calendar.
using CalendarListEntry = std::variant<QString, SystemCalendar>;

// The bridge between the task store and the system calendar. Class-level
// operations over one shared event store; calendars are named in records and
// settings by their identifier text (see identifierOfCalendar), lists of such
// texts are joined by "Ω".
class CalendarEvent
{
public:
    // ------------------------------------------------------------ access

    // NO when calendar use is switched off in the program ("isAccessToCalendar"
    // holds "NO"); otherwise whether the system grants access.
    static bool hasAccesToCalendar();
    // The system's authorisation for events; while it is not determined this
    // asks for access once and answers NO (the answer arrives later).
    static bool hasAccesToAppleCalendar();
    // The system's answer behind hasAccesToAppleCalendar, as the installed
    // bridge gives it (see EventStoreBridge).
    static bool systemCalendarAccess();
    // The authorisation is read again at the next access check.
    static void forgetAuthorization();

    // YES unless a refusal for changing repeating tasks is recorded. Shows nothing.
    static bool isAccessChangeRepeatTaskWithMessage(bool showMessage);
    // The recorded refusal, empty when repeating tasks may be changed.
    static QString repeatTaskRefusalMessage();
    // Records the refusal from iCloud, calendar access and iCloud calendars
    // (activation); resetMessageForBanChangeRepeat clears it (resignation).
    static void tryCreateMessageForBanEditingRepeatTask();
    static void resetMessageForBanChangeRepeat();
    // The refusal recorded by the two above (what the installed bridge answers).
    static QString recordedRefusal();

    // ------------------------------------------------------------ store

    // The shared event store, made on first use by the factory (the user's
    // vdir folder by default). A new one has read its calendars but no event
    // file: the read in steps reads them, or else its first question about
    // events, at once. A granted access request replaces it; holders of the
    // previous one keep it.
    static std::shared_ptr<EventStore> eventStore();
    static void setEventStoreFactory(std::function<std::shared_ptr<EventStore>()> factory);
    // Drops the shared store (the next use makes one) and every recorded state.
    static void reset();
    // Reads the system calendar's sources and calendars afresh.
    static void refreshSourcesIfNecessary();
    // Reads the changed calendar files afresh in steps on the event loop
    // (EventStore::refreshInSteps, each step as long as one of the inbound
    // pass), making the store if there is none; then runs once the read is
    // whole: at once when one step did it, else in a turn of its own after
    // the last step. Asked again meanwhile, then joins the read under way.
    static void readCalendarsInSteps(std::function<void()> then);
    static bool isReadingCalendars();

    // ------------------------------------------------------------ calendars

    // Finds or creates the own calendar "Quillmate Pro" (none without access).
    static std::optional<SystemCalendar> getCalendar();
    // Whether the own calendar exists; merges duplicates into the first.
    static bool isOurCalendar();
    // Keeps the first, moves every event of the others to it and removes
    // each other one that is left empty. The first is taken off the list.
    static void removeDuplicateCalendars(QList<SystemCalendar> &calendars);

    // Every calendar as the bridge lists them (none without access).
    static QList<SystemCalendar> getAllCalendars();
    // The calendars named by "savedChooseCalendars", in store order.
    static QList<SystemCalendar> getAllAccessCalendars();
    static QList<SystemCalendar> getAllModifiedCalendarsFromCalendars(const QList<SystemCalendar> &calendars);
    static std::optional<SystemCalendar> getDefaultCalendar();
    // The stored default's identifier text, whether its calendar is chosen
    // or not; the system's default is stored first when none is.
    static QString defaultCalendarText();
    static std::optional<SystemCalendar> getDefaultAccessCalendar();
    static std::optional<SystemCalendar> setDefaultCalendarFromAppleCalendar();

    // A writable calendar: its title. A read-only one: title "[<±>]" identifier.
    static QString identifierOfCalendar(const SystemCalendar &calendar);
    // Whether the identifier text names the calendar again when read back:
    // its title (or a read-only calendar's identifier) holds no "Ω" and no
    // "[<±>]". Other calendars are never stored as chosen or default.
    static bool isRepresentable(const SystemCalendar &calendar);
    static std::optional<SystemCalendar> calendarOfIdentifier(const QString &text);
    // The calendars the last activation recorded and those the store's
    // tasks name besides: what stands for the calendars when they cannot
    // be listed and no listing is remembered.
    static QList<SystemCalendar> calendarsNamedByTasks();
    static std::optional<SystemCalendar> calendarOfTitle(const QString &title);
    static bool calendarAccessOfCalendarTypeIdentifier(const QString &text);

    static QColor getColorOfCalendar(const SystemCalendar &calendar);
    static QString localizedTitleCalendar(const SystemCalendar &calendar);
    static QString localizedTitleSource(const CalendarSource &source);
    // 2 when an iCloud source exists, else 0.
    static int getSourceType();
    // The picker content: source headers (descending) each followed by their
    // calendars (ascending); selected gets the chosen ones. The editors pass
    // YES (writable chosen calendars only), the chooser NO (all).
    static void sortingAndGroupingByTitleForData(std::vector<CalendarListEntry> &data,
                                                 std::vector<SystemCalendar> &selected,
                                                 bool onlyAccessModified);

    // "Ω"-joined lists of identifier texts. A missing or empty list is one
    // empty element, which names no calendar.
    static QStringList splitIdentifierList(const QString &list);
    static QString joinIdentifierList(const QStringList &texts);
    // The identifier texts of the chosen calendars (the store's hide filter).
    static QStringList chosenIdentifierTexts();
    // Store the chosen list and the default calendar, leaving out calendars
    // whose text would not read back (saveDefaultCalendar then answers NO).
    static void saveChosenCalendars(const QList<SystemCalendar> &calendars);
    static bool saveDefaultCalendar(const SystemCalendar &calendar);

    // Whether any calendar holds an event with this external identifier, any
    // date. YES while some calendar could not be read completely.
    static bool eventExists(const QString &externalIdentifier);
    // The own calendar as the store's one-time conversion needs it.
    static std::optional<CalendarInfo> ownCalendarInfo();

    // ------------------------------------------------------------ events

    // The sync window: start of the day 31 days back to the end of the day
    // 93, 186 or 365 days ahead ("SyncPeriodType"), calendar days.
    static QDateTime syncWindowStart();
    static QDateTime syncWindowEnd();
    // The events of these calendars inside the sync window.
    static QList<Event> eventsForCalendars(const QList<SystemCalendar> &calendars);
    // Expands their series ahead, until the deadline; true once
    // eventsForCalendars answers without expanding (EventStore::prepareEvents).
    static bool prepareEventsForCalendars(const QList<SystemCalendar> &calendars, QDeadlineTimer deadline);

    // ------------------------------------------------------------ inbound sync

    // Makes the tasks follow the events of the chosen calendars inside the
    // sync window: linked tasks are updated, new events become tasks (a
    // series up to N future occurrences) and tasks whose event is gone are
    // deleted (with a task given, only that one). Changes records; does not
    // save. Nothing in sample mode or without access.
    static void syncCalendarToAppWithTask(EntityTask *task);
    // The same whole pass for the running app, in steps on the event loop
    // (InboundSyncRun); then runs once it is over (the caller's save).
    static void syncCalendarToAppInSteps(std::function<void()> then);
    // What the calendar holds besides a change the user made (a series'
    // next occurrence once one is deleted, what another program wrote
    // meanwhile), brought in after it and never as part of it: Undo takes
    // back the user's change alone. In the running app (queued: the change
    // is the user's own there) a pass in steps follows from the loop's next
    // round on, saved once over; elsewhere a pass with the task given runs
    // now, recording nothing.
    static void syncCalendarToAppAfterChange(EntityTask *task, bool queued);
    // How many whole inbound passes (no task given) and outbound pushes
    // have been asked for since the start, whether or not they found access:
    // what the life cycle started, for the log and the tests.
    struct SyncPasses {
        int inbound = 0;
        int outbound = 0;
    };
    static SyncPasses syncPasses();
    // Copies the event's fields into the task.
    static void syncEvent(const Event &event, EntityTask *task);
    // What an editor about to save a task finds of its event.
    enum class EventOfTask {
        None,  // nothing to look at: no link, no calendar in use, the sample
        Found, // the event is there (taken into the task when it is single)
        Gone,  // no calendar holds the event any more
        // Only a calendar not chosen holds it (another program moved it
        // there): taken into the task, its calendar too, when it is single
        // and that calendar can be written; else the task is left as it is.
        Elsewhere,
        // The event, or the series' occurrence the task stands for, was
        // cancelled or taken out of its series by another program: nothing
        // may be written into it.
        Cancelled,
        // Another program moved the occurrence (an override of its own):
        // taken into the task as it is now.
        Moved,
    };
    // Reads the calendar afresh and copies the task's single event, as it is
    // now, into the task, so that what the editor did not change keeps what
    // another program wrote since the last sync (a title, another calendar).
    // A series' task, or one whose own write is still pending, is left as it
    // is. Changes the record; does not save.
    // The writer finds a single event in the task's own calendar even when
    // that calendar is not chosen, so the save after Elsewhere updates the
    // event where it is now.
    // A series' task takes its occurrence (and the series' rule) the same
    // way, so that a save merges the user's fields into what is there now.
    static EventOfTask refreshTaskFromEvent(EntityTask *task);
    // The occurrence of the task's event (by its UID, in the chosen
    // calendars) that a task of this date stands for, as the files hold it
    // now: the instance it was (an override, wherever another program moved
    // it), else one on its day. Only those of the task's own file count
    // (eventsOfTaskFile). None when it was cancelled or taken out of its
    // series.
    static std::optional<Event> occurrenceOfTask(const EntityTask *task, const QDateTime &date);
    // Of a UID's events, those of the file the task's event was read from:
    // one UID may stand in several files (one invitation in two calendars,
    // a sync tool's conflict copy beside the original). Those of the task's
    // calendar, then of its file; where the task names neither (or neither
    // holds the UID any more), all of them.
    static QList<Event> eventsOfTaskFile(const EntityTask *task, const QList<Event> &events);
    // Whether the event of this UID repeats in the chosen calendars (a rule,
    // listed dates or overrides), its tasks held with a rule or not.
    static bool isSeriesEvent(const QString &externalIdentifier);
    // The title of the calendar holding the event of this UID now (any
    // calendar, chosen or not); empty when none holds it.
    static QString calendarTitleOfEvent(const QString &externalIdentifier);
    // The events of the chosen calendars inside the sync window with this
    // external identifier, by start date.
    static QList<Event> eventsWithExternalIdentifier(const QString &externalIdentifier);
    static QList<Event> getEventsWithEventIdentifier(const QString &externalIdentifier,
                                                     const QList<Event> &events);
    // The first event of the list starting on the date's day.
    static std::optional<Event> eventByStartDateOfTask(const QDateTime &date, const QList<Event> &events);
    // An event of the chosen calendars around the task's dates with its exact title.
    static std::optional<Event> getEventByTitleOfTask(EntityTask *task);
    // Events by external identifier and start, a series' group kept to N
    // future occurrences and its latest MaxPastOccurrences others.
    static QList<QList<Event>> getEventsGroupedCalendarIDfromAllEvents(const QList<Event> &events);
    // A series' occurrences up to the end of today that the sync turns into
    // tasks: the latest ones. A runaway rule (every second) would otherwise
    // make a task of every instance in the window.
    static constexpr int MaxPastOccurrences = 500;
    // Reconciles calendars renamed, removed or sharing a title since the
    // last activation.
    static void handleChangedCalendars();

    // ------------------------------------------------------------ tasks

    // Through the installed bridge (the system calendar's: the two below).
    static void initEventCalendarFromTask(EntityTask *task, RepeatSpan span, const QDateTime &formerDate,
                                          bool wasRepeatRule);
    static void removeEventCalendarFromTask(EntityTask *task, RepeatSpan span, bool isDeleteTasks);

    // ------------------------------------------------------------ outbound

    // Creates or updates the task's event after the task was written (for
    // this occurrence only, or this and all future), or, without calendar,
    // spreads the change over the task's later occurrences in the store.
    // Changes records; does not save the store.
    static void writeTaskToCalendar(EntityTask *task, RepeatSpan span, const QDateTime &formerDate,
                                    bool wasRepeatRule);
    // Takes the task off the calendar: its event (or occurrences) removed,
    // the records deleted or kept unlinked. Does not save the store.
    static void removeTaskFromCalendar(EntityTask *task, RepeatSpan span, bool isDeleteTasks);
    // Copies the task's fields into the event (not saved).
    static void syncTask(EntityTask *task, Event &event);
    // Sets the event's rule from the task's RRULE text and writes the rule
    // (with its end) back into the task.
    static void setRecurrenceRuleFromEvent(Event &event, EntityTask *task);
    // Pushes the single tasks of the own calendar; with create, tasks without
    // an event get one.
    static void syncAppToCalendarWithNeedCreateNewEvents(bool create);
    // The stored events of the chosen calendars with this external
    // identifier, whatever their dates (a series once, by its first instance).
    static QList<Event> storedEventsWithExternalIdentifier(const QString &externalIdentifier);

    // Installs the bridge over the system calendar (the app's wiring).
    static void installSystemCalendar();
    // The bridge in use; nullptr restores the offline one. Not owned.
    static void setBridge(CalendarBridge *bridge);
    static CalendarBridge *bridge();

    static constexpr const char *OwnCalendarTitle = "Quillmate Pro";

private:
    // getAllAccessCalendars() read afresh.
    static QList<SystemCalendar> readAccessCalendars();
    // hasAccesToCalendar() as the settings and the system tell it now.
    static bool readCalendarAccess();
    static void readStep();
    static void readDone();
    static void readNext();
    static SyncPasses &passesSoFar();
};
