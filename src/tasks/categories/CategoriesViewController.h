#pragma once

#include "tasks/categories/CategoryList.h"
#include "tasks/lists/TabTaskViewController.h"
#include "uikit/controls/QMPopUpButton.h"
#include "uikit/fields/TextFieldDoubleClickDelegate.h"

#include <QMenu>
#include <QPointer>

class CategoryListModel;
class CategoryRowDelegate;

// The categories screen: the categories (sorted alphabetically, active or
// inactive) with their badges and the default's dot, and the open tasks of
// the selected one ("None": every task without a category). Categories are
// added, renamed, made the default and deleted in place.
class CategoriesViewController : public TabTaskViewController, public TextFieldDoubleClickDelegate
{
    Q_OBJECT
public:
    explicit CategoriesViewController(QWidget *parent = nullptr);
    ~CategoriesViewController() override;

    int type() const override { return 4; }
    bool hasTopBar() const override { return false; }
    // The task side: the selected entry's tasks, or "No events".
    void reloadData() override;
    // The category side: entries and badges (`startNew`: a new category).
    void reloadDataCategory(bool startNew);
    void reloadDataAll();
    void clearController() override;
    NewTaskPresets newTaskPresets() const override;
    void buttonAdd(ToolBarButton *button, qint64 addObjectType) override;

    TableViewExtended *tableViewCategory() const { return m_categoryTable; }
    CategoryListModel *categoryModel() const { return m_categoryModel; }
    QMPopUpButton *sortPopUp() const { return m_sortPopUp; }
    QLabel *labelTitleCategory() const { return m_labelTitle; }
    ToolBarButton *buttonAddCategory() const { return m_buttonAddCategory; }
    QMenu *menuCategoryEdit() const { return m_menu; }
    int selectSortCategoryIndex() const { return m_sort; }
    // The selected entry (a category, or "None"); none before a selection.
    std::optional<CategoryEntry> selectedEntry() const { return m_selected; }

    // The sort pop-up's item i: the value i - 1.
    void chooseSort(int item);
    void selectEntryRow(int row);
    // The category table's right click and Delete key.
    void didRightClickCategoryRow(int row, const QPoint &globalPos);
    void removeCategoryRows(const QList<int> &rows);
    void setDefaultAtRightClickedRow();
    void editTitleAtRightClickedRow();
    // Starts editing a custom category's title (a double click on its row).
    void startEditing(int row);
    // A mouse-down in a title field: a custom category's (or the new
    // entry's) keeps editing; any other's is left alone.
    void textFieldDidMouseDoubleClickked(TextFieldDoubleClick *field) override;

    // Delay before the new category's title takes the focus (0.2 s).
    static void setNewCategoryFocusDelay(int milliseconds);

protected:
    void layoutViews() override;
    QList<ToolBarButton *> toolButtons() const override;
    void addNotification() override;
    void removeNotification() override;
    void viewWillDisappearSteps() override;

private:
    void commitTitle(int row, const QString &title);
    // After Undo, Redo or a sync: the rows and the tasks as stored.
    void followStore();

    TableViewExtended *m_categoryTable = nullptr;
    CategoryListModel *m_categoryModel = nullptr;
    CategoryRowDelegate *m_categoryDelegate = nullptr;
    QPointer<FlippedView> m_categoryTopView, m_tasksTopView;
    QPointer<QMPopUpButton> m_sortPopUp;
    QPointer<QLabel> m_labelTitle;
    QPointer<ToolBarButton> m_buttonAddCategory;
    QPointer<QMenu> m_menu;
    QAction *m_itemSetDefault = nullptr;
    QAction *m_itemEditTitle = nullptr;
    std::optional<CategoryEntry> m_selected;
    int m_rightClickedRow = -1;
    int m_sort = -1;
    bool m_observingCategories = false;
};
