#pragma once

#include "platform/objectstore/StoreUndoLog.h"

#include "shell/main_window/DetailPanelStack.h"
#include "shell/main_window/ScreenHost.h"
#include "shell/main_window/SidebarModel.h"
#include "shell/main_window/TabsViewController.h"

#include "uikit/chrome/MainWindow.h"
#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QVariantList>

#include <QWidget>
#include <functional>

class DetailPanel;
class EntityContactGroup;
class EntityProject;
class EntityTask;
class OutlineViewExtended;
class QMContactGroup;
class ButtonHome;
class ChengedToolBar;
class RightContentView;
class SplitView;
class QTreeWidgetItem;

// The main window and its controller: the kit's frameless main window with
// the split view, the sidebar on the left and, on the right, the search bar
// with the toolbar slot above the list area, in which one list screen is
// shown at a time with the detail panels over it. Closing it only hides it.
// It is the host of the screens it shows.
class MainWindowController : public MainWindow, public ScreenHost
{
    Q_OBJECT
public:
    explicit MainWindowController(QWidget *parent = nullptr);
    ~MainWindowController() override;

    // --- sidebar
    SidebarModel &sidebarModel() { return m_model; }
    OutlineViewExtended *outlineViewListItem() const { return m_outline; }
    void loadContactsGroup();
    void countTasksBadge();
    // Selects a row as a click would (the search router, the probe); false
    // when the row stays unselected (a panel's Done refused the switch).
    bool selectSidebarItem(const SidebarItem &item);
    SidebarItem selectItem() const { return m_selectItem; }
    // The store was switched: groups, rows and badges again, Home after 0.3 s.
    void changeDataBase();
    // A new contact group from its unsaved holder; selected after 0.3 s and
    // its title put into editing.
    EntityContactGroup *saveContactGroup(const QMContactGroup &holder);
    // A group's rename, bound to the group record.
    void renameGroup(EntityContactGroup *group, const QString &title);
    void outlineViewDidMouseClickkedRow(QTreeWidgetItem *row);
    void outlineViewDidRemoveRow(QTreeWidgetItem *row);
    // An Undo or Redo that brought back or took away contact groups: their
    // rows follow; a group taken away leaves the list area as its delete
    // does, one brought back while nothing is on show is shown again.
    void followReplay(const StoreUndoLog::Replay &replay);

    // --- list area
    void outlineViewSelectionDidChange();
    TabsViewController *listOnShow() const { return m_list; }
    QString listTitle() const { return m_list ? m_listTitle : QString(); }
    RightContentView *rightContentView() const { return m_listArea; }
    ChengedToolBar *toolbarSlot() const { return m_toolbarSlot; }
    // Puts a list's toolbar into the slot, replacing the one there.
    void addToolBar(QWidget *toolbar) override;
    SplitView *splitViewMain() const { return m_split; }
    ButtonHome *startPageButton() const { return m_startPage; }

    // --- detail panels
    DetailPanelStack &detailStack() { return *m_stack; }
    DetailPanelStack *panelStack() override { return m_stack; }
    void showDetail(DetailPanel *panel, ShellController *asking) { m_stack->showDetail(panel, asking); }
    void removeAllDetail() { m_stack->removeAllDetail(); }
    void removeAllDetailFromTasks(const std::vector<EntityTask *> &tasks) override
    {
        m_stack->removeAllDetailFromTasks(tasks);
    }
    void removeAllDetailFromProjects(const std::vector<EntityProject *> &projects)
    {
        m_stack->removeAllDetailFromProjects(projects);
    }
    void setNotActiveLastDeteil() { m_stack->setNotActiveLastDeteil(); }
    void setActiveLastDeteil() { m_stack->setActiveLastDeteil(); }
    // Closes every panel and releases every list screen but `keep`.
    void detailRemoveAllSubView(TabsViewController *keep);

    // --- windows opened from here
    // Opens the new-task window (PanelFactories::newTaskWindow): all-day (a
    // ToDo) or timed (an Appointment), with its start and due dates.
    void newTask(bool allDay, const QVariantList &period) override;
    QWidget *windowNewTask() const { return m_windowNewTask; }
    // New-record windows (new task, project, contact, company, contacts
    // import, attach tasks) register here; closing the main window closes them.
    static void registerRecordWindow(QWidget *window);
    // Before a quit or this window's close, every registered window on
    // screen holding input (PendingInput) asks its close question, oldest
    // first. False at the first that keeps the app running or the window
    // open (its Cancel, or its refused Save).
    static bool settleRecordWindowsBeforeQuit();
    // Shows the welcome window and hides this one (settled first, as a
    // close is).
    void openWelcomeWindow();
    // Before anything but a panel's own Cancel or Escape closes the panels
    // of the list area (another sidebar row, this window's close): Done in
    // every one editing. False at a refusal, told, the panels as they were.
    bool finishPanelEditing();
    // Before this window closes: finishPanelEditing, then the close question
    // of every new-record window holding input. False when the window is to
    // stay open (a refused Done, a Cancel, a refused Save).
    bool settleBeforeClose();

    // Delay before the first row is selected (300 ms).
    static void setSelectDelay(int milliseconds);
    // While the window waits out that delay: the first row's screen is made
    // ahead, hidden, and readies itself (TabsViewController::prepareAhead);
    // the delayed selection shows it instead of making one. Nothing when the
    // selection came already. Another row chosen first, a store switch, or
    // a screen that no longer holds (preparedStillHolds) drops it.
    void prepareFirstRow();
    // The screen made ahead, until it is shown or dropped (for tests).
    TabsViewController *preparedList() const { return m_preparedList; }
    // Registers the observers, exactly once however often it runs.
    void registerObservers();
    void removeNotification();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

public:
    // The window's frame is kept between launches under this key and
    // restored on the screen it was on, clamped to it.
    static constexpr const char *FrameKey = "MainWindowFrame";

private:
    void buildWindow();
    void restoreFrame();
    void saveFrame();
    void selectFirstRowLater();
    // Highlights the row of the list on show again (a refused switch).
    void reselectSidebarItem();
    void showList(TabsViewController *list, const QString &title);
    void releaseList();
    // The screen made ahead for the title when it still holds, else a new one.
    TabsViewController *makeList(const QString &title);
    void dropPreparedList();
    static void discardList(TabsViewController *list);

    SidebarModel m_model;
    SidebarItem m_selectItem;
    OutlineViewExtended *m_outline = nullptr;
    SplitView *m_split = nullptr;
    RightContentView *m_listArea = nullptr;
    ChengedToolBar *m_toolbarSlot = nullptr;
    ButtonHome *m_startPage = nullptr;
    DetailPanelStack *m_stack = nullptr;
    QPointer<TabsViewController> m_list;
    QString m_listTitle;
    QPointer<TabsViewController> m_preparedList;
    QString m_preparedTitle;
    // The delayed selection of the first row is still to come.
    bool m_firstRowPending = false;
    QPointer<QWidget> m_windowNewTask;
    EntityContactGroup *m_newGroupEntity = nullptr;
    QTimer m_badgeTimer;
};
