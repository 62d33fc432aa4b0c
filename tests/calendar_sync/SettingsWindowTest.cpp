/*
 * Drives the preferences window through real Qt widgets and checks three things against each
 * other: which radio buttons are checked, what lies in the cloud defaults file on disk, and what
 * the user defaults hold. A test gets its pane from open(), acts by mouse click, direct call or
 * outside write, then reads the result back through cloudFile() and checked(). The window's
 * callback and the notification observer only bump counters in the fixture, so syncs and name
 * order posts can be counted. Stored values must be set before open() when a test is about what
 * the pane first shows.
 */
#include "BridgeFixture.h"

#include "calendar_sync/windows/settings/QMSetiingsCalendarController.h"
#include "calendar_sync/windows/settings/QMSetiingsWindowController.h"
#include "platform/NotificationCenter.h"
#include "store/CloudDefaults.h"
#include "store/FileManager.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QRadioButton>
#include <QSaveFile>
#include <QTest>

class SettingsWindowTest : public BridgeFixture
{
protected:
    void SetUp() override
    {
        BridgeFixture::SetUp();
        // Wiped and made anew for each test, so that no cloud defaults file from an earlier one
        // decides which buttons start checked or hides that opening writes nothing.
        QDir(FileManager::appFolderURL()).removeRecursively();
        FileManager::createAppFolder();
        NotificationCenter::defaultCenter().observe(QStringLiteral("ChangeContactStatus"), &observer,
                                                    [this](const Notification &) { ++nameOrderPosts; });
    }
    void TearDown() override
    {
        // The window goes first: its callback increments syncs, a member declared after window and
        // so destroyed before it.
        window.reset();
        // The handler captures this fixture, while the default center is shared between tests; a
        // handler left registered could be called with a dead fixture.
        NotificationCenter::defaultCenter().removeObserver(&observer);
        CloudDefaults::shared().stop();
        BridgeFixture::TearDown();
    }
    // The pane is reached through the window, so a pointer returned here must not be used after
    // window is reset or replaced; fetch it again with another open().
    QMSetiingsCalendarController *open()
    {
        window = std::make_unique<QMSetiingsWindowController>([this] { ++syncs; });
        window->show();
        return window->contentViewController();
    }
    // Reads the file itself instead of asking CloudDefaults, so a value counts as stored only once
    // it is on disk. A missing or unparsable file gives an empty object.
    static QJsonObject cloudFile()
    {
        QFile f(CloudDefaults::filePath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    static QStringList checked(QMSetiingsCalendarController *pane)
    {
        QStringList out;
        for (QRadioButton *b : pane->findChildren<QRadioButton *>())
            if (b->isChecked())
                out << b->objectName();
        // findChildren follows the object tree, so sorting frees the expected lists from the
        // layout; they must be written in alphabetical order.
        out.sort();
        return out;
    }

    std::unique_ptr<QMSetiingsWindowController> window;
    // Serves only as the identity under which the handler is registered and later removed.
    QObject observer;
    int syncs = 0;
    int nameOrderPosts = 0;
};

TEST_F(SettingsWindowTest, FirstOpeningShowsTheStandardChoicesWithTheirTexts)
{
    QMSetiingsCalendarController *pane = open();
    EXPECT_EQ(window->objectName(), QStringLiteral("settingsWindow"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Preferences"));
    EXPECT_EQ(checked(pane), (QStringList{"radioButtonFirstLast", "radioButtonFrequencyDay",
                                          "radioButtonThreeMonthPeriod"}));
    EXPECT_EQ(pane->radioButtonThreeMonthPeriod->text(), QStringLiteral("  3 months"));
    EXPECT_EQ(pane->radioButtonLastFirst->text(), QStringLiteral("  Last, First"));
    EXPECT_EQ(pane->labelChooseSyncPeriod->text(), QStringLiteral("Choose sync period:"));
    // The window reaches one month back: the English text says so.
    EXPECT_EQ(
        pane->labelCalendarSyncDescription->text(),
        QStringLiteral("Quillmate will sync tasks in the period from one month before ''Today'' to 3 months "
                       "after ''Today''."));
    EXPECT_EQ(
        pane->labelChooseSyncFrequencyDescription->text(),
        QStringLiteral("Quillmate will show all overdue repeated tasks to ''Today'' and not more than 1 task "
                       "after ''Today'' within the period."));
    EXPECT_TRUE(pane->radioButtonTwelveMonthPeriod->isEnabled());
    // isVisible() is also false for children of a hidden window; since open() has shown it, false
    // here means that the label itself is hidden.
    EXPECT_FALSE(pane->labelCalendarSyncGroupeDescription->isVisible());
    // Opening writes nothing.
    EXPECT_FALSE(QFile::exists(CloudDefaults::filePath()));
}

TEST_F(SettingsWindowTest, EachClickIsStoredAtOnce)
{
    QMSetiingsCalendarController *pane = open();
    // The order matters: the pane opens on three months, so that button comes last, after the
    // period has moved to twelve and then six months, and its click is a real change from 1 to 0.
    struct Case {
        QRadioButton *QMSetiingsCalendarController::*button;
        const char *key;
        int value;
    } cases[] = {
        {&QMSetiingsCalendarController::radioButtonTwelveMonthPeriod, "SyncPeriodType", 2},
        {&QMSetiingsCalendarController::radioButtonSixMonthPeriod, "SyncPeriodType", 1},
        {&QMSetiingsCalendarController::radioButtonFrequencyMonth, "FrequencyCalendarPeriod", 2},
        {&QMSetiingsCalendarController::radioButtonFrequencyWeek, "FrequencyCalendarPeriod", 1},
        {&QMSetiingsCalendarController::radioButtonThreeMonthPeriod, "SyncPeriodType", 0},
    };
    for (const Case &c : cases) {
        QRadioButton *b = pane->*(c.button);
        // A radio button reacts only over its indicator and text, so the click lands 6 pixels from
        // the left edge; the centre of a wide button could miss.
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
        EXPECT_TRUE(b->isChecked()) << c.key;
        // The fallback of -1 keeps a missing key from passing as the stored 0 of the three month
        // choice.
        EXPECT_EQ(cloudFile().value(QString::fromLatin1(c.key)).toInt(-1), c.value) << c.key;
    }
    // The last frequency click was the week, hence 3 tasks; the period click after it leaves this
    // text alone.
    EXPECT_EQ(pane->labelChooseSyncFrequencyDescription->text(),
              QStringLiteral(
                  "Quillmate will show all overdue repeated tasks to ''Today'' and not more than 3 tasks "
                  "after ''Today'' within the period."));
    EXPECT_EQ(nameOrderPosts, 0);

    QTest::mouseClick(pane->radioButtonLastFirst, Qt::LeftButton, {}, QPoint(6, 6));
    EXPECT_EQ(UserDefaults::standard().integerForKey(QStringLiteral("ContactDisplayOrder")), 1);
    EXPECT_EQ(nameOrderPosts, 1);
    // The name order lives in the user defaults only and must not leak into the file shared
    // between devices.
    EXPECT_FALSE(cloudFile().contains(QStringLiteral("ContactDisplayOrder")));

    // Reopening shows what was stored.
    window.reset();
    pane = open();
    EXPECT_EQ(checked(pane), (QStringList{"radioButtonFrequencyWeek", "radioButtonLastFirst",
                                          "radioButtonThreeMonthPeriod"}));
}

TEST_F(SettingsWindowTest, ValuesOutsideTheChoicesShowWhatTheProgramAppliesWithoutRewriting)
{
    // Out of range values on both sides: a period of 5 shows as six months, a frequency of -1 as
    // month, and a name order of 4 as Last, First.
    ASSERT_TRUE(CloudDefaults::shared().setValue(QStringLiteral("SyncPeriodType"), 5));
    ASSERT_TRUE(CloudDefaults::shared().setValue(QStringLiteral("FrequencyCalendarPeriod"), -1));
    UserDefaults::standard().setValue(QStringLiteral("ContactDisplayOrder"), 4);
    QMSetiingsCalendarController *pane = open();
    EXPECT_EQ(checked(pane), (QStringList{"radioButtonFrequencyMonth", "radioButtonLastFirst",
                                          "radioButtonSixMonthPeriod"}));
    EXPECT_EQ(cloudFile().value(QStringLiteral("SyncPeriodType")).toInt(), 5);
    EXPECT_EQ(cloudFile().value(QStringLiteral("FrequencyCalendarPeriod")).toInt(), -1);
    EXPECT_EQ(UserDefaults::standard().integerForKey(QStringLiteral("ContactDisplayOrder")), 4);

    // A sender outside the group stores the value shown.
    pane->actionRadioButtonSyncPeriodWithSender(pane->radioButtonFirstLast);
    // The sender belongs to the name order group, so the checked period button decides: six months
    // is stored as 1 and replaces the 5.
    EXPECT_EQ(cloudFile().value(QStringLiteral("SyncPeriodType")).toInt(), 1);
    EXPECT_TRUE(pane->radioButtonSixMonthPeriod->isChecked());

    // A name order that is not a number reads as First, Last.
    UserDefaults::standard().setValue(QStringLiteral("ContactDisplayOrder"), QStringLiteral("last"));
    // Loads the stored values into the pane already open, so no new window is needed.
    pane->startValues();
    EXPECT_TRUE(pane->radioButtonFirstLast->isChecked());
}

TEST_F(SettingsWindowTest, AWriteFromAnotherDeviceFlipsTheOpenPane)
{
    CloudDefaults::shared().start();
    QMSetiingsCalendarController *pane = open();
    ASSERT_TRUE(pane->radioButtonThreeMonthPeriod->isChecked());

    // QSaveFile puts the new content in place on commit, so a reader never meets a half written
    // file.
    QSaveFile f(CloudDefaults::filePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"SyncPeriodType": 2, "FrequencyCalendarPeriod": 1})");
    ASSERT_TRUE(f.commit());
    // The change arrives through the event loop, which qWaitFor keeps running for up to 5 seconds.
    // The frequency is then checked without a wait, so both values must be applied together.
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane->radioButtonTwelveMonthPeriod->isChecked(); }, 5000));
    EXPECT_TRUE(pane->radioButtonFrequencyWeek->isChecked());

    // Once closed, the pane no longer follows.
    window->close();
    NotificationCenter::defaultCenter().post(QStringLiteral("com.orvane.quillmate.preferences"));
    ASSERT_TRUE(CloudDefaults::shared().setValue(QStringLiteral("SyncPeriodType"), 0));
    // Six months (1) differs from both the 2 written earlier and the 0 stored just now, so a pane
    // still following the notification would visibly jump to another button.
    pane->radioButtonSixMonthPeriod->setChecked(true);
    NotificationCenter::defaultCenter().post(QStringLiteral("com.orvane.quillmate.preferences"));
    EXPECT_TRUE(pane->radioButtonSixMonthPeriod->isChecked());
}

TEST_F(SettingsWindowTest, WithoutAccessTheSyncChoicesAreOffAndTheNoticeShows)
{
    // Set before open(), so the pane is filled with access already denied.
    events->authorization = CalendarAuthorization::Denied;
    QMSetiingsCalendarController *pane = open();
    for (QRadioButton *b : {pane->radioButtonThreeMonthPeriod, pane->radioButtonSixMonthPeriod,
                            pane->radioButtonTwelveMonthPeriod, pane->radioButtonFrequencyDay,
                            pane->radioButtonFrequencyWeek, pane->radioButtonFrequencyMonth})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(pane->radioButtonFirstLast->isEnabled());
    EXPECT_TRUE(pane->radioButtonLastFirst->isEnabled());
    EXPECT_TRUE(pane->labelCalendarSyncGroupeDescription->isVisible());
    // The text holds a no-break space between "Calendar" and "Sync"; an ordinary space would fail
    // the comparison.
    EXPECT_EQ(pane->labelCalendarSyncGroupeDescription->text(),
              QStringLiteral("(To access Calendar\u00A0Sync Options enable Calendars for Quillmate app)"));
}

TEST_F(SettingsWindowTest, ClosingRunsOneInboundSyncAlsoWhenNothingChanged)
{
    open();
    EXPECT_EQ(syncs, 0);
    window->close();
    EXPECT_EQ(syncs, 1);
    // The same window is shown again, so closing must leave it and its pane usable.
    window->show();
    QTest::mouseClick(window->contentViewController()->radioButtonSixMonthPeriod, Qt::LeftButton, {},
                      QPoint(6, 6));
    window->close();
    // The second round adds exactly one: the close syncs, the click on six months does not add a
    // sync of its own.
    EXPECT_EQ(syncs, 2);
}
