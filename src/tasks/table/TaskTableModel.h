#pragma once

#include "tasks/table/TaskRowPresenter.h"
#include "tasks/table/TaskTableRow.h"
#include "uikit/views/RecordRoles.h"

#include <QAbstractListModel>
#include <functional>

struct Notification;

// The rows of one task table. A new list is one model reset; views keep
// their selection by record across it (TableViewExtended).
class TaskTableModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { KindRole = Qt::UserRole + 1, HeightRole, RecordRole = RecordRoles::Record };

    explicit TaskTableModel(QObject *parent = nullptr);

    void setRows(TaskTableRows rows);
    const TaskTableRows &rows() const { return m_rows; }
    const TaskTableRow *rowAt(int row) const
    {
        return row >= 0 && row < int(m_rows.size()) ? &m_rows[size_t(row)] : nullptr;
    }
    EntityTask *taskAt(int row) const
    {
        const TaskTableRow *r = rowAt(row);
        return r ? r->task() : nullptr;
    }
    // How a row's card is drawn (the group colour looked up, not walked).
    TaskRowLook lookAt(int row) const
    {
        return TaskRowPresenter::rowLook(
            m_rows, row, m_style, row >= 0 && row < int(m_headers.size()) ? m_headers[size_t(row)] : -1);
    }
    // The first row showing the record; -1 when none does.
    int rowOfRecord(const Record *record) const;

    // The list type the cells are drawn for and the row style.
    void setListType(int type) { m_listType = type; }
    int listType() const { return m_listType; }
    void setStyle(TaskRowStyle style) { m_style = style; }
    TaskRowStyle style() const { return m_style; }
    // Task rows show their project's title (the contact panel's table).
    void setShowProject(bool show) { m_showProject = show; }
    bool showProject() const { return m_showProject; }

    // Inbox reordering: task rows can be dragged and dropped onto task rows;
    // an accepted drop calls the handler with the dragged rows and the
    // target row.
    using DropHandler = std::function<void(const QList<int> &dragged, int targetRow)>;
    void setInboxDrop(DropHandler handler) { m_drop = std::move(handler); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;

private:
    // After a save that wrote tasks: their rows drawn again, deleted ones gone.
    void tasksSaved(const Notification &notification);

    TaskTableRows m_rows;
    std::vector<int> m_headers; // the group header of each row
    int m_listType = 0;
    TaskRowStyle m_style = TaskRowStyle::List;
    bool m_showProject = false;
    DropHandler m_drop;
};
