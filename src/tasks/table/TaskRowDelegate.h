#pragma once

#include "tasks/table/TaskRowPresenter.h"

#include <QPixmap>
#include <QRect>
#include <QStyledItemDelegate>
#include <functional>

class TaskTableModel;

// The pictures a task row draws, handed in by the table's owner from the
// shared icon set.
struct TaskRowIcons {
    QPixmap open;        // check box, not done
    QPixmap done;        // check box, done
    QPixmap overdue;     // check box of an overdue task
    QPixmap priority[3]; // High, Medium, Low dots
};

// Where the parts of a task cell go, in the cell's own coordinates (the card
// less its left and right insets), W x H.
struct TaskCellGeometry {
    QRect checkBox;
    QRect dot; // empty without a dot
    QRect title;
    QRect date; // empty when the date is not shown
    static TaskCellGeometry layout(int W, int H, int titleWidth, int dateWidth, bool hasDot);
};

// Paints every row of a task table from the model's rows: the white card
// with its border and hand-drawn shadow, the selection fill right of the
// check-box column, the divider, the group bar, and a task's check box,
// title, date and priority dot, or a header's title. Heights come from the
// row kind alone. A click in the check-box column of a changeable task ticks
// it (or unticks it) and then calls the owner's reload.
class TaskRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TaskRowDelegate(QObject *parent = nullptr);

    void setIcons(const TaskRowIcons &icons) { m_icons = icons; }
    const TaskRowIcons &icons() const { return m_icons; }
    // Run after a check-box click changed (or was refused to change) a task.
    void setCheckReload(std::function<void(EntityTask *task)> reload) { m_checkReload = std::move(reload); }

    // The check-box column of a row's rectangle; empty for a row without one.
    static QRect checkBoxArea(const QRect &rowRect, const TaskRowLook &look);
    // The selection fill's rectangle: right of the check-box column when there
    // is one, else the card.
    static QRectF selectionRect(const QRectF &rowRect, const TaskRowLook &look);
    static QRectF dividerRect(const QRectF &rowRect, const TaskRowLook &look);
    // The bar at the left edge: from 20 % down on a first row, to 80 % on a
    // last one, full height otherwise.
    static QRectF barRect(const QRectF &rowRect, const TaskRowLook &look);

    // Ticks an open task or reopens a done one through an editable copy
    // (refused for a repeating task while those may not change).
    static void toggleDone(EntityTask *task);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

signals:
    // A click in a row's check box, just before its task is ticked.
    void checkBoxClicked(const QModelIndex &index);

protected:
    // The check box's hit area in a row drawn at option.rect; empty for a
    // row without one. Owners with their own row layout say where theirs is.
    virtual QRect checkBoxRect(const QStyleOptionViewItem &option, const QModelIndex &index) const;

public:
    // A row's card: its shadow, fill, outline, group bar and divider.
    static void paintCard(QPainter &p, const QRectF &r, const TaskRowLook &look, bool selected);
    // The same card copied from one drawn per look and height, kept in
    // Qt's pixmap cache.
    static void paintCachedCard(QPainter &p, const QRect &r, const TaskRowLook &look, bool selected);

private:
    void paintTask(QPainter &p, const QRect &r, const TaskRowLook &look, const EntityTask *task, int listType,
                   bool selected, bool showProject) const;

    TaskRowIcons m_icons;
    std::function<void(EntityTask *)> m_checkReload;
};
