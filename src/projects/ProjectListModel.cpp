/*
 * Serves a flat vector of project pointers to the list view, one row per project. A new vector
 * replaces the old one inside a single model reset, and RecordRole leads from an index back to its
 * project. The model deletes no project; it only holds the pointers.
 */
#include "projects/ProjectListModel.h"

#include "store/EntityProject.h"

#include <algorithm>

void ProjectListModel::setProjects(std::vector<EntityProject *> projects)
{
    beginResetModel();
    m_projects = std::move(projects);
    endResetModel();
}

EntityProject *ProjectListModel::projectAt(int row) const
{
    return row >= 0 && row < int(m_projects.size()) ? m_projects[size_t(row)] : nullptr;
}

int ProjectListModel::rowOf(const EntityProject *project) const
{
    // A linear search by address; a null project gives -1 whatever the vector holds.
    const auto it = std::find(m_projects.begin(), m_projects.end(), project);
    return project && it != m_projects.end() ? int(it - m_projects.begin()) : -1;
}

EntityProject *ProjectListModel::projectAt(const QModelIndex &index)
{
    // The role was filled from a Record pointer, so the void pointer must become a Record again
    // before the downcast.
    return index.isValid() ? static_cast<EntityProject *>(static_cast<Record *>(
                                 index.data(RecordRole).value<void *>()))
                           : nullptr;
}

int ProjectListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_projects.size());
}

QVariant ProjectListModel::data(const QModelIndex &index, int role) const
{
    EntityProject *project = projectAt(index.row());
    if (!project || index.parent().isValid())
        return {};
    if (role == Qt::DisplayRole)
        return project->title();
    if (role == RecordRole)
        return QVariant::fromValue(static_cast<void *>(static_cast<Record *>(project)));
    return {};
}
