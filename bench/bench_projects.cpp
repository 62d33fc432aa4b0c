// The projects screens at 100k tasks (5,000 projects, 10,000 contacts), in
// an offscreen window: the projects list reloaded to its first painted rows
// with and without a five-criterion filter and one filter keystroke (each a
// new character); the new-project window opened until painted and its "Add
// Contact" pick list from the press until painted; a pushed project panel
// of 1,000 tasks and 30 contacts made and painted, its "Add Contact" pick
// list, its task block after one "TaskChange", and Edit and Done. Each
// figure includes what the action posted.
//   bench_projects [tasks...]

#include "../tests/support/TestScreenHost.h"
#include "BenchSupport.h"
#include "ScreenBench.h"
#include "SeedStore.h"
#include "uikit/controls/DatePickerController.h"
#include "uikit/controls/PopUpViewController.h"
#include "uikit/popover/Popover.h"

#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "projects/FilterProject.h"
#include "projects/ProjectDetailViewController.h"
#include "projects/ProjectListModel.h"
#include "projects/ProjectsViewController.h"
#include "projects/WindowNewProjects.h"
#include "shell/main_window/DetailPanelStack.h"
#include "shell/main_window/ScreenHost.h"
#include "store/DBWorker.h"
#include "store/EntityCategory.h"
#include "store/EntityContacts.h"
#include "store/EntityProject.h"
#include "store/EntityTask.h"
#include "store/FileManager.h"
#include "store/FilterRecord.h"
#include "store/FilterWriter.h"
#include "store/StoreStacks.h"
#include "tasks/TaskFilterItems.h"
#include "uikit/views/TableViewExtended.h"
#include "uikit/controls/PopUpContact.h"

#include <QApplication>
#include <QDir>
#include <QListView>
#include <QTemporaryDir>
#include <cstdio>

using bench::line;

namespace
{
// The pick list from a press on its control until its rows are painted;
// closed again after each run.
double pickListOpened(QMPopUp *pick)
{
    std::vector<double> runs;
    for (int run = 0; run < 5; ++run) {
        // The viewport is looked up as an argument, before the press, so the pick list's table has
        // to exist while the list is still closed.
        runs.push_back(bench::untilPainted(pick->controller()->tableViewData()->viewport(), [&] {
            bench::press(pick, QPointF(pick->width() / 2.0, pick->height() / 2.0));
        }));
        // A press that opened nothing would leave a meaningless time among the runs, so the bench
        // stops here instead.
        if (!pick->isPopoverShown())
            qFatal("the pick list did not open");
        // Closing and settling happen outside the timed work. The next press then meets a closed
        // list with no events left over from this run.
        pick->closePopover();
        bench::settle();
    }
    return bench::median(runs);
}
} // namespace

int main(int argc, char **argv)
{
    // Declared before the application object, the temporary folder is destroyed after it, so the
    // files outlive the widgets and the application.
    QTemporaryDir dir;
    bench::useFreshFolders(dir);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmate"));
    const std::vector<int> sizes = bench::sizes(argc, argv, {100000});
    // With the clock held at one moment, code that asks Clock for the time gets the same answer in
    // each run.
    Clock::setFixed(QDateTime(QDate(2026, 1, 1), QTime(10, 0)));
    TaskFilterItems::registerPickListLoaders();
    // A slide would add its own duration to the pushed panel's figure.
    DetailPanelStack::setSlideDuration(0);

    for (int n : sizes) {
        // From the second size on, a store is still open from the pass before. It is closed before
        // the seeding writes to the user store path again.
        StoreStacks::closeAll();
        QDir().mkpath(FileManager::appFolderURL());
        seed::generate(StoreStacks::userStorePath(), n);
        ObjectStore *store = StoreStacks::managedObjectContext();
        if (!store)
            qFatal("cannot open the seeded store");
        std::printf("\n%d tasks\n", n);
        // Both defaults are written before the list is constructed, and again for each size, so
        // each pass starts from the first-run project filters.
        UserDefaults::standard().setValue(QStringLiteral("FirstRun"), QDateTime(QDate(2024, 1, 1), QTime(9, 0)));
        UserDefaults::standard().setValue(QStringLiteral("ProjectsFilters"),
                                          FilterRecord::firstRun(FilterRecord::Kind::Projects).toMap());

        // --- the list
        TestScreenHost area;
        area.resize(1200, 800);
        area.show();
        DetailPanelStack stack(&area);
        area.stack = &stack;
        auto *list = new ProjectsViewController(&area);
        list->resize(1100, 760);
        list->show();
        // The events of the first show are handled here, so that the first timed reload does not
        // pay for them.
        QApplication::processEvents();
        const double plain = bench::medianMs(5, [&] {
            list->reloadData();
            // repaint() paints before it returns, whereas update() would only ask for a paint
            // later. The settle after it then runs what the reload posted.
            list->tableViewProjects()->viewport()->repaint();
            bench::settle();
        });
        line("List: reload to first painted rows", plain, QStringLiteral("(%1 rows)").arg(list->model()->rowCount()));

        FilterWriter writer = FilterWriter::projects();
        // Index 2 needs a seeded store with at least three categories.
        EntityCategory *work = DBWorker::allCategories(-1).at(2);
        writer.storeValue(QStringLiteral("Category"), FilterValue::reference(DBWorker::getIdFromObject(work)));
        writer.storeValue(QStringLiteral("Status"), FilterValue::number(0));
        writer.storeValue(QStringLiteral("Priority"), FilterValue::number(1));
        // From and To together make one criterion, the date range. With category, status, priority
        // and delegates that gives the five in the label, though six values are stored.
        writer.storeFrom(FilterValue::date(QDateTime(QDate(2025, 1, 1), QTime(0, 0))));
        writer.storeTo(FilterValue::date(QDateTime(QDate(2026, 12, 31), QTime(0, 0))));
        QStringList some;
        // Only the first 50 contacts become delegates of the filter. The loop still walks the
        // rest, which costs no measured time.
        for (EntityContacts *c : DBWorker::allDelegateds())
            if (some.size() < 50)
                some << DBWorker::getIdFromObject(c);
        writer.storeValue(QStringLiteral("Delegate"), FilterValue::references(some));
        // The filter is set once, outside the timing, so the runs below measure the reload alone.
        list->changeDataFilterProjects(writer.dictionary());
        const double filtered = bench::medianMs(5, [&] {
            list->reloadData();
            list->tableViewProjects()->viewport()->repaint();
            bench::settle();
        });
        line("List: reload with a five-criterion filter", filtered,
             QStringLiteral("(%1 rows)").arg(list->model()->rowCount()));

        list->buttonFilter()->click();
        // The editor is fetched after the click that opens the filter's popover, and is not used
        // once that popover is closed.
        ProjectFilterEditor *editor = list->buttonFilter()->editor();
        // Each keystroke adds a character, as typing "report" does.
        const QString word = QStringLiteral("report");
        // Counts across the runs: five calls give "r", "re", "rep", "repo" and "repor". Beyond six
        // calls left() would return the whole word again and the title would stop changing.
        int typed = 0;
        const double keystroke = bench::medianMs(5, [&] {
            editor->changeTitle(word.left(++typed));
            list->tableViewProjects()->viewport()->repaint();
            bench::settle();
        });
        line("List: one filter keystroke", keystroke, QStringLiteral("(\"%1\" typed)").arg(word.left(typed)));
        list->buttonFilter()->closePopover();
        list->clickDeactiveFilter();

        // --- the new-project window
        const double window = bench::medianMs(5, [&] {
            // Each run makes and deletes its own window, so two are never alive at once, and the
            // figure holds the teardown as well.
            auto *w = new WindowNewProjects;
            w->show();
            w->repaint();
            bench::settle();
            delete w;
        });
        line("New project: open until painted", window);
        {
            // One window serves all the pick list runs. It is shown and settled first, which keeps
            // its own opening out of the figure.
            auto *w = new WindowNewProjects;
            w->show();
            bench::settle();
            bench::goalLine("New project: \"Add Contact\" press to painted list",
                            pickListOpened(w->popUpContacts()), 50,
                            QStringLiteral("(%1 contacts)").arg(DBWorker::allDelegateds().size()));
            delete w;
        }

        // --- a pushed panel of 1,000 tasks and 30 contacts
        EntityProject *project = DBWorker::allProjects().front();
        // Both loops stop at their limit or when the store runs out, so a size of 500 tasks gives
        // a panel of at most 500.
        std::vector<Record *> tasks, contacts;
        for (EntityTask *t : store->all<EntityTask>()) {
            if (tasks.size() >= 1000)
                break;
            tasks.push_back(t);
        }
        for (EntityContacts *c : DBWorker::allDelegateds()) {
            if (contacts.size() >= 30)
                break;
            contacts.push_back(c);
        }
        project->setToMany(EntityProject::Rel::task, tasks);
        project->setToMany(EntityProject::Rel::delegateToUser, contacts);
        // A default-constructed QDateTime is null, so the project is left without start and due
        // dates.
        project->setStartDate(QDateTime());
        project->setDueDate(QDateTime());
        (void)DBWorker::saveContext();
        // Null at first, which makes the delete in the first run do nothing. The panel of the last
        // run stays alive for the pick list, "TaskChange" and Edit figures below.
        ProjectDetailViewController *panel = nullptr;
        const double made = bench::medianMs(5, [&] {
            delete panel;
            panel = new ProjectDetailViewController(project, PanelPlacement::Pushed);
            stack.showDetail(panel, list);
            panel->repaint();
            bench::settle();
        });
        line("Panel: 1,000 tasks, 30 contacts made and painted", made);
        bench::goalLine("Panel: \"Add Contact\" press to painted list",
                        pickListOpened(panel->popUpContacts()), 50,
                        QStringLiteral("(%1 contacts)").arg(DBWorker::allDelegateds().size()));
        const double reload = bench::medianMs(5, [&] {
            NotificationCenter::defaultCenter().post(QStringLiteral("TaskChange"));
            panel->repaint();
            bench::settle();
        });
        line("Panel: tasks after one \"TaskChange\"", reload);
        const double edit = bench::medianMs(5, [&] {
            // The same button starts and ends editing, so the two clicks bring the panel back to
            // where it was and each run starts alike.
            panel->clickButtonEdit();
            panel->repaint();
            panel->clickButtonEdit();
            panel->repaint();
            bench::settle();
        });
        line("Panel: Edit then Done (both)", edit);
        // The panels go before the list they were shown over, and both go before the next pass
        // closes the store whose records they display.
        stack.removeAllDetail();
        delete list;
    }
    return 0;
}
