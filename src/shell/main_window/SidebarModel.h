#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

class EntityContactGroup;

// One sidebar row: a list by its English title, or a contact group.
struct SidebarItem {
    QString title;
    EntityContactGroup *group = nullptr;

    bool isGroup() const { return group != nullptr; }
    bool operator==(const SidebarItem &o) const { return title == o.title && group == o.group; }
};

// The two badge numbers of a task list: overdue ("left") and all ("right").
struct BadgeCount {
    int left = 0;
    int right = 0;
    bool hidden() const { return left == 0 && right == 0; }
    // Both set: the pair overdue / total; else the one number.
    bool isPair() const { return left != 0 && right != 0; }
};

// The sidebar's rows and badge numbers, without any widget: the top rows,
// the task lists under "Tasks", people, companies and the contact groups
// under "Contacts".
class SidebarModel
{
public:
    SidebarModel();

    const QStringList &dataKeyArray() const { return m_top; }
    std::vector<SidebarItem> children(const QString &topTitle) const;
    bool hasChildren(const QString &topTitle) const { return !children(topTitle).empty(); }
    // The top row a child belongs to; empty for a top row or an unknown item.
    QString parentOf(const SidebarItem &item) const;

    // Rebuilds the children of "Contacts" from the store: People, Companies,
    // the fixed groups, then the filter groups, each by title.
    void loadContactsGroup();
    // Recomputes every task list's badge numbers.
    void countTasksBadge();
    BadgeCount badge(const QString &title) const { return m_countTask.value(title); }
    const QHash<QString, BadgeCount> &countTask() const { return m_countTask; }

    // The icons of a row (image names), normal and selected.
    static QString iconName(const SidebarItem &item, bool selected);
    static bool isTopRow(const QString &title);
    static int rowHeight(bool topRow) { return topRow ? 45 : 33; }

    static const QStringList &taskLists();

private:
    QStringList m_top;
    QHash<QString, std::vector<SidebarItem>> m_children;
    QHash<QString, BadgeCount> m_countTask;
};
