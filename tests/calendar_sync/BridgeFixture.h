/*
 * Puts the process-wide state that the calendar bridge leans on into a known condition before a
 * test and clears it afterwards. SetUp gives the bridge a factory that hands out one in-memory
 * store, and a test then shapes what the bridge sees by editing that same store through the shared
 * pointer. The choice of calendars goes straight into the user defaults, as text, without passing
 * through the bridge.
 */
#pragma once

#include "calendar_sync/CalendarEvent.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "platform/calendar/InMemoryEventStore.h"
#include "store/StoreHooks.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

// The bridge over an event store held in memory: one local source
// "On This Computer", empty defaults, version "1.0", a fixed clock.
class BridgeFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UserDefaults::standard().clear();
        StoreHooks::reset();
        qunsetenv("QUILLMATE_CLOUD_DIR");
        QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));
        Clock::setFixed(QDateTime(QDate(2026, 3, 11), QTime(10, 0)));
        events = std::make_shared<InMemoryEventStore>();
        events->sourceList << CalendarSource{QStringLiteral("local"), QStringLiteral("On This Computer"),
                                             CalendarSource::Kind::Local};
        // The lambda captures this, so the factory must not outlive the fixture; TearDown swaps in
        // an empty one. Repeated calls return the same store and raise storesMade.
        CalendarEvent::setEventStoreFactory([this] {
            ++storesMade;
            return events;
        });
        CalendarEvent::installSystemCalendar();
    }
    void TearDown() override
    {
        CalendarEvent::setEventStoreFactory({});
        CalendarEvent::reset();
        CalendarEvent::setBridge(nullptr);
        UserDefaults::standard().clear();
        Clock::reset();
        QCoreApplication::setApplicationVersion(QString());
    }

    // The reference points into calendarList, so use it before the list changes again: a further
    // append may move the elements.
    SystemCalendar &addCalendar(const QString &identifier, const QString &title, bool writable = true,
                                const QString &source = QStringLiteral("local"))
    {
        SystemCalendar c;
        c.identifier = identifier;
        c.title = title;
        c.allowsContentModifications = writable;
        c.sourceIdentifier = source;
        c.color = QColor(10, 20, 30, 128);
        events->calendarList << c;
        return events->calendarList.last();
    }
    static void choose(const QString &list)
    {
        UserDefaults::standard().setValue(QStringLiteral("savedChooseCalendars"), list);
    }
    static QStringList identifiers(const QList<SystemCalendar> &calendars)
    {
        QStringList out;
        for (const SystemCalendar &c : calendars)
            out << c.identifier;
        return out;
    }

    std::shared_ptr<InMemoryEventStore> events;
    int storesMade = 0;
};
