#pragma once

#include "shell/search/SearchResults.h"
#include "uikit/chrome/ChengedToolBar.h"
#include "uikit/fields/SearchFieldDelegate.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class CustomSearchField;
class MainWindowController;
class Record;

// The bar over the main window's list area: the slot for the shown list's
// toolbar on the left, the global search field on the right. Typing opens the
// results and runs the search on every change, the keyboard staying in the
// field (Down selects among the results, Return opens the selected one,
// Escape goes back to the field); a found record (double-clicked result, clicked alert) is routed to
// its list; the Find command focuses the field.
class RightToolbar : public QWidget, public SearchFieldDelegate
{
    Q_OBJECT
public:
    explicit RightToolbar(QWidget *parent = nullptr);
    ~RightToolbar() override;

    CustomSearchField *mainSearchField() const { return m_field; }
    ChengedToolBar *chengedToolBar() const { return m_slot; }
    // The slot is made by the main window; the bar lays it out beside the field.
    void setChengedToolBar(ChengedToolBar *slot);
    // The results, made when first asked for (and once the window is up).
    SearchResults *popoverSearchViewController() const;

    void searchFieldDidMouseClickked(CustomSearchField *field) override;
    void controlTextDidChange();
    // Routes a found record to its list in the main window.
    void searchSelectItem(Record *record);
    // The main window to the front (not made active), the field focused.
    void searchQuillmate();

    static constexpr int FieldWidth = 220;

protected:
    void paintEvent(QPaintEvent *event) override;
    // The field's Up, Down, Return and Escape work the shown results.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Selection {
        int cursor = 0;
        int start = -1;
        int length = 0;
    };
    Selection selection() const;
    // Shows the results at the field and gives the field its caret back.
    void showResults(const Selection &keep);
    MainWindowController *mainWindow() const;

    CustomSearchField *m_field = nullptr;
    QPointer<ChengedToolBar> m_slot;
    mutable std::unique_ptr<SearchResults> m_results;
};
