#include "platform/Localization.h"
#include "platform/Workspace.h"
#include "platform/Clock.h"
#include "platform/Delayed.h"
#include "support/UrlRecorder.h"

#include <QTest>
#include <gtest/gtest.h>
#include <memory>

TEST(Localization, MissingTextsShowTheirKey)
{
    EXPECT_EQ(QMLocalized("Invalid Due Date"), QStringLiteral("Invalid Due Date"));
    EXPECT_EQ(Localization::tableText("RecurrencePicker", "Every day", "xx"), QStringLiteral("Every day"));
    EXPECT_FALSE(Localization::hasTable("NoSuchTable", "en"));
}

TEST(Localization, PreferredLanguagesCanBeSet)
{
    Localization::setPreferredLanguages({"de-CH", "en"});
    EXPECT_EQ(Localization::preferredLanguages().first(), QStringLiteral("de-CH"));
    Localization::setPreferredLanguages({});
    EXPECT_FALSE(Localization::preferredLanguages().isEmpty());
}

TEST(Workspace, TestsRecordOpenedLinks)
{
    UrlRecorder recorder;
    EXPECT_TRUE(Workspace::openUrl(QUrl(QStringLiteral("tel:123"))));
    EXPECT_FALSE(Workspace::openUrl(QUrl()));
    ASSERT_EQ(recorder.opened().size(), 1);
    EXPECT_EQ(recorder.opened().first().scheme(), QStringLiteral("tel"));
}

TEST(Clock, FixedInTestsAndReset)
{
    const QDateTime fixed(QDate(2026, 5, 6), QTime(10, 0));
    Clock::setFixed(fixed);
    EXPECT_EQ(Clock::now(), fixed);
    Clock::reset();
    EXPECT_LE(qAbs(Clock::now().secsTo(QDateTime::currentDateTime())), 2);
}

TEST(Delayed, RunsOnceAndIsDroppedWithItsOwner)
{
    int ran = 0;
    auto owner = std::make_unique<QObject>();
    QObject keeper;
    Delayed::perform(owner.get(), 10, [&] { ran += 10; });
    Delayed::performSeconds(&keeper, 0.01, [&] { ran += 1; });
    owner.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran != 0; }, 1000));
    QTest::qWait(30);
    EXPECT_EQ(ran, 1);
}
