// The contact panel at 100k tasks (10,000 contacts), in an offscreen window:
// a contact with 10 phones, 5 e-mails, 3 addresses, 30 projects, 300 tasks
// and a photo; its pushed panel made, loaded and painted; Edit and Done; one
// keystroke in an address field. Then two contacts whose photos are
// 12-megapixel JPEG files with a camera's Exif thumbnail, opened by turns as
// quick clicks between them would: each open until its photo is painted
// (the first open of each, and the later ones), the first until the
// picture itself is, with what the opens add to the peak memory; then the
// same for files without a thumbnail
// (QM_BENCH_GRAB=file.png keeps a picture of the last panel).
//   bench_cards [tasks...]

#include "../tests/support/TestScreenHost.h"
#include "BenchSupport.h"
#include "ScreenBench.h"
#include "SeedStore.h"
#include "SeenFigures.h"

#include "cards/CardPanel.h"
#include "cards/CardPhoto.h"
#include "cards/EmbeddedThumbnail.h"
#include "cards/ImageViewSelected.h"
#include "cards/LinkedRecordRow.h"
#include "cards/PhotoReader.h"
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
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace
{
void line(const char *what, double ms)
{
    std::printf("  %-48s %9.3f ms\n", what, ms);
}

// A camera's picture: 4000 x 3000 pixels of shapes and grain, as a JPEG
// file of a few megabytes in the images folder, with the 160 x 120 Exif
// thumbnail a camera puts in it (or, thumbnail false, without: a picture
// saved again by a program that dropped it); its name.
QString cameraPhoto(const QString &name, const QColor &tone, bool thumbnail = true)
{
    QImage picture(4000, 3000, QImage::Format_RGB32);
    picture.fill(tone);
    {
        QPainter p(&picture);
        QRandomGenerator random(uint(tone.rgb()));
        for (int i = 0; i < 400; ++i) {
            p.setBrush(QColor::fromHsv(int(random.bounded(360)), 120, 200));
            p.setPen(Qt::NoPen);
            p.drawEllipse(QPoint(int(random.bounded(4000)), int(random.bounded(3000))),
                          int(random.bounded(40, 400)), int(random.bounded(40, 400)));
        }
    }
    QRandomGenerator grain(7);
    for (int y = 0; y < picture.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const int n = int(grain.bounded(48)) - 24;
            const QRgb c = row[x];
            row[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255),
                          std::clamp(qBlue(c) + n, 0, 255));
        }
    }
    const QString path = IcloudManager::imageUrl() + QLatin1Char('/') + name;
    QDir().mkpath(IcloudManager::imageUrl());
    const auto jpeg = [](const QImage &image, int quality) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(quality);
        if (!writer.write(image))
            qFatal("cannot write the camera photo");
        return bytes;
    };
    QByteArray bytes = jpeg(picture, 90);
    if (thumbnail)
        bytes = EmbeddedThumbnail::withThumbnail(
            bytes, jpeg(picture.scaled(160, 120, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), 80));
    QFile file(path);
    if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the camera photo");
    return name;
}

// When a widget was first painted showing what `shows` tells, on the
// steady clock: the end of its paint event.
class PaintSeen : public QObject
{
public:
    void watch(QWidget *widget, std::function<bool()> shows)
    {
        m_shows = std::move(shows);
        if (widget)
            widget->installEventFilter(this);
    }
    qint64 endNs = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !endNs && m_shows && m_shows()) {
            // Painted by the widget itself, after this filter: timed once it returns.
            auto *widget = static_cast<QWidget *>(watched);
            widget->removeEventFilter(this);
            QCoreApplication::sendEvent(widget, event);
            endNs = bench::steadyNs();
            return true;
        }
        return false;
    }

private:
    std::function<bool()> m_shows;
};

// Quick clicks between two contacts with camera photos, each open timed
// until its photo is painted in the well (the camera's thumbnail standing
// in counts: it is the photo, at the well's size), and until the picture
// itself read from the file is; then the same with files without a
// thumbnail.
void cameraPhotoOpens(QWidget &area, DetailPanelStack &stack, ShellController &asking, bool thumbnail)
{
    ObjectStore *store = StoreStacks::managedObjectContext();
    const QString suffix = thumbnail ? QString() : QStringLiteral("-bare");
    auto *first = store->create<EntityContacts>();
    first->setFirstName(QStringLiteral("Camera"));
    first->setLastName(QStringLiteral("One"));
    first->setPhotoName(
        cameraPhoto(QStringLiteral("camera-one%1.jpg").arg(suffix), QColor(200, 120, 80), thumbnail));
    auto *second = store->create<EntityContacts>();
    second->setFirstName(QStringLiteral("Camera"));
    second->setLastName(QStringLiteral("Two"));
    second->setPhotoName(
        cameraPhoto(QStringLiteral("camera-two%1.jpg").arg(suffix), QColor(80, 120, 200), thumbnail));
    if (DBWorker::saveContext().failed())
        qFatal("cannot save the camera contacts");
    const qint64 bytes = QFile(IcloudManager::photoPath(first->photoName())).size();
    bench::quietFor(50);
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    const bool peakReset = bench::resetPeak();
    const double peak0 = peakReset ? bench::residentMb() : bench::peakMb();
    std::vector<double> firsts, firstsWhole, again;
    EntityContacts *const both[] = {first, second};
    PhotoReader &reader = PhotoReader::shared();
    for (int run = 0; run < 5; ++run) {
        reader.clear();
        for (int click = 0; click < 6; ++click) {
            EntityContacts *shown = both[click % 2];
            ImageViewSelected *well = nullptr;
            const auto photoShows = [&] {
                return well && well->imageName().isEmpty() && !well->image().isNull();
            };
            // The first paint of the well with a photo in it, timed at its
            // end (the next event of the loop after it).
            PaintSeen seen;
            const qint64 start = bench::steadyNs();
            const bench::Complete c = bench::untilComplete(
                "contact with a camera photo",
                [&] {
                    stack.removeAllDetail();
                    auto *panel = new DetailContactViewController(shown, PanelPlacement::Pushed);
                    stack.showDetail(panel, &asking);
                    well = panel->imageViewAvatar();
                    seen.watch(well, photoShows);
                },
                [&](QObject *o) { return o == well; }, [&] { return photoShows() && reader.idle(); }, 50);
            const double shows = seen.endNs ? double(seen.endNs - start) / 1e6 : c.ms;
            (click < 2 ? firsts : again).push_back(shows);
            if (click < 2)
                firstsWhole.push_back(c.ms);
        }
    }
    // QM_BENCH_GRAB=file.png keeps a picture of the last panel opened.
    if (const QString grab = qEnvironmentVariable("QM_BENCH_GRAB"); !grab.isEmpty() && thumbnail)
        area.grab().save(grab);
    stack.removeAllDetail();
    const QString size = QStringLiteral("(%1 MB JPEG, 4000 x 3000%2)")
                             .arg(double(bytes) / (1 << 20), 0, 'f', 1)
                             .arg(thumbnail ? QStringLiteral(", its 160 x 120 thumbnail") : QString());
    if (thumbnail) {
        bench::seenLine("camera photo: first open, until its photo shows", firsts, 50, qPrintable(size));
        bench::seenLine("camera photo: first open, until the picture itself", firstsWhole, 50);
        bench::seenLine("camera photo: opened again, until it shows", again, 50);
        std::printf("  %-48s %9.1f MB\n", "camera photo opens: added to the peak", bench::peakMb() - peak0);
    } else {
        bench::seenLine("no thumbnail: first open, until its photo shows", firsts, 50, qPrintable(size));
        bench::seenLine("no thumbnail: opened again, until it shows", again, 50);
    }
}
} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.path().toUtf8() + "/data");
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8() + "/config");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::ScreenApp app(argc, argv);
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
        cameraPhotoOpens(area, stack, asking, true);
        cameraPhotoOpens(area, stack, asking, false);
    }
    return 0;
}
