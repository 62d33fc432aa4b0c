#pragma once

#include <QAbstractListModel>

class PickList;

// The rows of an open pick list for its view: titles, colour dots and checks
// are read from the PickList as the view paints them, so a list of
// thousands of records makes only the rows in sight.
class PickListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { CheckedRole = Qt::UserRole + 1, DotColorRole };

    explicit PickListModel(const PickList *list, QObject *parent = nullptr);

    // The rows were replaced (an opening, a search, "Mark all").
    void reload();
    // One row's check changed.
    void rowChanged(int row);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    const PickList *m_list;
};
