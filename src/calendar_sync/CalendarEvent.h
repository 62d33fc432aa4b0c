#pragma once

#include "platform/calendar/CalendarSource.h"
#include "platform/calendar/SystemCalendar.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>
#include <vector>

class CalendarBridge;

// One entry of the grouped calendar list: a group's title or a calendar.
using CalendarListEntry = std::variant<QString, SystemCalendar>;
class EntityTask;

// The bridge between tasks and the system calendar, as the task services
// use it. Until the real calendar sync is in place it answers as a system
// without calendar access.
class CalendarEvent
{
public:
    // NO when calendar use is switched off in the program ("isAccessToCalendar"
    // holds "NO"); otherwise whether the system grants access.
    static bool hasAccesToCalendar();
    static bool hasAccesToAppleCalendar();
    // YES unless a refusal for changing repeating tasks is stored. Shows nothing.
    static bool isAccessChangeRepeatTaskWithMessage(bool showMessage);
    // The stored refusal, empty when repeating tasks may be changed.
    static QString repeatTaskRefusalMessage();
    static void initEventCalendarFromTask(EntityTask *task, int span, const QDateTime &formerDate,
                                          bool wasRepeatRule);
    static void removeEventCalendarFromTask(EntityTask *task, int span, bool isDeleteTasks);

    // --- the calendars the editors offer (all empty or none without access)
    // The system's calendars.
    static std::vector<SystemCalendar> calendars();
    // Identifiers of the calendars chosen for sync ("savedChooseCalendars").
    static QStringList savedChooseCalendars();
    // The calendar for new tasks: the stored "defaultCalendar" when it is
    // among the chosen ones; without a stored one the system's default,
    // which is then stored.
    static std::optional<SystemCalendar> getDefaultAccessCalendar();
    // A writable calendar is named by its title, a read-only one by its
    // title and identifier.
    static QString identifierOfCalendar(const SystemCalendar &calendar);
    static std::optional<SystemCalendar> calendarOfIdentifier(const QString &identifier);
    static QColor getColorOfCalendar(const SystemCalendar &calendar);
    static QString localizedTitleCalendar(const SystemCalendar &calendar);
    static QString localizedTitleSource(const CalendarSource &source);
    // Appends to data, per source (sources by title descending), the
    // source's title and then its calendars by title; appends to selected the
    // chosen calendars. With onlyAccessModified only the chosen writable
    // calendars are listed.
    static void sortingAndGroupingByTitleForData(std::vector<CalendarListEntry> &data,
                                                 std::vector<SystemCalendar> &selected,
                                                 bool onlyAccessModified);

    // The bridge in use; nullptr restores the offline one. Not owned.
    static void setBridge(CalendarBridge *bridge);
    static CalendarBridge *bridge();
};
