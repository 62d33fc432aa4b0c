/*
 * Gives each derived test an empty user store, a set clock and fakes in place of the calendar and
 * the notification scheduler, so that what the model did can be compared with exact values. SetUp
 * closes the stores, wipes their folder and resets the global hooks before it opens the store
 * again; TearDown takes the fakes out before they are destroyed. Calls to the fake scheduler land
 * in notificationLog as text, while posted change notifications are collected in posted, both in
 * the order they happen.
 */
#pragma once

#include "support/FakeCalendarBridge.h"
#include "support/TaskValueArg.h"

#include "calendar_sync/CalendarEvent.h"
#include "model/TaskLocalNotifications.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "store/DBWorker.h"
#include "store/EntityTask.h"
#include "store/FileManager.h"
#include "store/StoreHooks.h"
#include "store/StoreStacks.h"

#include <QDir>
#include <QObject>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

// Logs "remove TITLE" and "schedule TITLE" instead of scheduling.
class RecordedNotifications : public TaskLocalNotifications
{
public:
    explicit RecordedNotifications(QStringList &log) : m_log(log) {}
    void remove(EntityTask *task) override { m_log << "remove " + task->title(); }
    void schedule(EntityTask *task) override { m_log << "schedule " + task->title(); }

private:
    QStringList &m_log;
};

// A fresh user store, a fixed clock (Thursday 2 May 2024, 10:00), the fake
// calendar bridge, recorded local-notification calls and a log of the
// change notifications of tasks and projects.
class ModelFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Stores are closed before their folder is removed, so that no open store still refers to
        // deleted files.
        StoreStacks::closeAll();
        QDir(FileManager::appFolderURL()).removeRecursively();
        UserDefaults::standard().clear();
        StoreHooks::reset();
        Clock::setFixed(at(2024, 5, 2, 10, 0));
        CalendarEvent::setBridge(&calendar);
        TaskLocalNotifications::setShared(&notifications);
        observer = std::make_unique<QObject>();
        // Just these five names are recorded; a notification under another name does not show up
        // in posted.
        for (const char *name :
             {"TaskChange", "CoreDataAddNewTask", "ReloadTasks", "CoreDataAddNewProject", "ProjectChange"})
            NotificationCenter::defaultCenter().observe(
                QString::fromLatin1(name), observer.get(),
                [this](const Notification &n) { posted.push_back(n); });
        ASSERT_NE(store(), nullptr);
    }
    void TearDown() override
    {
        // The callbacks capture this fixture, so their context object goes first.
        observer.reset();
        CalendarEvent::setBridge(nullptr);
        TaskLocalNotifications::setShared(nullptr);
        Clock::reset();
        StoreStacks::closeAll();
        StoreHooks::reset();
    }

    static QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
    {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
    }
    ObjectStore *store() { return StoreStacks::managedObjectContext(); }

    // Leaves the new task unsaved; a test that needs it on disk calls DBWorker::saveContext()
    // afterwards.
    EntityTask *storedTask(const QString &title, TaskTypeArg type, const QDateTime &start = QDateTime(),
                           const QDateTime &due = QDateTime())
    {
        auto *t = store()->create<EntityTask>();
        t->setTitle(title);
        t->setType(type);
        t->setStatus(TaskStatus::Open);
        t->setPriority(TaskPriority::None);
        t->setStartDate(start);
        t->setDueDate(due);
        return t;
    }

    // Names of the notifications posted so far.
    QStringList postedNames() const
    {
        QStringList names;
        for (const Notification &n : posted)
            names << n.name;
        return names;
    }

    FakeCalendarBridge calendar;
    // Declared before notifications, which keeps a reference to it and so has to be destroyed
    // first.
    QStringList notificationLog;
    RecordedNotifications notifications{notificationLog};
    std::vector<Notification> posted;
    std::unique_ptr<QObject> observer;
};
