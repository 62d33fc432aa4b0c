#pragma once

#include "uikit/views/CellCategoyTitleDetail.h"

#include <QDateTime>
#include <QStyledItemDelegate>

class EntityProject;

// One row of the projects list, painted (no widget per row): the title,
// struck through when done; the priority image; the due date in the medium
// style or "No date", red while it lies before now and the project is not
// done; the category's colour bar.
class ProjectsTabsTableCell : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 67;

    using QStyledItemDelegate::QStyledItemDelegate;

    // What the cell shows for the project at the moment `now`.
    static CellCategoyTitleDetail::Content content(const EntityProject *project, const QDateTime &now);
    static QColor redDate() { return QColor(247, 113, 91); }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
