// The people screens at 100k tasks (10,000 contacts, 2,000 companies), in an
// offscreen window: the People list and a criteria group reloaded to their
// first painted rows, the contact group window opened until painted and one
// search keystroke in it, and the Companies list reloaded.
//   bench_people [tasks...]

#include "../tests/support/TestScreenHost.h"
#include "BenchSupport.h"
#include "SeedStore.h"

#include "companies/CompanyViewController.h"
#include "contacts/ContactViewController.h"
#include "contacts/ContactsGroupModel.h"
#include "contacts/RecordListModel.h"
#include "contacts/WindowAddContactsGroup.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "shell/main_window/DetailPanelStack.h"
#include "store/DBWorker.h"
#include "store/EntityCompany.h"
#include "store/EntityContactGroup.h"
#include "store/FileManager.h"
#include "store/FilterRecord.h"
#include "store/StoreStacks.h"
#include "uikit/views/TableViewExtended.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstdio>

namespace
{
void line(const char *what, double ms, const QString &extra = QString())
{
    std::printf("  %-48s %9.3f ms  %s\n", what, ms, qPrintable(extra));
}
} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.path().toUtf8() + "/data");
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8() + "/config");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmate"));
    const std::vector<int> sizes = bench::sizes(argc, argv, {100000});
    Clock::setFixed(QDateTime(QDate(2026, 1, 1), QTime(10, 0)));
    DetailPanelStack::setSlideDuration(0);

    for (int n : sizes) {
        StoreStacks::closeAll();
        QDir().mkpath(FileManager::appFolderURL());
        seed::generate(StoreStacks::userStorePath(), n);
        ObjectStore *store = StoreStacks::managedObjectContext();
        if (!store)
            qFatal("cannot open the seeded store");
        std::printf("\n%d tasks\n", n);
        UserDefaults::standard().setValue(QStringLiteral("ContactsFilters"),
                                          FilterRecord::firstRun(FilterRecord::Kind::Contacts).toMap());
        // A criteria group: active contacts of a tenth of the companies.
        auto *group = store->create<EntityContactGroup>();
        group->setTitle(QStringLiteral("Clients"));
        group->setUseGeneralFilter(true);
        group->setCriteria(1);
        group->setAllCategories(true);
        const std::vector<EntityCompany *> companies = DBWorker::allCompany();
        for (size_t i = 0; i < companies.size(); i += 10)
            group->addCompaniesObject(companies[i]);
        (void)DBWorker::saveContext();

        TestScreenHost area;
        area.resize(1200, 800);
        area.show();
        DetailPanelStack stack(&area);
        area.stack = &stack;

        // --- People and the criteria group
        for (EntityContactGroup *shown : {static_cast<EntityContactGroup *>(nullptr), group}) {
            auto *list = new ContactViewController(shown, &area);
            list->resize(1100, 760);
            list->show();
            QApplication::processEvents();
            const double ms = bench::medianMs(5, [&] {
                list->reloadData();
                list->table()->viewport()->repaint();
            });
            line(shown ? "Criteria group: reload to first painted rows" : "People: reload to first painted rows", ms,
                 QStringLiteral("(%1 rows)").arg(list->model()->rowCount()));
            list->clearController();
            delete list;
        }

        // --- the group window
        WindowAddContactsGroup *window = nullptr;
        const double open = bench::medianMs(5, [&] {
            delete window;
            window = new WindowAddContactsGroup;
            window->show();
            window->repaint();
        });
        line("Group window: opened and painted", open,
             QStringLiteral("(%1 rows)").arg(window->model()->rowCount()));
        QString typed;
        const double keystroke = bench::medianMs(5, [&] {
            typed = typed.size() < 2 ? typed + QLatin1Char('e') : QStringLiteral("r");
            window->searchFieldTitle()->setText(typed);
            window->tableViewAddCurrentContacts()->viewport()->repaint();
        });
        line("Group window: one search keystroke", keystroke,
             QStringLiteral("(%1 rows)").arg(window->model()->rowCount()));
        delete window;

        // --- Companies
        auto *companiesList = new CompanyViewController(&area);
        companiesList->resize(1100, 760);
        companiesList->show();
        QApplication::processEvents();
        const double companiesMs = bench::medianMs(5, [&] {
            companiesList->reloadData();
            companiesList->table()->viewport()->repaint();
        });
        line("Companies: reload to first painted rows", companiesMs,
             QStringLiteral("(%1 rows)").arg(companiesList->model()->rowCount()));
        companiesList->clearController();
        delete companiesList;
    }
    StoreStacks::closeAll();
    return 0;
}
