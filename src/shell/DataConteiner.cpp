/*
 * Serves icons by name from one shared cache and passes on values held elsewhere. The constructor
 * registers the icons, then image() and drawnDot() both fill m_slots: the first asks
 * ImageRegistry, the second draws a coloured circle. The icon accessors end in one of these two,
 * so a pixmap is looked up or drawn once and later served from its slot. The calendar values are
 * forwarded from CalendarSyncSettings and hold no state here.
 */
#include "shell/DataConteiner.h"

#include "platform/Localization.h"
#include "platform/UserDefaults.h"
#include "shell/app/ShellIcons.h"
#include "store/CalendarSyncSettings.h"
#include "uikit/style/ImageAdditions.h"
#include "uikit/style/ImageRegistry.h"

DataConteiner::DataConteiner()
{
    // Has to come before the first image() call, which finds a pixmap only by its registered name.
    ShellIcons::registerAll();
}

DataConteiner &DataConteiner::shared()
{
    // Built on the first call, so the icons are registered then and not while the program loads.
    // Later calls get the same object and its filled slots.
    static DataConteiner instance;
    return instance;
}

qint64 DataConteiner::leftIntervalAccessCalendar() const
{
    return CalendarSyncSettings::leftIntervalAccessCalendar();
}

qint64 DataConteiner::rightIntervalAccessCalendar() const
{
    return CalendarSyncSettings::rightIntervalAccessCalendar();
}

qint64 DataConteiner::calendarFrequencyDay() const
{
    return CalendarSyncSettings::calendarFrequencyDay();
}

qint64 DataConteiner::contactsDisplayOrder() const
{
    // The app's first localisation, never the raw first language: the
    // system gives "ja-JP", "zh-TW", ...
    const QString first = Localization::preferredLocalization();
    // The match is exact: "ja" returns 1, while "ja-JP" would fall through to the setting. A match
    // also wins over the stored ContactDisplayOrder, which is read only for other languages.
    for (const char *familyFirst : {"zh-Hant", "zh-Hans", "ja", "ko"})
        if (first == QLatin1String(familyFirst))
            return 1;
    return UserDefaults::standard().integerForKey(QStringLiteral("ContactDisplayOrder"));
}

qint64 DataConteiner::rowCount() const
{
    return 48;
}

QPixmap DataConteiner::image(const QString &name)
{
    auto it = m_slots.constFind(name);
    // Returning by value is cheap: QPixmap is implicitly shared, so the caller's copy refers to
    // the same pixels until one side changes.
    if (it != m_slots.constEnd())
        return *it;
    const QPixmap pixmap = ImageRegistry::pixmap(name);
    if (!pixmap.isNull())
        m_slots.insert(name, pixmap);
    return pixmap;
}

// The slot alone is the key: once it is filled, r, g and b are ignored, so each slot name must
// stay with one colour. The leading "#" in the callers' names keeps dots apart from the resource
// names sharing m_slots.
QPixmap DataConteiner::drawnDot(const QString &slot, int r, int g, int b)
{
    auto it = m_slots.constFind(slot);
    if (it != m_slots.constEnd())
        return *it;
    const QPixmap dot = ImageAdditions::drawImageCircle(QSizeF(8, 8), QColor(r, g, b));
    m_slots.insert(slot, dot);
    return dot;
}

QPixmap DataConteiner::iconPriorityHigh()
{
    return drawnDot(QStringLiteral("#priority-high"), 255, 93, 85);
}
QPixmap DataConteiner::iconPriorityMedium()
{
    return drawnDot(QStringLiteral("#priority-medium"), 255, 191, 41);
}
QPixmap DataConteiner::iconPriorityLow()
{
    return drawnDot(QStringLiteral("#priority-low"), 38, 206, 63);
}

// Kept by hand beside the header's icon macros: an icon added there needs its name here too. The
// priority dots are left out because they are drawn, not loaded.
QStringList DataConteiner::resourceNames()
{
    QStringList names;
    for (const char *w : {"home",       "inbox",     "today",  "scheduled", "someday", "tasks",    "tags",
                          "categories", "delegated", "done",   "calendar",  "project", "contacts", "people",
                          "company",    "group",     "filter", "up",        "down",    "notdone"}) {
        // Yields the same pair as QM_SIDEBAR_ICON: "home" gives "sidebar-home" and
        // "sidebar-home-selected".
        names << QStringLiteral("sidebar-") + QLatin1String(w)
              << QStringLiteral("sidebar-") + QLatin1String(w) + QStringLiteral("-selected");
    }
    // Names used exactly as written, with no selected twin added. "done", "filter" and "group" are
    // different images from the "sidebar-" ones built above.
    for (const char *n : {"sidebar-back",
                          "sidebar-settings",
                          "sidebar-bundle-left",
                          "sidebar-bundle-right",
                          "sidebar-bundle-single",
                          "tasks-open-bundle",
                          "tasks-open-bundleleft",
                          "tasks-done-bundle",
                          "tasks-done-bundleright",
                          "icon-todo",
                          "icon-todo-allday",
                          "icon-appointment",
                          "icon-email",
                          "icon-project",
                          "icon-project-allday",
                          "icon-repeat",
                          "icon-overdue",
                          "icon-overdue-done",
                          "tasks-open",
                          "tasks-done",
                          "filter",
                          "filtered",
                          "filter_add",
                          "filter_remove",
                          "filter_clear",
                          "arrow-down",
                          "arrow-up",
                          "arrow-left",
                          "arrow-right",
                          "back",
                          "next",
                          "clear",
                          "delete",
                          "done",
                          "edit",
                          "select",
                          "navbar_add",
                          "navbar_edit",
                          "navbar_search",
                          "mail",
                          "location",
                          "location_select",
                          "link_contact",
                          "icon-start",
                          "contact-add",
                          "add_photo",
                          "add_project",
                          "delegate_notselected",
                          "delegate_selected",
                          "current_notselected",
                          "current_selected",
                          "nophoto",
                          "nophoto-contact_info",
                          "nophoto-company",
                          "nophoto-company_info",
                          "group",
                          "group_active",
                          "start_start",
                          "start_guide",
                          "start_sample",
                          "start_screenshot",
                          "icon"})
        names << QString::fromLatin1(n);
    return names;
}
