#pragma once

#include "shell/home/HomeRowDelegate.h"
#include "shell/home/HomeRows.h"
#include "shell/main_window/DetailPanel.h"
#include "shell/main_window/TabsViewController.h"
#include "uikit/views/TableViewExtended.h"

#include <QList>
#include <QPointer>
#include <vector>

class DetailPanelStack;
class EntityProject;
class EntityTask;
class TaskTableModel;

// The shared base of the dashboard's overdue and week tables: a task table
// (TableViewExtended over a TaskTableModel of the store's block rows, drawn
// by a HomeRowDelegate) as high as all its rows, so that the page scrolls
// and not the table. It keeps the shared task selection in step with its
// selected task rows, opens a task panel by double click, the task context
// menu by right click and deletes after confirmation by the Delete key. The
// rows change only when the owner sets `data` and calls reloadData.
class HomeBlockTableView : public TableViewExtended
{
    Q_OBJECT
public:
    using Row = HomeRows::Row;

    HomeBlockTableView(HomeRowDelegate::Table table, QWidget *parent = nullptr);
    ~HomeBlockTableView() override;

    // The screen on whose behalf panels open, and its root view.
    void setOwner(TabsViewController *owner) { m_owner = owner; }
    TabsViewController *owner() const { return m_owner; }
    void setMainView(ActivityMouseView *view) { m_mainView = view; }
    ActivityMouseView *mainView() const { return m_mainView; }

    // The rows are the block's answer, shared with it (never copied).
    void setData(DBWorker::BlockRows data);
    const std::vector<Row> &data() const { return *m_data; }
    // Puts `data` into the model (one reset); the selection is cleared.
    void reloadData();
    // Whether the model holds the rows of `data` (reloadData since setData).
    bool rowsMade() const { return m_rowsMade; }
    // Shows data after a change elsewhere: a full reload when its rows or
    // their heights differ from the shown ones (true), else the selection is
    // dropped as a reload drops it and only the visible rows are painted
    // again, their texts read afresh (false).
    bool refreshData(DBWorker::BlockRows data);

    TaskTableModel *dataSource() const { return m_model; }
    HomeRowDelegate *rowDelegate() const { return m_delegate; }

    int numberOfRows() const { return int(m_data->size()); }
    // The row's height as laid out for the rows shown (see setData()).
    int heightOfRow(int row) const;
    // The sum of the heights of all rows; 0 without rows.
    int tableHeight() const;
    // The row under a point of the table; -1 for none.
    int rowAtPoint(const QPoint &point) const;
    QRect rectOfRow(int row) const;
    // The cell of a row (the row less its indent) and, for an overdue
    // task, its check box, in the table's coordinates.
    QRect cellRectOfRow(int row) const;
    QRect checkBoxRectOfRow(int row) const;

    // --- selection
    QList<int> selectedRowIndexes() const { return selectedRows(); }
    // The row selected last (the current one); -1 without selection.
    int selectedRow() const;
    void selectRowIndexes(const QList<int> &rows, bool byExtendingSelection);
    void deselectAll();

    // --- actions
    // Double click: opens the panel of the selected task (or project).
    virtual void tableViewDoubleAction();
    // Right click on a row, at a global position: the read-only alert, or
    // the task's context menu.
    void didRightMouseClickRow(int row, const QPoint &globalPos);
    // Confirms and deletes the changeable tasks (and projects, where the
    // table allows) of the rows.
    void tableViewRemoveRows(const QList<int> &rows);
    // After the context menu changed a task.
    virtual void didEditTask(EntityTask *task, double delaySeconds);
    // A task panel opened from here has closed.
    void dismissDeteilViewController();

    // The last panels this table made.
    DetailPanel *taskDetailViewController() const { return m_taskDetailViewController; }

    // The delays of the table's follow-ups, in seconds (0.1 after a
    // deletion, 1.0 after a check-box click); tests shorten them.
    static void setDelayScale(double scale);
    static double delay(double seconds);

    QSize sizeHint() const override;
    // A re-query after an edit's delay is waiting (reloadAndReselect): the
    // edited row keeps its new look until then.
    bool reloadsSoon() const { return m_reloadsSoon > 0; }

protected:
    virtual bool collectsForDeletion(const Row &row) const;
    virtual void tellDidSelect() = 0;
    virtual void tellReload() = 0;
    // Shows the panel of a record in the detail-panel stack: nothing when
    // it is already the top panel, that panel again when it lies deeper,
    // else a new one.
    void showPanelFor(EntityTask *task, EntityProject *project);
    // After `delay`, re-query through the delegate, then select the task's
    // row alone when it is still listed.
    void reloadAndReselect(EntityTask *task, double delaySeconds);
    int rowOfRecord(const Record *record) const;
    DetailPanelStack *panelStack() const;

    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

    QPointer<DetailPanel> m_taskDetailViewController;
    QPointer<DetailPanel> m_projectDetailViewController;

private:
    // The shared task selection follows the selected task rows.
    void followSelection();

    DBWorker::BlockRows m_data = std::make_shared<const std::vector<Row>>();
    int m_reloadsSoon = 0;
    bool m_rowsMade = true;
    std::vector<int> m_offsets; // the top of each row, then the table's height
    TaskTableModel *m_model;
    HomeRowDelegate *m_delegate;
    QPointer<TabsViewController> m_owner;
    QPointer<ActivityMouseView> m_mainView;
    QList<EntityTask *> m_selectedTasks; // in the shared task selection
};
