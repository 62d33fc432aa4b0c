#pragma once

#include "uikit/controls/PopUpContent.h"

#include <QAbstractListModel>
#include <vector>

// The entries of a pop-up button's list, one row each, with the checked
// row. A view over it makes only the rows it shows, so a list of thousands
// of records costs no more to open than one of ten.
class PopUpMenuModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { KindRole = Qt::UserRole + 1, CircleRole, CheckedRole, GreyRole };

    using QAbstractListModel::QAbstractListModel;

    void setItems(std::vector<PopUpItem> items);
    const std::vector<PopUpItem> &items() const { return m_items; }
    // -1: no row checked.
    void setChecked(int row);
    int checked() const { return m_checked; }
    // Whether the row can be chosen: items, not headings or separators.
    bool isChoosable(int row) const;
    bool hasSeparators() const { return m_separators; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    std::vector<PopUpItem> m_items;
    int m_checked = -1;
    bool m_separators = false;
};
