#pragma once

#include "shell/main_window/SidebarModel.h"

#include <QHash>
#include <QStyledItemDelegate>
#include <functional>
#include <memory>

class BadgeView;
class EntityContactGroup;

// Draws the sidebar rows: top rows with icon, title and disclosure arrow,
// child rows indented with icon, title and count badge, and the rounded
// selection. Edits a contact group's title in place.
class SidebarDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit SidebarDelegate(QObject *parent = nullptr);
    ~SidebarDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

    void setBadges(const QHash<QString, BadgeCount> &badges) { m_badges = badges; }
    BadgeCount badge(const QString &title) const { return m_badges.value(title); }

    // The badge's rectangle in a child row of the given rectangle (empty when
    // hidden), as laid out for drawing.
    QRect badgeRect(const QRect &row, const BadgeCount &count) const;

    // A group's new title, bound to the group record itself.
    std::function<void(EntityContactGroup *, const QString &)> renameGroup;
    // An empty title was entered: editing must go on.
    std::function<void(EntityContactGroup *)> emptyTitle;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    QHash<QString, BadgeCount> m_badges;
    // Draws the badges (the kit's badge, rendered into each row).
    std::unique_ptr<BadgeView> m_badge;
};
