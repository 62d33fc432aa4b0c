// Task blocks of the record panels: at 10k and 100k tasks, in an offscreen
// window, the attach window for a contact (every task offered) from opening
// to its first painted rows, one search keystroke's regrouping and paint,
// and an embedded task table of 1,000 tasks set and painted and scrolled.
//   bench_task_panels [tasks...]

#include "BenchSupport.h"
#include "SeedStore.h"

#include "platform/Clock.h"
#include "store/DBWorker.h"
#include "store/EntityContacts.h"
#include "store/FileManager.h"
#include "store/StoreStacks.h"
#include "tasks/AddCurrentTasksWindow.h"
#include "tasks/TasksTableView.h"
#include "tasks/table/TaskTableModel.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <cstdio>

// Prints median times for each store size in turn, with every step run against one seeded store
// that is closed and replaced before the next size. The list functions behind the attach window
// are timed first on their own, then the window that shows their result, then a window kept open
// for typing and scrolling, and last a separate task table. Rows are painted with repaint(), which
// paints before it returns, so the paint falls inside the timed step.
int main(int argc, char **argv)
{
    QTemporaryDir dir;
    // Both folders are set before anything asks for a path, so the seeded store and the settings
    // land in the temporary folder and not in the user's own.
    qputenv("XDG_DATA_HOME", dir.path().toUtf8() + "/data");
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8() + "/config");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmate"));
    const std::vector<int> sizes = bench::sizes(argc, argv, {10000, 100000});
    Clock::setFixed(QDateTime(QDate(2026, 1, 1), QTime(10, 0)));

    for (int n : sizes) {
        // The store of the previous size must be closed before a new one is generated and opened;
        // managedObjectContext() below then opens the new one.
        StoreStacks::closeAll();
        QDir().mkpath(FileManager::appFolderURL());
        seed::generate(StoreStacks::userStorePath(), n);
        if (!StoreStacks::managedObjectContext())
            qFatal("cannot open the seeded store");
        std::printf("\n%d tasks\n", n);
        // front() needs at least one contact in the list, so the seeded store has to supply one.
        EntityContacts *contact = DBWorker::allDelegateds().front();

        // Declared outside the timed step because the sorting steps below work on the tasks the
        // last round left here.
        std::vector<EntityTask *> offered;
        const double offer =
            bench::medianMs(3, [&] { offered = AddCurrentTasksList::offeredTasks(contact); });
        std::printf("  %-40s %9.3f ms  (%zu tasks)\n", "Attach: offered tasks", offer, offered.size());
        const double sort = bench::medianMs(3, [&] { AddCurrentTasksList::sortTasks(offered); });
        std::printf("  %-40s %9.3f ms\n", "Attach: sorted by title", sort);
        const double first = bench::medianMs(3, [&] { AddCurrentTasksList::firstInOrder(offered, 60); });
        std::printf("  %-40s %9.3f ms\n", "Attach: the first 60 by title", first);

        int rows = 0;
        // Each round starts from a null pointer and deletes its window, so every round opens a new
        // one. The delete is part of the time, and the row count is copied out before the window
        // is gone.
        const double open = bench::medianMs(5, [&] {
            QPointer<AddCurrentTasksWindow> kept;
            AddCurrentTasksWindow *w = AddCurrentTasksWindow::open(kept, contact, [](QWidget *) {});
            w->tableViewAddCurrentTasks()->viewport()->repaint();
            rows = w->tableViewAddCurrentTasks()->model()->rowCount();
            delete w;
        });
        std::printf("  %-40s %9.3f ms  (%d rows)\n", "Attach (contact): open + first paint", open, rows);
        // A long list is wholly ordered on another thread meanwhile.
        const double whole = bench::medianMs(3, [&] {
            QPointer<AddCurrentTasksWindow> kept;
            AddCurrentTasksWindow *w = AddCurrentTasksWindow::open(kept, contact, [](QWidget *) {});
            // Events are run while waiting, so the interface thread goes on handling what is
            // posted to it until the order is complete.
            while (!w->list().isOrderComplete())
                QApplication::processEvents();
            w->tableViewAddCurrentTasks()->viewport()->repaint();
            rows = w->tableViewAddCurrentTasks()->model()->rowCount();
            delete w;
        });
        std::printf("  %-40s %9.3f ms  (%d rows)\n", "Attach (contact): open to the whole list", whole, rows);

        {
            QPointer<AddCurrentTasksWindow> kept;
            AddCurrentTasksWindow *w = AddCurrentTasksWindow::open(kept, contact, [](QWidget *) {});
            QApplication::processEvents();
            const QStringList keys{QStringLiteral("a"), QStringLiteral("")};
            int k = 0;
            const double keystroke = bench::medianMs(10, [&] {
                // The two texts take turns (k = 0, 1, 2 gives the first, the second, the first),
                // since QLineEdit reports no change when the same text is set again.
                w->searchFieldTitle()->setText(keys[k++ % 2]);
                w->tableViewAddCurrentTasks()->viewport()->repaint();
            });
            std::printf("  %-40s %9.3f ms  goal <= 10 %s\n", "Attach: one keystroke (regroup + paint)", keystroke,
                        bench::verdict(keystroke, 10));
            QScrollBar *bar = w->tableViewAddCurrentTasks()->verticalScrollBar();
            const double scroll = bench::medianMs(20, [&] {
                // setValue() stops at the bar's maximum, so once the end is reached further rounds
                // repaint the same rows.
                bar->setValue(bar->value() + w->tableViewAddCurrentTasks()->viewport()->height());
                w->tableViewAddCurrentTasks()->viewport()->repaint();
            });
            std::printf("  %-40s %9.3f ms\n", "Attach: one page scrolled", scroll);
            delete w;
        }

        {
            std::vector<EntityTask *> tasks = DBWorker::allTasks();
            // The smaller of the two sizes is taken because resize() would fill a shorter list up
            // with null pointers: 10,000 tasks are cut to 1,000, while 600 would stay 600.
            tasks.resize(std::min<size_t>(tasks.size(), 1000));
            QWidget host;
            host.resize(700, 800);
            // The host owns the table and deletes it at the end of this block.
            auto *table = new TasksTableView(&host);
            table->setGeometry(0, 0, 700, 800);
            // Shown before the timing starts, as repaint() does nothing on a hidden widget.
            host.show();
            QApplication::processEvents();
            const double set = bench::medianMs(5, [&] {
                table->setTasks(tasks);
                table->viewport()->repaint();
            });
            std::printf("  %-40s %9.3f ms  (%d rows)\n", "Embedded: 1,000 tasks set + paint", set,
                        table->dataSource()->rowCount());
            QScrollBar *bar = table->verticalScrollBar();
            const double scroll = bench::medianMs(20, [&] {
                bar->setValue(bar->value() + 400);
                table->viewport()->repaint();
            });
            std::printf("  %-40s %9.3f ms\n", "Embedded: 400 px scrolled", scroll);
        }
        // Piped output is buffered, so this hands over the figures of one size before the next
        // begins.
        std::fflush(stdout);
    }
    // Closed here, before the temporary folder is removed with its files when main() returns.
    StoreStacks::closeAll();
    return 0;
}
