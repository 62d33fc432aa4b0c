#include "calendar_sync/CalendarEvent.h"

#include "calendar_sync/OfflineCalendarBridge.h"
#include "platform/Localization.h"
#include "platform/UserDefaults.h"

#include <algorithm>
#include <map>

namespace
{
CalendarBridge *&current()
{
    static CalendarBridge *bridge = nullptr;
    return bridge;
}

OfflineCalendarBridge &offline()
{
    static OfflineCalendarBridge bridge;
    return bridge;
}
} // namespace

CalendarBridge *CalendarEvent::bridge()
{
    return current() ? current() : &offline();
}

void CalendarEvent::setBridge(CalendarBridge *bridge)
{
    current() = bridge;
}

bool CalendarEvent::hasAccesToCalendar()
{
    if (UserDefaults::standard().stringForKey(QStringLiteral("isAccessToCalendar")) == QLatin1String("NO"))
        return false;
    return hasAccesToAppleCalendar();
}

bool CalendarEvent::hasAccesToAppleCalendar()
{
    return bridge()->hasAccesToAppleCalendar();
}

bool CalendarEvent::isAccessChangeRepeatTaskWithMessage(bool)
{
    return bridge()->repeatTaskRefusalMessage().isEmpty();
}

QString CalendarEvent::repeatTaskRefusalMessage()
{
    return bridge()->repeatTaskRefusalMessage();
}

void CalendarEvent::initEventCalendarFromTask(EntityTask *task, int span, const QDateTime &formerDate,
                                              bool wasRepeatRule)
{
    bridge()->initEventCalendarFromTask(task, span, formerDate, wasRepeatRule);
}

void CalendarEvent::removeEventCalendarFromTask(EntityTask *task, int span, bool isDeleteTasks)
{
    bridge()->removeEventCalendarFromTask(task, span, isDeleteTasks);
}

// ---------------------------------------------------------------- calendars

namespace
{
const QString &readOnlyMarker()
{
    static const QString marker = QString::fromUtf8("[<\u00b1>]");
    return marker;
}
} // namespace

std::vector<SystemCalendar> CalendarEvent::calendars()
{
    if (!hasAccesToCalendar())
        return {};
    return bridge()->calendars();
}

QStringList CalendarEvent::savedChooseCalendars()
{
    const QString saved = UserDefaults::standard().stringForKey(QStringLiteral("savedChooseCalendars"));
    QStringList ids = saved.split(QString::fromUtf8("\u03a9"), Qt::SkipEmptyParts);
    return ids;
}

std::optional<SystemCalendar> CalendarEvent::getDefaultAccessCalendar()
{
    if (!hasAccesToCalendar())
        return std::nullopt;
    const std::vector<SystemCalendar> all = calendars();
    auto byId = [&all](const QString &id) -> std::optional<SystemCalendar> {
        for (const SystemCalendar &c : all)
            if (c.identifier == id)
                return c;
        return std::nullopt;
    };
    UserDefaults &defaults = UserDefaults::standard();
    const QString stored = defaults.stringForKey(QStringLiteral("defaultCalendar"));
    if (!stored.isEmpty()) {
        if (!savedChooseCalendars().contains(stored))
            return std::nullopt;
        return byId(stored);
    }
    const std::optional<SystemCalendar> system = byId(bridge()->defaultCalendarIdentifier());
    if (system)
        defaults.setValue(QStringLiteral("defaultCalendar"), system->identifier);
    return system;
}

QString CalendarEvent::identifierOfCalendar(const SystemCalendar &calendar)
{
    if (calendar.allowsContentModifications)
        return calendar.title;
    return calendar.title + readOnlyMarker() + calendar.identifier;
}

std::optional<SystemCalendar> CalendarEvent::calendarOfIdentifier(const QString &identifier)
{
    if (identifier.isEmpty())
        return std::nullopt;
    const std::vector<SystemCalendar> all = calendars();
    const qsizetype marker = identifier.indexOf(readOnlyMarker());
    if (marker >= 0) {
        const QString id = identifier.mid(marker + readOnlyMarker().size());
        for (const SystemCalendar &c : all)
            if (c.identifier == id)
                return c;
        return std::nullopt;
    }
    const QStringList chosen = savedChooseCalendars();
    for (const SystemCalendar &c : all)
        if (chosen.contains(c.identifier) && c.title == identifier)
            return c;
    return std::nullopt;
}

QColor CalendarEvent::getColorOfCalendar(const SystemCalendar &calendar)
{
    QColor color = calendar.color;
    color.setAlphaF(1.0);
    return color;
}

QString CalendarEvent::localizedTitleCalendar(const SystemCalendar &calendar)
{
    if (!calendar.allowsContentModifications)
        for (const char *word : {"Birthdays", "Found in Mail", "Contacts"})
            if (calendar.title.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
                return QMLocalized(word);
    return calendar.title;
}

QString CalendarEvent::localizedTitleSource(const CalendarSource &source)
{
    const QString upper = source.title.toUpper();
    if (upper == QLatin1String("OTHER"))
        return QMLocalized("Other calendar");
    if (upper == QLatin1String("SUBSCRIBED CALENDARS"))
        return QMLocalized("Subscribed Calendars");
    return source.title;
}

void CalendarEvent::sortingAndGroupingByTitleForData(std::vector<CalendarListEntry> &data,
                                                     std::vector<SystemCalendar> &selected,
                                                     bool onlyAccessModified)
{
    if (!hasAccesToCalendar())
        return;
    const QStringList chosen = savedChooseCalendars();
    std::vector<CalendarSource> sources = bridge()->sources();
    auto sourceOf = [&sources](const SystemCalendar &c) {
        for (const CalendarSource &s : sources)
            if (s.identifier == c.sourceIdentifier)
                return s;
        return CalendarSource{c.sourceIdentifier, c.sourceIdentifier, CalendarSource::Kind::Local};
    };
    // Grouped by the source's title; each group keeps the first source met.
    std::map<QString, std::pair<CalendarSource, std::vector<SystemCalendar>>> groups;
    for (const SystemCalendar &c : calendars()) {
        if (chosen.contains(c.identifier))
            selected.push_back(c);
        if (onlyAccessModified && (!chosen.contains(c.identifier) || !c.allowsContentModifications))
            continue;
        const CalendarSource source = sourceOf(c);
        auto &group = groups[source.title];
        if (group.second.empty())
            group.first = source;
        group.second.push_back(c);
    }
    for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
        std::vector<SystemCalendar> members = it->second.second;
        std::stable_sort(members.begin(), members.end(),
                         [](const SystemCalendar &a, const SystemCalendar &b) { return a.title < b.title; });
        data.emplace_back(localizedTitleSource(it->second.first));
        for (const SystemCalendar &c : members)
            data.emplace_back(c);
    }
}
