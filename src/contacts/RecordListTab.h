#pragma once

#include "shell/main_window/TabsViewController.h"

#include "uikit/views/CellCategoyTitleDetail.h"

#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class DetailPanel;
class DetailPanelStack;
class FlippedView;
class ObjectStore;
class Record;
class RecordListCell;
class RecordListModel;
class TableViewExtended;
class ToolBarButton;

// The base of the record list tabs (people and groups, companies, notes):
// a header and the list on the left, the selected record's panel (type 0)
// in the right area, the tab's toolbar buttons in the main window's toolbar
// slot and deletion with the Delete key. A subclass gives the records, the
// cell content, the panel, the notifications it reloads on and how one
// record is deleted.
class RecordListTab : public TabsViewController
{
    Q_OBJECT
public:
    explicit RecordListTab(QWidget *parent = nullptr);
    ~RecordListTab() override;

    QWidget *toolBarView() override;
    void clearController() override;
    // Selects the record's row alone, scrolls to it and opens a new panel
    // for it; nothing for a record not listed.
    void selectItem(Record *record) override;

    // Re-queries the rows; the selected record stays selected.
    void reloadData();
    // Shows a new panel of the record in the right area (the stacked panels
    // go first).
    void selectRecord(Record *record);
    // The Delete key with these rows selected.
    void removeRows(const QList<int> &rows);

    void viewWillAppear();
    void viewWillDisappear();

    TableViewExtended *table() const { return m_table; }
    RecordListModel *model() const { return m_model; }
    QWidget *leftView() const { return m_leftView; }
    QWidget *rightView() const { return m_rightView; }
    FlippedView *topView() const { return m_topView; }
    DetailPanel *shownPanel() const { return m_panel; }
    Record *shownRecord() const { return m_shownRecord; }
    // The records of the selected rows, in row order.
    std::vector<Record *> selectedRecords() const;

protected:
    // The listed records, in row order.
    virtual std::vector<Record *> fetchRecords() = 0;
    virtual CellCategoyTitleDetail::Content contentOf(const Record *record) const = 0;
    // A new type-0 panel of the record, or none (its maker is not there).
    virtual DetailPanel *makePanel(Record *record) = 0;
    // Each reloads the list while the tab is shown.
    virtual QStringList observedNotifications() const = 0;
    // Whether this tab deletes at all (a group tab does not).
    virtual bool canDelete() const { return true; }
    // Deletes the record's own items and then the record from the store
    // (not saved yet).
    virtual void deleteRecord(ObjectStore *store, Record *record) = 0;
    // The photo file the record names; removed after a deletion is saved
    // (unless another record still names it).
    virtual QString photoNameOf(const Record *record) const
    {
        (void)record;
        return {};
    }
    // Whether a search hand-off opens the record's panel.
    virtual bool selectItemOpensPanel() const { return true; }
    // Runs on each appearance before the reload (toolbar buttons, filters).
    virtual void willAppear() {}
    virtual void willDisappear() {}

    // A toolbar button, placed after the ones added before.
    ToolBarButton *addToolBarButton(const QString &objectName, qint64 actionType, bool dropDown);
    // The header's height above the list (0: none).
    void setTopViewHeight(int height);
    // Lays out the header's controls after the tab is resized.
    virtual void layoutTopView() {}
    void layoutToolBar();

    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

    DetailPanelStack *stack() const { return panelStack(); }
    // Closes the panels of the records on the stack and in the right area.
    void closePanelsOf(const std::vector<Record *> &records);

private:
    void layoutViews();
    void dropPanel();
    void selectionChanged();
    void addNotifications();
    void removeNotifications();

    TableViewExtended *m_table = nullptr;
    RecordListModel *m_model = nullptr;
    RecordListCell *m_cell = nullptr;
    FlippedView *m_topView = nullptr;
    QWidget *m_leftView = nullptr;
    QWidget *m_rightView = nullptr;
    QPointer<DetailPanel> m_panel;
    Record *m_shownRecord = nullptr;
    std::unique_ptr<FlippedView> m_toolBarView;
    std::vector<QPointer<ToolBarButton>> m_toolBarButtons;
    int m_topViewHeight = 0;
    bool m_observing = false;
    bool m_reloading = false;
};
