/*
 * Holds the sidebar's structure as titles and group pointers, and the badge numbers as a table
 * keyed by title. The constructor sets up the fixed rows; loadContactsGroup and countTasksBadge
 * then replace the contact children and the numbers with what the store holds, and must be called
 * again when that changes. The English titles are the keys that tie rows, badges and icons
 * together.
 */
#include "shell/main_window/SidebarModel.h"

#include "platform/Clock.h"
#include "shell/app/ShellQueries.h"
#include "store/DBWorker.h"
#include "store/EntityContactGroup.h"
#include "store/EntityTask.h"

namespace
{
const QStringList TopRows{QStringLiteral("Home"),  QStringLiteral("Projects"), QStringLiteral("Contacts"),
                          QStringLiteral("Tasks"), QStringLiteral("Calendar"), QStringLiteral("Notes")};
} // namespace

const QStringList &SidebarModel::taskLists()
{
    // The order here is the order of the rows under "Tasks". A title changed here must change in
    // iconName and in the counts of ShellQueries too, or its row loses its icon or number.
    static const QStringList lists{QStringLiteral("Inbox"),      QStringLiteral("Today"),
                                   QStringLiteral("Scheduled"),  QStringLiteral("Someday"),
                                   QStringLiteral("Categories"), QStringLiteral("Delegated"),
                                   QStringLiteral("Not Done"),   QStringLiteral("Done")};
    return lists;
}

SidebarModel::SidebarModel() : m_top(TopRows)
{
    std::vector<SidebarItem> tasks;
    for (const QString &t : taskLists())
        tasks.push_back({t, nullptr});
    m_children.insert(QStringLiteral("Tasks"), tasks);
    m_children.insert(QStringLiteral("Contacts"),
                      {{QStringLiteral("People"), nullptr}, {QStringLiteral("Companies"), nullptr}});
}

bool SidebarModel::isTopRow(const QString &title)
{
    return TopRows.contains(title);
}

std::vector<SidebarItem> SidebarModel::children(const QString &topTitle) const
{
    return m_children.value(topTitle);
}

QString SidebarModel::parentOf(const SidebarItem &item) const
{
    // Compares title and pointer together: group rows all have an empty title, so only the pointer
    // tells them apart.
    for (auto it = m_children.constBegin(); it != m_children.constEnd(); ++it)
        for (const SidebarItem &child : it.value())
            if (child == item)
                return it.key();
    return QString();
}

void SidebarModel::loadContactsGroup()
{
    // Starts again from the two fixed rows, so a reload neither doubles groups nor keeps deleted
    // ones.
    std::vector<SidebarItem> contacts{{QStringLiteral("People"), nullptr},
                                      {QStringLiteral("Companies"), nullptr}};
    // The title stays empty because the name is read from the record itself, so a rename needs no
    // change here.
    for (EntityContactGroup *g : DBWorker::allContactPrivateGroup())
        contacts.push_back({QString(), g});
    for (EntityContactGroup *g : DBWorker::allContactPrivateList())
        contacts.push_back({QString(), g});
    m_children.insert(QStringLiteral("Contacts"), contacts);
}

void SidebarModel::countTasksBadge()
{
    // The numbers need no list's order: counted, not listed.
    const ShellQueries::ListCounts lists = ShellQueries::listCounts();
    QHash<QString, BadgeCount> counts;
    for (const QString &title : taskLists()) {
        BadgeCount c;
        // A list without a count gets 0.
        c.right = lists.sizes.value(title);
        // Only "Today" can show a pair: 2 overdue of 5 gives 2 / 5, while none overdue leaves the
        // single number 5.
        if (title == QLatin1String("Today"))
            c.left = lists.todayOverdue;
        counts.insert(title, c);
    }
    // The finished table replaces the old one as a whole, so no earlier number stays behind.
    m_countTask = counts;
}

QString SidebarModel::iconName(const SidebarItem &item, bool selected)
{
    QString base;
    if (item.group) {
        // Only a filter flag that is set to false matches; an unset optional does not equal false
        // and takes the filter icon, as true does.
        if (item.group->useGeneralFilter() == std::optional<bool>(false))
            return QStringLiteral("sidebar-group"); // one image for both states
        base = QStringLiteral("sidebar-filter");
    } else {
        static const QHash<QString, QString> names{
            {QStringLiteral("Home"), QStringLiteral("sidebar-home")},
            {QStringLiteral("Projects"), QStringLiteral("sidebar-project")},
            {QStringLiteral("Contacts"), QStringLiteral("sidebar-contacts")},
            {QStringLiteral("Tasks"), QStringLiteral("sidebar-tasks")},
            {QStringLiteral("Calendar"), QStringLiteral("sidebar-calendar")},
            {QStringLiteral("Notes"), QStringLiteral("sidebar-notes")},
            {QStringLiteral("People"), QStringLiteral("sidebar-people")},
            {QStringLiteral("Companies"), QStringLiteral("sidebar-company")},
            {QStringLiteral("Inbox"), QStringLiteral("sidebar-inbox")},
            {QStringLiteral("Today"), QStringLiteral("sidebar-today")},
            {QStringLiteral("Scheduled"), QStringLiteral("sidebar-scheduled")},
            {QStringLiteral("Someday"), QStringLiteral("sidebar-tasks")},
            {QStringLiteral("Categories"), QStringLiteral("sidebar-categories")},
            {QStringLiteral("Delegated"), QStringLiteral("sidebar-delegated")},
            {QStringLiteral("Not Done"), QStringLiteral("sidebar-notdone")},
            {QStringLiteral("Done"), QStringLiteral("sidebar-done")},
        };
        base = names.value(item.title);
        // Stops before the suffix is added, so an unknown title gives an empty name and not a bare
        // "-selected".
        if (base.isEmpty())
            return QString();
    }
    // "Inbox" gives "sidebar-inbox", and "sidebar-inbox-selected" when selected.
    return selected ? base + QStringLiteral("-selected") : base;
}
