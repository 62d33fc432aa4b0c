#pragma once

#include <QHash>
#include <QPixmap>
#include <QString>

// The shared icon set and the values derived from settings. Icons are the
// named images of the image registry (the kit's and the app's own, see
// ShellIcons), each looked up once and then shared; the derived values are
// read afresh on every call. The application delegate creates it on first
// use and keeps it.
class DataConteiner
{
public:
    DataConteiner();
    // The instance the application delegate hands out.
    static DataConteiner &shared();

    // Start of the calendar sync window, seconds relative to now.
    qint64 leftIntervalAccessCalendar() const;
    // End of the sync window from "SyncPeriodType": 93, 186 or 365 days.
    qint64 rightIntervalAccessCalendar() const;
    // Future occurrences kept per repeating series, from
    // "FrequencyCalendarPeriod": 1, 3 or 7.
    qint64 calendarFrequencyDay() const;
    // 0 puts the given name first, anything else the family name.
    qint64 contactsDisplayOrder() const;
    // Rows of one day in the calendar's time grid.
    qint64 rowCount() const;

    // A named image, looked up once; a null pixmap (and no slot filled) when
    // the name is unknown, so a later read looks again.
    QPixmap image(const QString &name);
    // Slots filled so far (tests).
    int filledSlots() const { return int(m_slots.size()); }

#define QM_ICON(accessor, resource)                                                                          \
    QPixmap accessor()                                                                                       \
    {                                                                                                        \
        return image(QStringLiteral(resource));                                                              \
    }
#define QM_SIDEBAR_ICON(word, resource)                                                                      \
    QM_ICON(iconSidebar##word, "sidebar-" resource)                                                          \
    QM_ICON(iconSidebar##word##Selected, "sidebar-" resource "-selected")

    QM_SIDEBAR_ICON(Home, "home")
    QM_SIDEBAR_ICON(Inbox, "inbox")
    QM_SIDEBAR_ICON(Today, "today")
    QM_SIDEBAR_ICON(Scheduled, "scheduled")
    QM_SIDEBAR_ICON(Someday, "someday")
    QM_SIDEBAR_ICON(Tasks, "tasks")
    QM_SIDEBAR_ICON(Tags, "tags")
    QM_SIDEBAR_ICON(Categories, "categories")
    QM_SIDEBAR_ICON(Delegated, "delegated")
    QM_SIDEBAR_ICON(Done, "done")
    QM_SIDEBAR_ICON(Calendar, "calendar")
    QM_SIDEBAR_ICON(Project, "project")
    QM_SIDEBAR_ICON(Contacts, "contacts")
    QM_SIDEBAR_ICON(People, "people")
    QM_SIDEBAR_ICON(Company, "company")
    QM_SIDEBAR_ICON(Group, "group")
    QM_SIDEBAR_ICON(Filter, "filter")
    QM_SIDEBAR_ICON(Up, "up")
    QM_SIDEBAR_ICON(Down, "down")
    QM_SIDEBAR_ICON(NotDone, "notdone")
    QM_ICON(iconSidebarBack, "sidebar-back")
    QM_ICON(iconSidebarSettings, "sidebar-settings")

    QM_ICON(iconSidebarBundleLeft, "sidebar-bundle-left")
    QM_ICON(iconSidebarBundleRight, "sidebar-bundle-right")
    QM_ICON(iconSidebarBundleSingle, "sidebar-bundle-single")
    QM_ICON(iconTasksOpenBundle, "tasks-open-bundle")
    QM_ICON(iconTasksOpenBundleLeft, "tasks-open-bundleleft")
    QM_ICON(iconTasksDoneBundle, "tasks-done-bundle")
    QM_ICON(iconTasksDoneBundleRight, "tasks-done-bundleright")

    QM_ICON(iconTodo, "icon-todo")
    QM_ICON(iconTodoAllday, "icon-todo-allday")
    QM_ICON(iconAppointment, "icon-appointment")
    QM_ICON(iconEmail, "icon-email")
    QM_ICON(iconProject, "icon-project")
    QM_ICON(iconProjectAllday, "icon-project-allday")
    QM_ICON(iconRepeat, "icon-repeat")
    QM_ICON(iconOverdue, "icon-overdue")
    QM_ICON(iconOverdueDone, "icon-overdue-done")
    QM_ICON(iconTasksOpen, "tasks-open")
    QM_ICON(iconTasksDone, "tasks-done")

    QM_ICON(iconFilter, "filter")
    QM_ICON(iconFiltered, "filtered")
    QM_ICON(iconFilterAdd, "filter_add")
    QM_ICON(iconFilterRemove, "filter_remove")
    QM_ICON(iconFilterClear, "filter_clear")

    QM_ICON(iconArrowDown, "arrow-down")
    QM_ICON(iconArrowUp, "arrow-up")
    QM_ICON(iconArrowLeft, "arrow-left")
    QM_ICON(iconArrowRight, "arrow-right")
    QM_ICON(iconBack, "back")
    QM_ICON(iconNext, "next")
    QM_ICON(iconClear, "clear")
    QM_ICON(iconDelete, "delete")
    QM_ICON(iconDone, "done")
    QM_ICON(iconEdit, "edit")
    QM_ICON(iconSelect, "select")
    QM_ICON(iconNavbarAdd, "navbar_add")
    QM_ICON(iconNavbarEdit, "navbar_edit")
    QM_ICON(iconNavbarSearch, "navbar_search")
    QM_ICON(iconMail, "mail")
    QM_ICON(iconLocation, "location")
    QM_ICON(iconLocationSelect, "location_select")
    QM_ICON(iconLinkContact, "link_contact")
    QM_ICON(iconStart, "icon-start")

    QM_ICON(iconContactAdd, "contact-add")
    QM_ICON(iconAddPhoto, "add_photo")
    QM_ICON(iconAddProject, "add_project")
    QM_ICON(iconDelegateNotselected, "delegate_notselected")
    QM_ICON(iconDelegateSelected, "delegate_selected")
    QM_ICON(iconCurrentNotselected, "current_notselected")
    QM_ICON(iconCurrentSelected, "current_selected")
    QM_ICON(iconNophoto, "nophoto")
    QM_ICON(iconNophotoContactInfo, "nophoto-contact_info")
    QM_ICON(iconNophotoCompany, "nophoto-company")
    QM_ICON(iconNophotoCompanyInfo, "nophoto-company_info")
    QM_ICON(iconGroup, "group")
    QM_ICON(iconGroupActive, "group_active")

    QM_ICON(iconStartStart, "start_start")
    QM_ICON(iconStartGuide, "start_guide")
    QM_ICON(iconStartSample, "start_sample")
    QM_ICON(iconStartScreenshot, "start_screenshot")
    QM_ICON(iconIcon, "icon")

#undef QM_SIDEBAR_ICON
#undef QM_ICON

    // The priority dots, 8 x 8, drawn once.
    QPixmap iconPriorityHigh();
    QPixmap iconPriorityMedium();
    QPixmap iconPriorityLow();

    // Every resource name of the loaded icons (tests).
    static QStringList resourceNames();

private:
    QPixmap drawnDot(const QString &slot, int r, int g, int b);
    QHash<QString, QPixmap> m_slots;
};
