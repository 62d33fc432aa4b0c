/*
 * Paints the rows of the dashboard's overdue and week tables and tells their height and check-box
 * area. Each call turns a model index back into a HomeRows::Row, then picks the look by the table
 * kind and by what the row holds. Frames and shortened texts come from HomeCellLayout in the
 * cell's own coordinates; the painting methods move them to the cell's place in the table. Nothing
 * is kept between calls but the table kind and the images, so a repaint reads titles, status and
 * dates afresh.
 */
#include "shell/home/HomeRowDelegate.h"

#include "model/QMDate.h"
#include "shell/home/HomeBlockTableView.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"
#include "store/TaskValues.h"
#include "tasks/table/TaskTableModel.h"
#include "uikit/style/QMColor.h"
#include "uikit/views/ShownText.h"

#include <QPainter>

namespace
{
// A foreign model or a row out of the model's reach gives a row of empty text. Callers thus need
// no null check: such a row has no task and paints without words.
HomeRows::Row rowAt(const QModelIndex &index)
{
    const auto *m = qobject_cast<const TaskTableModel *>(index.model());
    const TaskTableRow *r = m ? m->rowAt(index.row()) : nullptr;
    return r ? HomeRows::blockRow(*r) : HomeRows::Row(QString());
}

// The check box's column.
constexpr int kCheckBoxWidth = 35;
} // namespace

HomeRowDelegate::HomeRowDelegate(Table table, QObject *parent) : TaskRowDelegate(parent), m_table(table) {}

int HomeRowDelegate::heightOf(const HomeRows::Row &row) const
{
    return m_table == Table::Overdue ? HomeRows::overdueRowHeight(row) : HomeRows::weekRowHeight(row);
}

// The kind of row counts as well as the table: a project listed in the overdue table has no
// check-box column and takes the wide indent.
int HomeRowDelegate::cellInset(const HomeRows::Row &row) const
{
    return m_table == Table::Overdue && HomeRows::task(row) ? 6 : 20;
}

// Moves the left edge alone, so the indent comes off the width: an overdue task's row at x 0, 300
// wide, gives a cell at x 6, 294 wide.
QRect HomeRowDelegate::cellRect(const QRect &rowRect, const HomeRows::Row &row) const
{
    return rowRect.adjusted(cellInset(row), 0, 0, 0);
}

// Rows that hold no record, such as day headers, have the selected colour even while unselected.
QColor HomeRowDelegate::backgroundColor(const HomeRows::Row &row, bool selected)
{
    return HomeRows::isRecord(row) && !selected ? QColor(Qt::white) : QMColor::selectedRow();
}

QColor HomeRowDelegate::titleColor(bool selected)
{
    return selected ? QMColor::controlButtonSelectText() : QMColor::standartTextColor();
}

// Without a task the texts are empty, and the layout gives the title no height.
HomeCellLayout::OverdueCell HomeRowDelegate::overdueCell(const HomeRows::Row &row, const QSize &cell) const
{
    const EntityTask *task = HomeRows::task(row);
    const QString project = task && task->project() ? task->project()->title() : QString();
    return HomeCellLayout::overdueCell(task ? task->title() : QString(), project,
                                       HomeRows::overdueDateParts(task, QMDate::date()), cell.width(),
                                       cell.height());
}

QPixmap HomeRowDelegate::weekImage(const HomeRows::Row &row) const
{
    switch (HomeRows::weekEvent(row, QMDate::date()).icon) {
    case HomeRows::Icon::TodoAllDay:
        return m_images.todoAllDay;
    case HomeRows::Icon::ProjectAllDay:
        return m_images.projectAllDay;
    case HomeRows::Icon::None:
        break;
    }
    return QPixmap();
}

// A missing icon is passed as an empty size, which leaves its room to the title. In a cell 280
// wide with a date 62 wide, the date starts at 280 - 62 - 13 = 205; the title gets 200, or 180
// beside an icon 16 wide.
HomeCellLayout::WeekCell HomeRowDelegate::weekCell(const HomeRows::Row &row, const QSize &cell) const
{
    const HomeRows::WeekEvent e = HomeRows::weekEvent(row, QMDate::date());
    const QPixmap image = weekImage(row);
    return HomeCellLayout::weekCell(e.title, e.done, e.detail, e.dateText,
                                    image.isNull() ? QSize() : image.deviceIndependentSize().toSize(),
                                    cell.width(), cell.height());
}

QSize HomeRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int width = option.rect.width() > 0 ? option.rect.width() : 100;
    // The list lays out every row (tens of thousands of overdue ones): its
    // own table has their heights already.
    const auto *table = qobject_cast<const HomeBlockTableView *>(option.widget);
    // Between setData and reloadData the table's rows can differ in number from the model's; the
    // height is then worked out from the model's own row.
    if (table && table->dataSource() == index.model() && table->numberOfRows() == index.model()->rowCount())
        return QSize(width, table->heightOfRow(index.row()));
    return QSize(width, heightOf(rowAt(index)));
}

// An empty rectangle means that the row has no box to click. Otherwise it covers the full height
// of the column that paintOverdueTask draws the box in: x 6 to 41 for a row at x 0.
QRect HomeRowDelegate::checkBoxRect(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const HomeRows::Row row = rowAt(index);
    const EntityTask *task = HomeRows::task(row);
    if (m_table != Table::Overdue || !task || !HomeRows::allowsContentModifications(task))
        return QRect();
    const QRect cell = cellRect(option.rect, row);
    return QRect(cell.x(), cell.y(), kCheckBoxWidth, cell.height());
}

void HomeRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    const HomeRows::Row row = rowAt(index);
    const bool selected = option.state & QStyle::State_Selected;
    QPainter &p = *painter;
    p.save();
    const QRect r = option.rect;
    p.fillRect(r, backgroundColor(row, selected));
    // The hairline below lies on the row's own last pixel line (39 for a row of height 40 at y 0),
    // so the next row's background does not cover it.
    const QRect cell = cellRect(r, row);
    // A hairline between the rows, under the cell only.
    p.fillRect(QRect(cell.x(), r.bottom(), cell.width(), 1), QMColor::divider());
    // Tasks of the overdue table are taken out first; a project there falls through to the week
    // look.
    if (EntityTask *task = HomeRows::task(row); task && m_table == Table::Overdue) {
        paintOverdueTask(p, cell, task, selected);
    } else if (HomeRows::isRecord(row)) {
        paintWeekRecord(p, cell, row, selected);
    } else {
        // A day header or "No events": one grey line.
        QString text;
        if (const auto *day = std::get_if<QDateTime>(&row))
            text = HomeRows::weekHeaderText(*day, QMDate::date());
        else if (const auto *t = std::get_if<QString>(&row))
            text = *t;
        p.setFont(HomeCellLayout::smallFont());
        p.setPen(QMColor::standartTextGrayColor());
        p.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    p.restore();
}

void HomeRowDelegate::paintOverdueTask(QPainter &p, const QRect &cell, EntityTask *task, bool selected) const
{
    const HomeCellLayout::OverdueCell c = overdueCell(task, cell.size());
    const QPoint o = cell.topLeft();
    // The line between the check box and the texts.
    p.fillRect(QRect(cell.x() + kCheckBoxWidth, cell.y(), 1, cell.height()), QMColor::divider());
    if (HomeRows::allowsContentModifications(task)) {
        // Without an image for done tasks, the open box stands in.
        const QPixmap &box = task->status() == TaskStatus::Done && !m_images.overdueDone.isNull()
                                 ? m_images.overdueDone
                                 : m_images.overdue;
        if (!box.isNull()) {
            // Centred by the size in points, not pixels, so that a high-density image is not
            // shifted: 16 points in the 35 wide column start at 9.5.
            const QSizeF s = box.deviceIndependentSize();
            const QRectF at(c.checkBox.translated(o));
            p.drawPixmap(
                QPointF(at.x() + (at.width() - s.width()) / 2, at.y() + (at.height() - s.height()) / 2), box);
        }
    }
    p.setFont(HomeCellLayout::titleFont());
    p.setPen(titleColor(selected));
    p.drawText(c.title.translated(o), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, c.titleText);
    p.setFont(HomeCellLayout::smallFont());
    p.setPen(QMColor::standartTextGrayColor());
    // Cut to the width before drawing, so a huge title is not laid out whole for one line.
    if (task->project())
        p.drawText(c.project.translated(o), Qt::AlignLeft | Qt::AlignTop,
                   ShownText::cut(task->project()->title(), c.project.width()));
    p.drawText(c.date.translated(o), Qt::AlignRight | Qt::AlignVCenter, c.dateText);
}

void HomeRowDelegate::paintWeekRecord(QPainter &p, const QRect &cell, const HomeRows::Row &row,
                                      bool selected) const
{
    // weekCell and weekImage each call weekEvent for themselves; the row and date passed here must
    // stay the same as theirs, or the texts would not fit their frames.
    const HomeRows::WeekEvent e = HomeRows::weekEvent(row, QMDate::date());
    const HomeCellLayout::WeekCell c = weekCell(row, cell.size());
    const QPoint o = cell.topLeft();
    const QPixmap image = weekImage(row);
    if (!image.isNull())
        p.drawPixmap(c.image.topLeft() + o, image);
    // The strike-through takes the title's colour.
    p.setFont(HomeCellLayout::titleFont(e.done));
    p.setPen(titleColor(selected));
    p.drawText(c.title.translated(o), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, c.titleText);
    p.setFont(HomeCellLayout::smallFont());
    p.setPen(QMColor::standartTextGrayColor());
    p.drawText(c.detail.translated(o), Qt::AlignLeft | Qt::AlignTop,
               ShownText::cut(e.detail, c.detail.width()));
    p.setPen(HomeRows::dateColor(e.dateStyle));
    p.drawText(c.date.translated(o), Qt::AlignRight | Qt::AlignVCenter, e.dateText);
}
