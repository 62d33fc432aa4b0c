/*
 * Turns a project into the values of one row and paints them over the row's background. The moment
 * to compare with is an argument of content(), so whether a date is overdue follows from the
 * project and that moment alone. paint() passes the current date each time, so a row turns red at
 * the first repaint after its due moment.
 */
#include "projects/ProjectsTabsTableCell.h"

#include "model/QMDate.h"
#include "platform/Localization.h"
#include "projects/ProjectListModel.h"
#include "shell/DataConteiner.h"
#include "store/EntityCategory.h"
#include "store/EntityProject.h"
#include "store/TaskValues.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"
#include "uikit/views/TabTableViewRow.h"

#include <QPainter>

CellCategoyTitleDetail::Content ProjectsTabsTableCell::content(const EntityProject *project, const QDateTime &now)
{
    CellCategoyTitleDetail::Content c = CellCategoyTitleDetail::content();
    // An index that names no record ends here and is painted with the cell's starting content.
    if (!project)
        return c;
    c.titleFont = QMFont::SFUIDisplayRegular14();
    c.title = project->title();
    const bool done = project->status() == TaskStatus::Done;
    c.struck = done;
    DataConteiner &images = DataConteiner::shared();
    // A project without a priority shows no image.
    const std::optional<qint64> stored = project->optionalInteger(EntityProject::Attr::priority);
    // An unset priority goes to the default branch, whatever priority() would answer for it.
    switch (stored ? project->priority() : TaskPriority::None) {
    case TaskPriority::High:
        c.priorityImage = images.iconPriorityHigh();
        break;
    case TaskPriority::Medium:
        c.priorityImage = images.iconPriorityMedium();
        break;
    case TaskPriority::Low:
        c.priorityImage = images.iconPriorityLow();
        break;
    default:
        break;
    }
    const QDateTime due = project->dueDate();
    c.detail = due.isValid() ? QMDate::mediumDateText(due) : QMLocalized("No date");
    // Strictly before: due 10:00 is red at 10:01 but not at 10:00 itself, and a done project keeps
    // the normal colour.
    if (due.isValid() && due < now && !done)
        c.detailColor = redDate();
    c.categoryColor = QMColor::colorNone();
    if (const EntityCategory *category = project->category())
        c.categoryColor = QMColor::colorWithCategory(category);
    return c;
}

void ProjectsTabsTableCell::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    TabTableViewRow::drawRow(*painter, option.rect, option.state.testFlag(QStyle::State_Selected));
    CellCategoyTitleDetail::paint(*painter, option.rect,
                                  content(ProjectListModel::projectAt(index), QMDate::date()));
}

QSize ProjectsTabsTableCell::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), kRowHeight);
}
