#pragma once

#include "platform/calendar/EventStore.h"

// An event store held in memory, for tests of the code above the stand-in.
// Events are stored as they are given (no rule expansion): a series is the
// list of its occurrences. Writes take effect at once; commit() counts.
class InMemoryEventStore : public EventStore
{
public:
    CalendarAuthorization authorization = CalendarAuthorization::Authorized;
    bool requestGrants = true;
    QList<CalendarSource> sourceList;
    QList<SystemCalendar> calendarList;
    QList<Event> eventList;
    QString defaultCalendar;
    int commits = 0;
    int refreshes = 0;
    // Set to make every write fail with this message.
    QString failWrites;

    CalendarAuthorization authorizationStatus() const override { return authorization; }
    void requestAccess(std::function<void(bool granted)> answer) override;
    void refresh() override { ++refreshes; }
    QList<CalendarSource> sources() const override { return sourceList; }
    QList<SystemCalendar> calendars() const override { return calendarList; }
    std::optional<SystemCalendar> calendarWithIdentifier(const QString &identifier) const override;
    std::optional<CalendarSource> sourceWithIdentifier(const QString &identifier) const override;
    std::optional<SystemCalendar> defaultCalendarForNewEvents() const override;
    QList<Event> events(const QDateTime &start, const QDateTime &end,
                        const QStringList &calendarIdentifiers) override;
    QList<Event> eventsWithExternalIdentifier(const QString &uid) override;
    QList<Event> storedEvents(const QString &calendarIdentifier) override;

    Event newEvent(const QString &calendarIdentifier) override;
    bool save(Event &event, RepeatSpan span, bool commit, QString *error) override;
    bool remove(const Event &event, RepeatSpan span, bool commit, QString *error) override;
    bool commit(QString *error) override;
    bool moveEvent(Event &event, const QString &calendarIdentifier, bool commit, QString *error) override;
    std::optional<SystemCalendar> createCalendar(const QString &sourceIdentifier, const QString &title,
                                                 QString *error) override;
    bool renameCalendar(const QString &identifier, const QString &title, QString *error) override;
    bool removeCalendar(const QString &identifier, QString *error) override;

private:
    bool canWrite(const QString &calendarIdentifier, QString *error) const;
    int m_next = 0;
};
