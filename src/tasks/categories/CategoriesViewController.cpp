/*
 * Shows the categories in a list on the left and the tasks of the selected one on the right, and
 * lets the user add, rename, delete and set a default category. m_selected ties the two sides: a
 * row selection sets it and runs reloadData for the tasks, while reloadDataCategory refills the
 * list and selects that entry's row again. CategoryList reads and changes the store, and after
 * adding, renaming or deleting the rows are built anew from it. Rebuilds set off by a title editor
 * are queued until it has closed. Store notifications lead to the same reloads between
 * addNotification and removeNotification.
 */
#include "tasks/categories/CategoriesViewController.h"

#include "model/Functional.h"
#include "platform/Alert.h"
#include "platform/Delayed.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "store/DBWorker.h"
#include "store/EntityCategory.h"
#include "tasks/categories/CategoryListModel.h"
#include "tasks/categories/CategoryRowDelegate.h"
#include "tasks/table/TaskTableModel.h"
#include "uikit/controls/QMPopUpButton.h"
#include "uikit/fields/TextFieldDoubleClick.h"
#include "uikit/style/QMAlert.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"
#include "uikit/views/TableViewExtended.h"

#include <QApplication>
#include <QItemSelectionModel>

namespace
{
// Milliseconds, shared by all instances; the setter turns a negative value into 0.
int g_focusDelay = 200;
constexpr int kCategoryWidth = 290;
constexpr int kBarHeight = 44;
const QString kSortKey = QStringLiteral("SelectSortCategoryIndex");
} // namespace

void CategoriesViewController::setNewCategoryFocusDelay(int milliseconds)
{
    g_focusDelay = std::max(0, milliseconds);
}

CategoriesViewController::CategoriesViewController(QWidget *parent) : TabTaskViewController(parent)
{
    setObjectName(QStringLiteral("CategoriesViewController"));
    m_model->setStyle(TaskRowStyle::Categories);
    topView()->hide(); // no filter and no grouping here

    m_categoryTopView = new FlippedView(this);
    m_categoryTopView->setObjectName(QStringLiteral("categoryTopMenuView"));
    m_sortPopUp = new QMPopUpButton(m_categoryTopView);
    m_sortPopUp->setObjectName(QStringLiteral("sortPopUp"));
    m_sortPopUp->setItems({QMLocalized("Alphabetical"), QMLocalized("Active"), QMLocalized("Inactive")});
    // m_sort runs from -1 to 1 and the pop-up's items from 0 to 2, hence the + 1 below. With
    // nothing stored yet, sortValue gives 0, which is item 1, "Active".
    m_sort = CategoryList::sortValue(UserDefaults::standard().value(kSortKey));
    m_sortPopUp->setSelectIndex(m_sort + 1);
    m_sortPopUp->setActionSelectedIndex([this](int item) { chooseSort(item); });

    m_tasksTopView = new FlippedView(this);
    m_tasksTopView->setObjectName(QStringLiteral("tasksTopMenuView"));
    m_labelTitle = new QLabel(m_tasksTopView);
    m_labelTitle->setObjectName(QStringLiteral("labelTitleCategory"));
    m_labelTitle->setTextFormat(Qt::PlainText);
    m_labelTitle->setFont(QMFont::SFUIDisplaySemibold14());
    m_labelTitle->setStyleSheet(QStringLiteral("color: %1;").arg(QMColor::standartTextColor().name()));
    m_tasksTopView->hide();

    m_categoryTable = new TableViewExtended(this);
    m_categoryTable->setObjectName(QStringLiteral("tableViewCategory"));
    m_categoryTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_categoryTable->setStyleSheet(QStringLiteral("QListView { background: white; }"));
    m_categoryModel = new CategoryListModel(m_categoryTable);
    m_categoryDelegate = new CategoryRowDelegate(m_categoryTable);
    m_categoryTable->setModel(m_categoryModel);
    m_categoryTable->setItemDelegate(m_categoryDelegate);
    m_categoryModel->setCommitHandler([this](int row, const QString &title) { commitTitle(row, title); });
    connect(m_categoryTable->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // An empty selection leaves m_selected as it is, so the choice outlives a change of rows
        // and reloadDataCategory can find its row again.
        const QList<int> rows = m_categoryTable->selectedRows();
        if (rows.isEmpty())
            return;
        const CategoryEntry *e = m_categoryModel->entryAt(rows.first());
        // The new entry has no tasks to show; while its title is typed, the task side keeps the
        // previous selection.
        if (!e || e->kind == CategoryEntry::New)
            return;
        m_selected = *e;
        reloadData();
    });
    // A click selects; a double click reaches the title field.
    connect(m_categoryTable, &TableViewExtended::rowDoubleClicked, this,
            &CategoriesViewController::startEditing);
    // Each title field made for a row reports its mouse events here, to
    // textFieldDidMouseDoubleClickked.
    m_categoryDelegate->setTitleFieldMade(
        [this](TextFieldDoubleClick *field) { field->setExtendedDelegate(this); });
    connect(m_categoryTable, &TableViewExtended::rowRightClicked, this,
            &CategoriesViewController::didRightClickCategoryRow);
    connect(m_categoryTable, &TableViewExtended::removeRows, this,
            &CategoriesViewController::removeCategoryRows);
    // An edit that ends without a commit (Escape) drops the new entry too.
    connect(m_categoryDelegate, &QAbstractItemDelegate::closeEditor, this, [this] {
        // The new entry is put at row 0 by CategoryList::entries, so looking at the first row is
        // enough. The rebuild is queued because the editor is still closing while this signal is
        // handled.
        const CategoryEntry *first = m_categoryModel->entryAt(0);
        if (first && first->kind == CategoryEntry::New)
            QMetaObject::invokeMethod(
                this, [this] { reloadDataCategory(false); }, Qt::QueuedConnection);
    });

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("menuCategoryEdit"));
    m_itemSetDefault = m_menu->addAction(QMLocalized("Set Default"));
    m_itemEditTitle = m_menu->addAction(QMLocalized("Edit Title"));
    connect(m_itemSetDefault, &QAction::triggered, this,
            &CategoriesViewController::setDefaultAtRightClickedRow);
    connect(m_itemEditTitle, &QAction::triggered, this,
            &CategoriesViewController::editTitleAtRightClickedRow);

    m_buttonAddCategory = new ToolBarButton(toolBarView());
    m_buttonAddCategory->setObjectName(QStringLiteral("buttonAddCategory"));
    m_buttonAddCategory->setActionType(ToolBarButton::NewCategory);
    m_buttonAddCategory->setDelegate(this);
    m_buttonAddCategory->sizeToFit();
}

CategoriesViewController::~CategoriesViewController()
{
    // Inside a destructor the call resolves to this class's own version. The flag makes it do
    // nothing when the observers are already gone.
    removeNotification();
}

QList<ToolBarButton *> CategoriesViewController::toolButtons() const
{
    return {buttonAddView(), m_buttonAddCategory.data(), buttonCalendars()};
}

void CategoriesViewController::layoutViews()
{
    // Both tables start at y 54, below the 44-pixel bars, and end 10 above the bottom: a height of
    // 600 gives them 536. The task side starts at 15 + 290 + 15 = 320, so with a width of 1000 and
    // a multiplier of 1 it is 680 - 5 = 675 wide. The std::max calls keep a small window from
    // giving negative sizes.
    const int h = height();
    const int x = 15;
    m_categoryTopView->setGeometry(x, 10, kCategoryWidth, kBarHeight);
    m_sortPopUp->adjustSize();
    m_sortPopUp->move(12, (kBarHeight - m_sortPopUp->height()) / 2);
    m_categoryTable->setGeometry(x, 10 + kBarHeight, kCategoryWidth, std::max(0, h - 20 - kBarHeight));
    const int taskX = x + kCategoryWidth + 15;
    const int taskW = std::max(0, int((width() - taskX) * rightLayoutMultiplier()) - 5);
    m_tasksTopView->setGeometry(taskX, 10, taskW, kBarHeight);
    m_labelTitle->setGeometry(20, 0, std::max(0, taskW - 40), kBarHeight);
    m_table->setGeometry(taskX, 10 + kBarHeight, taskW, std::max(0, h - 20 - kBarHeight));
}

void CategoriesViewController::addNotification()
{
    // Guards against a second registration, after which each notification would reload twice.
    if (m_observingCategories)
        return;
    m_observingCategories = true;
    NotificationCenter &center = NotificationCenter::defaultCenter();
    for (const char *name : {"CoreDataAddNewTask", "TaskChange"})
        center.observe(QString::fromLatin1(name), this, [this](const Notification &) { reloadDataAll(); });
    // Undo, Redo and a sync add, delete and rename categories too.
    center.observe(QStringLiteral("iCloudChange"), this, [this](const Notification &) { followStore(); });
    // Catches up with whatever changed in the store while nothing was observed.
    reloadDataCategory(false);
}

void CategoriesViewController::removeNotification()
{
    if (!m_observingCategories)
        return;
    m_observingCategories = false;
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // Must list the same names as addNotification, or an observer stays registered.
    for (const char *name : {"CoreDataAddNewTask", "TaskChange", "iCloudChange"})
        center.removeObserver(this, QString::fromLatin1(name));
}

void CategoriesViewController::viewWillDisappearSteps()
{
    // The sort choice is written only here, as the value -1 to 1 and not as the pop-up's item; the
    // constructor reads it back through sortValue. Until then chooseSort changes just the member.
    UserDefaults::standard().setValue(kSortKey, m_sort);
}

void CategoriesViewController::clearController()
{
    TabTaskViewController::clearController();
    m_menu->close();
}

// ---------------------------------------------------------------- rows

void CategoriesViewController::reloadDataCategory(bool startNew)
{
    // Starting a new category only adds a row to the list. The record is created in commitTitle,
    // so giving up needs no undoing in the store.
    if (startNew) {
        const std::optional<int> index = CategoryList::nextFreeIndex();
        const std::optional<CategoryColor> colour =
            index ? Functional::getCategoryColorByIndex(*index) : std::nullopt;
        if (!colour)
            return; // 20 categories, or every index taken
        // The new row already shows the colour that belongs to the next free index.
        m_categoryModel->setNewColour(colour->color());
        m_categoryModel->setEntries(CategoryList::entries(m_sort, DBWorker::isSample(), true),
                                    CategoryList::badges());
        m_categoryTable->scrollToTop();
        // The screen may be destroyed or the rows rebuilt during the delay, so both the pointer
        // and the first row are checked again before editing starts.
        QPointer<CategoriesViewController> self(this);
        Delayed::perform(this, g_focusDelay, [self] {
            if (!self)
                return;
            const CategoryEntry *first = self->m_categoryModel->entryAt(0);
            if (first && first->kind == CategoryEntry::New) {
                const QModelIndex index = self->m_categoryModel->index(0, 0);
                self->m_categoryTable->setCurrentIndex(index);
                self->m_categoryTable->edit(index);
                if (QWidget *editor = self->m_categoryTable->indexWidget(index))
                    editor->setFocus();
            }
        });
        return;
    }
    m_categoryModel->setEntries(CategoryList::entries(m_sort, DBWorker::isSample()), CategoryList::badges());
    // The selection is found by entry and not by row number, because sorting, adding or deleting
    // can move it.
    if (m_selected) {
        const int row = m_categoryModel->rowOf(*m_selected);
        if (row >= 0) {
            // Without the blocker, selecting the row would run the selectionChanged handler and
            // load the tasks again on each refill. The view misses the signal as well, so it is
            // repainted by hand.
            const QSignalBlocker block(m_categoryTable->selectionModel());
            m_categoryTable->selectRowAlone(row);
            m_categoryTable->viewport()->update();
        }
    }
    // Drawn inactive at 20 entries or more, active again below.
    m_buttonAddCategory->setActive(m_categoryModel->rowCount() < CategoryList::MaxEntries);
    m_buttonAddCategory->update();
}

void CategoriesViewController::reloadData()
{
    TaskTableRows rows;
    // Before any selection the tasks without a category are listed, as for "None", but the heading
    // stays empty. That is why the heading below tests m_selected and not the entry.
    const CategoryEntry entry = m_selected.value_or(CategoryEntry{CategoryEntry::None, nullptr});
    rows = TaskTableRow::fromTasks(CategoryList::tasks(entry));
    if (rows.empty())
        rows.push_back(TaskTableRow::textRow(QMLocalized("No events")));
    setRows(std::move(rows));
    m_tasksTopView->show();
    m_labelTitle->setText(m_selected && m_selected->category
                              ? Localization::localized(m_selected->category->title())
                              : (m_selected ? QMLocalized("None") : QString()));
}

void CategoriesViewController::reloadDataAll()
{
    reloadDataCategory(false);
    reloadData();
}

void CategoriesViewController::followStore()
{
    // Must come before the reloads: they would otherwise look up the row and the tasks of a
    // deleted record.
    if (m_selected && m_selected->category && m_selected->category->isDeleted())
        m_selected.reset();
    // A title being typed keeps its row; the rows follow at its commit.
    const QWidget *focus = QApplication::focusWidget();
    // An open title editor is a child of the table's viewport, so focus inside it means a title is
    // being typed.
    if (!focus || !m_categoryTable->viewport()->isAncestorOf(focus))
        reloadDataCategory(false);
    reloadData();
}

void CategoriesViewController::chooseSort(int item)
{
    // Item 0 becomes -1, item 1 becomes 0 and item 2 becomes 1; items outside the range take the
    // nearest end. Setting the index again keeps the pop-up in step when the call comes from code.
    m_sort = std::clamp(item, 0, 2) - 1;
    m_sortPopUp->setSelectIndex(m_sort + 1);
    reloadDataCategory(false);
}

void CategoriesViewController::selectEntryRow(int row)
{
    // Unlike the selection in reloadDataCategory this one is not blocked, so the handler sets
    // m_selected and loads the tasks.
    m_categoryTable->selectRowAlone(row);
}

// ---------------------------------------------------------------- editing

void CategoriesViewController::startEditing(int row)
{
    // Reached from a double click and from the menu, so the test for a custom category sits here
    // and covers both.
    const CategoryEntry *e = m_categoryModel->entryAt(row);
    if (e && e->kind == CategoryEntry::Category && CategoryList::isCustom(e->category))
        m_categoryTable->edit(m_categoryModel->index(row, 0));
}

void CategoriesViewController::textFieldDidMouseDoubleClickked(TextFieldDoubleClick *field)
{
    // The editor lies in the viewport, whose coordinates indexAt expects, so the field's centre
    // tells which row it belongs to.
    const QModelIndex index = m_categoryTable->indexAt(field->geometry().center());
    const CategoryEntry *e = m_categoryModel->entryAt(index.row());
    if (!e || (e->kind == CategoryEntry::Category && !CategoryList::isCustom(e->category)))
        return;
    if (e->kind == CategoryEntry::None)
        return; // its title is never editable
    field->setFocus();
}

void CategoriesViewController::commitTitle(int row, const QString &title)
{
    const CategoryEntry *e = m_categoryModel->entryAt(row);
    if (!e)
        return;
    // Copied, so the steps below do not hang on the model's own entry should the rows be set
    // again.
    const CategoryEntry entry = *e;
    if (entry.kind == CategoryEntry::Category) {
        // The heading over the tasks reads the new title too.
        if (CategoryList::rename(entry.category, title))
            QMetaObject::invokeMethod(
                this, [this] { reloadDataAll(); }, Qt::QueuedConnection);
        return; // a refused title: the stored one shows again
    }
    if (entry.kind == CategoryEntry::New) {
        // Asked for again at the commit, since the index the row was drawn with may have been
        // taken meanwhile. When none is free or create refuses the title, the rebuild simply drops
        // the new row.
        const std::optional<int> index = CategoryList::nextFreeIndex();
        if (index)
            CategoryList::create(title, *index);
        // The editor is still closing: the rebuild waits for it.
        QMetaObject::invokeMethod(
            this, [this] { reloadDataCategory(false); }, Qt::QueuedConnection);
    }
}

void CategoriesViewController::didRightClickCategoryRow(int row, const QPoint &globalPos)
{
    const CategoryEntry *e = m_categoryModel->entryAt(row);
    if (!e || e->kind == CategoryEntry::New)
        return;
    // The menu's actions carry no row, and popup returns before one is chosen, so the row is kept
    // for them.
    m_rightClickedRow = row;
    m_itemEditTitle->setEnabled(e->kind == CategoryEntry::Category && CategoryList::isCustom(e->category));
    m_menu->popup(globalPos);
}

void CategoriesViewController::setDefaultAtRightClickedRow()
{
    // The rows may have changed while the menu was open, so the entry is looked up and tested
    // again.
    const CategoryEntry *e = m_categoryModel->entryAt(m_rightClickedRow);
    if (!e || e->kind == CategoryEntry::New)
        return;
    // "None" passes null, which clears the default instead of setting one.
    CategoryList::setDefault(e->kind == CategoryEntry::Category ? e->category : nullptr);
    m_categoryTable->viewport()->update();
}

void CategoriesViewController::editTitleAtRightClickedRow()
{
    startEditing(m_rightClickedRow);
}

void CategoriesViewController::removeCategoryRows(const QList<int> &rows)
{
    if (rows.isEmpty())
        return;
    // The table allows a single selection, so only the first row is considered. Fixed categories,
    // "None" and the new entry are left alone.
    const CategoryEntry *e = m_categoryModel->entryAt(rows.first());
    if (!e || e->kind != CategoryEntry::Category || !CategoryList::isCustom(e->category))
        return;
    // Taken before the question, so the model's entry is not needed after it.
    EntityCategory *category = e->category;
    if (Alert::run(QMAlert::alertRemoveItem()) != Alert::FirstButton)
        return;
    // Done before the removal, so that reloadDataAll does not ask the deleted category for its
    // tasks.
    if (m_selected && m_selected->category == category)
        m_selected.reset();
    CategoryList::remove(category);
    reloadDataAll();
    // The row that moved up into the deleted one's place is selected. With row 3 deleted that is
    // the former row 4; if row 7 of 8 was the last one, 7 rows remain and row 6 is taken.
    const int last = rows.last();
    const int count = m_categoryModel->rowCount();
    if (last < count)
        m_categoryTable->selectRowAlone(last);
    else if (count > 0)
        m_categoryTable->selectRowAlone(count - 1);
}

// ---------------------------------------------------------------- adding

NewTaskPresets CategoriesViewController::newTaskPresets() const
{
    NewTaskPresets presets;
    presets.typeTask = 4;
    // Null for "None" and before any selection, so the new task then starts without a category.
    presets.category = m_selected ? m_selected->category : nullptr;
    return presets;
}

void CategoriesViewController::buttonAdd(ToolBarButton *button, qint64 addObjectType)
{
    // Either the button itself or the type is enough, so the command also works from another
    // button. Other types take the base class's way.
    if (button == m_buttonAddCategory || addObjectType == ToolBarButton::NewCategory) {
        reloadDataCategory(true);
        return;
    }
    TabTaskViewController::buttonAdd(button, addObjectType);
}
