// The people screens at 100k tasks (10,000 contacts, 2,000 companies), in an
// offscreen window: the People list and a criteria group reloaded to their
// first painted rows, the contact group window opened until painted and one
// search keystroke in it, the Companies list reloaded, a company panel of 500
// contacts and 10 items of each kind made and painted, and the new-contact
// and new-company windows from the toolbar's request until painted. Each
// figure includes what the action posted.
//   bench_people [tasks...]

#include "../tests/support/TestScreenHost.h"
#include "BenchSupport.h"
#include "ScreenBench.h"
#include "SeedStore.h"

#include "companies/Companies.h"
#include "companies/CompanyDetailViewController.h"
#include "companies/CompanyViewController.h"
#include "companies/WindowNewCompany.h"
#include "contacts/ContactViewController.h"
#include "contacts/Contacts.h"
#include "contacts/ContactsGroupModel.h"
#include "contacts/RecordListModel.h"
#include "contacts/WindowAddContactsGroup.h"
#include "contacts/WindowNewContacts.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "shell/main_window/DetailPanelStack.h"
#include "store/DBWorker.h"
#include "store/EntityAddress.h"
#include "store/EntityCompany.h"
#include "store/EntityContactGroup.h"
#include "store/EntityContacts.h"
#include "store/EntityEmail.h"
#include "store/EntityPhone.h"
#include "store/EntityURL.h"
#include "store/FileManager.h"
#include "store/FilterRecord.h"
#include "store/StoreStacks.h"
#include "uikit/controls/ToolBarButton.h"
#include "uikit/controls/ToolBarWindows.h"
#include "uikit/views/TableViewExtended.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <type_traits>

using bench::line;

// Each size gets one round on one store: it is closed, seeded and opened again, then the sections
// run in turn on the same records. The company list read near the start of a round supplies the
// group's companies, the company with the big panel and the count printed at the end. The order
// matters: contacts are moved to the big company only after the People and group lists are timed,
// so those lists show the seeded links. A failed setup step stops the run through qFatal instead
// of printing a figure for an empty screen.
int main(int argc, char **argv)
{
    QTemporaryDir dir;
    // Comes before the application object and before the first store path is asked for. The folder
    // object is declared in main, so it outlives every round.
    bench::useFreshFolders(dir);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmate"));
    const std::vector<int> sizes = bench::sizes(argc, argv, {100000});
    // Code that asks Clock for the time gets 10:00 on 1 January 2026, so results that depend on
    // the date do not vary with the day of the run.
    Clock::setFixed(QDateTime(QDate(2026, 1, 1), QTime(10, 0)));
    // Without a slide, a panel's animation time cannot end up in the figures.
    DetailPanelStack::setSlideDuration(0);

    for (int n : sizes) {
        // The store of the previous size is let go before the seed writes the next one. Record
        // pointers from the earlier round must not be used after this.
        StoreStacks::closeAll();
        QDir().mkpath(FileManager::appFolderURL());
        seed::generate(StoreStacks::userStorePath(), n);
        ObjectStore *store = StoreStacks::managedObjectContext();
        if (!store)
            qFatal("cannot open the seeded store");
        std::printf("\n%d tasks\n", n);
        // Set before the first list is made, so the lists start from the first-run filter and
        // their row counts can be compared between runs.
        UserDefaults::standard().setValue(QStringLiteral("ContactsFilters"),
                                          FilterRecord::firstRun(FilterRecord::Kind::Contacts).toMap());
        // A criteria group: active contacts of a tenth of the companies.
        auto *group = store->create<EntityContactGroup>();
        group->setTitle(QStringLiteral("Clients"));
        group->setUseGeneralFilter(true);
        group->setCriteria(1);
        group->setAllCategories(true);
        // These pointers are used until the end of the round. Taking every tenth one from index 0
        // gives 0, 10, 20 up to 1990, which is 200 of 2,000 companies.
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
            // A null group gives the People list, so one body times both screens. The cast on the
            // null pointer is needed because a braced list in a range-for must hold a single type.
            auto *list = new ContactViewController(shown, &area);
            list->resize(1100, 760);
            list->show();
            // The first show is handled here, outside the clock, so the runs below measure reloads
            // only.
            QApplication::processEvents();
            const double ms = bench::medianMs(5, [&] {
                list->reloadData();
                // An item view draws its rows on the viewport, and repaint() paints at once
                // instead of queueing an update.
                list->table()->viewport()->repaint();
                bench::settle();
            });
            line(shown ? "Criteria group: reload to first painted rows" : "People: reload to first painted rows", ms,
                 QStringLiteral("(%1 rows)").arg(list->model()->rowCount()));
            list->clearController();
            delete list;
        }

        // --- the group window
        WindowAddContactsGroup *window = nullptr;
        const double open = bench::medianMs(5, [&] {
            // Does nothing in the first run; later runs include closing the window before. The
            // fifth window stays open for the search below.
            delete window;
            window = new WindowAddContactsGroup;
            window->show();
            window->repaint();
            bench::settle();
        });
        line("Group window: opened and painted", open,
             QStringLiteral("(%1 rows)").arg(window->model()->rowCount()));
        QString typed;
        const double keystroke = bench::medianMs(5, [&] {
            // The five runs type "e", "ee", "r", "re" and "r". The text differs from the one
            // before each time, which matters because a line edit given the same text again
            // signals no change.
            typed = typed.size() < 2 ? typed + QLatin1Char('e') : QStringLiteral("r");
            window->searchFieldTitle()->setText(typed);
            window->tableViewAddCurrentContacts()->viewport()->repaint();
            bench::settle();
        });
        // The rows counted are those left by the last text, "r".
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
            bench::settle();
        });
        line("Companies: reload to first painted rows", companiesMs,
             QStringLiteral("(%1 rows)").arg(companiesList->model()->rowCount()));

        // --- a company panel: 500 contacts, 10 phones, e-mails, web and postal addresses
        EntityCompany *big = companies.front();
        {
            // Contacts the company already has count towards the 500: with 5 of its own, 495 are
            // moved to it. The loop skips those, so none is counted twice. If the store runs out
            // first, the company has fewer, and the printed line shows the real number.
            size_t linked = big->contact().size();
            for (EntityContacts *c : store->all<EntityContacts>()) {
                if (linked >= 500)
                    break;
                if (!c->isDeleted() && c->company() != big) {
                    c->setCompany(big);
                    ++linked;
                }
            }
            // A type list may be empty, and then the records stay without a type. Otherwise the
            // types are dealt out in turn: with three types, records 0 to 9 get 0, 1, 2, 0 and so
            // on.
            const auto phoneTypes = DBWorker::allPhoneType();
            const auto emailTypes = DBWorker::allEmailType();
            const auto urlTypes = DBWorker::allURLType();
            const auto addressTypes = DBWorker::allAddressType();
            for (int i = 0; i < 10; ++i) {
                auto *phone = store->create<EntityPhone>();
                phone->setNumber(QStringLiteral("+49 30 555 %1").arg(i));
                if (!phoneTypes.empty())
                    phone->setType(phoneTypes[size_t(i) % phoneTypes.size()]);
                big->addPhoneObject(phone);
                auto *mail = store->create<EntityEmail>();
                mail->setMail(QStringLiteral("office%1@example.com").arg(i));
                if (!emailTypes.empty())
                    mail->setType(emailTypes[size_t(i) % emailTypes.size()]);
                big->addEmailObject(mail);
                auto *url = store->create<EntityURL>();
                url->setUrl(QStringLiteral("https://example.com/%1").arg(i));
                if (!urlTypes.empty())
                    url->setType(urlTypes[size_t(i) % urlTypes.size()]);
                big->addUrlObject(url);
                auto *address = store->create<EntityAddress>();
                address->setStreet1(QStringLiteral("Harbour Street %1").arg(i));
                address->setCity(QStringLiteral("Hamburg"));
                address->setZip(QStringLiteral("20095"));
                address->setCountry(QStringLiteral("Germany"));
                if (!addressTypes.empty())
                    address->setAddressType(addressTypes[size_t(i) % addressTypes.size()]);
                big->addAddressObject(address);
            }
            (void)DBWorker::saveContext();
        }
        // Made and painted; the last panel goes before the clock starts.
        CompanyDetailViewController *panel = nullptr;
        std::vector<double> panelTimes;
        for (int i = 0; i < 5; ++i) {
            delete panel;
            const double t0 = bench::clockMs();
            panel = new CompanyDetailViewController(big, PanelPlacement::Embedded, companiesList->rightView());
            panel->setGeometry(0, 0, 660, 740);
            panel->show();
            panel->repaint();
            bench::settle();
            panelTimes.push_back(bench::clockMs() - t0);
        }
        const double panelMs = bench::median(panelTimes);
        bench::goalLine(
            "Company panel: made and painted", panelMs, 30,
            QStringLiteral("(%1 contacts, %2 phones)").arg(big->contact().size()).arg(big->phone().size()));
        // The panel is a child of the list's right view, so it has to go first. Deleting the list
        // would delete the panel too, and this pointer would then be deleted twice.
        delete panel;
        companiesList->clearController();
        delete companiesList;

        // --- the new-contact and new-company windows, from the toolbar's
        // request until painted
        Contacts::install();
        Companies::install();
        ToolBarButton button;
        // The second argument is never read; only its type counts, which is why callers pass a
        // typed null pointer. It names the window class to look for.
        const auto windowOpened = [&](const std::function<void()> &request, auto *kind) {
            using Window = std::remove_pointer_t<decltype(kind)>;
            return bench::medianMs(5, [&] {
                request();
                QPointer<Window> shown;
                // The request returns no window, so the visible top-level window of the wanted
                // class is looked up. This search is part of the measured time.
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (auto *c = qobject_cast<Window *>(w); c && c->isVisible())
                        shown = c;
                if (!shown)
                    qFatal("the new-record window did not open");
                shown->repaint();
                bench::settle();
                // Removing the window lets the next run find only its own. The QPointer turns null
                // if the window has already deleted itself while events ran, and deleting null
                // does nothing.
                delete shown.data();
            });
        };
        bench::goalLine(
            "New contact: request to painted window",
            windowOpened([&] { button.showNewContact(); }, static_cast<WindowNewContacts *>(nullptr)), 50,
            QStringLiteral("(%1 companies)").arg(companies.size()));
        line("New company: request to painted window",
             windowOpened([&] { button.showNewCompany(); }, static_cast<WindowNewCompany *>(nullptr)));
        ToolBarWindows::clear();
    }
    // Closes the last round's store before the temporary folder is removed at the end of main.
    StoreStacks::closeAll();
    return 0;
}
