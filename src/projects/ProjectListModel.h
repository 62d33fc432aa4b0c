#pragma once

#include <QAbstractListModel>
#include <vector>

class EntityProject;

// The rows of the projects list: one project per row, named through the
// record role as every record list names its rows.
class ProjectListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    // The role that names a row's stored record (as the record lists' kit).
    static constexpr int RecordRole = Qt::UserRole + 0x100;

    using QAbstractListModel::QAbstractListModel;

    // One model reset.
    void setProjects(std::vector<EntityProject *> projects);
    const std::vector<EntityProject *> &projects() const { return m_projects; }
    EntityProject *projectAt(int row) const;
    int rowOf(const EntityProject *project) const;
    static EntityProject *projectAt(const QModelIndex &index);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    std::vector<EntityProject *> m_projects;
};
