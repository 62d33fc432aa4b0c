#pragma once

#include "shell/main_window/TabsViewController.h"

#include <QPointer>
#include <QStringList>
#include <memory>
#include <vector>

class DetailPanel;
class DetailPanelStack;
struct Notification;
class FlippedView;
class ObjectStore;
class QAbstractItemDelegate;
class QAbstractItemModel;
class Record;
class TableViewExtended;
class ToolBarButton;

// The base of the list tabs that show records (people and groups, companies,
// notes, projects): the list on the left, under an optional header, the
// selected record's embedded panel in the right area, the tab's toolbar
// buttons in the main window's toolbar slot and deletion with the Delete
// key. A subclass gives the model and its cells, the records, the panel,
// the notifications it reloads on and how one record is deleted.
class ListTab : public TabsViewController
{
    Q_OBJECT
public:
    explicit ListTab(QWidget *parent = nullptr);
    ~ListTab() override;

    QWidget *toolBarView() override;
    void clearController() override;
    // Selects the record's row alone, scrolls to it and opens a new panel
    // for it; nothing for a record not listed.
    void selectItem(Record *record) override;

    // Re-queries the rows; the selected record stays selected.
    void reloadData();
    // Shows a new panel of the record in the right area (the stacked panels
    // go first). What the panels on show edit is stored first: false at a
    // refusal (told), everything left as it was.
    bool selectRecord(Record *record);
    // The Delete key with these rows selected.
    void removeRows(const QList<int> &rows);

    void viewWillAppear();
    void viewWillDisappear();

    TableViewExtended *table() const { return m_table; }
    QWidget *leftView() const { return m_leftView; }
    QWidget *rightView() const { return m_rightView; }
    DetailPanel *shownPanel() const { return m_panel; }
    Record *shownRecord() const { return m_shownRecord; }
    // The records of the selected rows, in row order.
    std::vector<Record *> selectedRecords() const;

protected:
    // The list's model and cells (the subclass's constructor sets them once).
    void setListModel(QAbstractItemModel *model, QAbstractItemDelegate *cells);
    // The record of a row (none out of range) and the row of a record (-1:
    // not listed).
    virtual Record *listedRecord(int row) const = 0;
    virtual int rowOfListed(const Record *record) const = 0;
    // Re-queries the records into the model (one model reset).
    virtual void loadRows() = 0;
    // Empties the model when the tab is released.
    virtual void clearRows() {}

    // A new type-0 panel of the record, or none.
    virtual DetailPanel *makePanel(Record *record) = 0;
    // Each reloads the list while the tab is shown.
    virtual QStringList observedNotifications() const = 0;
    // One of them was posted: the list reloads.
    virtual void notified(const Notification &notification);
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
    // Whether the panel stays while the tab is hidden (else its unsaved
    // edits go with it).
    virtual bool keepsPanelWhileHidden() const { return false; }
    // Whether the selection a reload gives back takes the road of a user's
    // selection (opening the panel of a record whose panel is not shown).
    virtual bool reloadSelectionOpensPanel() const { return false; }
    // Closes the panels of these records, about to be deleted: on the stack
    // (a stacked panel of one takes the panels over it along) and in the
    // right area.
    virtual void closePanelsOf(const std::vector<Record *> &records);
    // Runs on each appearance before the reload (toolbar buttons, filters).
    virtual void willAppear() {}
    virtual void willDisappear() {}

    // A toolbar button, placed after the ones added before.
    ToolBarButton *addToolBarButton(const QString &objectName, qint64 actionType, bool dropDown);
    // The header above the list, inset like the list (0: none).
    void setTopViewHeight(int height);
    FlippedView *topView() const { return m_topView; }
    // Where the list starts without a header (a subclass's own bar above it).
    void setListTop(int y);
    // The width of the list column (the header's and the list's).
    int listColumnWidth() const;
    // Lays out the header's controls after the tab is resized.
    virtual void layoutTopView() {}
    void layoutToolBar();
    // The right area without the panel shown in it.
    void dropPanel();

    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

    DetailPanelStack *stack() const { return panelStack(); }
    // Done in the editing panels of this list and over it, before another
    // row replaces them; false at a refusal (told).
    bool finishPanelEditing();
    // After a refused Done: the row of the record shown is selected again.
    void keepShownRowSelected();

private:
    void layoutViews();
    void selectionChanged();
    void addNotifications();
    void removeNotifications();

    TableViewExtended *m_table = nullptr;
    FlippedView *m_topView = nullptr;
    QWidget *m_leftView = nullptr;
    QWidget *m_rightView = nullptr;
    QPointer<DetailPanel> m_panel;
    Record *m_shownRecord = nullptr;
    std::unique_ptr<FlippedView> m_toolBarView;
    std::vector<QPointer<ToolBarButton>> m_toolBarButtons;
    int m_topViewHeight = 0;
    int m_listTop = 10;
    bool m_observing = false;
    bool m_reloading = false;
};
