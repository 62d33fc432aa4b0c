/*
 * Pins down the results of the Functional helpers that need no stored records: enumeration texts,
 * colours, titles, map links, alerts, delayed calls and date checks. Alerts and opened URLs are
 * caught by ScriptedAlerts and UrlRecorder objects, which each test creates before the call it
 * watches. The delayed calls need a running event loop, which the QTest waits supply.
 */
#include "model/Functional.h"

#include "support/ScriptedAlerts.h"
#include "support/UrlRecorder.h"

#include <QCoreApplication>
#include <QObject>
#include <QTest>
#include <QTimeZone>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <memory>

namespace functional_test
{

namespace
{
// Builds the date in the system's local time zone, so the tests using it compare local times with
// local times; left-out parts mean midnight.
QDateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}
} // namespace

TEST(Functional, EnumerationTexts)
{
    EXPECT_EQ(Functional::statusStringFromType(taskStatusFromNumber(0)), "Open");
    EXPECT_EQ(Functional::statusStringFromType(taskStatusFromNumber(3)), "Done");
    // 4 is one past the last status and -1 one below the first; both give an empty text.
    EXPECT_EQ(Functional::statusStringFromType(taskStatusFromNumber(4)), "");
    EXPECT_EQ(Functional::statusStringFromType(taskStatusFromNumber(-1)), "");
    EXPECT_EQ(Functional::priorityStringFromType(taskPriorityFromNumber(3)), "No Priority");
    EXPECT_EQ(Functional::priorityStringFromType(taskPriorityFromNumber(-1)), "");
    EXPECT_EQ(Functional::typeStringFromType(taskTypeFromNumber(2)), "Email/Call");
    EXPECT_EQ(Functional::typeStringFromType(std::nullopt), "");
    EXPECT_EQ(Functional::typeStringFromType(taskTypeFromNumber(3)), "");
    // Out-of-range numbers become 3, the "No Priority" value, although the text lookup above gives
    // an empty string for the same -1.
    EXPECT_EQ(Functional::priorityTypeFromNumber(taskPriorityFromNumber(-1)), taskPriorityFromNumber(3));
    EXPECT_EQ(Functional::priorityTypeFromNumber(taskPriorityFromNumber(7)), taskPriorityFromNumber(3));
    EXPECT_EQ(Functional::priorityTypeFromNumber(taskPriorityFromNumber(2)), taskPriorityFromNumber(2));
}

TEST(Functional, ReverseMappingsFallBackToTheFirstValue)
{
    EXPECT_EQ(Functional::statusTypeFromString("Pending"), taskStatusFromNumber(2));
    EXPECT_EQ(Functional::statusTypeFromString("Nonsense"), taskStatusFromNumber(0));
    EXPECT_EQ(Functional::statusTypeFromString(QString()), taskStatusFromNumber(0));
    EXPECT_EQ(Functional::priorityTypeFromString("Low"), taskPriorityFromNumber(2));
    EXPECT_EQ(Functional::priorityTypeFromString("No Priority"), taskPriorityFromNumber(3));
    EXPECT_EQ(Functional::taskTypeFromString("Appointment"), taskTypeFromNumber(1));
    // The match is case-sensitive: the lower-case text is unknown and falls back to 0, not to 1.
    EXPECT_EQ(Functional::taskTypeFromString("appointment"), taskTypeFromNumber(0));
    // Every text maps back to its own number.
    for (int i = 0; i <= 3; ++i) {
        // For 0 this would also pass through the fallback; the numbers from 1 up prove that the
        // texts are really found.
        EXPECT_EQ(Functional::statusTypeFromString(Functional::statusStringFromType(taskStatusFromNumber(i))),
                  taskStatusFromNumber(i));
        EXPECT_EQ(
            Functional::priorityTypeFromString(Functional::priorityStringFromType(taskPriorityFromNumber(i))),
            taskPriorityFromNumber(i));
    }
    for (int i = 0; i <= 2; ++i)
        EXPECT_EQ(Functional::taskTypeFromString(Functional::typeStringFromType(taskTypeFromNumber(i))),
                  taskTypeFromNumber(i));
}

TEST(Functional, CategoryColourTable)
{
    // Valid indexes run from 6 to 20, so 5 and 21 are the nearest ones without a colour.
    EXPECT_FALSE(Functional::getCategoryColorByIndex(5));
    EXPECT_FALSE(Functional::getCategoryColorByIndex(21));
    const auto six = Functional::getCategoryColorByIndex(6);
    ASSERT_TRUE(six);
    // Channels are stored as fractions from 0 to 1, so 218 of 255 is about 0.855.
    EXPECT_DOUBLE_EQ(six->r, 218 / 255.0);
    EXPECT_DOUBLE_EQ(six->g, 68 / 255.0);
    EXPECT_DOUBLE_EQ(six->b, 83 / 255.0);
    EXPECT_DOUBLE_EQ(six->a, 1.0);
    EXPECT_EQ(six->index, 6);
    for (int i = 6; i <= 20; ++i) {
        const auto entry = Functional::getCategoryColorByIndex(i);
        ASSERT_TRUE(entry) << i;
        EXPECT_EQ(entry->index, i);
    }
    EXPECT_EQ(Functional::getCategoryColorByIndex(20)->color(), QColor(243, 156, 18));
}

TEST(Functional, UniqueCategoryTitleAndIndex)
{
    EXPECT_EQ(Functional::getUnicalCategoryTitleWithArray({"Work", "Work "}, "Work"), "Work ");
    EXPECT_EQ(Functional::getUnicalCategoryTitleWithArray({}, "Work"), "Work");
    const QStringList list{"a", "b", "c"};
    EXPECT_EQ(Functional::indexItem(QString("c"), list), 2);
    // A missing item gives 0, the same result as for the first item, so 0 alone doesn't prove that
    // the item is in the list.
    EXPECT_EQ(Functional::indexItem(QString("z"), list), 0);
}

TEST(Functional, MapsLookupKeepsTheNameOneQueryValue)
{
    // These names hold characters with a meaning in URLs: an unescaped & would start a second
    // query item, # would start the fragment, and % would begin an escape.
    const QStringList names{"Bread & Butter", "a=b+c#d?e", "Café Zürich", "100% sure"};
    for (const QString &name : names) {
        UrlRecorder recorder;
        Functional::openLocationWithTitle(name);
        ASSERT_EQ(recorder.opened().size(), 1) << name.toStdString();
        const QUrl url = recorder.opened().first();
        EXPECT_TRUE(url.fragment().isEmpty());
        const QUrlQuery query(url);
        EXPECT_EQ(query.queryItems().size(), 1) << url.toString().toStdString();
        EXPECT_EQ(query.queryItemValue("q", QUrl::FullyDecoded), name);
        EXPECT_EQ(url.path(), "/");
    }
    UrlRecorder none;
    Functional::openLocationWithTitle(QString());
    EXPECT_TRUE(none.opened().isEmpty());
}

TEST(Functional, MessageAlertHasOneOkButton)
{
    ScriptedAlerts alerts;
    // The answer has to be set before the alert is raised, as the alert is already over when the
    // call returns.
    alerts.answer("OK");
    Functional::messageAlertWithTitle("Invalid Due Date", "Due Date can't be less than Start Date!");
    ASSERT_EQ(alerts.shown().size(), 1);
    EXPECT_EQ(alerts.shown()[0].title, "Invalid Due Date");
    EXPECT_EQ(alerts.shown()[0].message, "Due Date can't be less than Start Date!");
    EXPECT_EQ(alerts.shown()[0].buttons, QStringList{"OK"});
}

TEST(Functional, TextAttributes)
{
    EXPECT_EQ(Functional::buttonSaveAttribute().color, QColor(130, 133, 140));
    EXPECT_EQ(Functional::popupHeaderAttribute().color, QColor(175, 181, 192));
    EXPECT_EQ(Functional::popupAttribute().color, QColor(79, 85, 96));
    EXPECT_TRUE(Functional::popupAttribute().truncateTail);
    // QFont gives -1 here if its size was set in points, so this also checks that the size is set
    // in pixels.
    EXPECT_EQ(Functional::popupAttribute().font.pixelSize(), 14);
}

TEST(Functional, PerformDelayedRunsOnceLaterAndNotAfterItsOwnerIsGone)
{
    int runs = 0;
    Functional::performDelayed(0.01, [&] { ++runs; });
    // Still 0 directly after the call: the function runs from the event loop, not inside
    // performDelayed.
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return runs == 1; }, 2000));
    // Keeps the event loop going after the first run, so that a repeating timer would show up as a
    // second one.
    QTest::qWait(30);
    EXPECT_EQ(runs, 1);

    bool ran = false;
    auto owner = std::make_unique<QObject>();
    Functional::performDelayed(
        0.01, [&] { ran = true; }, owner.get());
    // The owner goes before the event loop gets a chance to run, so the pending call must be
    // dropped with it.
    owner.reset();
    QTest::qWait(50);
    EXPECT_FALSE(ran);
}

TEST(Functional, DateWithZeroSeconds)
{
    // 59.9 seconds are cut off, not rounded up to 10:16.
    EXPECT_EQ(Functional::dateWithZeroSeconds(local(2024, 5, 10, 10, 15, 59, 900)),
              local(2024, 5, 10, 10, 15));
    EXPECT_EQ(Functional::dateWithZeroSeconds(local(2024, 5, 10, 10, 15)), local(2024, 5, 10, 10, 15));
    // Before 1970 the cut still goes down to the minute, never up.
    const QDateTime old = QDateTime(QDate(1965, 3, 1), QTime(8, 30, 45, 500), QTimeZone::utc());
    EXPECT_EQ(Functional::dateWithZeroSeconds(old),
              QDateTime(QDate(1965, 3, 1), QTime(8, 30), QTimeZone::utc()));
    const QDateTime justBefore = QDateTime::fromMSecsSinceEpoch(-1);
    // Division that truncates toward zero would turn -1 ms into minute 0, which is later than the
    // input; rounding down gives minute -1, that is -60000 ms.
    EXPECT_EQ(Functional::dateWithZeroSeconds(justBefore).toMSecsSinceEpoch(), -60000);
    EXPECT_FALSE(Functional::dateWithZeroSeconds(QDateTime()).isValid());
}

// One row of the range check: start and due are tested against the limits mainStart and mainDue,
// and an invalid date means not set. Expected is 0 for a fit, 1 for a start before mainStart, 2
// for a start after mainDue, 3 for a due date before mainStart and 4 for a due date after mainDue.
struct RangeCase {
    const char *name;
    QDateTime mainStart, mainDue, start, due;
    int expected;
};

TEST(Functional, DateRangeCheckTable)
{
    // The limits are inclusive: 1 and 10 May themselves fit, while 30 April as start gives 1 and
    // 11 May as start gives 2. No row breaks two limits at once, so the table doesn't settle which
    // code would win.
    const QDateTime may1 = local(2024, 5, 1), may10 = local(2024, 5, 10);
    const QDateTime none;
    const RangeCase cases[] = {
        {"no main dates", none, none, local(2024, 4, 1), local(2024, 6, 1), 0},
        {"start before main start", may1, may10, local(2024, 4, 30), none, 1},
        {"start after main due", may1, may10, local(2024, 5, 11), none, 2},
        {"due after main due", may1, may10, local(2024, 5, 2), local(2024, 5, 12), 4},
        {"due before main start, start only", local(2024, 5, 5), none, none, local(2024, 5, 3), 3},
        {"main due only, nothing to check", none, may10, none, none, 0},
        {"equal dates fit", may1, may10, may1, may10, 0},
        {"fits inside", may1, may10, local(2024, 5, 2), local(2024, 5, 9), 0},
        {"main due only, due after", none, may10, none, local(2024, 5, 11), 4},
        {"main due only, start after", none, may10, local(2024, 5, 11), none, 2},
        {"main start only, start before", may1, none, local(2024, 4, 1), none, 1},
        {"both main, due before main start", may1, may10, none, local(2024, 4, 20), 3},
    };
    for (const RangeCase &c : cases)
        EXPECT_EQ(Functional::dateValidationsMainStartDate(c.mainStart, c.mainDue, c.start, c.due),
                  c.expected)
            << c.name;
}

} // namespace functional_test
