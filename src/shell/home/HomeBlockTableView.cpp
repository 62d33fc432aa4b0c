/*
 * Shows one block of home rows at its full height and turns clicks and deletions into panels,
 * menus and store changes. setData() takes the rows and lays out their heights, and reloadData()
 * then passes them to the model; refreshData() does both only when something differs. Rows are
 * looked up by index in m_data, so it must match what the model shows. After an edit or a deletion
 * the view asks for a reload and then selects a row again. Selection changes are mirrored into the
 * shared task selection.
 */
#include "shell/home/HomeBlockTableView.h"

#include "model/Functional.h"
#include "model/TaskManager.h"
#include "platform/Alert.h"
#include "platform/NotificationCenter.h"
#include "shell/DataConteiner.h"
#include "shell/main_window/DetailPanelStack.h"
#include "shell/main_window/PanelFactories.h"
#include "shell/main_window/ScreenHost.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"
#include "tasks/table/SelectedTaskController.h"
#include "tasks/table/TaskContextMenu.h"
#include "tasks/table/TaskTableModel.h"
#include "uikit/style/QMAlert.h"

#include <QMouseEvent>
#include <QPointer>
#include <algorithm>

namespace
{
double g_delayScale = 1.0;
}

HomeBlockTableView::HomeBlockTableView(HomeRowDelegate::Table table, QWidget *parent)
    : TableViewExtended(parent), m_model(new TaskTableModel(this)),
      m_delegate(new HomeRowDelegate(table, this))
{
    // As high as its rows: the page scrolls, not the table.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content must stay unscrolled inside the viewport, because rectOfRow() counts from its
    // top without a scroll offset.
    setAutoScroll(false);
    setFocusPolicy(Qt::ClickFocus);
    DataConteiner &icons = DataConteiner::shared();
    m_delegate->setImages(
        {icons.iconOverdue(), icons.iconOverdueDone(), icons.iconTodoAllday(), icons.iconProjectAllday()});
    setItemDelegate(m_delegate);
    setModel(m_model);
    // Connected after setModel(), which gives the view a new selection model; a connection made
    // earlier would listen to the old one.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &HomeBlockTableView::followSelection);
    connect(this, &TableViewExtended::rowDoubleClicked, this, [this] { tableViewDoubleAction(); });
    connect(this, &TableViewExtended::removeRows, this, &HomeBlockTableView::tableViewRemoveRows);
}

HomeBlockTableView::~HomeBlockTableView() = default;

void HomeBlockTableView::setDelayScale(double scale)
{
    g_delayScale = std::max(0.0, scale);
}

double HomeBlockTableView::delay(double seconds)
{
    return seconds * g_delayScale;
}

void HomeBlockTableView::setData(DBWorker::BlockRows data)
{
    // Null becomes an empty list, so the rest of the class can dereference m_data without a check.
    m_data = data ? std::move(data) : std::make_shared<const std::vector<Row>>();
    const std::vector<Row> &rows = *m_data;
    // The model still holds the former rows until reloadData() runs.
    m_rowsMade = false;
    // Running sums with one entry more than there are rows: heights 20, 30 and 20 give 0, 20, 50,
    // 70. Row 1 then starts at 20 and is 50 - 20 = 30 high, and the last entry is the height of
    // the table.
    m_offsets.assign(rows.size() + 1, 0);
    for (size_t i = 0; i < rows.size(); ++i)
        m_offsets[i + 1] = m_offsets[i] + m_delegate->heightOf(rows[i]);
}

void HomeBlockTableView::reloadData()
{
    // A reload starts without selection (nothing is carried over by record).
    clearSelection();
    m_rowsMade = true;
    m_model->setRows(TaskTableRow::fromBlock(*m_data));
    // Called directly too, so the shared selection is brought in line even when clearing had
    // nothing to signal.
    followSelection();
    // The size hint follows the rows, so the surrounding layout has to ask for it again.
    updateGeometry();
}

bool HomeBlockTableView::refreshData(DBWorker::BlockRows data)
{
    const std::vector<Row> &shown = *m_data;
    // The same pointer spares the comparison of contents. Null data counts as a change and empties
    // the table.
    bool same = data && (data == m_data || *data == shown);
    // Equal rows are not enough: a height is read from the record, which may have changed since
    // the layout, so each one is measured again.
    for (size_t i = 0; same && i < shown.size(); ++i)
        same = m_offsets[i + 1] - m_offsets[i] == m_delegate->heightOf(shown[i]);
    if (!same) {
        // From here on "shown" must not be used, as setData() may free the list it refers to.
        setData(std::move(data));
        reloadData();
        return true;
    }
    // Same rows and heights: the selection is dropped as in a reload, and a repaint brings in
    // changed texts. False tells the caller that the layout stands.
    clearSelection();
    viewport()->update();
    return false;
}

int HomeBlockTableView::heightOfRow(int row) const
{
    // As laid out by setData(): a row's height is read from its record once
    // per answer, not at every look (the list asks for every row's).
    return row >= 0 && row < numberOfRows() ? m_offsets[size_t(row) + 1] - m_offsets[size_t(row)] : 0;
}

int HomeBlockTableView::tableHeight() const
{
    // setData() leaves at least one entry, so the list can be empty only before the first data.
    return m_offsets.empty() ? 0 : m_offsets.back();
}

QSize HomeBlockTableView::sizeHint() const
{
    return QSize(200, tableHeight());
}

QRect HomeBlockTableView::rectOfRow(int row) const
{
    if (row < 0 || row >= numberOfRows())
        return QRect();
    // From the heights, so that it holds before the rows are laid out.
    return QRect(viewport()->x(), viewport()->y() + m_offsets[size_t(row)], viewport()->width(),
                 heightOfRow(row));
}

int HomeBlockTableView::rowAtPoint(const QPoint &point) const
{
    // indexAt() expects viewport coordinates, while the point is in those of the table. A point on
    // no row gives -1.
    const QModelIndex index = indexAt(viewport()->mapFrom(this, point));
    return index.isValid() ? index.row() : -1;
}

QRect HomeBlockTableView::cellRectOfRow(int row) const
{
    return row >= 0 && row < numberOfRows() ? m_delegate->cellRect(rectOfRow(row), (*m_data)[size_t(row)])
                                            : QRect();
}

QRect HomeBlockTableView::checkBoxRectOfRow(int row) const
{
    // An empty rectangle means that the row has no check box. Only a task in the overdue table
    // that may be changed has one.
    if (row < 0 || row >= numberOfRows() || m_delegate->table() != HomeRowDelegate::Table::Overdue)
        return QRect();
    const EntityTask *task = HomeRows::task((*m_data)[size_t(row)]);
    if (!task || !HomeRows::allowsContentModifications(task))
        return QRect();
    const QRect cell = cellRectOfRow(row);
    // The left 35 pixels over the full height of the cell, so the area is larger than a small box
    // would need.
    return QRect(cell.x(), cell.y(), 35, cell.height());
}

int HomeBlockTableView::rowOfRecord(const Record *record) const
{
    return m_model->rowOfRecord(record);
}

// ---------------------------------------------------------------- selection

int HomeBlockTableView::selectedRow() const
{
    // The current row counts only while it is selected. With rows 2 and 5 selected and row 3
    // current, because it was just deselected, the last of selectedRows() is taken instead.
    const QModelIndex current = currentIndex();
    if (current.isValid() && selectionModel()->isSelected(current))
        return current.row();
    const QList<int> rows = selectedRows();
    return rows.isEmpty() ? -1 : rows.last();
}

void HomeBlockTableView::selectRowIndexes(const QList<int> &rows, bool byExtendingSelection)
{
    if (!byExtendingSelection) {
        selectRows(rows);
        return;
    }
    for (int row : rows)
        addRowToSelection(row);
    // NoUpdate moves the current row without touching the selection, so selectedRow() then answers
    // with the last row added.
    if (!rows.isEmpty())
        selectionModel()->setCurrentIndex(m_model->index(rows.last(), 0), QItemSelectionModel::NoUpdate);
}

void HomeBlockTableView::deselectAll()
{
    clearSelection();
}

// Passes on only the difference to the last known selection: going from A and B to B and C removes
// A, adds C and leaves B alone. m_selectedTasks holds just this table's share, so tasks that other
// tables added stay selected. Rows without a task are skipped.
void HomeBlockTableView::followSelection()
{
    QList<EntityTask *> tasks;
    for (int row : selectedRows())
        if (EntityTask *t = m_model->taskAt(row))
            tasks.append(t);
    SelectedTaskController &shared = SelectedTaskController::sharedCenter();
    for (EntityTask *t : std::as_const(m_selectedTasks))
        if (!tasks.contains(t))
            shared.removeTask(t);
    for (EntityTask *t : std::as_const(tasks))
        if (!m_selectedTasks.contains(t))
            shared.addTask(t);
    m_selectedTasks = tasks;
}

// ---------------------------------------------------------------- mouse

void HomeBlockTableView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        // The row's menu or alert; the right button selects nothing itself.
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid())
            didRightMouseClickRow(index.row(), event->globalPosition().toPoint());
        event->accept();
        return;
    }
    // The base class changes the selection first, so that tellDidSelect() reports the new one.
    TableViewExtended::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        tellDidSelect();
}

void HomeBlockTableView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click may arrive without its press (a synthesised one): the
    // row it hits becomes the selection first, as the press would make it.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid() && !selectionModel()->isSelected(index)) {
        selectRowIndexes({index.row()}, false);
        tellDidSelect();
    }
    // Comes last, so that whatever the double click sets off finds its row selected.
    TableViewExtended::mouseDoubleClickEvent(event);
}

// ---------------------------------------------------------------- actions

DetailPanelStack *HomeBlockTableView::panelStack() const
{
    ScreenHost *host = ScreenHost::of(this);
    return host ? host->panelStack() : nullptr;
}

// Expects a task or a project, and the task wins when both are given. When no panel comes back,
// the one remembered before is kept.
void HomeBlockTableView::showPanelFor(EntityTask *task, EntityProject *project)
{
    DetailPanel *panel = PanelFactories::showPanel(
        panelStack(), task ? static_cast<Record *>(task) : static_cast<Record *>(project), m_owner);
    if (!panel)
        return;
    if (task)
        m_taskDetailViewController = panel;
    else
        m_projectDetailViewController = panel;
}

void HomeBlockTableView::tableViewDoubleAction()
{
    const int row = selectedRow();
    if (row < 0 || row >= numberOfRows())
        return;
    EntityTask *task = HomeRows::task((*m_data)[size_t(row)]);
    if (!task)
        return;
    // A panel shows a single task, so a larger selection gets an alert instead.
    if (selectedRows().size() > 1) {
        Alert::run(QMAlert::alertSelectOneTask());
        return;
    }
    showPanelFor(task, nullptr);
}

void HomeBlockTableView::didRightMouseClickRow(int row, const QPoint &globalPos)
{
    if (row < 0 || row >= numberOfRows())
        return;
    EntityTask *task = HomeRows::task((*m_data)[size_t(row)]);
    if (!task)
        return;
    // A read-only task gets an alert naming its calendar, and neither a menu nor the selection.
    if (!HomeRows::allowsContentModifications(task)) {
        QMAlert::alertEditingEventWithCalendarTitle(HomeRows::readOnlyCalendarTitle(task), window());
        return;
    }
    selectRowIndexes({row}, false);
    auto *menu = new TaskContextMenu(task, window());
    QPointer<HomeBlockTableView> self(this);
    connect(menu, &TaskContextMenu::didEditTask, this, [self](EntityTask *edited, double delaySeconds) {
        if (self)
            self->didEditTask(edited, delaySeconds);
    });
    menu->popupAt(globalPos);
}

void HomeBlockTableView::didEditTask(EntityTask *task, double delaySeconds)
{
    reloadAndReselect(task, delaySeconds);
}

void HomeBlockTableView::reloadAndReselect(EntityTask *task, double delaySeconds)
{
    QPointer<HomeBlockTableView> self(this);
    // A count and not a flag, since edits can overlap: two edits in a row make it 2, and it is
    // back at 0 only after both reloads.
    ++m_reloadsSoon;
    Functional::performDelayed(
        delay(delaySeconds),
        [self, task] {
            if (!self)
                return;
            --self->m_reloadsSoon;
            self->tellReload();
            // Looked up after the reload, because the edit may have moved the row. The task
            // pointer serves only for this search; a task no longer in the block gives a negative
            // row and nothing is selected.
            const int row = self->rowOfRecord(task);
            if (row >= 0)
                self->selectRowIndexes({row}, false);
        },
        this);
}

bool HomeBlockTableView::collectsForDeletion(const Row &row) const
{
    const EntityTask *t = HomeRows::task(row);
    return t && HomeRows::allowsContentModifications(t);
}

void HomeBlockTableView::tableViewRemoveRows(const QList<int> &rows)
{
    std::vector<Record *> records;
    EntityTask *readOnly = nullptr;
    for (int r : rows) {
        if (r < 0 || r >= numberOfRows())
            continue;
        const Row &row = (*m_data)[size_t(r)];
        if (collectsForDeletion(row)) {
            Record *rec = HomeRows::task(row) ? static_cast<Record *>(HomeRows::task(row))
                                              : static_cast<Record *>(HomeRows::project(row));
            // A record that fills several rows is collected once, so it is not deleted twice.
            if (std::find(records.begin(), records.end(), rec) == records.end())
                records.push_back(rec);
        } else if (EntityTask *t = HomeRows::task(row)) {
            readOnly = t;
        }
    }
    // The alert is for a single read-only row. In a larger selection such rows are left out
    // silently and the others are deleted.
    if (rows.size() == 1 && readOnly)
        QMAlert::alertEditingEventWithCalendarTitle(HomeRows::readOnlyCalendarTitle(readOnly), window());
    if (records.empty() || rows.isEmpty())
        return;
    const int lastIndex = rows.last();
    QPointer<HomeBlockTableView> self(this);
    TaskManager::deleteTasks(records, [self, lastIndex] {
        // Posted before the check on the view, so the other listeners hear of the deletion even
        // when this table is gone.
        NotificationCenter::defaultCenter().post(QStringLiteral("TaskChange"));
        if (!self)
            return;
        self->tellReload();
        Functional::performDelayed(
            delay(0.1),
            [self, lastIndex] {
                // Tested first, because an empty table would make the row below -1.
                if (!self || self->m_data->empty())
                    return;
                // Deleting rows 3 and 4 of five leaves three rows, so the smaller of 4 and 2
                // selects row 2, the new last one. A row that is no record, such as a header, is
                // not selected.
                const int row = std::min(lastIndex, self->numberOfRows() - 1);
                if (HomeRows::isRecord((*self->m_data)[size_t(row)]))
                    self->selectRowIndexes({row}, true);
            },
            self.data());
    });
}

void HomeBlockTableView::dismissDeteilViewController()
{
    // The main view becomes active again only once the last panel has left the stack.
    DetailPanelStack *stack = panelStack();
    if (stack && stack->detailViewControllersArray().empty() && m_mainView)
        m_mainView->setIsActive(true);
}
