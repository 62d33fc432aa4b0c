#pragma once

#include "shell/home/HomeRows.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "shell/main_window/DetailPanel.h"
class DetailPanelStack;
class EntityProject;
class EntityTask;
class OverdueRow;
#include "shell/main_window/TabsViewController.h"

// The shared base of the dashboard's overdue and week tables: a flat list
// of rows of varying height that never scrolls by itself (the page does),
// with the selection, the opening of a task panel by double click, the
// context menu by right click and the confirmed deletion by the Delete key.
// The rows change only when the owner sets `data` and calls reloadData.
class HomeTableView : public QWidget
{
    Q_OBJECT
public:
    using Row = HomeRows::Row;

    explicit HomeTableView(QWidget *parent = nullptr);
    ~HomeTableView() override;

    // The screen on whose behalf panels open, and its root view.
    void setOwner(TabsViewController *owner) { m_owner = owner; }
    TabsViewController *owner() const { return m_owner; }
    void setMainView(ActivityMouseView *view) { m_mainView = view; }
    ActivityMouseView *mainView() const { return m_mainView; }

    void setData(std::vector<Row> data);
    const std::vector<Row> &data() const { return m_data; }
    // Rebuilds the rows from `data`; the selection is cleared. Only the rows
    // in or near the visible part of the enclosing scroll area have views.
    void reloadData();
    // Makes the views of the rows near the visible part and drops the others
    // (on scrolling, resizing and moving).
    void updateVisibleRows();

    int numberOfRows() const { return int(m_data.size()); }
    virtual int heightOfRow(int row) const = 0;
    // The sum of the heights of all rows; 0 without rows.
    int tableHeight() const;
    // The row under a point of the table; -1 for none.
    int rowAtPoint(const QPoint &point) const;
    QRect rectOfRow(int row) const;
    // The row's view and cell; none while the row is far out of sight.
    OverdueRow *rowView(int row) const;
    QWidget *cellView(int row) const;
    int rowOfView(const OverdueRow *view) const;

    // --- selection
    QList<int> selectedRowIndexes() const;
    // The row selected last; -1 without selection.
    int selectedRow() const { return m_lastSelected; }
    void selectRowIndexes(const QList<int> &rows, bool byExtendingSelection);
    void deselectAll();

    // --- actions
    // Double click: opens the panel of the selected task (or project).
    virtual void tableViewDoubleAction();
    // Right click on a row, at a global position: the read-only alert, or
    // the task's context menu.
    void didRightMouseClickRow(int row, const QPoint &globalPos);
    // Delete key: the selected rows, or a beep without selection.
    void deleteSelectedRows();
    // Confirms and deletes the changeable tasks (and projects, where the
    // table allows) of the rows.
    void removeRows(const QList<int> &rows);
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

protected:
    // The cell of a row (viewForTableColumn).
    virtual QWidget *makeCell(int row) = 0;
    // The left indent of a row's cell; a header or text row's text lines up
    // with the column's title.
    virtual int cellInset(int row) const = 0;
    virtual bool collectsForDeletion(const Row &row) const;
    virtual void tellDidSelect() = 0;
    virtual void tellReload() = 0;
    // Shows the panel of a record in the detail-panel stack: nothing when
    // it is already the top panel, that panel again when it lies deeper,
    // else a new one from `make`.
    void showPanelFor(EntityTask *task, EntityProject *project);
    // After `delay`, re-query through the delegate, then select the task's
    // row alone when it is still listed.
    void reloadAndReselect(EntityTask *task, double delaySeconds);
    int rowOfRecord(const Record *record) const;
    DetailPanelStack *panelStack() const;

    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void showEvent(QShowEvent *event) override;

    QPointer<DetailPanel> m_taskDetailViewController;
    QPointer<DetailPanel> m_projectDetailViewController;

private:
    void layoutRows();
    void applySelection();
    void dropRow(int row);
    OverdueRow *makeRowView(int row);
    // The part of the table to have row views for, in its coordinates.
    QRect wantedRect();

    std::vector<Row> m_data;
    std::vector<int> m_offsets; // top of each row, then the table's height
    QPointer<TabsViewController> m_owner;
    QPointer<ActivityMouseView> m_mainView;
    std::vector<QPointer<OverdueRow>> m_rows; // by row; null while out of sight
    QList<int> m_selected;                    // in the order they were selected
    QList<EntityTask *> m_selectedTasks;      // in the shared task selection
    int m_lastSelected = -1;
    QPointer<QWidget> m_watchedScrollArea;
};
