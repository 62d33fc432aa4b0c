/*
 * Checks how DataConteiner turns stored settings into calendar periods, occurrence counts and name
 * order, and how it hands out icons. The settings tests write a value to the cloud or user
 * defaults and then ask the same long-lived object again, so they also show that a change takes
 * effect without building a new one. Stored settings and the language list outlive a single call,
 * which is why the fixture clears some of them around each test.
 */
#include "ShellFixture.h"

#include "platform/Localization.h"
#include "shell/DataConteiner.h"
#include "store/CloudDefaults.h"

#include <QFile>

class DataConteinerTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        FileManager::createAppFolder();
        // Removes the cloud settings file so that a test does not start with values left by an
        // earlier one.
        QFile::remove(CloudDefaults::filePath());
    }
    void TearDown() override
    {
        // The language list is set through a static call and would otherwise carry over into the
        // tests that follow.
        Localization::setPreferredLanguages({});
        ShellFixture::TearDown();
    }
    DataConteiner icons;
};

TEST_F(DataConteinerTest, SyncWindowFollowsTheCloudSetting)
{
    // In days, 8035200 seconds are 93, 16070400 are 186 and 31536000 are 365. An unset value
    // counts as 0, while values outside 0 to 2, here 3 and -1, fall back to the middle period. The
    // start of the window, checked after the loop, stays 31 days back.
    struct Case {
        QVariant value;
        qint64 seconds;
    } cases[] = {{QVariant(), 8035200}, {0, 8035200},  {1, 16070400},
                 {2, 31536000},         {3, 16070400}, {-1, 16070400}};
    for (const Case &c : cases) {
        ASSERT_TRUE(CloudDefaults::shared().setValue(QStringLiteral("SyncPeriodType"), c.value));
        EXPECT_EQ(icons.rightIntervalAccessCalendar(), c.seconds) << c.value.toString().toStdString();
    }
    EXPECT_EQ(icons.leftIntervalAccessCalendar(), -2678400);
    EXPECT_EQ(icons.rowCount(), 48);
}

TEST_F(DataConteinerTest, OccurrencesFollowTheCloudSetting)
{
    // An unknown value such as 5 gives the largest count here, unlike the sync window, where it
    // gives the middle one.
    struct Case {
        QVariant value;
        qint64 count;
    } cases[] = {{QVariant(), 1}, {0, 1}, {1, 3}, {2, 7}, {5, 7}};
    for (const Case &c : cases) {
        ASSERT_TRUE(CloudDefaults::shared().setValue(QStringLiteral("FrequencyCalendarPeriod"), c.value));
        EXPECT_EQ(icons.calendarFrequencyDay(), c.count) << c.value.toString().toStdString();
    }
}

TEST_F(DataConteinerTest, NameOrderIsFamilyFirstForEastAsianLanguages)
{
    // A stored 0 is overruled when an East Asian language comes first in the list. With English
    // first and Japanese second it holds again, so the first language decides.
    UserDefaults::standard().setValue(QStringLiteral("ContactDisplayOrder"), 0);
    for (const char *lang : {"zh-Hant", "zh-Hans", "ja", "ko"}) {
        Localization::setPreferredLanguages({QString::fromLatin1(lang), QStringLiteral("en")});
        EXPECT_EQ(icons.contactsDisplayOrder(), 1) << lang;
    }
    Localization::setPreferredLanguages({QStringLiteral("en"), QStringLiteral("ja")});
    EXPECT_EQ(icons.contactsDisplayOrder(), 0);
    UserDefaults::standard().setValue(QStringLiteral("ContactDisplayOrder"), 1);
    EXPECT_EQ(icons.contactsDisplayOrder(), 1);
    UserDefaults::standard().remove(QStringLiteral("ContactDisplayOrder"));
    EXPECT_EQ(icons.contactsDisplayOrder(), 0);
}

TEST_F(DataConteinerTest, EveryNamedIconExistsAndIsSharedOnceLoaded)
{
    for (const QString &name : DataConteiner::resourceNames())
        EXPECT_FALSE(icons.image(name).isNull()) << name.toStdString();
    EXPECT_EQ(DataConteiner::resourceNames().size(), 102);

    // Equal cache keys mean that both calls returned the same pixmap data; loading the picture
    // afresh would give a different key.
    const QPixmap first = icons.iconSidebarHome();
    EXPECT_EQ(first.cacheKey(), icons.iconSidebarHome().cacheKey());
    EXPECT_EQ(icons.iconPriorityHigh().cacheKey(), icons.iconPriorityHigh().cacheKey());
    EXPECT_EQ(
        icons.iconPriorityHigh().toImage().pixelColor(icons.iconPriorityHigh().toImage().rect().center()),
        QColor(255, 93, 85));
}

TEST_F(DataConteinerTest, UnknownImageLeavesItsSlotEmpty)
{
    // A failed lookup must not take up a slot, so the count is compared before and after.
    const int before = icons.filledSlots();
    EXPECT_TRUE(icons.image(QStringLiteral("no-such-image")).isNull());
    EXPECT_EQ(icons.filledSlots(), before);
}
