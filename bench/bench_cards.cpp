// The contact panel at 100k tasks (10,000 contacts), in an offscreen window:
// a contact with 10 phones, 5 e-mails, 3 addresses, 30 projects, 300 tasks
// and a photo; its pushed panel made, loaded and painted; Edit and Done; one
// keystroke in an address field. Then two contacts whose photos are
// 12-megapixel JPEG files with a camera's Exif thumbnail, opened by turns as
// quick clicks between them would: each open until its photo is painted
// (the first open of each, and the later ones), the first until the
// picture itself is, with what the opens add to the peak memory; then the
// same for files without a thumbnail. Then, in a fresh process of its own
// each time (the store read first, as at a launch), the first open of a
// contact whose camera photo has no Exif thumbnail: without and with the
// photo's thumbnail kept in the cache folder, the panel itself and its
// photo; the same contact with a camera's Exif thumbnail; and a photo an
// editor has just saved: from Done until it shows, and its first open in a
// fresh process. The worst roads besides: the task panel with its
// delegate's and company's camera photos, the contact panel with its
// company's, and both with every hostile file (their peak memory)
// (QM_BENCH_GRAB=file.png keeps a picture of the last panel).
//   bench_cards [tasks...]
//   bench_cards --open-contact <last name>   (the fresh process's part)

#include "../tests/support/HostilePhotos.h"
#include "../tests/support/TestScreenHost.h"
#include "BenchSupport.h"
#include "ScreenBench.h"
#include "SeedStore.h"
#include "SeenFigures.h"

#include "cards/CardPanel.h"
#include "cards/CardPhoto.h"
#include "cards/CardPictures.h"
#include "cards/ImageViewSelected.h"
#include "cards/LinkedRecordRow.h"
#include "contacts/DetailContactViewController.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "shell/main_window/DetailPanelStack.h"
#include "store/DBWorker.h"
#include "store/EmbeddedThumbnail.h"
#include "store/EntityAddress.h"
#include "store/EntityCompany.h"
#include "store/EntityEmail.h"
#include "store/EntityPhone.h"
#include "store/EntityTask.h"
#include "store/FileManager.h"
#include "store/IcloudManager.h"
#include "store/PhotoReader.h"
#include "store/PhotoThumbnails.h"
#include "store/StoreStacks.h"
#include "task_editor/TaskDetailViewController.h"
#include "tasks/TaskFilterItems.h"
#include "uikit/style/QMFont.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageWriter>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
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
QImage cameraPicture(const QColor &tone)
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
    return picture;
}

QString cameraPhoto(const QString &name, const QColor &tone, bool thumbnail = true)
{
    const QImage picture = cameraPicture(tone);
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
    void watch(QWidget *widget, std::function<bool()> shows, std::function<void()> seen = {})
    {
        m_shows = std::move(shows);
        m_seen = std::move(seen);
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
            if (m_seen)
                m_seen();
            return true;
        }
        return false;
    }

private:
    std::function<bool()> m_shows;
    std::function<void()> m_seen;
};

// A panel of `shown` opened in `stack` as a click would, until its photo is
// painted and read: when the panel first showed (its well's first paint)
// and when its photo did, in ms from the click.
// With `standIn`, until the no-photo picture shows for a photo that gives
// none (a hostile file), its read over. The longest window event begun
// after the panel showed: what the photo's arrival cost the window.
struct Opened {
    double panel = 0;
    double photo = 0;
    double made = 0; // the panel made and placed, before any paint
    double longestAfterPanel = 0;
};
Opened openUntilPhoto(DetailPanelStack &stack, ShellController &asking, EntityContacts *shown,
                      double *madeMs = nullptr, bool standIn = false)
{
    ImageViewSelected *well = nullptr;
    const bool hasPhoto = !shown->photoName().isEmpty();
    const auto photoShows = [&] {
        if (standIn)
            return well && well->imageName() == QLatin1String("nophoto-contact_info") &&
                   PhotoReader::shared().idle();
        return well && (!hasPhoto || (well->imageName().isEmpty() && !well->image().isNull()));
    };
    bench::ScreenApp *app = bench::ScreenApp::instance();
    app->longestFromNs = 0;
    app->longestSinceNs = 0;
    PaintSeen panelSeen, photoSeen;
    const qint64 start = bench::steadyNs();
    const bench::Complete c = bench::untilComplete(
        "contact with a camera photo",
        [&] {
            stack.removeAllDetail();
            auto *panel = new DetailContactViewController(shown, PanelPlacement::Pushed);
            stack.showDetail(panel, &asking);
            well = panel->imageViewAvatar();
            photoSeen.watch(well, photoShows);
            panelSeen.watch(
                well, [] { return true; }, [&] { app->longestFromNs = panelSeen.endNs; });
            if (madeMs)
                *madeMs = double(bench::steadyNs() - start) / 1e6;
        },
        [&](QObject *o) { return o == well; }, [&] { return photoShows() && PhotoReader::shared().idle(); },
        50);
    const auto ms = [&](qint64 end) { return end ? double(end - start) / 1e6 : c.ms; };
    const double longest = double(app->longestSinceNs) / 1e6;
    app->longestFromNs = 0;
    return {ms(panelSeen.endNs), ms(photoSeen.endNs), 0, longest};
}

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
    first->setLastName(QStringLiteral("One%1").arg(suffix));
    first->setPhotoName(
        cameraPhoto(QStringLiteral("camera-one%1.jpg").arg(suffix), QColor(200, 120, 80), thumbnail));
    auto *second = store->create<EntityContacts>();
    second->setFirstName(QStringLiteral("Camera"));
    second->setLastName(QStringLiteral("Two%1").arg(suffix));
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
    const auto dropThumbnails = [&] {
        PhotoThumbnails::waitForMaking();
        for (EntityContacts *c : both)
            PhotoThumbnails::drop(IcloudManager::photoPath(c->photoName()));
    };
    for (int run = 0; run < 5; ++run) {
        // A first open: nothing read in this process, no thumbnail kept.
        reader.clear();
        dropThumbnails();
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
    // After a restart: nothing read in this process, the photos'
    // thumbnails kept in the cache folder (made by the opens above).
    std::vector<double> keptOpens;
    for (int run = 0; run < 5; ++run) {
        PhotoThumbnails::waitForMaking();
        reader.clear();
        for (EntityContacts *shown : both)
            keptOpens.push_back(openUntilPhoto(stack, asking, shown).photo);
    }
    // QM_BENCH_GRAB=file.png keeps a picture of the last panel opened.
    if (const QString grab = qEnvironmentVariable("QM_BENCH_GRAB"); !grab.isEmpty() && thumbnail)
        area.grab().save(grab);
    stack.removeAllDetail();
    const QString size = QStringLiteral("(%1 MB JPEG, 4000 x 3000%2)")
                             .arg(double(bytes) / (1 << 20), 0, 'f', 1)
                             .arg(thumbnail ? QStringLiteral(", its 160 x 120 thumbnail") : QString());
    // The first opens read in this process with no thumbnail kept: the
    // first showing of a photo file the app did not write.
    if (thumbnail) {
        bench::seenLine("camera photo: first open, until its photo shows", firsts, 50, qPrintable(size));
        bench::seenLine("camera photo: first open, until the picture itself", firstsWhole, 50);
        bench::seenLine("camera photo: opened again, until it shows", again, 50);
        bench::seenLine("camera photo: first open, its thumbnail kept", keptOpens, 50);
        std::printf("  %-48s %9.1f MB\n", "camera photo opens: added to the peak", bench::peakMb() - peak0);
    } else {
        bench::seenLine("no thumbnail: first open, until its photo shows", firsts, 50, qPrintable(size));
        bench::seenLine("no thumbnail: opened again, until it shows", again, 50);
        bench::seenLine("no thumbnail: first open, its thumbnail kept", keptOpens, 50);
    }
}

// The worst roads a photo takes: the task panel with its delegate's and
// company's photos, and the contact panel with its company's photo (and
// its own), 12-megapixel camera files with nothing read or kept before.
// Each open until every photo shows, with the longest window event from
// the click on (the next frame that answers input comes after it); then
// the same roads with each hostile file as both photos, with what they add
// to the peak memory.
void worstRoadOpens(DetailPanelStack &stack, ShellController &asking)
{
    ObjectStore *store = StoreStacks::managedObjectContext();
    auto *firm = store->create<EntityCompany>();
    firm->setTitle(QStringLiteral("Camera Firm"));
    auto *person = store->create<EntityContacts>();
    person->setFirstName(QStringLiteral("Camera"));
    person->setLastName(QStringLiteral("Delegate"));
    person->setCompany(firm);
    auto *task = store->create<EntityTask>();
    task->setTitle(QStringLiteral("Call the camera firm"));
    task->setDelegateToUser(person);
    task->setCompany(firm);
    const auto setPhotos = [&](const QString &personPhoto, const QString &firmPhoto) {
        person->setPhotoName(personPhoto);
        firm->setPhotoName(firmPhoto);
        if (DBWorker::saveContext().failed())
            qFatal("cannot save the camera photos");
    };
    setPhotos(cameraPhoto(QStringLiteral("road-person.jpg"), QColor(200, 160, 80), false),
              cameraPhoto(QStringLiteral("road-firm.jpg"), QColor(80, 160, 200), false));
    PhotoReader &reader = PhotoReader::shared();
    const auto afresh = [&] {
        reader.waitForReads();
        PhotoThumbnails::waitForMaking();
        for (const QString &name : {person->photoName(), firm->photoName()})
            PhotoThumbnails::drop(IcloudManager::photoPath(name));
        reader.clear();
        bench::quietFor(50);
    };
    bench::ScreenApp *app = bench::ScreenApp::instance();
    struct Road {
        const char *name;
        std::function<RecordPanel *()> make;
        // Whether every photo of the panel shows (or, refused, its stand-in).
        std::function<bool(RecordPanel *)> shows;
    };
    const auto labelShows = [](RecordPanel *p, const char *name) {
        auto *label = p->findChild<QLabel *>(QString::fromLatin1(name));
        return label && !label->pixmap().isNull();
    };
    const Road roads[] = {
        {"task panel, delegate and company photos",
         [&]() -> RecordPanel * { return new TaskDetailViewController(task); },
         [&](RecordPanel *p) {
             return labelShows(p, "imageViewContactPreview") && labelShows(p, "imageViewCompanyPreview");
         }},
        {"contact panel with its company's photo",
         [&]() -> RecordPanel * { return new DetailContactViewController(person, PanelPlacement::Pushed); },
         [&](RecordPanel *p) {
             auto *panel = static_cast<DetailContactViewController *>(p);
             return !panel->companyPhotoIsNoPhoto() && panel->imageViewAvatar()->imageName().isEmpty() &&
                    !panel->imageViewAvatar()->image().isNull();
         }},
    };
    // One open until every photo shows, its figures: until then, and the
    // longest window event after the panel first showed (what the photos
    // cost the window; the panel's own making is benched above).
    const auto open = [&](const Road &road, bool hostile, double *longest) {
        RecordPanel *panel = nullptr;
        PaintSeen panelSeen;
        app->longestSinceNs = 0;
        app->longestFromNs = 0;
        const bench::Complete c = bench::untilComplete(
            road.name,
            [&] {
                stack.removeAllDetail();
                panel = road.make();
                stack.showDetail(panel, &asking);
                panelSeen.watch(
                    panel, [] { return true; }, [&] { app->longestFromNs = panelSeen.endNs; });
            },
            [&](QObject *o) { return o == panel; },
            [&] { return panel && reader.idle() && (hostile || road.shows(panel)); }, 50);
        *longest = double(app->longestSinceNs) / 1e6;
        app->longestFromNs = 0;
        stack.removeAllDetail();
        return c.ms;
    };
    for (const Road &road : roads) {
        std::vector<double> shown, longest;
        for (int run = 0; run < 5; ++run) {
            afresh();
            double held = 0;
            shown.push_back(open(road, false, &held));
            longest.push_back(held);
        }
        bench::seenLine((std::string(road.name) + ": longest event after the panel").c_str(), longest, 16,
                        "(12 MP camera photos, none read or kept)");
        bench::seenLine((std::string(road.name) + ": until the photos show").c_str(), shown, 1000);
    }
    // Every hostile file as both photos: the peak memory they add.
    int n = 0;
    std::vector<double> longest;
    afresh();
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    const bool peakReset = bench::resetPeak();
    const double peak0 = peakReset ? bench::residentMb() : bench::peakMb();
    for (const HostilePictures::Case &c : HostilePictures::cases()) {
        const auto name =
            IcloudManager::saveImageWithData(c.bytes, QStringLiteral("road-hostile-%1.jpg").arg(++n));
        if (!name)
            qFatal("cannot write a hostile photo");
        setPhotos(*name, *name);
        for (const Road &road : roads) {
            afresh();
            double held = 0;
            open(road, true, &held);
            longest.push_back(held);
        }
    }
    bench::seenLine("worst roads, hostile files: longest event after the panel", longest, 16);
    std::printf("  %-48s %9.1f MB  (goal < 200 MB)\n", "worst roads, hostile files: added to the peak",
                bench::peakMb() - peak0);
    std::fflush(stdout);
}

EntityContacts *contactNamed(const QString &lastName)
{
    ObjectStore *store = StoreStacks::managedObjectContext();
    if (!store)
        return nullptr;
    for (EntityContacts *c : store->all<EntityContacts>())
        if (!c->isDeleted() && c->lastName() == lastName)
            return c;
    return nullptr;
}

// The fresh process's part: the store read as at a launch, a window, then
// one open of the contact, its figures on stdout.
int openInThisProcess(const QString &lastName, bool standIn)
{
    // The app's fonts and look, as its launch installs them.
    AppWiring::installAppearance();
    // The photos' decoder loaded beside the window, as the app does once its
    // store is open.
    PhotoThumbnails::prepareReading();
    EntityContacts *shown = contactNamed(lastName);
    if (!shown)
        return 2;
    TestScreenHost area;
    area.resize(1200, 800);
    // A line of the sidebar's text: by the time a user clicks a contact,
    // the launch's window has painted its sidebar and lists (the fonts
    // known, the sidebar's face loaded).
    QLabel sidebar(QStringLiteral("People"), &area);
    sidebar.setFont(QMFont::SFUIDisplayRegular14());
    sidebar.move(10, 10);
    area.show();
    DetailPanelStack stack(&area);
    area.stack = &stack;
    ShellController asking(&area);
    bench::quietFor(100);
    double made = 0;
    const Opened o = openUntilPhoto(stack, asking, shown, &made, standIn);
    std::printf("opened %.3f %.3f %.3f %.3f\n", o.panel, o.photo, made, o.longestAfterPanel);
    stack.removeAllDetail();
    return 0;
}

// One open of the contact in a fresh process (the store closed here
// meanwhile: one process at a time).
std::optional<Opened> openInFreshProcess(const QString &lastName, bool standIn = false)
{
    QProcess child;
    // QM_BENCH_CHILD_TRACE=1: the fresh processes trace (QM_BENCH_TRACE) to stderr.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (qEnvironmentVariableIsSet("QM_BENCH_CHILD_TRACE")) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QM_BENCH_TRACE"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
    }
    QStringList arguments{QStringLiteral("--open-contact"), lastName};
    if (standIn)
        arguments << QStringLiteral("--stand-in");
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(300000) || child.exitCode() != 0) {
        std::fprintf(stderr, "  the fresh process did not open %s\n", qPrintable(lastName));
        return std::nullopt;
    }
    for (const QByteArray &l : child.readAllStandardOutput().split('\n')) {
        Opened o;
        if (std::sscanf(l.constData(), "opened %lf %lf %lf %lf", &o.panel, &o.photo, &o.made,
                        &o.longestAfterPanel) == 4)
            return o;
    }
    return std::nullopt;
}

// A camera's photo given to a contact's panel in the editor, as a dropped
// file is: Done, until the photo shows; then, after another contact, the
// open of it; with the photo's names, to be opened in fresh processes.
QStringList savedPhotoOpens(DetailPanelStack &stack, ShellController &asking)
{
    ObjectStore *store = StoreStacks::managedObjectContext();
    auto *other = store->create<EntityContacts>();
    other->setFirstName(QStringLiteral("Camera"));
    other->setLastName(QStringLiteral("Other"));
    std::vector<EntityContacts *> saved;
    for (int run = 0; run < 5; ++run) {
        auto *c = store->create<EntityContacts>();
        c->setFirstName(QStringLiteral("Camera"));
        c->setLastName(QStringLiteral("Saved %1").arg(run));
        saved.push_back(c);
    }
    if (DBWorker::saveContext().failed())
        qFatal("cannot save the camera contacts");
    std::vector<double> dones, opens;
    QStringList names;
    for (int run = 0; run < 5; ++run) {
        EntityContacts *c = saved[size_t(run)];
        stack.removeAllDetail();
        auto *panel = new DetailContactViewController(c, PanelPlacement::Pushed);
        stack.showDetail(panel, &asking);
        bench::quietFor(50);
        panel->clickButtonEdit();
        // What a dropped camera file brings: the picture fitted to the
        // size kept, its bytes made where it was brought.
        const QImage picture = CardPictures::fitted(cameraPicture(QColor::fromHsv(40 * run, 140, 190)));
        (void)CardPictures::storedBytes(picture);
        ImageViewSelected *well = panel->imageViewAvatar();
        well->setImage(picture);
        well->imageViewChangeFoto(well, picture, QUrl());
        bench::quietFor(50);
        const qint64 start = bench::steadyNs();
        PaintSeen seen;
        seen.watch(well, [&] {
            return well->imageName().isEmpty() && !well->image().isNull() && !panel->editing();
        });
        bench::untilComplete(
            "Done with a new photo", [&] { panel->clickButtonEdit(); }, [&](QObject *o) { return o == well; },
            [&] { return PhotoReader::shared().idle(); }, 50);
        dones.push_back(seen.endNs ? double(seen.endNs - start) / 1e6 : 0);
        names << c->lastName();
        openUntilPhoto(stack, asking, other);
        opens.push_back(openUntilPhoto(stack, asking, c).photo);
    }
    stack.removeAllDetail();
    const QString size =
        QStringLiteral("(%1 KB PNG, 1024 x 768)")
            .arg(QFileInfo(IcloudManager::photoPath(saved.back()->photoName())).size() / 1024);
    bench::seenLine("saved photo: Done, until it shows", dones, 50, qPrintable(size));
    bench::seenLine("saved photo: opened again after another", opens, 50);
    return names;
}

// Contacts whose photo files are hostile (thousands of progressive scans,
// huge declared sizes, huge Exif thumbnails, data cut short), for fresh
// processes to open.
struct Hostile {
    QString lastName;
    QString file;
    const char *what;
    bool pictureShows; // a sound picture around a hostile Exif thumbnail
};
std::vector<Hostile> hostileContacts()
{
    ObjectStore *store = StoreStacks::managedObjectContext();
    std::vector<Hostile> out;
    int n = 0;
    for (const HostilePictures::Case &c : HostilePictures::cases()) {
        const auto name =
            IcloudManager::saveImageWithData(c.bytes, QStringLiteral("hostile-%1.jpg").arg(++n));
        if (!name)
            qFatal("cannot write a hostile photo");
        auto *person = store->create<EntityContacts>();
        person->setFirstName(QStringLiteral("Hostile"));
        person->setLastName(QStringLiteral("Hostile %1").arg(n));
        person->setPhotoName(*name);
        out.push_back({person->lastName(), IcloudManager::photoPath(*name), c.name, c.pictureShows});
    }
    if (DBWorker::saveContext().failed())
        qFatal("cannot save the hostile contacts");
    return out;
}

// First opens in fresh processes: a camera photo without an Exif
// thumbnail, not kept and kept; one with a camera's thumbnail, not kept;
// the photos an editor just saved; and the hostile files. The goals: the
// photo within 100 ms of the panel without a kept thumbnail, within 20 ms
// with one, and no window event over a frame (16 ms) once the panel
// showed; a hostile file shows the stand-in and costs the window nothing.
void freshProcessOpens(const QString &bareName, const QString &bareFile, const QString &cameraName,
                       const QString &cameraFile, const QStringList &savedNames,
                       const std::vector<Hostile> &hostile)
{
    StoreStacks::closeAll();
    constexpr int kRuns = 7;
    std::vector<double> made, panels, missed, missedAfterPanel, missedLongest, kept, keptAfterPanel,
        keptLongest, camera, cameraLongest, saved;
    for (int run = 0; run < kRuns; ++run) {
        PhotoThumbnails::waitForMaking();
        PhotoThumbnails::drop(bareFile);
        if (const auto o = openInFreshProcess(bareName)) {
            made.push_back(o->made);
            panels.push_back(o->panel);
            missed.push_back(o->photo);
            missedAfterPanel.push_back(o->photo - o->panel);
            missedLongest.push_back(o->longestAfterPanel);
        }
    }
    for (int run = 0; run < kRuns; ++run)
        if (const auto o = openInFreshProcess(bareName)) {
            kept.push_back(o->photo);
            keptAfterPanel.push_back(o->photo - o->panel);
            keptLongest.push_back(o->longestAfterPanel);
        }
    for (int run = 0; run < kRuns; ++run) {
        PhotoThumbnails::waitForMaking();
        PhotoThumbnails::drop(cameraFile);
        if (const auto o = openInFreshProcess(cameraName)) {
            camera.push_back(o->photo);
            cameraLongest.push_back(o->longestAfterPanel);
        }
    }
    for (const QString &name : savedNames)
        if (const auto o = openInFreshProcess(name))
            saved.push_back(o->photo);
    bench::seenLine("fresh process: the panel made, before painting", made, 50);
    bench::seenLine("fresh process: the panel shown", panels, 50, "(photo still being read)");
    bench::seenLine("fresh process, no thumbnail kept: its photo", missed, 50);
    bench::seenLine("  of which after the panel showed", missedAfterPanel, 100);
    bench::seenLine("  longest window event after the panel", missedLongest, 16);
    bench::seenLine("fresh process, thumbnail kept: its photo", kept, 50);
    bench::seenLine("  of which after the panel showed", keptAfterPanel, 20);
    bench::seenLine("  longest window event after the panel", keptLongest, 16);
    bench::seenLine("fresh process, camera's thumbnail: its photo", camera, 50, "(none kept)");
    bench::seenLine("  longest window event after the panel", cameraLongest, 16);
    bench::seenLine("fresh process, photo just saved: its photo", saved, 50);
    std::vector<double> hostilePanels, hostileShown;
    for (const Hostile &h : hostile) {
        std::vector<double> longest;
        for (int run = 0; run < 3; ++run) {
            PhotoThumbnails::waitForMaking();
            PhotoThumbnails::drop(h.file);
            if (const auto o = openInFreshProcess(h.lastName, !h.pictureShows)) {
                longest.push_back(o->longestAfterPanel);
                hostilePanels.push_back(o->panel);
                hostileShown.push_back(o->photo - o->panel);
            }
        }
        bench::seenLine(qPrintable(QStringLiteral("hostile, %1").arg(QString::fromLatin1(h.what)).left(48)),
                        longest, 16, "(longest window event after the panel)");
    }
    bench::seenLine("hostile: the panel shown", hostilePanels, 50);
    bench::seenLine("hostile: stand-in (or picture) after the panel", hostileShown, 100);
}
} // namespace

int main(int argc, char **argv)
{
    // QM_BENCH_DIR=folder: the run's folders there, kept (to run a fresh
    // process's part again by hand).
    QTemporaryDir temporary;
    const QString folder = qEnvironmentVariable("QM_BENCH_DIR", temporary.path());
    // A fresh process of --open-contact works in its parent's folders.
    const bool child = argc >= 3 && qstrcmp(argv[1], "--open-contact") == 0;
    if (!child) {
        qputenv("XDG_DATA_HOME", folder.toUtf8() + "/data");
        qputenv("XDG_CONFIG_HOME", folder.toUtf8() + "/config");
        qputenv("XDG_CACHE_HOME", folder.toUtf8() + "/cache");
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::ScreenApp app(argc, argv);
    // The app's names: its folders (the cache's photo thumbnails) are the
    // app's and the same in the fresh processes.
    QApplication::setApplicationName(QStringLiteral("Quillmate"));
    QApplication::setOrganizationName(QStringLiteral("Quillmate"));
    const std::vector<int> sizes = bench::sizes(argc, argv, {100000});
    Clock::setFixed(QDateTime(QDate(2026, 1, 1), QTime(10, 0)));
    TaskFilterItems::registerPickListLoaders();
    LinkedRecordRow::registerProjectLoader();
    DetailPanelStack::setSlideDuration(0);
    CardPanel::setBackSlideDuration(0);
    if (child)
        return openInThisProcess(QString::fromLocal8Bit(argv[2]),
                                 argc >= 4 && qstrcmp(argv[3], "--stand-in") == 0);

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
        worstRoadOpens(stack, asking);
        const QStringList savedNames = savedPhotoOpens(stack, asking);
        const EntityContacts *bare = contactNamed(QStringLiteral("One-bare"));
        const QString bareFile = bare ? IcloudManager::photoPath(bare->photoName()) : QString();
        const EntityContacts *camera = contactNamed(QStringLiteral("One"));
        const QString cameraFile = camera ? IcloudManager::photoPath(camera->photoName()) : QString();
        const std::vector<Hostile> hostile = hostileContacts();
        freshProcessOpens(QStringLiteral("One-bare"), bareFile, QStringLiteral("One"), cameraFile, savedNames,
                          hostile);
    }
    return 0;
}
