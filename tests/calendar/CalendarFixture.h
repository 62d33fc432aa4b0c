/*
 * Prepares the process-wide state the calendar tests run on. SetUp clears the store, the user
 * defaults and the hooks before a test instead of relying on the TearDown of the one before, and
 * stops the clock at noon on 11 March 2026. TearDown closes the stores but leaves their folder,
 * which the next SetUp deletes.
 */
#pragma once

#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "platform/objectstore/ObjectStore.h"
#include "store/EntityTask.h"
#include "store/FileManager.h"
#include "store/StoreHooks.h"
#include "store/StoreStacks.h"
#include "store/TaskValues.h"

#include <QDir>
#include <QLocale>
#include <gtest/gtest.h>

// A fresh user store, a fixed clock and the en_US locale put back after
// every test.
class CalendarFixture : public ::testing::Test
{
protected:
    using Type = TaskType;
    static constexpr TaskType ToDo = TaskType::ToDo;
    static constexpr TaskType Appointment = TaskType::Appointment;
    static constexpr TaskType EmailCall = TaskType::EmailCall;

    void SetUp() override
    {
        // The stores are closed first because the next line deletes the folder with their files.
        StoreStacks::closeAll();
        QDir(FileManager::appFolderURL()).removeRecursively();
        UserDefaults::standard().clear();
        StoreHooks::reset();
        Clock::setFixed(at(2026, 3, 11, 12));
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use the
        // store without checking it.
        ASSERT_NE(store(), nullptr);
    }
    void TearDown() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Clock::reset();
        StoreStacks::closeAll();
        StoreHooks::reset();
    }
    ObjectStore *store() { return StoreStacks::managedObjectContext(); }

    static QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
    {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
    }
    EntityTask *task(const QString &title, TaskType type, const QDateTime &start, const QDateTime &due,
                     TaskStatus status = TaskStatus::Open)
    {
        auto *t = store()->create<EntityTask>();
        t->setTitle(title);
        t->setType(type);
        // An invalid date leaves the field unset, which is how a test makes a call without a
        // start.
        if (start.isValid())
            t->setStartDate(start);
        if (due.isValid())
            t->setDueDate(due);
        t->setStatus(status);
        return t;
    }
};
