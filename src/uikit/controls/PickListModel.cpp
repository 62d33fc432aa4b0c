/*
 * Presents a PickList to a view without copying it, so the list must outlive the model. The model
 * does not notice changes by itself: whoever alters the list calls reload() or rowChanged()
 * afterwards.
 */
#include "uikit/controls/PickListModel.h"

#include "uikit/controls/PickList.h"

PickListModel::PickListModel(const PickList *list, QObject *parent) : QAbstractListModel(parent), m_list(list)
{
}

void PickListModel::reload()
{
    beginResetModel();
    endResetModel();
}

void PickListModel::rowChanged(int row)
{
    if (row >= 0 && row < rowCount())
        emit dataChanged(index(row), index(row), {CheckedRole});
}

int PickListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so only the invalid root index has rows beneath it.
    return parent.isValid() ? 0 : m_list->rowCount();
}

QVariant PickListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_list->rowCount())
        return {};
    const PickItem &item = m_list->row(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return item.title;
    case CheckedRole:
        return m_list->isChecked(index.row());
    case DotColorRole:
        return item.dotColor ? QVariant(*item.dotColor) : QVariant();
    default:
        return {};
    }
}
