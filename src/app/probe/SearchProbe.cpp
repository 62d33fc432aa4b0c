/*
 * Reads the global search's results popover as JSON and opens a result by double-clicking its row.
 * Both functions reach the popover's controller through the main window's search bar on each call,
 * and work on its table and model together, whose row numbers must agree.
 */
#include "SearchProbe.h"

#include "notes_search/SearchResultsModel.h"
#include "notes_search/popover/SearchViewController.h"
#include "shell/main_window/MainWindowController.h"
#include "shell/search/RightToolbar.h"
#include "uikit/popover/Popover.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

namespace
{
// Null without a main window, a search bar or a controller of this type.
SearchViewController *controller(MainWindowController *main)
{
    auto *bar = main ? main->findChild<RightToolbar *>() : nullptr;
    return bar ? dynamic_cast<SearchViewController *>(bar->popoverSearchViewController()) : nullptr;
}
} // namespace

QJsonObject SearchProbe::state(MainWindowController *main)
{
    SearchViewController *c = controller(main);
    if (!c)
        return {};
    QTableView *table = c->tableViewSearch();
    const SearchResultsModel *model = c->filterData();
    QJsonArray rows;
    // The cap bounds only the rows listed; "count" still gives the full number.
    for (int r = 0; r < model->rowCount() && r < 200; ++r)
        rows.append(QJsonObject{{QStringLiteral("text"), model->text(r)},
                                {QStringLiteral("header"), model->isHeader(r)},
                                {QStringLiteral("height"), table->rowHeight(r)}});
    return QJsonObject{
        {QStringLiteral("shown"), c->isPopoverShown() && c->popover() && c->popover()->isVisible()},
        {QStringLiteral("height"), c->popover() ? c->popover()->contentSize().height() : 0},
        {QStringLiteral("width"), c->popover() ? c->popover()->contentSize().width() : 0},
        {QStringLiteral("count"), model->rowCount()},
        {QStringLiteral("scrolls"), table->verticalScrollBar()->maximum() > 0},
        {QStringLiteral("rows"), rows}};
}

// Refuses while the popover is closed, although its model may still hold rows.
bool SearchProbe::doubleClickResult(MainWindowController *main, const QString &text)
{
    SearchViewController *c = controller(main);
    if (!c || !c->isPopoverShown())
        return false;
    QTableView *table = c->tableViewSearch();
    const SearchResultsModel *model = c->filterData();
    for (int r = 0; r < model->rowCount(); ++r) {
        if (model->text(r) != text)
            continue;
        const QModelIndex index = model->index(r, 0);
        // The row must be in view before its rectangle is read, or the click would fall outside
        // the viewport.
        table->scrollTo(index);
        const QPoint at = table->visualRect(index).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
        // Events run for 400 ms, in slices of up to 20 ms, so timers and queued calls started by
        // the double click can finish before the caller reads the state.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 400)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return true;
    }
    return false;
}
