/*
 * Gives calendar sync tests a temporary calendar folder on disk and an emptied task store. A test
 * puts event files under root, calls sync() to carry them into the store, then inspects the
 * resulting tasks. SetUp() must finish first, because it sets root, on which the file helpers
 * depend.
 */
#pragma once

#include "BridgeFixture.h"

#include "platform/calendar/VdirEventStore.h"
#include "store/DBWorker.h"
#include "store/EntityTask.h"
#include "store/FileManager.h"
#include "store/StoreStacks.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// The bridge over a real vdir folder: calendar "work", titled "Work",
// chosen, and a fresh task store, wired as the app wires them.
class VdirSyncFixture : public BridgeFixture
{
protected:
    void SetUp() override
    {
        BridgeFixture::SetUp();
        // Closed before the folder is deleted, so no open store is left on removed files.
        StoreStacks::closeAll();
        QDir(FileManager::appFolderURL()).removeRecursively();
        StoreHooks::chosenCalendarIdentifiers = [] { return CalendarEvent::chosenIdentifierTexts(); };
        StoreHooks::hasCalendarAccess = [] { return CalendarEvent::hasAccesToCalendar(); };
        StoreHooks::hasAppleCalendarAccess = [] { return CalendarEvent::hasAccesToAppleCalendar(); };
        StoreHooks::eventExists = [](const QString &uid) { return CalendarEvent::eventExists(uid); };
        root = dir.path() + QStringLiteral("/calendars");
        QDir().mkpath(root + QStringLiteral("/work"));
        write(QStringLiteral("work/displayname"), "Work");
        // root is read when the factory runs, so a test that changes root affects stores made
        // afterwards.
        CalendarEvent::setEventStoreFactory([this] { return std::make_shared<VdirEventStore>(root); });
        choose(QStringLiteral("Work"));
        ASSERT_NE(store(), nullptr);
    }
    void TearDown() override
    {
        StoreStacks::closeAll();
        StoreHooks::reset();
        BridgeFixture::TearDown();
    }
    ObjectStore *store() { return StoreStacks::managedObjectContext(); }

    // Replaces the whole file; its folder must already exist. A failed open returns from this
    // helper only, and the caller runs on.
    void write(const QString &relative, const QByteArray &bytes)
    {
        QFile f(root + QLatin1Char('/') + relative);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // One VEVENT file in "work" named after its UID; extra holds further
    // property lines (RRULE, ...), each ending in CRLF.
    void writeEvent(const QString &uid, const QString &title, const QByteArray &start, const QByteArray &end,
                    const QByteArray &extra = QByteArray())
    {
        // Nothing is escaped or checked: start goes in verbatim, so 20261217T120000Z gives
        // DTSTART:20261217T120000Z.
        write(QStringLiteral("work/") + uid + QStringLiteral(".ics"),
              "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:" + uid.toUtf8() +
                  "\r\nSUMMARY:" + title.toUtf8() + "\r\nDTSTART:" + start + "\r\nDTEND:" + end + "\r\n" +
                  extra + "END:VEVENT\r\nEND:VCALENDAR\r\n");
    }
    // The store sees the folder as it is now.
    void sync(EntityTask *only = nullptr)
    {
        CalendarEvent::refreshSourcesIfNecessary();
        CalendarEvent::syncCalendarToAppWithTask(only);
    }
    // The match is exact and case-sensitive. The pointers belong to the store, so don't use them
    // after closeAll().
    std::vector<EntityTask *> tasksTitled(const QString &title)
    {
        std::vector<EntityTask *> out;
        for (EntityTask *t : store()->all<EntityTask>())
            if (!t->isDeleted() && t->title() == title)
                out.push_back(t);
        return out;
    }

    // Lasts as long as the test object: a second SetUp() in one test finds the earlier event files
    // still there unless they are removed.
    QTemporaryDir dir;
    QString root;
};
