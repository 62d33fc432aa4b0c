/*
 * Runs a record list screen: a table on the left, the panel of the selected record on the right
 * and a toolbar widget lent to the host window. An appearance or a notification reloads the rows,
 * a change of the table's selection opens a panel, and a deletion stores pending edits, closes
 * panels, removes records and reloads. m_reloading is the shared guard: while it is set, selection
 * changes made by the code itself open nothing. m_panel and m_shownRecord describe the right area
 * and are cleared together. Before one panel replaces another, finishPanelEditing() must succeed,
 * and it may itself reload the list.
 */
#include "shell/lists/ListTab.h"

#include "platform/Alert.h"
#include "platform/NotificationCenter.h"
#include "shell/main_window/DetailPanel.h"
#include "shell/main_window/DetailPanelStack.h"
#include "shell/main_window/RecordPanel.h"
#include "store/DBWorker.h"
#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/EntityNote.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"
#include "store/ReleasedPhotos.h"
#include "uikit/controls/ToolBarButton.h"
#include "uikit/style/QMAlert.h"
#include "uikit/views/FlippedView.h"
#include "uikit/views/InfoView.h"
#include "uikit/views/TableViewExtended.h"

#include <QAbstractItemDelegate>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QSet>
#include <algorithm>

namespace
{
constexpr int kTableLeft = 15;
constexpr int kPanelBottomGap = 10;

void setBackground(QWidget *view)
{
    view->setAutoFillBackground(true);
    QPalette pal = view->palette();
    pal.setColor(QPalette::Window, QColor(251, 251, 251));
    view->setPalette(pal);
}

// A panel that shows no record never matches, so a null does not reach the set lookup.
bool showsOneOf(const DetailPanel *panel, const QSet<const Record *> &records)
{
    const Record *shown = panel->shownRecord();
    return shown && records.contains(shown);
}
} // namespace

ListTab::ListTab(QWidget *parent) : TabsViewController(parent)
{
    setBackground(this);
    m_topView = new FlippedView(this);
    m_topView->setObjectName(QStringLiteral("topView"));
    m_topView->hide();
    m_leftView = new InfoView(this);
    m_leftView->setObjectName(QStringLiteral("leftView"));
    m_table = new TableViewExtended(m_leftView);
    m_table->setObjectName(QStringLiteral("tableView"));
    // The view may take the size of one item for the rest, so the delegate has to give rows of
    // equal height.
    m_table->setUniformItemSizes(true);
    m_rightView = new FlippedView(this);
    m_rightView->setObjectName(QStringLiteral("rightView"));
    setBackground(m_rightView);
    connect(m_table, &TableViewExtended::removeRows, this, &ListTab::removeRows);

    // It has no parent here: the tab owns it through the unique_ptr and hands the host a plain
    // pointer at each appearance.
    m_toolBarView = std::make_unique<FlippedView>();
    m_toolBarView->setObjectName(QStringLiteral("listToolBarView"));
}

ListTab::~ListTab()
{
    // Observing ends first, so no notice can start a reload while the tab is being taken down.
    removeNotifications();
    dropPanel();
}

void ListTab::setListModel(QAbstractItemModel *model, QAbstractItemDelegate *cells)
{
    // setModel() gives the view a new selection model, so the connection below has to come after
    // it.
    m_table->setModel(model);
    m_table->setItemDelegate(cells);
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ListTab::selectionChanged);
}

QWidget *ListTab::toolBarView()
{
    return m_toolBarView.get();
}

std::vector<Record *> ListTab::selectedRecords() const
{
    // Rows without a record are skipped, so the result can be shorter than the selection.
    std::vector<Record *> out;
    for (int row : m_table->selectedRows())
        if (Record *r = listedRecord(row))
            out.push_back(r);
    return out;
}

ToolBarButton *ListTab::addToolBarButton(const QString &objectName, qint64 actionType, bool dropDown)
{
    auto *button = new ToolBarButton(m_toolBarView.get());
    button->setObjectName(objectName);
    button->setActionType(actionType);
    if (!dropDown)
        button->setDrawingPopupSection(false);
    button->sizeToFit();
    m_toolBarButtons.emplace_back(button);
    layoutToolBar();
    return button;
}

void ListTab::setTopViewHeight(int height)
{
    // A negative height counts as 0, which hides the header and lets the list start at m_listTop
    // again.
    m_topViewHeight = std::max(0, height);
    m_topView->setVisible(m_topViewHeight > 0);
    layoutViews();
}

void ListTab::setListTop(int y)
{
    m_listTop = y;
    layoutViews();
}

// ---------------------------------------------------------------- layout

int ListTab::listColumnWidth() const
{
    // The list takes two fifths, the panel the rest.
    const int w = width();
    // The lower bound shrinks with a narrow tab so that the column never gets wider than the tab.
    // A width of 1000 gives 400, 600 gives 280 (240 is too small), 1500 gives 460 and 200 gives
    // 200.
    return std::clamp(int(w * 0.4), std::min(w, 280), 460);
}

void ListTab::layoutToolBar()
{
    int x = 14;
    // The list holds weak pointers: a button deleted elsewhere is passed over and leaves no hole
    // in the row.
    for (const QPointer<ToolBarButton> &button : m_toolBarButtons) {
        if (!button)
            continue;
        button->move(x, (m_toolBarView->height() - button->height()) / 2);
        // QRect::right() is the last pixel inside the button, hence the 1 before the gap of 10. A
        // button 30 wide at x 14 ends at 43, and the next one starts at 54.
        x = button->geometry().right() + 1 + 10;
    }
}

void ListTab::layoutViews()
{
    const int w = width(), h = height();
    const int leftWidth = listColumnWidth();
    // The header sits 4 pixels down, so a header of 40 ends at 44, exactly where the list then
    // begins. Without one the list starts at m_listTop.
    const int top = m_topViewHeight > 0 ? m_topViewHeight + 4 : m_listTop;
    m_topView->setGeometry(kTableLeft, 4, std::max(0, leftWidth - kTableLeft - 5), m_topViewHeight);
    m_leftView->setGeometry(kTableLeft, top, std::max(0, leftWidth - kTableLeft - 5),
                            std::max(0, h - top - 10));
    m_table->setGeometry(m_leftView->rect().adjusted(4, 8, -4, -8));
    m_rightView->setGeometry(leftWidth + 5, 0, std::max(0, w - leftWidth - 5), h);
    if (m_panel)
        m_panel->setGeometry(0, 0, m_rightView->width(),
                             std::max(0, m_rightView->height() - kPanelBottomGap));
    layoutTopView();
    layoutToolBar();
}

void ListTab::resizeEvent(QResizeEvent *event)
{
    TabsViewController::resizeEvent(event);
    layoutViews();
}

// ---------------------------------------------------------------- lifecycle

void ListTab::showEvent(QShowEvent *event)
{
    TabsViewController::showEvent(event);
    // A window coming back from the task bar is no new appearance.
    if (!event->spontaneous())
        viewWillAppear();
}

void ListTab::hideEvent(QHideEvent *event)
{
    TabsViewController::hideEvent(event);
    if (!event->spontaneous())
        viewWillDisappear();
}

void ListTab::viewWillAppear()
{
    if (ScreenHost *h = host())
        h->addToolBar(m_toolBarView.get());
    // Observers and willAppear() come before the reload, so filters set there already count when
    // the rows are loaded.
    addNotifications();
    willAppear();
    reloadData();
    layoutViews();
    // The panel went with the last disappearance: the selected row gets it back.
    if (!m_panel) {
        // reloadData() restores the selection under the guard by default, which opens no panel, so
        // it is opened here by hand. Of several selected records only the first gets one.
        const std::vector<Record *> selected = selectedRecords();
        if (!selected.empty())
            selectRecord(selected.front());
    }
}

void ListTab::viewWillDisappear()
{
    removeNotifications();
    willDisappear();
    if (!keepsPanelWhileHidden())
        dropPanel();
}

void ListTab::clearController()
{
    removeNotifications();
    willDisappear();
    dropPanel();
    // Emptying the model can change the selection; the guard holds to the end of the method so
    // that this opens no panel.
    const QScopedValueRollback<bool> reloading(m_reloading, true);
    clearRows();
}

void ListTab::addNotifications()
{
    // A second appearance without a disappearance between them must not register the same names
    // again, or each notice would reload the list twice.
    if (m_observing)
        return;
    m_observing = true;
    NotificationCenter &center = NotificationCenter::defaultCenter();
    for (const QString &name : observedNotifications())
        center.observe(name, this, [this](const Notification &n) { notified(n); });
}

void ListTab::notified(const Notification &)
{
    reloadData();
}

void ListTab::removeNotifications()
{
    if (!m_observing)
        return;
    m_observing = false;
    NotificationCenter::defaultCenter().removeObserver(this);
}

// ---------------------------------------------------------------- rows

void ListTab::reloadData()
{
    // The record is remembered instead of its row, because the reset can move it: one at row 2 is
    // selected at row 3 if a new record now sorts before it. With nothing selected, rowOfListed()
    // gets null and has to answer -1.
    Record *kept = nullptr;
    if (const QList<int> selected = m_table->selectedRows(); !selected.isEmpty())
        kept = listedRecord(selected.front());
    int row = -1;
    {
        // The reset itself opens no panel.
        const QScopedValueRollback<bool> reloading(m_reloading, true);
        loadRows();
        row = rowOfListed(kept);
        if (row >= 0 && !reloadSelectionOpensPanel())
            m_table->selectRowAlone(row);
    }
    // The guard has its former value back here, so this selection reaches selectionChanged() and
    // can open the panel.
    if (row >= 0 && reloadSelectionOpensPanel())
        m_table->selectRowAlone(row);
}

void ListTab::selectionChanged()
{
    if (m_reloading)
        return;
    // Only the first selected row decides the panel, and an empty selection leaves the panel on
    // show as it is.
    const QList<int> rows = m_table->selectedRows();
    if (rows.isEmpty())
        return;
    Record *record = listedRecord(rows.front());
    // A reload that keeps the shown record keeps its panel.
    if (!record || record == m_shownRecord)
        return;
    // The panels on show go: what they edit is stored first, or the row of
    // the record shown stays selected. The Done may reload the list.
    if (!finishPanelEditing()) {
        keepShownRowSelected();
        return;
    }
    // Compared again because a reload during the Done may already have opened this record's panel;
    // opening it twice would throw away the new one.
    if (record != m_shownRecord)
        selectRecord(record);
}

void ListTab::keepShownRowSelected()
{
    // Under the guard this only moves the highlight back. If the shown record is no longer listed,
    // the selection stays where it is.
    const QScopedValueRollback<bool> reloading(m_reloading, true);
    if (const int shown = rowOfListed(m_shownRecord); shown >= 0)
        m_table->selectRowAlone(shown);
}

bool ListTab::finishPanelEditing()
{
    // Stacked panels are children of the list area, not of this tab, so the whole area is handed
    // over when there is one.
    const DetailPanelStack *s = stack();
    return RecordPanel::finishEditingIn(s && s->listArea() ? s->listArea() : static_cast<QWidget *>(this));
}

void ListTab::dropPanel()
{
    // The panel stops its work first and is freed later by the event loop, so a call that began
    // inside the panel can still return through it.
    if (m_panel) {
        m_panel->clearController();
        m_panel->hide();
        m_panel->setParent(nullptr);
        m_panel->deleteLater();
    }
    m_panel = nullptr;
    // Were this kept, selectionChanged() would take the record for shown and would not open its
    // panel again.
    m_shownRecord = nullptr;
}

bool ListTab::selectRecord(Record *record)
{
    // The panels on show go: what they edit is stored first.
    if (!finishPanelEditing())
        return false;
    if (DetailPanelStack *s = stack())
        s->removeAllDetail();
    dropPanel();
    if (!record)
        return true;
    // This stays set even if makePanel() gives no panel, so choosing the same row again does not
    // ask for one anew.
    m_shownRecord = record;
    m_panel = makePanel(record);
    if (!m_panel)
        return true;
    m_panel->setParent(m_rightView);
    m_panel->setGeometry(0, 0, m_rightView->width(), std::max(0, m_rightView->height() - kPanelBottomGap));
    m_panel->show();
    return true;
}

void ListTab::selectItem(Record *record)
{
    // Checked before the Done, so that a record not listed here does not make the open panels
    // finish their editing.
    if (rowOfListed(record) < 0)
        return;
    // A new panel replaces the ones on show: what they edit is stored first
    // (the Done may reload the list), or the list stays as it is.
    if (selectItemOpensPanel() && !finishPanelEditing())
        return;
    // The Done may have reloaded the list, so the row is looked up again instead of reusing the
    // first answer.
    const int row = rowOfListed(record);
    if (row < 0)
        return;
    {
        // The guard keeps the selection from opening a panel by itself; selectRecord() below does
        // it, also for a record already shown.
        const QScopedValueRollback<bool> reloading(m_reloading, true);
        m_table->selectRowAlone(row);
    }
    m_table->scrollTo(m_table->model()->index(row, 0));
    if (selectItemOpensPanel())
        selectRecord(record);
}

// ---------------------------------------------------------------- delete

void ListTab::closePanelsOf(const std::vector<Record *> &records)
{
    const QSet<const Record *> gone(records.begin(), records.end());
    if (DetailPanelStack *s = stack()) {
        const std::vector<DetailPanel *> panels = s->detailViewControllersArray();
        // One match empties the whole stack, panels of other records included. removeRows() has
        // stored their edits by then.
        if (std::any_of(panels.begin(), panels.end(),
                        [&gone](DetailPanel *p) { return showsOneOf(p, gone); }))
            s->removeAllDetail();
    }
    if (m_shownRecord && gone.contains(m_shownRecord))
        dropPanel();
}

void ListTab::removeRows(const QList<int> &rows)
{
    if (!canDelete())
        return;
    // Rows are turned into records before the alert and the Done, since a reload during either can
    // renumber the rows.
    std::vector<Record *> records;
    for (int row : rows)
        if (Record *r = listedRecord(row))
            records.push_back(r);
    if (records.empty())
        return;
    const int answer =
        Alert::run(records.size() == 1 ? QMAlert::alertRemoveItem() : QMAlert::alertRemoveItems());
    if (answer != Alert::FirstButton)
        return;
    // The panels on show go with the delete or with the selection after it:
    // what they edit is stored first, as a step of its own that Undo of the
    // delete leaves, or nothing is deleted.
    if (!finishPanelEditing())
        return;
    // A record that was deleted while the alert or the Done ran is taken out here, so it is not
    // deleted a second time.
    std::erase_if(records, [](const Record *r) { return r->isDeleted(); });
    ObjectStore *store = DBWorker::store();
    if (!store || records.empty())
        return;
    // There is at least one row, since records is not empty. The number is kept for choosing the
    // selection after the delete.
    const int highest = *std::max_element(rows.begin(), rows.end());
    // No panel reads or writes a deleted record afterwards.
    closePanelsOf(records);
    // Names are read before deleteRecord(), while the records still hold them, and a name shared
    // by two records is listed once.
    QStringList photos;
    for (Record *r : records)
        if (const QString name = photoNameOf(r); !name.isEmpty() && !photos.contains(name))
            photos << name;
    for (Record *r : records)
        deleteRecord(store, r);
    // The gateway tells a failed save; the files stay until a save holds,
    // and then for as long as Undo can bring the records back. The store
    // keeps their names with that save (a crash leaves none behind).
    ReleasedPhotos::expect(photos);
    if (DBWorker::saveContext().ok())
        for (const QString &name : std::as_const(photos))
            ReleasedPhotos::release(name);
    {
        // Cleared before the reload, so that reloadData() does not look for a deleted record as
        // the one to keep.
        const QScopedValueRollback<bool> reloading(m_reloading, true);
        m_table->clearSelection();
    }
    reloadData();
    // The row that moved up into the highest deleted place is selected, else the last one. With
    // rows 2 and 4 of 10 deleted, 8 remain and row 4 is chosen, formerly row 6; with rows 8 and 9
    // deleted it is row 7. The guard is off, so selectionChanged() can open its panel.
    const int count = m_table->model()->rowCount();
    if (count > highest)
        m_table->addRowToSelection(highest);
    else if (count > 0)
        m_table->addRowToSelection(count - 1);
}
