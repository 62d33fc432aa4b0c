/*
 * Sets up what the task filter tests share: a saved store with two open tasks that differ in title
 * and location, the first-run filter records in the user defaults, and a clock that stands still.
 * Its helpers create further records and read single values back out of the stored filters, so
 * that a test can check what was written without going through the editor.
 */
#pragma once

#include "store/StoreFixture.h"

#include "platform/Clock.h"
#include "store/DBWorker.h"
#include "store/EntityCategory.h"
#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/EntityLocation.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"
#include "store/FilterRecord.h"
#include "support/ScriptedAlerts.h"

// A store with a few tasks, the first-run task filters, a fixed clock and
// "FirstRun" a month before it.
class TaskFilterFixture : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // The fixed time is shared state outside the fixture, which is why TearDown resets it
        // before the next test.
        Clock::setFixed(now);
        UserDefaults::standard().setValue(QStringLiteral("FirstRun"), firstRun);
        UserDefaults::standard().setValue(QStringLiteral("TaskFilters"), FilterRecord::firstRunTaskFilters());
        office = store()->create<EntityLocation>();
        office->setTitle(QStringLiteral("Office"));
        plain = task("Plain");
        located = task("Located");
        located->setLocation(office);
        ASSERT_TRUE(store()->save().ok());
    }
    void TearDown() override
    {
        Clock::reset();
        StoreFixture::TearDown();
    }
    EntityTask *task(const char *title)
    {
        auto *t = store()->create<EntityTask>();
        t->setTitle(QString::fromUtf8(title));
        // One day before the fixed time lies between the first launch and now, so a period running
        // from one to the other contains the task.
        t->setCreationDate(now.addDays(-1));
        t->setStatus(TaskStatus::Open);
        return t;
    }
    EntityContacts *contact(const char *first)
    {
        auto *c = store()->create<EntityContacts>();
        c->setFirstName(QString::fromUtf8(first));
        return c;
    }
    static QVariantMap storedRecord(int list)
    {
        // A list without a record gives an empty map, and storedValue() then finds no entry and
        // returns an invalid variant.
        return UserDefaults::standard()
            .dictionaryForKey(QStringLiteral("TaskFilters"))
            .value(QString::number(list))
            .toMap();
    }
    static QVariant storedValue(int list, const char *key, const char *field = "Value")
    {
        // A record keeps its conditions as a list of maps, each named by its "Key". Most are read
        // by "Value"; the period has "From" and "To" instead, and "Enabled" can be asked for in
        // the same way.
        for (const QVariant &e : storedRecord(list).value(QStringLiteral("Array")).toList())
            if (e.toMap().value(QStringLiteral("Key")).toString() == QLatin1String(key))
                return e.toMap().value(QString::fromLatin1(field));
        return {};
    }
    static QList<uint> codePoints(const QVariant &v)
    {
        // Spells a text out as numbers, so that "±#" gives {0xB1, 0x23} and its mirror image
        // {0x23, 0xB1}.
        QList<uint> out;
        for (uint c : v.toString().toUcs4())
            out << c;
        return out;
    }

    const QDateTime now{QDate(2026, 5, 4), QTime(12, 0)};
    const QDateTime firstRun{QDate(2026, 4, 2), QTime(9, 15)};
    ScriptedAlerts alerts;
    EntityLocation *office = nullptr;
    EntityTask *plain = nullptr, *located = nullptr;
};
