#pragma once

#include "notes_search/SearchQuery.h"
#include "shell/search/SearchResults.h"
#include "uikit/popover/Popover.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class CellViewSearch;
class QTableView;
class SearchResultsModel;

// The results popover of the main window's search field: under the field,
// as wide as it, a table of the found records grouped by kind under their
// headers. It never takes the keyboard, so typing goes on in the field,
// whose Up and Down keys select among the records, Return opening the
// selected one and Escape leaving them. The results stay as they were
// computed until the next change of the text. A double-click on a record
// closes the popover and posts "ClickTableSearch" with the record, which the main window shows in its list; a
// header does nothing, and a record deleted since the search only closes the popover.
class SearchViewController : public QObject, public SearchResults
{
    Q_OBJECT
public:
    explicit SearchViewController(QObject *parent = nullptr);
    ~SearchViewController() override;

    bool isPopoverShown() const override { return m_showPopover; }
    void showPopover(QWidget *anchor) override;
    void preparePopover(QWidget *anchor) override;
    // Searches text; an answer from part of the rows (right after the
    // store opens) is completed once they are all read.
    void changeFileterString(const QString &text) override;

    bool selectNext(int step) override;
    bool openSelected() override;
    bool leaveResults() override;
    void closePopover() override;

    // Shows these results: rows, row heights and the popover's size.
    void showResults(std::vector<SearchGroup> groups);
    // Opens the selected row's record (the table's double-click).
    void doubleClickTable();

    Popover *popover() const { return m_popover; }
    QTableView *tableViewSearch() const { return m_table; }
    SearchResultsModel *filterData() const { return m_model; }
    QWidget *controlView() const { return m_controlView; }
    // Whether the results shown are from part of the rows (to be completed).
    bool partialResults() const { return m_query.partial(); }
    // The popover's content height for the current results.
    int popoverHeight() const { return m_height; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Runs the search for m_text and shows its answer.
    void search();
    void applySize();
    // The last text searched again, now that every row is read.
    void completeResults();

    QPointer<Popover> m_popover;
    QTableView *m_table = nullptr;
    SearchResultsModel *m_model = nullptr;
    CellViewSearch *m_cell = nullptr;
    QPointer<QWidget> m_controlView;
    SearchQuery m_query;
    QString m_text;
    bool m_awaitingRows = false;
    int m_height = SearchQuery::MinimumHeight;
    bool m_showPopover = false;
    // Just shown, the popover's body is not painted yet: without a
    // compositor its window shows black until it is. A search that waits
    // for the rows (a store just opened) runs after that first frame, which
    // shows the body empty; it runs anyway once FrameWaitMs have passed.
    static constexpr int FrameWaitMs = 100;
    bool m_firstFrameDue = false;
    QTimer m_searchAfterFrame;
};
