// The contact panel at 100k tasks (10,000 contacts), in an offscreen window:
// a contact with 10 phones, 5 e-mails, 3 addresses, 30 projects, 300 tasks
// and a photo; its pushed panel made, loaded and painted; Edit and Done; one
// keystroke in an address field.
//   bench_cards [tasks...]

#include "../tests/support/TestScreenHost.h"
#include "BenchSupport.h"
#include "SeedStore.h"

#include "cards/CardPanel.h"
#include "cards/CardPhoto.h"
#include "cards/LinkedRecordRow.h"
#include "contacts/DetailContactViewController.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "shell/main_window/DetailPanelStack.h"
#include "store/DBWorker.h"
#include "store/EntityAddress.h"
#include "store/EntityEmail.h"
#include "store/EntityPhone.h"
#include "store/FileManager.h"
#include "store/IcloudManager.h"
#include "store/StoreStacks.h"
#include "tasks/TaskFilterItems.h"

#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <cstdio>

namespace
{
void line(const char *what, double ms)
{
    std::printf("  %-48s %9.3f ms\n", what, ms);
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
    TaskFilterItems::registerPickListLoaders();
    LinkedRecordRow::registerProjectLoader();
    DetailPanelStack::setSlideDuration(0);
    CardPanel::setBackSlideDuration(0);

    for (int n : sizes) {
        StoreStacks::closeAll();
        QDir().mkpath(FileManager::appFolderURL());
        seed::generate(StoreStacks::userStorePath(), n);
        ObjectStore *store = StoreStacks::managedObjectContext();
        if (!store)
            qFatal("cannot open the seeded store");
        std::printf("\n%d tasks\n", n);

        EntityContacts *contact = DBWorker::allDelegateds().front();
        const auto phoneTypes = DBWorker::allPhoneType();
        const auto emailTypes = DBWorker::allEmailType();
        const auto addressTypes = DBWorker::allAddressType();
        for (int i = 0; i < 10; ++i) {
            auto *p = store->create<EntityPhone>();
            p->setNumber(QStringLiteral("+49 30 %1").arg(1000 + i));
            if (!phoneTypes.empty())
                p->setType(phoneTypes[size_t(i) % phoneTypes.size()]);
            contact->addPhoneObject(p);
        }
        for (int i = 0; i < 5; ++i) {
            auto *e = store->create<EntityEmail>();
            e->setMail(QStringLiteral("person%1@example.org").arg(i));
            if (!emailTypes.empty())
                e->setType(emailTypes[size_t(i) % emailTypes.size()]);
            contact->addEmailObject(e);
        }
        for (int i = 0; i < 3; ++i) {
            auto *a = store->create<EntityAddress>();
            a->setStreet1(QStringLiteral("Hauptstrasse %1").arg(i + 1));
            a->setCity(QStringLiteral("Berlin"));
            a->setZip(QStringLiteral("1011%1").arg(i));
            a->setCountry(QStringLiteral("Germany"));
            if (!addressTypes.empty())
                a->setAddressType(addressTypes[size_t(i) % addressTypes.size()]);
            contact->addAddressObject(a);
        }
        int projects = 0;
        for (EntityProject *p : DBWorker::allProjects())
            if (projects++ < 30)
                contact->addProjectObject(p);
        int tasks = 0;
        for (EntityTask *t : store->all<EntityTask>())
            if (tasks++ < 300)
                t->setDelegateToUser(contact);
        QImage photo(256, 256, QImage::Format_ARGB32);
        photo.fill(QColor(90, 140, 200));
        if (const auto name =
                IcloudManager::saveImageWithData(CardPhoto::bytesOf(photo), QStringLiteral("bench.png")))
            contact->setPhotoName(*name);
        if (DBWorker::saveContext().failed())
            qFatal("cannot save the seeded contact");

        TestScreenHost area;
        area.resize(1200, 800);
        area.show();
        DetailPanelStack stack(&area);
        area.stack = &stack;
        ShellController asking(&area);
        QApplication::processEvents();

        const double made = bench::medianMs(5, [&] {
            auto *panel = new DetailContactViewController(contact, PanelPlacement::Pushed);
            stack.showDetail(panel, &asking);
            panel->repaint();
            stack.removeAllDetail();
        });
        line("Contact panel: made, loaded and painted", made);

        auto *panel = new DetailContactViewController(contact, PanelPlacement::Pushed);
        stack.showDetail(panel, &asking);
        panel->repaint();
        std::vector<double> edits, dones;
        for (int run = 0; run < 5; ++run) {
            double t0 = bench::clockMs();
            panel->clickButtonEdit();
            panel->repaint();
            edits.push_back(bench::clockMs() - t0);
            t0 = bench::clockMs();
            panel->clickButtonEdit(); // Done
            panel->repaint();
            dones.push_back(bench::clockMs() - t0);
        }
        line("Contact panel: Edit", bench::median(edits));
        line("Contact panel: Done (apply, save, reload)", bench::median(dones));
        panel->clickButtonEdit();
        QPlainTextEdit *street = panel->sections().addressRows().front()->textFieldStreet1();
        QString typed = street->toPlainText();
        const double key = bench::medianMs(9, [&] {
            typed += QLatin1Char('x');
            street->setPlainText(typed);
            panel->repaint();
        });
        line("Contact panel: one keystroke in an address", key);
        stack.removeAllDetail();
    }
    return 0;
}
