/*
 * Shows a list of home rows of varying height, making widgets only for rows near the visible part
 * of the enclosing scroll area. Data passes through setData, which computes row offsets, and then
 * reloadData, which drops the old widgets, clears the selection and builds the near rows.
 * Scrolling, moving, resizing and showing the table all lead back to updateVisibleRows. Selection
 * is held as row indexes, so it does not depend on a widget existing, and changes to it are passed
 * on to a shared task selection. Edits and deletions ask for a reload through tellReload, then
 * select by record or by clamped index.
 */
#include "shell/home/HomeTableView.h"

#include "model/Functional.h"
#include "model/TaskManager.h"
#include "platform/Alert.h"
#include "platform/NotificationCenter.h"
#include "shell/app/AppDelegate.h"
#include "shell/home/HomeTableHooks.h"
#include "shell/home/OverdueRow.h"
#include "shell/main_window/DetailPanel.h"
#include "shell/main_window/DetailPanelStack.h"
#include "shell/main_window/MainWindowController.h"
#include "shell/main_window/PanelFactories.h"
#include "shell/main_window/TabsViewController.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"
#include "uikit/style/QMAlert.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>

namespace
{
// One factor for the delays of every table, applied in delay().
double g_delayScale = 1.0;
}

HomeTableView::HomeTableView(QWidget *parent) : QWidget(parent)
{
    // Key presses reach the table only while it has focus, which a click gives it but the Tab key
    // does not.
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_StyledBackground, false);
}

HomeTableView::~HomeTableView() = default;

void HomeTableView::setDelayScale(double scale)
{
    // Negative factors become 0, which turns every delay into none. With 0.5, a delay of 0.1
    // seconds becomes 0.05.
    g_delayScale = std::max(0.0, scale);
}

double HomeTableView::delay(double seconds)
{
    return seconds * g_delayScale;
}

// Replaces the rows' data and their offsets but leaves the widgets and the selection alone, so
// reloadData has to follow before the new rows show.
void HomeTableView::setData(std::vector<Row> data)
{
    m_data = std::move(data);
    // One entry more than there are rows: entry i is the top of row i and the last entry is the
    // total height. Rows of 30 and 50 pixels give 0, 30, 80.
    m_offsets.assign(m_data.size() + 1, 0);
    for (int i = 0; i < numberOfRows(); ++i)
        m_offsets[size_t(i) + 1] = m_offsets[size_t(i)] + heightOfRow(i);
}

void HomeTableView::reloadData()
{
    // Offsets that do not match the data are computed again first, since placing the rows below
    // reads them.
    if (m_offsets.size() != m_data.size() + 1)
        setData(std::move(m_data));
    // The old rows may be in the middle of handling a click of theirs (a
    // check box): they go once control is back in the event loop.
    for (int i = 0; i < int(m_rows.size()); ++i)
        dropRow(i);
    // The slots must match the data in number before updateVisibleRows runs, as it returns early
    // otherwise. The selection is cleared before the new widgets are made, so none of them is
    // marked by an index that belonged to the old data.
    m_rows.assign(m_data.size(), nullptr);
    deselectAll();
    updateVisibleRows();
    updateGeometry();
}

// Needs valid offsets and a valid index. The selected state is set here as well as in
// applySelection, because a row scrolled out of reach loses its widget and gets a new one on its
// return.
OverdueRow *HomeTableView::makeRowView(int i)
{
    auto *row = new OverdueRow(this);
    row->setObjectName(QStringLiteral("row%1").arg(i));
    row->setEnabledSelect(HomeRows::isRecord(m_data[size_t(i)]));
    row->setGeometry(0, m_offsets[size_t(i)], width(), heightOfRow(i));
    row->setCell(makeCell(i), cellInset(i));
    row->setSelected(m_selected.contains(i));
    row->show();
    return row;
}

// Hides the widget at once, so it cannot cover its replacement, and empties the slot before the
// deferred deletion. An index out of range or an empty slot is ignored.
void HomeTableView::dropRow(int i)
{
    if (i < 0 || i >= int(m_rows.size()) || !m_rows[size_t(i)])
        return;
    m_rows[size_t(i)]->hide();
    m_rows[size_t(i)]->deleteLater();
    m_rows[size_t(i)] = nullptr;
}

// The part of the table, in its own coordinates, whose rows should have widgets. Without an
// enclosing scroll area that is the whole table.
QRect HomeTableView::wantedRect()
{
    // The enclosing scroll area's visible part, a screen's height either side.
    QAbstractScrollArea *area = nullptr;
    for (QWidget *w = parentWidget(); w && !area; w = w->parentWidget())
        area = qobject_cast<QAbstractScrollArea *>(w);
    if (!area)
        return rect();
    // Connected once for each scroll area met, so that scrolling updates the rows even though this
    // is called on every update.
    if (m_watchedScrollArea != area) {
        m_watchedScrollArea = area;
        connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &HomeTableView::updateVisibleRows,
                Qt::UniqueConnection);
    }
    QWidget *viewport = area->viewport();
    const QRect visible(mapFrom(viewport, QPoint(0, 0)), viewport->size());
    // At least 300 pixels. A viewport 500 high showing 1000 to 1500 of the table wants about 500
    // to 2000, while one 200 high still gets 300 on either side.
    const int margin = std::max(300, viewport->height());
    return visible.adjusted(0, -margin, 0, margin);
}

void HomeTableView::updateVisibleRows()
{
    // Between setData and reloadData the slots may not match the data; nothing is built until they
    // do.
    if (m_rows.size() != m_data.size())
        return;
    const QRect wanted = wantedRect();
    for (int i = 0; i < numberOfRows(); ++i) {
        // A row counts as near when any part of it overlaps the wanted band, so a row cut by the
        // band's edge keeps its widget.
        const bool near = m_offsets[size_t(i) + 1] > wanted.top() && m_offsets[size_t(i)] < wanted.bottom();
        if (near && !m_rows[size_t(i)])
            m_rows[size_t(i)] = makeRowView(i);
        else if (!near && m_rows[size_t(i)])
            dropRow(i);
    }
}

void HomeTableView::layoutRows()
{
    for (int i = 0; i < int(m_rows.size()); ++i)
        if (m_rows[size_t(i)])
            m_rows[size_t(i)]->setGeometry(0, m_offsets[size_t(i)], width(), heightOfRow(i));
}

void HomeTableView::resizeEvent(QResizeEvent *)
{
    // Existing rows take the new width first; a changed size can then bring further rows into
    // reach.
    layoutRows();
    updateVisibleRows();
}

void HomeTableView::moveEvent(QMoveEvent *)
{
    updateVisibleRows();
}

void HomeTableView::showEvent(QShowEvent *)
{
    updateVisibleRows();
}

QSize HomeTableView::sizeHint() const
{
    return QSize(200, tableHeight());
}

// The last offset when the offsets match the data, otherwise the sum of the row heights, so the
// height can be asked for before the offsets are made.
int HomeTableView::tableHeight() const
{
    if (m_offsets.size() == m_data.size() + 1)
        return m_offsets.back();
    int h = 0;
    for (int i = 0; i < numberOfRows(); ++i)
        h += heightOfRow(i);
    return h;
}

QRect HomeTableView::rectOfRow(int row) const
{
    if (row < 0 || row >= numberOfRows() || m_offsets.size() != m_data.size() + 1)
        return QRect();
    return QRect(0, m_offsets[size_t(row)], width(), heightOfRow(row));
}

// Answers from the offsets, so it also works for rows without a widget. Returns -1 beside or below
// the rows.
int HomeTableView::rowAtPoint(const QPoint &point) const
{
    if (point.x() < 0 || point.x() >= width() || point.y() < 0 || m_offsets.size() != m_data.size() + 1)
        return -1;
    // The first row whose bottom lies below the point.
    const auto it = std::upper_bound(m_offsets.begin() + 1, m_offsets.end(), point.y());
    return it == m_offsets.end() ? -1 : int(it - m_offsets.begin()) - 1;
}

// Null for a valid row too when it lies too far from the visible part to have a widget.
OverdueRow *HomeTableView::rowView(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)].data() : nullptr;
}

QWidget *HomeTableView::cellView(int row) const
{
    OverdueRow *r = rowView(row);
    return r ? r->cell() : nullptr;
}

int HomeTableView::rowOfView(const OverdueRow *view) const
{
    for (int i = 0; view && i < int(m_rows.size()); ++i)
        if (m_rows[size_t(i)] == view)
            return i;
    return -1;
}

// Compares pointers only and returns the first match when a record fills several rows.
int HomeTableView::rowOfRecord(const Record *record) const
{
    if (!record)
        return -1;
    for (int i = 0; i < numberOfRows(); ++i) {
        const Row &r = m_data[size_t(i)];
        if (HomeRows::task(r) == record || HomeRows::project(r) == record)
            return i;
    }
    return -1;
}

// ---------------------------------------------------------------- selection

QList<int> HomeTableView::selectedRowIndexes() const
{
    // m_selected keeps the order in which rows were selected, so the sorting is done on a copy.
    QList<int> rows = m_selected;
    std::sort(rows.begin(), rows.end());
    return rows;
}

void HomeTableView::selectRowIndexes(const QList<int> &rows, bool byExtendingSelection)
{
    if (!byExtendingSelection)
        m_selected.clear();
    for (int r : rows)
        if (r >= 0 && r < numberOfRows()) {
            // A row selected again moves to the end, since the last entry becomes the starting
            // point for Shift clicks and the arrow keys. Indexes out of range are skipped.
            m_selected.removeAll(r);
            m_selected.append(r);
        }
    m_lastSelected = m_selected.isEmpty() ? -1 : m_selected.last();
    applySelection();
}

void HomeTableView::deselectAll()
{
    m_selected.clear();
    m_lastSelected = -1;
    applySelection();
}

// Brings the row widgets and the shared task selection in line with m_selected. Every change of
// m_selected has to end here.
void HomeTableView::applySelection()
{
    for (int i = 0; i < int(m_rows.size()); ++i)
        if (m_rows[size_t(i)])
            m_rows[size_t(i)]->setSelected(m_selected.contains(i));
    // The shared task selection follows the selected task rows, shown or not.
    QList<EntityTask *> tasks;
    for (int r : m_selected)
        if (r < numberOfRows())
            if (EntityTask *t = HomeRows::task(m_data[size_t(r)]))
                tasks.append(t);
    // Only the differences from the last call are passed on: tasks no longer selected are removed,
    // then new ones added. Going from A and B to B and C removes A, adds C and leaves B untouched.
    for (EntityTask *t : std::as_const(m_selectedTasks))
        if (!tasks.contains(t) && HomeTableHooks::removeSelectedTask)
            HomeTableHooks::removeSelectedTask(t);
    for (EntityTask *t : std::as_const(tasks))
        if (!m_selectedTasks.contains(t) && HomeTableHooks::addSelectedTask)
            HomeTableHooks::addSelectedTask(t);
    m_selectedTasks = tasks;
}

// ---------------------------------------------------------------- mouse and keys

void HomeTableView::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const int row = rowAtPoint(pos);
    if (event->button() == Qt::RightButton) {
        if (row >= 0)
            didRightMouseClickRow(row, event->globalPosition().toPoint());
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    if (row >= 0) {
        if (event->modifiers() & Qt::ControlModifier) {
            if (m_selected.contains(row)) {
                m_selected.removeAll(row);
                // Taking a row out hands the starting point to the most recently selected row that
                // remains.
                m_lastSelected = m_selected.isEmpty() ? -1 : m_selected.last();
                applySelection();
            } else {
                selectRowIndexes({row}, true);
            }
        } else if ((event->modifiers() & Qt::ShiftModifier) && m_lastSelected >= 0) {
            // The clicked row is appended last so that it becomes the next starting point. With
            // row 2 last selected, a Shift click on row 5 adds 2, 3, 4 and then 5, and rows
            // selected earlier stay selected.
            QList<int> range;
            const int from = std::min(m_lastSelected, row), to = std::max(m_lastSelected, row);
            for (int i = from; i <= to; ++i)
                if (i != row)
                    range.append(i);
            range.append(row);
            selectRowIndexes(range, true);
        } else {
            selectRowIndexes({row}, false);
        }
    } else {
        deselectAll();
    }
    event->accept();
    tellDidSelect();
}

void HomeTableView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    event->accept();
    // The double click's second press arrives as this event: a row it hits
    // that is not selected yet becomes the selection, as a press would make it.
    const int row = rowAtPoint(event->position().toPoint());
    if (row >= 0 && !m_selected.contains(row)) {
        selectRowIndexes({row}, false);
        tellDidSelect();
    }
    tableViewDoubleAction();
}

void HomeTableView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        event->accept();
        deleteSelectedRows();
        return;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        if (!numberOfRows())
            break;
        const int step = event->key() == Qt::Key_Up ? -1 : 1;
        // With nothing selected, Down starts before the first row and lands on it, and Up starts
        // past the end and lands on the last. The clamp keeps the selection in place at either
        // end.
        const int from = m_lastSelected >= 0 ? m_lastSelected : (step > 0 ? -1 : numberOfRows());
        const int to = std::clamp(from + step, 0, numberOfRows() - 1);
        selectRowIndexes({to}, false);
        event->accept();
        return;
    }
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------- actions

DetailPanelStack *HomeTableView::panelStack() const
{
    // A stack given through the hook takes precedence over the main window's. The result is null
    // when there is no application delegate or main window.
    if (HomeTableHooks::detailStack)
        return HomeTableHooks::detailStack();
    AppDelegate *app = AppDelegate::shared();
    MainWindowController *main = app ? app->mainWindow() : nullptr;
    return main ? &main->detailStack() : nullptr;
}

void HomeTableView::showPanelFor(EntityTask *task, EntityProject *project)
{
    DetailPanel *panel = PanelFactories::showPanel(panelStack(), task, project, m_owner);
    // Without a new panel, the one remembered before stays as it is.
    if (!panel)
        return;
    if (task)
        m_taskDetailViewController = panel;
    else
        m_projectDetailViewController = panel;
}

void HomeTableView::tableViewDoubleAction()
{
    const int row = selectedRow();
    if (row < 0 || row >= numberOfRows())
        return;
    EntityTask *task = HomeRows::task(m_data[size_t(row)]);
    if (!task)
        return;
    // Details open for one task at a time, so a larger selection gets an alert instead of a panel.
    if (m_selected.size() > 1) {
        Alert::run(QMAlert::alertSelectOneTask());
        return;
    }
    showPanelFor(task, nullptr);
}

void HomeTableView::didRightMouseClickRow(int row, const QPoint &globalPos)
{
    if (row < 0 || row >= numberOfRows())
        return;
    EntityTask *task = HomeRows::task(m_data[size_t(row)]);
    if (!task)
        return;
    // A task that may not be changed gets an alert naming its calendar, and the selection stays as
    // it was.
    if (!HomeRows::allowsContentModifications(task)) {
        QMAlert::alertEditingEventWithCalendarTitle(HomeRows::readOnlyCalendarTitle(task), window());
        return;
    }
    selectRowIndexes({row}, false);
    if (!HomeTableHooks::taskMenu)
        return;
    // The menu's callback can arrive after the table is gone, so it holds a guarded pointer.
    QPointer<HomeTableView> self(this);
    HomeTableHooks::taskMenu(task, cellView(row), globalPos, [self](EntityTask *edited, double delaySeconds) {
        if (self)
            self->didEditTask(edited, delaySeconds);
    });
}

void HomeTableView::didEditTask(EntityTask *task, double delaySeconds)
{
    reloadAndReselect(task, delaySeconds);
}

void HomeTableView::reloadAndReselect(EntityTask *task, double delaySeconds)
{
    QPointer<HomeTableView> self(this);
    Functional::performDelayed(
        delay(delaySeconds),
        [self, task] {
            if (!self)
                return;
            self->tellReload();
            // Looked up only after the reload was asked for, because an edit can move the task to
            // another row. A task no longer listed selects nothing.
            const int row = self->rowOfRecord(task);
            if (row >= 0)
                self->selectRowIndexes({row}, false);
        },
        this);
}

void HomeTableView::deleteSelectedRows()
{
    const QList<int> rows = selectedRowIndexes();
    if (rows.isEmpty()) {
        QApplication::beep();
        return;
    }
    removeRows(rows);
}

// Decides which rows removeRows may delete; here, only rows holding a task that allows changes.
bool HomeTableView::collectsForDeletion(const Row &row) const
{
    const EntityTask *t = HomeRows::task(row);
    return t && HomeRows::allowsContentModifications(t);
}

void HomeTableView::removeRows(const QList<int> &rows)
{
    std::vector<Record *> records;
    EntityTask *readOnly = nullptr;
    for (int r : rows) {
        if (r < 0 || r >= numberOfRows())
            continue;
        const Row &row = m_data[size_t(r)];
        if (collectsForDeletion(row)) {
            Record *rec = HomeRows::task(row) ? static_cast<Record *>(HomeRows::task(row))
                                              : static_cast<Record *>(HomeRows::project(row));
            // A record that fills several selected rows is handed over for deletion once.
            if (std::find(records.begin(), records.end(), rec) == records.end())
                records.push_back(rec);
        } else if (EntityTask *t = HomeRows::task(row)) {
            readOnly = t;
        }
    }
    // Only a single selected row brings up the read-only alert. In a larger selection such tasks
    // are passed over and the rest are deleted.
    if (rows.size() == 1 && readOnly)
        QMAlert::alertEditingEventWithCalendarTitle(HomeRows::readOnlyCalendarTitle(readOnly), window());
    if (records.empty() || rows.isEmpty())
        return;
    // deleteSelectedRows passes sorted indexes, so this is the lowest selected row on the page.
    const int lastIndex = rows.last();
    QPointer<HomeTableView> self(this);
    TaskManager::deleteTasks(records, [self, lastIndex] {
        // Posted even if the table has gone meanwhile, since others may follow task changes. The
        // table is checked afterwards because an observer could also have removed it.
        NotificationCenter::defaultCenter().post(QStringLiteral("TaskChange"));
        if (!self)
            return;
        self->tellReload();
        Functional::performDelayed(
            delay(0.1),
            [self, lastIndex] {
                if (!self || self->m_data.empty())
                    return;
                // Selects what now stands at the old place, or the last row. Deleting rows 4 and 5
                // of six leaves four, so min(5, 3) selects row 3. A row that is not a record is
                // left unselected.
                const int row = std::min(lastIndex, self->numberOfRows() - 1);
                if (HomeRows::isRecord(self->m_data[size_t(row)]))
                    self->selectRowIndexes({row}, true);
            },
            self.data());
    });
}

void HomeTableView::dismissDeteilViewController()
{
    DetailPanelStack *stack = panelStack();
    // The main view becomes active again only once no detail panel is left in the stack.
    if (stack && stack->detailViewControllersArray().empty() && m_mainView)
        m_mainView->setIsActive(true);
}
