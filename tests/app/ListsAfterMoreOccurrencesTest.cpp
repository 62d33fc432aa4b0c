// Raising the number of future occurrences in Preferences brings in more
// tasks of each repeating series when the window closes: the task list on
// show lists what its sidebar badge counts, at once and when chosen again.
#include "app/AppWiring.h"
#include "calendar_sync/CalendarEvent.h"
#include "calendar_sync/InboundSyncRun.h"
#include "platform/UserDefaults.h"
#include "platform/calendar/VdirEventStore.h"
#include "shell/app/AppDelegate.h"
#include "shell/main_window/MainWindowController.h"
#include "shell/main_window/SidebarModel.h"
#include "shell/menus/MainMenu.h"
#include "shell/menus/MenuQuillmate.h"
#include "store/CloudDefaults.h"
#include "store/FileManager.h"
#include "store/StoreHooks.h"
#include "store/StoreStacks.h"
#include "support/ScriptedAlerts.h"
#include "tasks/lists/TabTaskViewController.h"
#include "tasks/table/TaskTableModel.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace lists_after_more_occurrences
{
// Weekly series begun three weeks ago, each under a title of its own.
constexpr int Series = 5;

void write(const QString &relative, const QByteArray &bytes)
{
    QFile f(VdirEventStore::defaultRoot() + QLatin1Char('/') + relative);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Series i, weekly from `first` at 09:00 UTC.
void writeSeries(int i, const QDate &first)
{
    const QByteArray day = first.toString(QStringLiteral("yyyyMMdd")).toLatin1();
    const QByteArray n = QByteArray::number(i);
    write(QStringLiteral("work/s%1.ics").arg(i),
          "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:s" + n +
              "\r\nSUMMARY:Series " + n + "\r\nDTSTART:" + day + "T090000Z\r\nDTEND:" + day +
              "T100000Z\r\nRRULE:FREQ=WEEKLY\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
}

void writeCalendar()
{
    const QString root = VdirEventStore::defaultRoot();
    QDir(root).removeRecursively();
    QDir().mkpath(root + QStringLiteral("/work"));
    write(QStringLiteral("work/displayname"), "Work");
    const QDate first = QDate::currentDate().addDays(-21);
    for (int i = 0; i < Series; ++i)
        writeSeries(i, first.addDays(i));
}

// -1 for a list gone or between models.
int taskRows(const TabTaskViewController *list)
{
    if (!list || !list->dataSourceTasks())
        return -1;
    int n = 0;
    for (const TaskTableRow &row : list->dataSourceTasks()->rows())
        n += row.task() != nullptr;
    return n;
}

bool passOver()
{
    return !CalendarEvent::isReadingCalendars() && !InboundSyncRun::isRunning();
}

TEST(ListsAfterMoreOccurrences, TheListOnShowListsWhatItsBadgeCounts)
{
    StoreStacks::closeAll();
    QDir(FileManager::appFolderURL()).removeRecursively();
    writeCalendar();
    UserDefaults::standard().setValue(QStringLiteral("savedChooseCalendars"), QStringLiteral("Work"));
    ASSERT_TRUE(CloudDefaults::shared().setValue(QStringLiteral("FrequencyCalendarPeriod"), 0));
    CalendarEvent::reset();
    ScriptedAlerts alerts;
    AppWiring::install();
    {
        AppDelegate delegate;
        ASSERT_TRUE(delegate.launch());
        MainWindowController *main = delegate.mainWindow();
        ASSERT_NE(main, nullptr);
        ASSERT_TRUE(QTest::qWaitFor(passOver, 30000));
        QCoreApplication::processEvents();

        const auto show = [&](const QString &title) -> TabTaskViewController * {
            EXPECT_TRUE(main->selectSidebarItem({title, nullptr})) << title.toStdString();
            EXPECT_TRUE(QTest::qWaitFor([&] { return main->listTitle() == title; }, 5000));
            return qobject_cast<TabTaskViewController *>(main->listOnShow());
        };
        const auto badge = [&](const QString &title) { return main->sidebarModel().badge(title).right; };

        // Each raise of the count while a list shows: 1 to 3, then 3 to 7.
        struct Case {
            const char *list;
            const char *button;
        } cases[] = {{"Scheduled", "radioButtonFrequencyWeek"}, {"Not Done", "radioButtonFrequencyMonth"}};
        for (const Case &c : cases) {
            const QString title = QString::fromLatin1(c.list);
            SCOPED_TRACE(c.list);
            QPointer<TabTaskViewController> list = show(title);
            ASSERT_NE(list, nullptr);
            const int before = badge(title);
            EXPECT_EQ(taskRows(list), before);

            MenuQuillmate *menu = delegate.mainMenu()->menuQuillmate;
            menu->menuPreferences();
            QWidget *settings = menu->setiingsWindowController();
            ASSERT_NE(settings, nullptr);
            auto *radio = settings->findChild<QRadioButton *>(QString::fromLatin1(c.button));
            ASSERT_NE(radio, nullptr);
            QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
            ASSERT_TRUE(radio->isChecked());
            // Closing runs the sync that brings in the later occurrences.
            settings->close();
            ASSERT_TRUE(QTest::qWaitFor(passOver, 30000));
            // The badges count in an event after the pass's saves, the list
            // reloads in one of its own: wait for both, not for two old figures.
            (void)QTest::qWaitFor([&] { return badge(title) > before && taskRows(list) == badge(title); },
                                  2000);

            const int after = badge(title);
            EXPECT_GT(after, before) << "the raise brought in more occurrences";
            ASSERT_EQ(main->listOnShow(), list) << "now on show: " << main->listTitle().toStdString();
            EXPECT_EQ(taskRows(list), after) << "the list on show";

            // Chosen again, after another list.
            show(QStringLiteral("Inbox"));
            list = show(title);
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(taskRows(list), badge(title)) << "the list chosen again";
        }
        delete delegate.mainMenu()->menuQuillmate->setiingsWindowController();

        // The pass of the app's return, in steps, brings a series written
        // meanwhile: the list on show follows once the pass is over.
        QPointer<TabTaskViewController> list = show(QStringLiteral("Scheduled"));
        ASSERT_NE(list, nullptr);
        const int before = badge(QStringLiteral("Scheduled"));
        writeSeries(Series, QDate::currentDate());
        delegate.applicationDidBecomeActive();
        // The badges count the pass's saves on its way; the list waits for its end.
        ASSERT_TRUE(QTest::qWaitFor([&] { return passOver() && badge(QStringLiteral("Scheduled")) > before; },
                                    30000));
        (void)QTest::qWaitFor([&] { return taskRows(list) == badge(QStringLiteral("Scheduled")); }, 2000);
        ASSERT_EQ(main->listOnShow(), list);
        EXPECT_EQ(taskRows(list), badge(QStringLiteral("Scheduled"))) << "after the return's pass";
    }
    StoreStacks::closeAll();
    CalendarEvent::reset();
    StoreHooks::reset();
}
} // namespace lists_after_more_occurrences
