#pragma once


#include "shell/main_window/PanelFactories.h"
#include "shell/main_window/TabsViewController.h"
#include "tasks/TasksTabTopView.h"
#include "tasks/table/TaskContextMenu.h"
#include "tasks/table/TaskTableRow.h"
#include "uikit/controls/QMSegmentView.h"
#include "uikit/controls/ToolBarButton.h"
#include "uikit/controls/ToolBarButtonDelegate.h"
#include "uikit/views/FlippedView.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVariantMap>
#include <functional>
#include <memory>

class DetailPanelStack;
class EntityTask;
class TableViewExtended;
class TaskRowDelegate;
class TaskTableModel;

// The base of every task list screen: the task table on the shared row
// component, the top bar with the filter state and "Clear filter", the
// grouping segment and its stored choice "TaskGrouped", the toolbar with
// "New Task" and "Calendars", opening a task's panel (and narrowing the
// table while panels are open), the context menu, the Delete key and the
// done check box. A list supplies its type, its grouping slot and its rows.
class TabTaskViewController : public TabsViewController, public ToolBarButtonDelegate
{
    Q_OBJECT
public:
    explicit TabTaskViewController(QWidget *parent = nullptr);
    ~TabTaskViewController() override;

    // Registers the seven lists for their sidebar rows.
    static void install();

    // List type: 0 Inbox, 1 Today, 2 Scheduled, 3 Someday, 4 Categories,
    // 5 Delegated, 6 Not Done, 7 Done.
    virtual int type() const = 0;
    // The slot in "TaskGrouped"; -1: the list has no grouping.
    virtual int groupedType() const { return -1; }
    // Fills the rows (the list's query) and reloads the table.
    virtual void reloadData() {}
    // Done and Delegated have neither top bar nor segment.
    virtual bool hasTopBar() const { return true; }

    Kind kind() const override;
    QWidget *toolBarView() override;
    void clearController() override;
    void setRightLayoutMultiplier(double multiplier) override;
    void dismissDeteilViewController() override;
    void selectItem(Record *record) override;
    void buttonAdd(ToolBarButton *button, qint64 addObjectType) override;

    // --- the parts (object names as their outlets)
    TableViewExtended *tableViewTasks() const { return m_table; }
    TaskTableModel *dataSourceTasks() const { return m_model; }
    TaskRowDelegate *rowDelegate() const { return m_delegate; }
    QMSegmentView *tasksGroupedView() const { return m_segment; }
    TasksTabTopView *topView() const { return m_topView; }
    TasksFilter *buttonFilter() const { return m_topView->buttonFilter(); }
    QLabel *labelFilterDescription() const { return m_topView->labelFilterDescription(); }
    FilterButtonCancelView *cancelFilterView() const { return m_topView->cancelFilterView(); }
    ToolBarButton *buttonAddView() const { return m_buttonAdd; }
    ToolBarButton *buttonCalendars() const { return m_buttonCalendars; }
    TaskContextMenu *taskPopupMenu() const { return m_menu; }
    double rightLayoutMultiplier() const { return m_multiplier; }

    // --- filter
    bool isFiltered() const { return m_filterOn; }
    const QVariantMap &filterDictionary() const { return m_filter; }
    // The filter button's reload block: the list's new entry was stored.
    void filterApplied(const QVariantMap &entry);
    // "Clear filter": the stored entry is reset for this list only.
    void filterCleared();
    // The filter's enabled state and label text as the top bar shows them.
    bool filterButtonEnabled() const { return m_filterEnabled; }

    // --- grouping: the segment's index (-1 none, 0 category, 1 project, 2 priority)
    int groupedIndex() const;
    // As a click on a segment item: the same item again clears it.
    void chooseGrouping(int index);

    // --- actions
    void showDetailWithTask(EntityTask *task);
    void tableViewDoubleAction(int row);
    void didRightClickRow(int row, const QPoint &globalPos);
    void removeRows(const QList<int> &rows);
    void didEditTask(EntityTask *task, double delaySeconds);
    // What "New Task" opens with.
    virtual NewTaskPresets newTaskPresets() const;
    QWidget *windowNewTask() const { return m_windowNewTask; }

    // Delays of the follow-ups, scaled (tests shorten them).
    static void setDelayScale(double scale);

    // Shown: observers (once), toolbar, segment, rows.
    void viewWillAppear();
    void viewWillDisappear();

protected:
    // Rows of a groupable list: ungrouped with the filter (then a separator
    // when not empty), or grouped by the segment's choice without it.
    void reloadGroupable(const std::function<std::vector<EntityTask *>(const QVariantMap &)> &plain,
                         const std::function<TaskList(int)> &grouped);
    // Rows of the Inbox: with the filter, then always a separator.
    void reloadWithFilter(const std::function<std::vector<EntityTask *>(const QVariantMap &)> &query);
    // A list change: one model reset; the selection stays with its records.
    void setRows(TaskTableRows rows);
    void updateFilterBar(bool grouped);
    void reloadAndSelect(EntityTask *task, double delaySeconds);
    QVariantMap activeFilter() const { return m_filterOn ? m_filter : QVariantMap(); }

    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // The root view's zone: the screen's own width; the view made active.
    void viewActiveZoneSettings();
    // Places the bars and the table (the table narrowed while panels are open).
    virtual void layoutViews();
    // The toolbar's buttons, left to right.
    virtual QList<ToolBarButton *> toolButtons() const;
    // Store observers while shown (added once).
    virtual void addNotification();
    virtual void removeNotification();
    // What a list keeps when it goes out of sight.
    virtual void viewWillDisappearSteps() {}
    void layoutToolBar();

    TableViewExtended *m_table = nullptr;
    TaskTableModel *m_model = nullptr;

private:
    void buildViews();
    void filterStartSettings();
    void settingsTaskGroupedView();
    bool eventFilter(QObject *watched, QEvent *event) override;

    TaskRowDelegate *m_delegate = nullptr;
    QPointer<TasksTabTopView> m_topView;
    QPointer<QMSegmentView> m_segment;
    std::unique_ptr<FlippedView> m_toolBarView;
    QPointer<ToolBarButton> m_buttonAdd;
    QPointer<ToolBarButton> m_buttonCalendars;
    QPointer<TaskContextMenu> m_menu;
    QPointer<QWidget> m_windowNewTask;
    QVariantMap m_filter;
    bool m_filterOn = false;
    bool m_filterEnabled = true;
    bool m_observing = false;
    bool m_loaded = false;
    double m_multiplier = 1.0;
    // Follows the saves of tasks that add to the list without telling it
    // (the calendar sync's new occurrences, its passes): the rows are then
    // what the sidebar's badge counts. A user's own edit reaches the list
    // as before (its delay, the panel's close).
    class SaveFollower *m_saveFollower = nullptr;
    bool m_tasksToFollow = false;
    // Reloads of its own still to come after their delay (a ticked check
    // box, a menu edit): the row stays as it is drawn until then.
    int m_delayedReloads = 0;
};
