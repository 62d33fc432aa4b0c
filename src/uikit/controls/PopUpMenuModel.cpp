/*
 * Keeps the entries of a pop-up list as flat rows, with the index of the one checked row beside
 * them. Replacing the entries resets the attached views and clears the check, so the checked row
 * has to be set after the items, not before.
 */
#include "uikit/controls/PopUpMenuModel.h"

#include <algorithm>

void PopUpMenuModel::setItems(std::vector<PopUpItem> items)
{
    beginResetModel();
    m_items = std::move(items);
    m_checked = -1;
    m_separators = std::any_of(m_items.begin(), m_items.end(),
                               [](const PopUpItem &i) { return i.kind == PopUpItem::Kind::Separator; });
    endResetModel();
}

void PopUpMenuModel::setChecked(int row)
{
    // A row outside the list unchecks everything: with 3 entries, 3 becomes -1.
    if (row < 0 || row >= int(m_items.size()))
        row = -1;
    if (row == m_checked)
        return;
    const int old = m_checked;
    m_checked = row;
    // Both the row losing the check and the one gaining it are announced; going from -1 to 2
    // announces row 2 alone.
    for (int r : {old, row})
        if (r >= 0)
            emit dataChanged(index(r), index(r), {CheckedRole});
}

bool PopUpMenuModel::isChoosable(int row) const
{
    return row >= 0 && row < int(m_items.size()) && m_items[size_t(row)].kind == PopUpItem::Kind::Item;
}

int PopUpMenuModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is itself a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant PopUpMenuModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_items.size()))
        return {};
    const PopUpItem &item = m_items[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return item.title;
    case KindRole:
        return int(item.kind);
    case CircleRole:
        return item.circle ? QVariant(*item.circle) : QVariant();
    case CheckedRole:
        return index.row() == m_checked;
    case GreyRole:
        return item.grey;
    default:
        return {};
    }
}

Qt::ItemFlags PopUpMenuModel::flags(const QModelIndex &index) const
{
    // Headings and separators are shown but never chosen or made current.
    if (!isChoosable(index.row()))
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
