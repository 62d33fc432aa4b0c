// Contacts import benchmark: an address book of N cards (100,000 by
// default) in 20 .vcf files, every card with a phone and an e-mail, one in
// ten with a company, one in a hundred with a small photo, all of them
// marked in the import window and imported with Done into a store that
// holds 1,000 contacts already. Prints the time to read the address book
// into the window, the time of the import (one save included), the records
// made and the process's peak memory.
//   bench_contacts_import [cards]

#include "BenchSupport.h"

#include "calendar_sync/windows/ImportContactWindowController.h"
#include "platform/UserDefaults.h"
#include "store/DBWorker.h"
#include "store/EntityAddressType.h"
#include "store/EntityContacts.h"
#include "store/EntityEmailType.h"
#include "store/EntityPhoneType.h"
#include "store/EntityURLType.h"
#include "store/FileManager.h"
#include "store/StoreStacks.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace
{
long peakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

QByteArray photo(int i)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(i % 360, 200, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toBase64();
}

QByteArray card(int i)
{
    QByteArray out = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:bench-" + QByteArray::number(i) + "\r\nN:Family" +
                     QByteArray::number(i) + ";Given" + QByteArray::number(i % 997) + ";;;\r\nFN:Given" +
                     QByteArray::number(i % 997) + " Family" + QByteArray::number(i) +
                     "\r\nTEL;TYPE=CELL:+49 30 " + QByteArray::number(1000000 + i) + "\r\nEMAIL;TYPE=WORK:p" +
                     QByteArray::number(i) + "@example.org\r\n";
    if (i % 10 == 0)
        out += "ORG:Company " + QByteArray::number(i % 500) + "\r\n";
    if (i % 100 == 0)
        out += "PHOTO;ENCODING=b;TYPE=PNG:" + photo(i) + "\r\n";
    return out + "END:VCARD\r\n";
}

template <class T> void seed(ObjectStore *store, std::initializer_list<const char *> words)
{
    int index = 0;
    for (const char *w : words) {
        auto *t = store->create<T>();
        t->setTitle(QString::fromLatin1(w));
        t->setIndex(index++);
    }
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quillmate"));
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmate"));
    const int cards = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int files = 20;
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path() + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + QStringLiteral("/config")));
    qunsetenv("QUILLMATE_CLOUD_DIR");
    UserDefaults::standard().reload();
    UserDefaults::standard().clear();
    QDir().mkpath(FileManager::appFolderURL());

    const QString root = dir.path() + QStringLiteral("/contacts");
    QDir().mkpath(root);
    for (int f = 0; f < files; ++f) {
        QFile out(root + QStringLiteral("/book-%1.vcf").arg(f));
        if (!out.open(QIODevice::WriteOnly))
            return 1;
        for (int i = f; i < cards; i += files)
            out.write(card(i));
    }

    ObjectStore *store = StoreStacks::managedObjectContext();
    if (!store)
        return 1;
    seed<EntityURLType>(store, {"home", "work", "Facebook", "Twitter", "LinkedIn", "other"});
    seed<EntityPhoneType>(store, {"home", "work", "iPhone", "mobile", "main", "home fax", "work fax", "pager", "other"});
    seed<EntityEmailType>(store, {"home", "work", "iCloud", "other"});
    seed<EntityAddressType>(store, {"home", "work", "other"});
    for (int i = 0; i < 1000; ++i) {
        auto *c = store->create<EntityContacts>();
        c->setFirstName(QStringLiteral("Stored%1").arg(i));
        c->setLastName(QStringLiteral("Person%1").arg(i));
    }
    if (DBWorker::saveContext().failed())
        return 1;

    double t0 = bench::clockMs();
    QPointer<ImportContactWindowController> window = new ImportContactWindowController(root);
    const double readMs = bench::clockMs() - t0;
    const int listed = window->countContacts();
    window->clickButtonMarkAll();
    t0 = bench::clockMs();
    window->clickButtonSave();
    while (window) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const double importMs = bench::clockMs() - t0;
    const size_t contacts = store->all<EntityContacts>().size();

    std::printf("cards,files,listed,read_ms,import_ms,contacts_after,peak_rss_mb\n");
    std::printf("%d,%d,%d,%.0f,%.0f,%zu,%.0f\n", cards, files, listed, readMs, importMs, contacts,
                double(peakRssKiB()) / 1024.0);
    return contacts == size_t(1000 + listed) ? 0 : 1;
}
