/*
 * Builds the main window, a sidebar outline beside a list area, and decides what the list area
 * shows. The central path is a selection change in the outline: open panel edits are finished
 * first, the panels close, and a screen from ListRegistry takes the area with its toolbar in the
 * slot above. The selected item, the list on show and its title are kept as state, so a refused
 * switch can put the old row back. Changes to contact groups and a switch of database reload the
 * model first and then the outline, which is filled from it. Closing the window only hides it.
 */
#include "shell/main_window/MainWindowController.h"
#include "shell/main_window/PanelFactories.h"
#include "shell/menus/MainMenu.h"
#include "shell/search/RightToolbar.h"
#include "tasks/table/SelectedTaskController.h"

#include "model/QMContactGroup.h"
#include "platform/Alert.h"
#include "platform/Delayed.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "shell/app/AppDelegate.h"
#include "shell/app/ShellIcons.h"
#include "shell/app/StoreUndo.h"
#include "shell/main_window/DetailPanel.h"
#include "shell/main_window/ListRegistry.h"
#include "shell/main_window/OutlineViewExtended.h"
#include "shell/main_window/RecordPanel.h"
#include "shell/main_window/SidebarDelegate.h"
#include "shell/main_window/TabsViewController.h"
#include "store/DBWorker.h"
#include "store/EntityCompany.h"
#include "store/EntityContactCategory.h"
#include "store/EntityContactGroup.h"
#include "store/EntityContacts.h"
#include "store/StoreStacks.h"
#include "uikit/chrome/BackgroundViews.h"
#include "uikit/chrome/ButtonHome.h"
#include "uikit/chrome/ChengedToolBar.h"
#include "uikit/chrome/LeftToolbar.h"
#include "uikit/chrome/PendingInput.h"
#include "uikit/chrome/SplitView.h"
#include "uikit/chrome/StandartWindowButtonsView.h"
#include "uikit/fields/SearchBackgraundView.h"
#include "uikit/style/ImageRegistry.h"
#include "uikit/style/QMAlert.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

namespace
{

// Wait in milliseconds before the first row, or the row of a newly saved group, is selected. A
// selection already scheduled keeps the delay it was started with.
int g_selectDelayMs = 300;

// Windows listed here are tracked, not owned: an entry turns null when its window is destroyed.
// The list is shared by all main windows.
std::vector<QPointer<QWidget>> &recordWindows()
{
    static std::vector<QPointer<QWidget>> windows;
    return windows;
}

constexpr int TopBarHeight = 52;
constexpr int ButtonsWidth = 70;

} // namespace

void MainWindowController::setSelectDelay(int milliseconds)
{
    g_selectDelayMs = std::max(0, milliseconds);
}

void MainWindowController::registerRecordWindow(QWidget *window)
{
    auto &windows = recordWindows();
    // Entries of destroyed windows are swept out at each registration, so the list does not grow
    // with every window ever opened.
    std::erase_if(windows, [](const QPointer<QWidget> &w) { return !w; });
    windows.emplace_back(window);
}

bool MainWindowController::settleRecordWindowsBeforeQuit()
{
    // A Save or "Don't Save" closes its window: the ones open now, each once.
    const std::vector<QPointer<QWidget>> windows = recordWindows();
    for (const QPointer<QWidget> &w : windows) {
        // The cast of a null pointer gives null, so a window destroyed while an earlier one was
        // being settled is skipped before isVisible is reached. Hidden windows are not asked, and
        // the first refusal leaves the ones after it unasked.
        auto *pending = dynamic_cast<PendingInput *>(w.data());
        if (pending && w->isVisible() && !pending->settleBeforeQuit())
            return false;
    }
    return true;
}

MainWindowController::MainWindowController(QWidget *parent) : MainWindow(parent)
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Quillmate"));
    // A dark, slightly see-through white 0.2 behind the panes.
    setBackgroundColor(QColor::fromRgbF(0.2f, 0.2f, 0.2f, 0.95f));
    setMinimumSize(900, 560);
    // The size used when restoreFrame finds no valid saved frame or no screen.
    resize(1240, 780);
    restoreFrame();
    ShellIcons::registerAll();

    // The model and its badges come first: this is the first store access.
    m_model.loadContactsGroup();
    m_model.countTasksBadge();

    // Needs the loaded model, as the outline is filled from it while the window is built.
    buildWindow();

    m_badgeTimer.setInterval(60 * 1000);
    connect(&m_badgeTimer, &QTimer::timeout, this, &MainWindowController::countTasksBadge);
    m_badgeTimer.start();

    registerObservers();
    selectFirstRowLater();
    StoreUndoLog::addFollower("sidebar", this,
                              [this](const StoreUndoLog::Replay &replay) { followReplay(replay); });
}

MainWindowController::~MainWindowController()
{
    // An edit still open commits while the window goes down: drop it first.
    m_outline->sidebarDelegate()->renameGroup = nullptr;
    // The outline is a child widget, destroyed by QWidget's destructor after this class's members
    // are gone. A callback or selection signal arriving then would use those members, so every way
    // back into this object is cut here.
    m_outline->sidebarDelegate()->emptyTitle = nullptr;
    m_outline->didMouseClickkedRow = nullptr;
    m_outline->didRemoveRow = nullptr;
    disconnect(m_outline, nullptr, this, nullptr);
    removeNotification();
    delete m_windowNewTask.data();
    if (m_list)
        m_list->clearController();
    if (m_preparedList)
        m_preparedList->clearController();
}

void MainWindowController::buildWindow()
{
    m_split = new SplitView(this);
    m_split->setObjectName(QStringLiteral("splitViewMain"));

    // Left: the sidebar's top bar (window buttons, "Start page") and the outline.
    auto *left = new LeftSplitView;
    left->setObjectName(QStringLiteral("leftSplitView"));
    auto *leftBar = new LeftToolbar(left);
    leftBar->setObjectName(QStringLiteral("leftToolBarMain"));
    auto *buttons = new StandartWindowButtonsView(leftBar);
    buttons->setGeometry(0, 0, ButtonsWidth, TopBarHeight);
    m_startPage = new ButtonHome(leftBar);
    m_startPage->setObjectName(QStringLiteral("startPageButton"));
    m_startPage->setImage(ImageRegistry::pixmap(QStringLiteral("icon-start")));
    m_startPage->setCursor(Qt::PointingHandCursor);
    m_startPage->setToolTip(QMLocalized("Start page"));
    // Centred in the bar: (52 - 24) / 2 = 14, so the button covers 14 to 38 of the 52 pixels.
    // Starting at 75 it leaves 5 pixels after the 70 wide window buttons.
    m_startPage->setGeometry(75, (TopBarHeight - 24) / 2, 120, 24);
    leftBar->setHomeButton(m_startPage);
    connect(m_startPage, &QAbstractButton::clicked, this, &MainWindowController::openWelcomeWindow);

    auto *leftContent = new LeftContentView(left);
    auto *leftLayout = new QVBoxLayout(leftContent);
    leftLayout->setContentsMargins(0, 4, 0, 0);
    m_outline = new OutlineViewExtended(leftContent);
    m_outline->reload(m_model);
    m_outline->didMouseClickkedRow = [this](QTreeWidgetItem *row) { outlineViewDidMouseClickkedRow(row); };
    m_outline->didRemoveRow = [this](QTreeWidgetItem *row) { outlineViewDidRemoveRow(row); };
    m_outline->sidebarDelegate()->renameGroup = [this](EntityContactGroup *g, const QString &t) {
        renameGroup(g, t);
    };
    m_outline->sidebarDelegate()->emptyTitle = [this](EntityContactGroup *g) {
        QPointer<OutlineViewExtended> outline = m_outline;
        // Put off rather than called at once, so that the edit which reported the empty title can
        // end before a new one starts. The outline is tracked because it may be gone by then.
        Delayed::perform(this, 0, [outline, g] {
            if (outline)
                outline->editGroupTitle(g);
        });
    };
    // Connected only after the first reload, so filling the outline cannot count as a choice of
    // row and open a list.
    connect(m_outline, &QTreeWidget::itemSelectionChanged, this,
            &MainWindowController::outlineViewSelectionDidChange);
    leftLayout->addWidget(m_outline);

    // Right: the search bar with the toolbar slot, then the list area.
    auto *right = new RightSplitView;
    right->setObjectName(QStringLiteral("rightSplitView"));
    auto *searchBar = new RightToolbar(right);
    searchBar->setObjectName(QStringLiteral("rightToolBarMain"));
    m_toolbarSlot = new ChengedToolBar(searchBar);
    m_toolbarSlot->setObjectName(QStringLiteral("chengedToolBar"));
    searchBar->setChengedToolBar(m_toolbarSlot);
    m_listArea = new RightContentView(right);
    m_listArea->setObjectName(QStringLiteral("rightContentView"));
    // No layout manages the list area: its resize events come to eventFilter, which fits the list
    // on show to the new size.
    m_listArea->installEventFilter(this);
    m_stack = new DetailPanelStack(m_listArea, this);

    m_split->addSubview(left);
    m_split->addSubview(right);
    // The sidebar keeps its width between 170 and 240; a change of the
    // window's width goes to the list area.
    m_split->setSubviewsResizeMode(PrioritySplitView::ResizeMode::Priority);
    m_split->setMinSize(170, 0);
    m_split->setMaxSize(240, 0);
    m_split->setPriority(1, 1);
    m_split->setPriority(0, 2);
    m_split->setLeftToolBarMain(leftBar);
    m_split->setRightToolBarMain(searchBar);
    m_split->setLeftContentView(leftContent);
    m_split->setRightContentView(m_listArea);
    // Runs whenever the split view resizes its panes. Each pane gives its bar the top 52 pixels
    // and its content the rest, so a pane 780 high leaves 728. The local pointers are captured by
    // value because the callback outlives this function.
    m_split->onSubviewsResized = [=] {
        leftBar->setGeometry(0, 0, left->width(), TopBarHeight);
        leftContent->setGeometry(0, TopBarHeight, left->width(), left->height() - TopBarHeight);
        searchBar->setGeometry(0, 0, right->width(), TopBarHeight);
        m_listArea->setGeometry(0, TopBarHeight, right->width(), right->height() - TopBarHeight);
    };
    setStandartWindowButtonsView(buttons);
    m_split->setGeometry(rect());
    m_split->setSubviewSize(0, 220);
}

// ---------------------------------------------------------------- frame

void MainWindowController::restoreFrame()
{
    const QRect saved = UserDefaults::standard().value(QString::fromLatin1(FrameKey)).toRect();
    if (!saved.isValid())
        return;
    // Null when the saved centre lies on no present screen, for example after a monitor was
    // unplugged; the primary screen is used then.
    const QScreen *screen = QGuiApplication::screenAt(saved.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Kept on the screen: no larger than it, moved back inside it.
    const QRect room = screen->availableGeometry();
    // The minimum size is applied last and so wins over the screen: on a screen 800 wide the frame
    // still becomes 900 wide.
    QRect frame(saved.topLeft(), saved.size().boundedTo(room.size()).expandedTo(minimumSize()));
    // QRect::right is left + width - 1, hence the + 1. On a screen from 0 to 1919 a frame 1240
    // wide may start at 680 at most, so a saved left of 900 moves to 680. The inner max keeps the
    // upper bound from falling below the lower one, which std::clamp does not allow, when the
    // frame is larger than the screen.
    frame.moveLeft(
        std::clamp(frame.left(), room.left(), std::max(room.left(), room.right() - frame.width() + 1)));
    frame.moveTop(
        std::clamp(frame.top(), room.top(), std::max(room.top(), room.bottom() - frame.height() + 1)));
    setGeometry(frame);
}

void MainWindowController::saveFrame()
{
    // The stored frame stays the last normal one, so a window closed while maximized does not come
    // back with the maximized size as its normal size.
    if (windowState() & (Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized))
        return;
    // Geometry set while the window is still being built, or is hidden, does not overwrite the
    // saved frame.
    if (isVisible())
        UserDefaults::standard().setValue(QString::fromLatin1(FrameKey), geometry());
}

void MainWindowController::moveEvent(QMoveEvent *event)
{
    MainWindow::moveEvent(event);
    saveFrame();
}

void MainWindowController::resizeEvent(QResizeEvent *event)
{
    MainWindow::resizeEvent(event);
    saveFrame();
    const int top = MainMenu::topInset(this);
    placeTitleStrip(top);
    // Null until buildWindow has run. Only the top edge moves down: with an inset of 24 and no
    // title strip, a window 780 high gives the split view 756.
    if (m_split)
        m_split->setGeometry(rect().adjusted(0, top + titleStripHeight(), 0, 0));
}

// ---------------------------------------------------------------- sidebar

void MainWindowController::selectFirstRowLater()
{
    m_firstRowPending = true;
    // outlineViewSelectionDidChange clears the flag as soon as any row is selected, which turns
    // this call into nothing. If two calls are waiting, after a database switch for instance, the
    // first one to fire clears the flag for the second.
    Delayed::perform(this, g_selectDelayMs, [this] {
        // A row the user chose meanwhile stays.
        if (!m_firstRowPending)
            return;
        m_firstRowPending = false;
        if (QTreeWidgetItem *first = m_outline->topLevelItem(0)) {
            m_outline->clearSelection();
            m_outline->setCurrentItem(first);
            first->setSelected(true);
        }
    });
}

// Builds the first row's screen hidden while selectFirstRowLater is still waiting, so that
// makeList can hand it over when the row is selected. It does nothing once a row was chosen or a
// list exists.
void MainWindowController::prepareFirstRow()
{
    if (!m_firstRowPending || m_list || m_preparedList)
        return;
    QTreeWidgetItem *first = m_outline->topLevelItem(0);
    if (!first)
        return;
    const SidebarItem item = OutlineViewExtended::sidebarItem(first);
    // makeList recognises a prepared screen by title alone and builds without a group, so only a
    // plain top row with a registered screen can be made ahead.
    if (item.group || !SidebarModel::isTopRow(item.title) || !ListRegistry::contains(item.title))
        return;
    TabsViewController *list = ListRegistry::make(item.title, m_listArea, nullptr, this);
    if (!list)
        return;
    list->hide();
    list->setGeometry(m_listArea->rect());
    m_preparedList = list;
    m_preparedTitle = item.title;
    list->prepareAhead();
}

// Hands over the prepared screen if it was made for this title and still holds; otherwise that
// screen is discarded and a new one built. Either way no prepared screen is left afterwards. The
// result is null when the registry has none.
TabsViewController *MainWindowController::makeList(const QString &title)
{
    if (m_preparedList && m_preparedTitle == title) {
        TabsViewController *prepared = m_preparedList;
        m_preparedList = nullptr;
        m_preparedTitle.clear();
        if (prepared->preparedStillHolds())
            return prepared;
        discardList(prepared);
    }
    dropPreparedList();
    return ListRegistry::make(title, m_listArea, nullptr, this);
}

void MainWindowController::dropPreparedList()
{
    m_preparedTitle.clear();
    if (TabsViewController *prepared = m_preparedList) {
        m_preparedList = nullptr;
        discardList(prepared);
    }
}

void MainWindowController::loadContactsGroup()
{
    m_model.loadContactsGroup();
}

void MainWindowController::countTasksBadge()
{
    m_model.countTasksBadge();
    if (m_outline)
        m_outline->updateBadges(m_model);
}

// Returns whether the row ended up selected. The signal handler runs inside setCurrentItem, so on
// return the panels' edits have been finished or refused and the list has been switched. An
// unknown or unselectable row returns false and changes nothing.
bool MainWindowController::selectSidebarItem(const SidebarItem &item)
{
    QTreeWidgetItem *row = m_outline->itemFor(item);
    if (!row || !(row->flags() & Qt::ItemIsSelectable))
        return false;
    if (QTreeWidgetItem *parentRow = row->parent())
        parentRow->setExpanded(true);
    // This emits a change with an empty selection, which outlineViewSelectionDidChange ignores.
    m_outline->clearSelection();
    // Selects it too; a switch refused by a panel's Done leaves the row on
    // show selected instead.
    m_outline->setCurrentItem(row);
    return row->isSelected();
}

void MainWindowController::changeDataBase()
{
    // The list and panels on show hold the other store's records (or those
    // of the store just replaced): they all go before anything reloads.
    m_stack->removeAllDetail();
    releaseList();
    dropPreparedList();
    // The shared task selection held the other store's records.
    SelectedTaskController::sharedCenter().removeAllTasks();
    // Both may point at a group of the other store. Clearing m_newGroupEntity also calls off a
    // title edit that saveContactGroup has scheduled.
    m_newGroupEntity = nullptr;
    m_selectItem = {};
    // Undo never reaches across a switch.
    StoreUndo::clearAll();
    loadContactsGroup();
    {
        // With the outline's signals blocked, the rebuild cannot open a list in the middle of the
        // switch. The area stays empty until the delayed selection of the first row.
        const QSignalBlocker block(m_outline);
        m_outline->reload(m_model);
        m_outline->clearSelection();
    }
    selectFirstRowLater();
    countTasksBadge();
}

void MainWindowController::outlineViewDidMouseClickkedRow(QTreeWidgetItem *row)
{
    // Only top-level rows fold and unfold here; a row under a section is handled through the
    // selection signal.
    if (!row || row->parent())
        return;
    if (!row->isExpanded()) {
        row->setExpanded(true);
        // Opening a section also selects its first row, and the selection signal then shows that
        // row's list. An empty section just opens.
        if (row->childCount() > 0) {
            m_outline->clearSelection();
            m_outline->setCurrentItem(row->child(0));
            row->child(0)->setSelected(true);
        }
    } else {
        row->setExpanded(false);
    }
    m_outline->viewport()->update();
}

// Copies the holder into a new stored group, then selects its row after the delay and opens the
// title for editing 200 ms later. Returns null, with nothing created, when there is no store.
EntityContactGroup *MainWindowController::saveContactGroup(const QMContactGroup &holder)
{
    ObjectStore *store = StoreStacks::managedObjectContext();
    if (!store)
        return nullptr;
    auto *group = store->create<EntityContactGroup>();
    group->setTitle(holder.title());
    for (EntityContacts *c : holder.contacts())
        if (c)
            group->addContactsObject(c);
    group->setUseGeneralFilter(holder.useGeneralFilter());
    // An unset choice in the holder is stored as false, and an unset criteria below as 0.
    group->setAllCategories(holder.allCategories().value_or(false));
    group->setAllCompanies(holder.allCompanies().value_or(false));
    for (EntityContactCategory *c : holder.categories())
        if (c)
            group->addCategoriesObject(c);
    for (EntityCompany *c : holder.companies())
        if (c)
            group->addCompaniesObject(c);
    group->setCriteria(int(holder.criteria().value_or(0)));
    // Marks the group whose title edit is still to come. A second new group takes its place, and
    // the edit scheduled for the first one is then skipped.
    m_newGroupEntity = group;
    DBWorker::saveContextAndGoOn();
    loadContactsGroup();
    m_outline->reload(m_model);

    Delayed::perform(this, g_selectDelayMs, [this, group] {
        // Looked up by group when the delay is over, not kept from before, since a reload in
        // between may have replaced the rows.
        QTreeWidgetItem *row = m_outline->itemFor({QString(), group});
        // With "Contacts" collapsed the new row is not shown: the selection
        // stays as it is.
        if (!row || group->isDeleted() || !row->parent() || !row->parent()->isExpanded())
            return;
        m_outline->setCurrentItem(row);
        row->setSelected(true);
        Delayed::perform(this, 200, [this, group] {
            // The pointer is compared before the group is used. changeDataBase and the removal of
            // this group set m_newGroupEntity to null, so the group is not touched after either.
            if (m_newGroupEntity != group || group->isDeleted())
                return;
            m_newGroupEntity = nullptr;
            m_outline->editGroupTitle(group);
        });
    });
    return group;
}

void MainWindowController::renameGroup(EntityContactGroup *group, const QString &title)
{
    if (!group || group->isDeleted() || title.isEmpty())
        return;
    group->setTitle(title);
    DBWorker::saveContextAndGoOn();
    loadContactsGroup();
    // The rename ends inside the outline's own editing: rebuild afterwards.
    QPointer<OutlineViewExtended> outline = m_outline;
    Delayed::perform(this, 0, [this, outline] {
        if (outline)
            outline->reload(m_model);
    });
}

void MainWindowController::outlineViewDidRemoveRow(QTreeWidgetItem *row)
{
    // Taken out of the row now, because the reload further down may replace the row while the
    // group is still needed.
    const SidebarItem item = OutlineViewExtended::sidebarItem(row);
    if (!item.group || item.group->isDeleted())
        return;
    const int answer = Alert::run(QMAlert::alertRemoveItem());
    if (answer != Alert::FirstButton)
        return;
    // The people list goes with the group: its panels' edits are stored
    // first, or the group stays.
    const bool peopleShown = m_list && m_listTitle == QLatin1String("People");
    if (peopleShown && !finishPanelEditing())
        return;
    ObjectStore *store = item.group->store();
    if (store)
        store->deleteRecord(item.group);
    DBWorker::saveContextAndGoOn();
    loadContactsGroup();
    if (m_newGroupEntity == item.group)
        m_newGroupEntity = nullptr;
    {
        // The cleared selection must not reach the handler while the list on show still belongs to
        // the state before the removal.
        const QSignalBlocker block(m_outline);
        m_outline->reload(m_model);
        m_outline->clearSelection();
    }
    m_selectItem = {};
    // The people list goes; the list area stays empty until another row.
    if (peopleShown) {
        m_stack->removeAllDetail();
        releaseList();
    }
}

// Brings the sidebar in line after an undo or redo that touched contact groups; other replays are
// ignored. If the selected group is now deleted, People is selected instead. If a group came back
// while nothing is shown or selected, that group is selected.
void MainWindowController::followReplay(const StoreUndoLog::Replay &replay)
{
    EntityContactGroup *back = nullptr;
    bool groups = false;
    for (Record *r : replay.records) {
        if (r->entityIndex() != EntityContactGroup::EntityIndex)
            continue;
        groups = true;
        // The first living group among the records is kept. The cast is valid because entityIndex
        // was compared just above.
        if (!back && !r->isDeleted())
            back = static_cast<EntityContactGroup *>(r);
    }
    if (!groups || !m_outline)
        return;
    loadContactsGroup();
    {
        const QSignalBlocker block(m_outline);
        m_outline->reload(m_model);
    }
    if (m_selectItem.group && m_selectItem.group->isDeleted()) {
        {
            const QSignalBlocker block(m_outline);
            m_outline->clearSelection();
        }
        m_selectItem = {};
        if (m_list && m_listTitle == QLatin1String("People")) {
            m_stack->removeAllDetail();
            releaseList();
        }
        // The group went by Undo (or Redo): the user is back on People,
        // where its filter was made, not on a blank list area.
        selectSidebarItem({QStringLiteral("People")});
        return;
    }
    // This is the state outlineViewDidRemoveRow leaves when the people list was on show, so
    // undoing that removal opens the restored group again. With another list on show the user
    // stays there.
    if (back && !m_list && !m_selectItem.group && m_selectItem.title.isEmpty())
        selectSidebarItem({QString(), back});
}

// ---------------------------------------------------------------- list area

void MainWindowController::outlineViewSelectionDidChange()
{
    const QList<QTreeWidgetItem *> selected = m_outline->selectedItems();
    if (selected.isEmpty())
        return;
    const SidebarItem item = OutlineViewExtended::sidebarItem(selected.first());
    // Any selected row, including the delayed first one, ends the wait for the first row.
    m_firstRowPending = false;
    const QString parent = m_model.parentOf(item);
    const bool people =
        parent == QLatin1String("Contacts") && (item.group || item.title == QLatin1String("People"));
    // Three kinds of row pass: People or a group under Contacts, a top row without a parent, and
    // any other row that has a parent.
    const bool known =
        people || (parent.isEmpty() && SidebarModel::isTopRow(item.title)) || !parent.isEmpty();
    if (!known)
        return; // not a row of ours: the list on show stays
    // Every row closes the panels on show: what they are editing is stored
    // first, or the list on show stays with them.
    if (!finishPanelEditing()) {
        reselectSidebarItem();
        return;
    }
    // Set only after the panels agreed. Until then it names the row on show, which
    // reselectSidebarItem needs after a refusal.
    m_selectItem = item;
    // A screen made ahead for another row is not wanted any more.
    if (people || item.title != m_preparedTitle)
        dropPreparedList();

    if (people) {
        if (!ListRegistry::contains(QStringLiteral("People"))) {
            m_stack->removeAllDetail();
            releaseList();
            m_toolbarSlot->addToolBar(nullptr);
            return;
        }
        // People and every group always get a new list; the one on show is
        // cleared before it goes.
        if (m_list && m_listTitle == QLatin1String("People")) {
            m_stack->removeAllDetail();
            releaseList();
        }
        // Every group's list is titled "People" as well; which group is meant is known from
        // m_selectItem only.
        if (TabsViewController *list =
                ListRegistry::make(QStringLiteral("People"), m_listArea, item.group, this))
            showList(list, QStringLiteral("People"));
        return;
    }

    const QString title = item.title;
    if (!ListRegistry::contains(title)) {
        // A row whose screen is not there yet: what is highlighted is what
        // is shown, so the list area goes empty (no other screen's toolbar).
        m_stack->removeAllDetail();
        releaseList();
        m_toolbarSlot->addToolBar(nullptr);
        return;
    }
    // Choosing the row of the list on show closes its panels and keeps the list itself.
    if (m_list && m_listTitle == title) {
        showList(m_list, title);
        return;
    }
    if (TabsViewController *list = makeList(title))
        showList(list, title);
}

void MainWindowController::reselectSidebarItem()
{
    // Without the block, putting the old row back would run outlineViewSelectionDidChange again
    // and ask the refusing panel a second time.
    const QSignalBlocker block(m_outline);
    m_outline->clearSelection();
    if (QTreeWidgetItem *row = m_selectItem.title.isEmpty() && !m_selectItem.group
                                   ? nullptr
                                   : m_outline->itemFor(m_selectItem)) {
        m_outline->setCurrentItem(row);
        row->setSelected(true);
    }
    m_outline->viewport()->update();
}

void MainWindowController::releaseList()
{
    if (!m_list)
        return;
    TabsViewController *old = m_list;
    // Forgotten before the list is cleared, so that code reached from clearController or a resize
    // finds no list on show.
    m_list = nullptr;
    m_listTitle.clear();
    // The slot shows the list's toolbar without owning it: take it out
    // before the list (which deletes it) goes.
    if (QWidget *toolbar = m_toolbarSlot->toolBar(); toolbar && toolbar == old->toolBarView())
        m_toolbarSlot->addToolBar(nullptr);
    discardList(old);
}

// Takes the list off the list area at once but destroys it only when control is back in the event
// loop, so a call that started in the list itself can still return through it.
void MainWindowController::discardList(TabsViewController *list)
{
    list->clearController();
    list->hide();
    list->setParent(nullptr);
    list->deleteLater();
}

void MainWindowController::detailRemoveAllSubView(TabsViewController *keep)
{
    m_stack->removeAllDetail();
    if (m_list && m_list != keep)
        releaseList();
}

void MainWindowController::showList(TabsViewController *list, const QString &title)
{
    // Passing the list as the one to keep lets the list already on show go through here without
    // being released.
    detailRemoveAllSubView(list);
    m_list = list;
    m_listTitle = title;
    if (list->parentWidget() != m_listArea)
        list->setParent(m_listArea);
    list->setGeometry(m_listArea->rect());
    list->setIsActive(true);
    list->show();
    // Puts the list under its siblings in the list area, so a panel there is not covered by it.
    list->lower();
    // A list without a toolbar leaves the slot alone; releaseList has already taken out the old
    // list's toolbar.
    if (QWidget *toolbar = list->toolBarView())
        addToolBar(toolbar);
}

void MainWindowController::addToolBar(QWidget *toolbar)
{
    m_toolbarSlot->addToolBar(toolbar);
}

// ---------------------------------------------------------------- windows

void MainWindowController::newTask(bool allDay, const QVariantList &period)
{
    NewTaskPresets presets;
    // QList::value gives an invalid variant past the end, so an empty or short period leads to
    // invalid times instead of a failure.
    presets.start = period.value(0).toDateTime();
    presets.due = period.value(1).toDateTime();
    presets.type = allDay ? TaskType::ToDo : TaskType::Appointment;
    PanelFactories::openNewTaskWindow(m_windowNewTask, presets);
}

void MainWindowController::openWelcomeWindow()
{
    AppDelegate *app = AppDelegate::shared();
    // Asked before the welcome window shows: a close kept open leaves
    // everything as it was.
    if (!app || !settleBeforeClose())
        return;
    // Without a welcome window this window stays: the user is never left
    // with no window at all.
    if (!app->startStartWindow())
        return;
    // Ends in closeEvent, which settles once more and then hides the window.
    close();
}

bool MainWindowController::finishPanelEditing()
{
    return RecordPanel::finishEditingIn(m_listArea);
}

bool MainWindowController::settleBeforeClose()
{
    // The panels come first: if one refuses, the record windows are not asked at all.
    return finishPanelEditing() && settleRecordWindowsBeforeQuit();
}

void MainWindowController::registerObservers()
{
    // Registration is repeated at each activation, so the earlier observers go first. Otherwise
    // one notification could be handled several times and save the same group twice.
    removeNotification();
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.observe(QStringLiteral("SaveNewContactGroup"), this, [this](const Notification &n) {
        if (auto *holder = n.objectAs<QMContactGroup>())
            saveContactGroup(*holder);
    });
    center.observe(QStringLiteral("iCloudChange"), this, [this](const Notification &) { countTasksBadge(); });
    center.observe(QStringLiteral("DayCalendarCreateTask"), this,
                   [this](const Notification &n) { newTask(false, n.object.toList()); });
    center.observe(QStringLiteral("AllDayCalendarCreateTask"), this,
                   [this](const Notification &n) { newTask(true, n.object.toList()); });
}

void MainWindowController::removeNotification()
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // These names must match the ones in registerObservers; a name left out would still be
    // observed after the window is closed.
    for (const char *name :
         {"SaveNewContactGroup", "iCloudChange", "DayCalendarCreateTask", "AllDayCalendarCreateTask"})
        center.removeObserver(this, QString::fromLatin1(name));
}

void MainWindowController::closeEvent(QCloseEvent *event)
{
    // Nothing typed goes with the window: the panels' Done and the new-record
    // windows' question first; a refusal or a Cancel keeps it open.
    if (!settleBeforeClose()) {
        event->ignore();
        return;
    }
    // While hidden the window answers no notifications; changeEvent registers the observers again
    // when it becomes active.
    removeNotification();
    for (const QPointer<QWidget> &w : recordWindows())
        if (w && w->isVisible())
            w->close();
    // Closing only hides: the list, the panels and this controller stay.
    hide();
    // An ignored close event keeps Qt from closing the widget itself, and from deleting it if it
    // were set to be deleted on close.
    event->ignore();
}

void MainWindowController::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        registerObservers();
    if (event->type() == QEvent::ActivationChange)
        update();
    MainWindow::changeEvent(event);
}

bool MainWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // Only the list on show follows the area. A prepared one is still hidden and gets its size in
    // showList.
    if (watched == m_listArea && event->type() == QEvent::Resize && m_list)
        m_list->setGeometry(m_listArea->rect());
    return MainWindow::eventFilter(watched, event);
}
