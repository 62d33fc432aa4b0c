#pragma once

#include "shell/main_window/SidebarModel.h"

#include <QTreeWidget>
#include <functional>

class SidebarDelegate;

// The sidebar outline: rows of the sidebar model, drawn by SidebarDelegate.
// After its own handling it reports clicks on rows and the Delete key on the
// selected row. The arrow keys move between selectable rows.
class OutlineViewExtended : public QTreeWidget
{
    Q_OBJECT
public:
    enum Role { TitleRole = Qt::UserRole + 1, GroupRole, TopRole };

    explicit OutlineViewExtended(QWidget *parent = nullptr);

    // Rebuilds the rows from the model, keeping the expansion and the
    // selected item when it still exists. The first build opens the rows
    // that were open at the last quit (kept under ExpandedKey).
    void reload(const SidebarModel &model);
    static constexpr const char *ExpandedKey = "SidebarExpandedRows";
    // Repaints the badges.
    void updateBadges(const SidebarModel &model);

    QTreeWidgetItem *itemFor(const SidebarItem &item) const;
    static SidebarItem sidebarItem(const QTreeWidgetItem *row);
    // Starts editing a group's title in its row.
    void editGroupTitle(EntityContactGroup *group);
    SidebarDelegate *sidebarDelegate() const { return m_delegate; }

    std::function<void(QTreeWidgetItem *)> didMouseClickkedRow;
    std::function<void(QTreeWidgetItem *)> didRemoveRow;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // The keyboard walks the selectable rows only: the "Contacts" and
    // "Tasks" headers are passed over.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void drawBranches(QPainter *, const QRect &, const QModelIndex &) const override {}
    void paintEvent(QPaintEvent *event) override;

private:
    void keepExpansion() const;

    SidebarDelegate *m_delegate;
};
