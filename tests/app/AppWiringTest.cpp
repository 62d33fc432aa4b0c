/*
 * Runs AppWiring::install() and checks what it leaves in the shared registries: no slot unset, a
 * screen for each sidebar row, a maker for each listed toolbar command, and calendar hooks that
 * agree with CalendarEvent. The registries outlive a single test, so each test calls install()
 * itself and does not depend on another having run; install() therefore has to bear being called
 * repeatedly in one process. The last test also changes the calendar bridge and a user default,
 * and resets both at its end.
 */
#include "app/AppWiring.h"
#include "store/StoreHooks.h"
#include "support/FakeCalendarBridge.h"

#include "calendar_sync/CalendarEvent.h"
#include "platform/SlotRegistry.h"
#include "platform/UpwardSlot.h"
#include "platform/UserDefaults.h"
#include "shell/main_window/ListRegistry.h"
#include "shell/main_window/SidebarModel.h"
#include "uikit/controls/ToolBarWindows.h"

#include <gtest/gtest.h>

namespace
{
// Failure messages are streamed as std::string, so the list is flattened first.
std::string joined(const QStringList &names)
{
    return names.join(QStringLiteral(", ")).toStdString();
}
} // namespace

TEST(AppWiring, SetsEveryUpwardSlotOfEveryLibrary)
{
    // The registry sees the slots of every layer, whether or not this test
    // includes their headers.
    const QStringList names = SlotRegistry::names();
    // The check on unset() below would also pass for a slot that had never registered. Requiring
    // these names first rules that out for the slots listed.
    for (const char *name :
         {"StoreHooks::badgeUpdate", "DuplicateRemoval::initEventCalendarFromTask",
          "StoreHooks::hasCalendarAccess", "HomeTableHooks::dayCalendar", "PanelFactories::taskPanel",
          "PanelFactories::projectPanel", "PanelFactories::contactPanel", "PanelFactories::companyPanel",
          "PanelFactories::notePanel", "TaskDeleteFlow::closePanels", "SearchResults::factory",
          "InboundSyncRun::passOver", "StoreHooks::activeStoreWillChange", "StoreHooks::storeSetAside",
          "StoreHooks::storeFinishedAtOpen", "SaveFollower::savesInRun", "CalendarFileUndo::told",
          "StoreHooks::searchRowTexts", "UserDefaults::writeFailed"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;

    AppWiring::install();
    EXPECT_TRUE(SlotRegistry::unset().isEmpty())
        << "set these in src/app/AppWiring.cpp: " << joined(SlotRegistry::unset());
}

TEST(AppWiring, EverySidebarRowAndToolbarButtonHasWhatItOpens)
{
    AppWiring::install();
    // The screens and windows of subsystems still being built; each leaves
    // this list when it registers them.
    const QStringList notYet{};
    const QList<ToolBarCommand> windowsNotYet{};

    const SidebarModel sidebar;
    QStringList rows;
    // A top entry counts as a row of its own only when it has no children; otherwise its
    // children's titles stand for it.
    for (const QString &top : sidebar.dataKeyArray()) {
        if (!sidebar.hasChildren(top))
            rows << top;
        for (const SidebarItem &child : sidebar.children(top))
            rows << child.title;
    }
    // Together with the last loop of this test, and with notYet empty, this requires the sidebar
    // rows and the registered titles to be the same set.
    for (const QString &row : rows)
        if (!notYet.contains(row))
            EXPECT_TRUE(ListRegistry::contains(row))
                << "no screen registered for the sidebar row " << row.toStdString();
    for (ToolBarCommand command :
         {ToolBarCommand::NewTask, ToolBarCommand::NewProject, ToolBarCommand::NewContact,
          ToolBarCommand::NewCompany, ToolBarCommand::NewNote, ToolBarCommand::ImportContact,
          ToolBarCommand::Calendars})
        if (!windowsNotYet.contains(command))
            EXPECT_TRUE(ToolBarWindows::hasMaker(command))
                << "no window registered for the toolbar command " << int(command);
    // What the app registers beyond the sidebar is still opened by it.
    for (const QString &title : ListRegistry::titles())
        EXPECT_TRUE(rows.contains(title)) << "a screen no sidebar row opens: " << title.toStdString();
}

TEST(AppWiring, RegistersTheScreensOfEachLibrary)
{
    // Emptied first, so that the makers found below come from this install() and not from an
    // earlier test.
    ToolBarWindows::clear();
    AppWiring::install();
    EXPECT_TRUE(ToolBarWindows::hasMaker(ToolBarCommand::NewTask));
    EXPECT_TRUE(ToolBarWindows::hasMaker(ToolBarCommand::NewProject));
    EXPECT_TRUE(ListRegistry::contains(QStringLiteral("Projects")));
}

TEST(AppWiring, ASlotAddedWithoutItsWiringIsNamed)
{
    // With everything else wired, the slot added below is the only unset one, which lets the
    // comparisons ask for exactly one name.
    AppWiring::install();
    {
        // The inner scope ends the slot's life before the last check, which expects its name to
        // leave the registry with it.
        UpwardSlot<int(const QString &)> added{"LaterLayer::added"};
        EXPECT_EQ(SlotRegistry::unset(), QStringList{QStringLiteral("LaterLayer::added")});

        added = [](const QString &text) { return int(text.size()); };
        EXPECT_TRUE(SlotRegistry::unset().isEmpty()) << joined(SlotRegistry::unset());
        EXPECT_EQ(added(QStringLiteral("four")), 4);

        // Assigning null counts as unset again, so a slot can also lose its wiring after it was
        // set.
        added = nullptr;
        EXPECT_EQ(SlotRegistry::unset(), QStringList{QStringLiteral("LaterLayer::added")});
    }
    EXPECT_FALSE(SlotRegistry::names().contains(QStringLiteral("LaterLayer::added")));
}

TEST(AppWiring, CalendarAccessHasOneAnswer)
{
    AppWiring::install();
    FakeCalendarBridge calendar;
    CalendarEvent::setBridge(&calendar);
    struct Case {
        bool granted;
        const char *setting; // "isAccessToCalendar"; empty: absent
        bool access;
    };
    // Access needs both the grant and a setting that does not refuse: granted with "NO" gives
    // false, granted with no setting gives true, and refused with "YES" stays false.
    // hasAppleCalendarAccess() follows the grant alone, so for granted with "NO" it is still true.
    for (const Case &c : {Case{false, "", false}, Case{true, "", true}, Case{true, "NO", false},
                          Case{true, "YES", true}, Case{false, "YES", false}}) {
        SCOPED_TRACE(std::string(c.granted ? "granted, " : "refused, ") + c.setting);
        calendar.access = c.granted;
        // Each case writes or removes the key, so no value from the case before it carries over.
        if (*c.setting)
            UserDefaults::standard().setValue(QStringLiteral("isAccessToCalendar"),
                                              QString::fromLatin1(c.setting));
        else
            UserDefaults::standard().remove(QStringLiteral("isAccessToCalendar"));
        EXPECT_EQ(CalendarEvent::hasAccesToCalendar(), c.access);
        EXPECT_EQ(StoreHooks::hasCalendarAccess(), c.access);
        EXPECT_EQ(StoreHooks::hasAppleCalendarAccess(), c.granted);
    }
    UserDefaults::standard().remove(QStringLiteral("isAccessToCalendar"));
    // The bridge is a local object; the pointer to it has to be cleared before it goes out of
    // scope.
    CalendarEvent::setBridge(nullptr);
}
