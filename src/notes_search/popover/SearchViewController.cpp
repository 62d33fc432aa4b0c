/*
 * Shows search results in a popover below the search field and opens the chosen one. A change of
 * text searches at once, unless the popover has yet to paint its first frame and the store's rows
 * are still unread: then an empty body is shown and the paint event releases the search. A partial
 * answer is completed when the cache reports its rows read, with the selection carried over.
 * Results pass through showResults into the model and set the popover's height. Opening a row
 * looks its record up by identifier and posts it as a notification.
 */
#include "notes_search/popover/SearchViewController.h"

#include "notes_search/CellViewSearch.h"
#include "notes_search/SearchResultsModel.h"
#include "platform/NotificationCenter.h"
#include "store/DBWorker.h"
#include "uikit/popover/Popover.h"
#include "uikit/popover/PopoverFrame.h"
#include "uikit/style/QMColor.h"

#include <QEvent>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QTableView>

SearchViewController::SearchViewController(QObject *parent) : QObject(parent)
{
    m_popover = new Popover;
    m_popover->setObjectName(QStringLiteral("searchPopover"));
    m_popover->setTakesKeyboard(false);
    m_popover->setBackgroundColor(QMColor::rgb255(251, 251, 251));

    m_model = new SearchResultsModel(this);
    m_cell = new CellViewSearch(this);
    m_table = new QTableView;
    m_table->setObjectName(QStringLiteral("tableViewSearch"));
    m_table->setModel(m_model);
    m_table->setItemDelegate(m_cell);
    // The popover takes no keyboard either, so typing stays in the search field while results
    // show, and the selection moves through selectNext().
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setShowGrid(false);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setWordWrap(false);
    m_table->horizontalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    QHeaderView *rows = m_table->verticalHeader();
    rows->hide();
    // Qt raises a section to the header's minimum size, which otherwise comes from the style; 1
    // lets the row heights used here stand.
    rows->setMinimumSectionSize(1);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(SearchQuery::RowHeight);
    // The popover's grey shows through.
    m_table->viewport()->setAutoFillBackground(false);
    m_table->setStyleSheet(QStringLiteral("QTableView { background: transparent; }"));
    connect(m_table, &QAbstractItemView::doubleClicked, this, [this] { doubleClickTable(); });
    m_popover->setContentWidget(m_table);
    m_popover->setContentSize(QSize(220, m_height));

    connect(m_popover, &Popover::willShow, this, [this] { m_showPopover = true; });
    connect(m_popover, &Popover::didClose, this, [this] { m_showPopover = false; });
    m_searchAfterFrame.setSingleShot(true);
    connect(&m_searchAfterFrame, &QTimer::timeout, this, [this] { search(); });
    if (m_popover->frame())
        m_popover->frame()->installEventFilter(this);
}

SearchViewController::~SearchViewController()
{
    // The popover was made without a parent, so it is deleted by hand. If it went earlier the
    // pointer is null, and deleting null does nothing.
    delete m_popover.data();
}

void SearchViewController::showPopover(QWidget *anchor)
{
    if (!anchor || !m_popover)
        return;
    m_controlView = anchor;
    applySize();
    // Raised before showing, since the first paint lowers it again in eventFilter(); after that,
    // typing searches straight away.
    if (!m_popover->isVisible())
        m_firstFrameDue = true;
    m_popover->showRelativeToRect(anchor->rect(), anchor, PopoverEdge::Below);
    m_showPopover = true;
}

void SearchViewController::preparePopover(QWidget *anchor)
{
    if (m_popover && anchor)
        m_popover->prepare(anchor);
}

void SearchViewController::changeFileterString(const QString &text)
{
    m_text = text;
    if (m_firstFrameDue && m_popover && m_popover->isVisible()) {
        SearchCache *cache = SearchCache::of(DBWorker::store());
        const int wait = SearchCache::searchWait();
        // UntilRead searches at once however long the read takes, and Adaptive does so when the
        // read is short. In the other cases an unread store gets the empty body first.
        const bool waitsForRead = cache && (wait == SearchCache::UntilRead ||
                                            (wait == SearchCache::Adaptive && cache->readIsShort()));
        if (cache && !cache->ready() && !waitsForRead) {
            // Its answer may take a while: the body is painted first, empty.
            showResults({});
            // This wait is the fallback for a frame that does not come; a paint cuts it to 0. Each
            // change typed meanwhile starts it again, and the search then takes the latest m_text.
            m_searchAfterFrame.start(FrameWaitMs);
            return;
        }
    }
    search();
}

bool SearchViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && m_popover && watched == m_popover->frame()) {
        m_firstFrameDue = false;
        // Queued: it runs once this frame is painted and shown.
        if (m_searchAfterFrame.isActive())
            m_searchAfterFrame.start(0);
    }
    return QObject::eventFilter(watched, event);
}

void SearchViewController::search()
{
    // A search run directly takes the place of one still waiting, so the same text is not searched
    // twice.
    m_searchAfterFrame.stop();
    const QString text = m_text;
    showResults(m_query.run(text));
    // Typed while the store's rows are still being read: the rest of the
    // answer follows once they are.
    if (m_query.partial() && !m_awaitingRows)
        if (SearchCache *cache = SearchCache::of(DBWorker::store())) {
            // One waiting callback serves all changes typed until the rows are read, and it
            // completes whatever text is current then. The flag goes up before whenReady(), so a
            // callback run at once would still leave it down.
            m_awaitingRows = true;
            cache->whenReady(this, [this] {
                m_awaitingRows = false;
                if (m_query.partial())
                    completeResults();
            });
        }
}

void SearchViewController::completeResults()
{
    // The chosen record stays chosen.
    const QModelIndexList selected = m_table->selectionModel()->selectedRows();
    // Kept by identifier because the fuller answer may move the record, say from row 2 to row 5.
    // If it is no longer listed, nothing is selected again.
    const QString chosen = selected.isEmpty() ? QString() : m_model->identifier(selected.first().row());
    search();
    if (chosen.isEmpty())
        return;
    for (int row = 0; row < m_model->rowCount(); ++row)
        if (!m_model->isHeader(row) && m_model->identifier(row) == chosen) {
            m_table->selectRow(row);
            m_table->scrollTo(m_model->index(row, 0));
            break;
        }
}

void SearchViewController::showResults(std::vector<SearchGroup> groups)
{
    m_model->setGroups(std::move(groups));
    // Read back from the model, as groups has been moved from.
    m_height = SearchQuery::height(m_model->groups());
    // Every row is a record row but the few headers. The table lays itself
    // out again after the reset anyway: told of each header's new height
    // it would do so once more, after the first paint, and paint again.
    QHeaderView *rows = m_table->verticalHeader();
    {
        const QSignalBlocker quiet(rows);
        rows->setDefaultSectionSize(SearchQuery::RowHeight);
        for (int row : m_model->headerRows())
            rows->resizeSection(row, SearchQuery::HeaderHeight);
    }
    m_table->scrollToTop();
    applySize();
}

void SearchViewController::applySize()
{
    if (!m_popover)
        return;
    // The popover's edges are the field's.
    const int width = m_controlView ? Popover::contentWidthSpanning(m_controlView->width())
                                    : m_popover->contentSize().width();
    // With no anchor yet, the width is the one already set, 220 from the constructor.
    m_popover->setContentSize(QSize(width, m_height));
}

bool SearchViewController::selectNext(int step)
{
    if (!m_showPopover || step == 0)
        return false;
    const QModelIndexList selected = m_table->selectionModel()->selectedRows();
    const int from = selected.isEmpty() ? -1 : selected.first().row();
    // Take the rows header, record, record, header, record. A step of 1 from row 2 passes header 3
    // and lands on 4; with nothing selected it starts at -1, passes header 0 and lands on 1. A
    // step of -1 from row 1 passes header 0, reaches -1 and leaves the results.
    int row = from;
    do
        row += step;
    while (row >= 0 && row < m_model->rowCount() && m_model->isHeader(row));
    if (row < 0)
        return leaveResults();
    // With nothing selected, running past the end means there was no record to go to, and the
    // answer is false.
    if (row >= m_model->rowCount())
        return from >= 0; // the last record stays selected
    m_table->selectRow(row);
    m_table->scrollTo(m_model->index(row, 0));
    return true;
}

bool SearchViewController::openSelected()
{
    if (!m_showPopover)
        return false;
    const QModelIndexList selected = m_table->selectionModel()->selectedRows();
    if (selected.isEmpty() || m_model->isHeader(selected.first().row()))
        return false;
    doubleClickTable();
    return true;
}

void SearchViewController::closePopover()
{
    if (m_popover && m_popover->isVisible())
        m_popover->closePopover();
    m_showPopover = false;
}

bool SearchViewController::leaveResults()
{
    if (!m_table->selectionModel()->hasSelection())
        return false;
    m_table->clearSelection();
    m_table->scrollToTop();
    return true;
}

void SearchViewController::doubleClickTable()
{
    const QModelIndexList selected = m_table->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    const int row = selected.first().row();
    if (m_model->isHeader(row))
        return;
    // The results hold identifiers: a record deleted since, or one of the
    // store used before a switch, is no longer there.
    if (Record *record = DBWorker::getObjectFromId(m_model->identifier(row)))
        NotificationCenter::defaultCenter().post(QStringLiteral("ClickTableSearch"),
                                                 QVariant::fromValue(record));
    // Closes whether or not the record was still found; a missing selection or a header row has
    // returned before this and leaves the popover open.
    if (m_popover)
        m_popover->closePopover();
}
