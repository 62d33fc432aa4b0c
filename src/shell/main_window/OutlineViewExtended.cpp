/*
 * Turns a sidebar model into a two-level tree and keeps expansion and selection across rebuilds.
 * Title, group pointer and top flag go into item data roles; sidebarItem reads the first two back,
 * so rows are matched by value and not by item pointer. reload blocks the widget's signals while
 * it rebuilds, so the saved expansion changes just on openings and closings outside a rebuild.
 * Clicks and deletes leave through callbacks that may be unset.
 */
#include "shell/main_window/OutlineViewExtended.h"

#include "platform/UserDefaults.h"
#include "shell/main_window/SidebarDelegate.h"
#include "store/EntityContactGroup.h"
#include "uikit/style/FocusRing.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

OutlineViewExtended::OutlineViewExtended(QWidget *parent)
    : QTreeWidget(parent), m_delegate(new SidebarDelegate(this))
{
    setObjectName(QStringLiteral("sidebarOutline"));
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(false);
    setIndentation(0);
    setItemDelegate(m_delegate);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Both triggers take effect only on rows flagged editable, which reload gives to rows with a
    // group.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setUniformRowHeights(false);
    // A double click is taken for renaming, so it must not open or close a row as well.
    setExpandsOnDoubleClick(false);
    setDragEnabled(false);
    setAcceptDrops(false);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTreeWidget { background: transparent; border: none; outline: 0; }"));
    // The user's opening and closing of "Tasks" and "Contacts" lasts to the
    // next launch (a rebuild's own is blocked).
    connect(this, &QTreeWidget::itemExpanded, this, [this] { keepExpansion(); });
    connect(this, &QTreeWidget::itemCollapsed, this, [this] { keepExpansion(); });
}

// Writes the whole list anew: with "Tasks" open and "Contacts" closed it stores just "Tasks".
// Titles are stored, not positions, so a change in row order does no harm.
void OutlineViewExtended::keepExpansion() const
{
    QStringList expanded;
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->isExpanded())
            expanded << topLevelItem(i)->data(0, TitleRole).toString();
    UserDefaults::standard().setValue(QString::fromLatin1(ExpandedKey), expanded);
}

// A null row gives an empty item; a row stored with group 0 gives a null group pointer.
SidebarItem OutlineViewExtended::sidebarItem(const QTreeWidgetItem *row)
{
    if (!row)
        return {};
    return {row->data(0, TitleRole).toString(),
            reinterpret_cast<EntityContactGroup *>(row->data(0, GroupRole).value<quintptr>())};
}

// Looks two levels deep, which is all reload builds, and the first match wins. The pointer is good
// until the next reload, whose clear() deletes the rows.
QTreeWidgetItem *OutlineViewExtended::itemFor(const SidebarItem &item) const
{
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem *topItem = topLevelItem(i);
        if (sidebarItem(topItem) == item)
            return topItem;
        for (int j = 0; j < topItem->childCount(); ++j)
            if (sidebarItem(topItem->child(j)) == item)
                return topItem->child(j);
    }
    return nullptr;
}

void OutlineViewExtended::reload(const SidebarModel &model)
{
    QSet<QString> expanded;
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->isExpanded())
            expanded.insert(topLevelItem(i)->data(0, TitleRole).toString());
    // An empty tree has no expansion of its own to carry over, so the saved titles stand in for
    // it.
    if (topLevelItemCount() == 0)
        for (const QString &title :
             UserDefaults::standard().value(QString::fromLatin1(ExpandedKey)).toStringList())
            expanded.insert(title);
    // Copied by value before clear() deletes the item it is read from.
    const SidebarItem selected =
        currentItem() && currentItem()->isSelected() ? sidebarItem(currentItem()) : SidebarItem{};

    // Without the block, opening the first saved header would run keepExpansion while the later
    // ones don't exist yet, and their titles would be lost from the saved list. It also keeps the
    // clearing and reselecting below from being reported as selection changes.
    const QSignalBlocker block(this);
    clear();
    for (const QString &title : model.dataKeyArray()) {
        auto *topItem = new QTreeWidgetItem(this);
        topItem->setData(0, TitleRole, title);
        topItem->setData(0, GroupRole, quintptr(0));
        topItem->setData(0, TopRole, true);
        const auto children = model.children(title);
        // A top row with children is a header: it opens and closes, never
        // becomes the selection.
        Qt::ItemFlags flags = Qt::ItemIsEnabled;
        if (children.empty())
            flags |= Qt::ItemIsSelectable;
        topItem->setFlags(flags);
        for (const SidebarItem &child : children) {
            auto *row = new QTreeWidgetItem(topItem);
            row->setData(0, TitleRole, child.title);
            // The pointer is stored as an integer, the form sidebarItem converts back; the row
            // doesn't own the group.
            row->setData(0, GroupRole, quintptr(child.group));
            row->setData(0, TopRole, false);
            Qt::ItemFlags childFlags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            if (child.group)
                childFlags |= Qt::ItemIsEditable;
            row->setFlags(childFlags);
        }
        topItem->setExpanded(expanded.contains(title));
    }
    updateBadges(model);
    // An empty item means nothing was selected, so no lookup is made. If the old row is gone, the
    // tree is left without a selection and no signal tells of it.
    if (QTreeWidgetItem *again = selected.title.isEmpty() && !selected.group ? nullptr : itemFor(selected)) {
        setCurrentItem(again);
        again->setSelected(true);
    }
}

// The counts live in the delegate and not in the rows, so new ones need a repaint but no rebuild.
void OutlineViewExtended::updateBadges(const SidebarModel &model)
{
    m_delegate->setBadges(model.countTask());
    viewport()->update();
}

void OutlineViewExtended::editGroupTitle(EntityContactGroup *group)
{
    QTreeWidgetItem *row = itemFor({QString(), group});
    if (!row)
        return;
    // Scrolling also opens a closed header above the row, so the editor has a visible place to
    // appear.
    scrollToItem(row);
    editItem(row);
}

void OutlineViewExtended::mousePressEvent(QMouseEvent *event)
{
    QTreeWidget::mousePressEvent(event);
    // The row is looked up after the base handling, since a selection handler may have rebuilt the
    // rows by then. Headers are reported too, though they can't be selected.
    if (QTreeWidgetItem *row = itemAt(event->position().toPoint()); row && didMouseClickkedRow)
        didMouseClickkedRow(row);
}

void OutlineViewExtended::keyPressEvent(QKeyEvent *event)
{
    const bool isDelete = event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace;
    // While a title is being edited, Delete and Backspace must not remove the group.
    if (!isDelete || state() == QAbstractItemView::EditingState) {
        QTreeWidget::keyPressEvent(event);
        return;
    }
    const QList<QTreeWidgetItem *> selected = selectedItems();
    if (selected.isEmpty()) {
        QApplication::beep();
        return;
    }
    if (didRemoveRow)
        didRemoveRow(selected.first());
}

QModelIndex OutlineViewExtended::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex from = currentIndex();
    QModelIndex next = QTreeWidget::moveCursor(action, modifiers);
    const auto selectable = [this](const QModelIndex &index) {
        return index.isValid() && (model()->flags(index) & Qt::ItemIsSelectable);
    };
    // For example, Down onto an open header goes on to its first child, and onto a closed one to
    // the next top row.
    if (selectable(next))
        return next;
    // A header: go on past it in the direction of travel; sideways moves and
    // a walk off either end stay where they were.
    const bool up = action == MoveUp || action == MovePageUp || action == MoveHome || action == MovePrevious;
    const bool down = action == MoveDown || action == MovePageDown || action == MoveEnd || action == MoveNext;
    while (next.isValid() && !selectable(next) && (up || down))
        next = up ? indexAbove(next) : indexBelow(next);
    return selectable(next) ? next : from;
}

void OutlineViewExtended::paintEvent(QPaintEvent *event)
{
    QTreeWidget::paintEvent(event);
    // Painted after the rows so that they don't cover it.
    FocusRing::paintCurrentRow(this);
}
