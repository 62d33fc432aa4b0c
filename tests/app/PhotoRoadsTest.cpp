#include "../contacts/CardPanelFixture.h"

#include "calendar_sync/windows/ImportContactsModel.h"
#include "cards/ContactItemView.h"
#include "cards/ImageViewSelected.h"
#include "cards/LinkedRecordRow.h"
#include "companies/CompanyDetailViewController.h"
#include "contacts/ContactsGroupModel.h"
#include "contacts/DetailContactViewController.h"
#include "notes_search/notes/DetailNonteViewController.h"
#include "platform/PictureReader.h"
#include "projects/WindowNewProjects.h"
#include "store/DBWorker.h"
#include "store/EmbeddedThumbnail.h"
#include "store/EntityNote.h"
#include "store/EntityTask.h"
#include "store/PhotoReader.h"
#include "store/PhotoThumbnails.h"
#include "support/HostilePhotos.h"
#include "task_editor/TaskDetailViewController.h"
#include "uikit/rows/ItemListProject.h"
#include "uikit/rows/RoundImageView.h"

#include <QLabel>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <functional>
#include <sys/stat.h>

namespace
{
// The photo service's decoder held: every decoding waits on its worker until
// the test lets it go, so that what a road shows before shows what it has
// without any decoding. A decoding on the window's thread is not held (it
// would freeze the test): it is counted, a fault.
class HeldDecoder
{
public:
    HeldDecoder()
    {
        PictureReader::watchDecoding([this](const QSize &declared) {
            QMutexLocker locked(&m_lock);
            m_declared.push_back(declared);
            if (QThread::currentThread() == qApp->thread()) {
                ++m_onWindowThread;
                return;
            }
            while (m_held)
                m_free.wait(&m_lock);
        });
    }
    ~HeldDecoder()
    {
        release();
        PhotoReader::shared().waitForReads();
        PictureReader::watchDecoding({});
    }
    void release()
    {
        QMutexLocker locked(&m_lock);
        m_held = false;
        m_free.wakeAll();
    }
    int onWindowThread() const
    {
        QMutexLocker locked(&m_lock);
        return m_onWindowThread;
    }
    int decodingsOf(const QSize &declared) const
    {
        QMutexLocker locked(&m_lock);
        return int(std::count(m_declared.begin(), m_declared.end(), declared));
    }

private:
    mutable QMutex m_lock;
    QWaitCondition m_free;
    bool m_held = true;
    int m_onWindowThread = 0;
    std::vector<QSize> m_declared;
};

// What a road shows now, as pixels.
using Shown = std::function<QImage()>;

// One road a photo takes to the screen, opened on a contact (and its
// company) whose photo files are those of the case.
struct Road {
    const char *name;
    std::function<Shown(EntityContacts *person, EntityCompany *firm)> open;
};

QImage pixelsOf(const QPixmap &pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}
} // namespace

// Every road that shows a picture (the contact panel's well and its company
// photo, the project window's chips, the task panel's delegate and company,
// the note panel's contact, a company panel's contact rows, contact items,
// the group window's rows) × hostile and sound photo files: with the
// service's decoder held, each road shows its stand-in at once and nothing
// is decoded on the window's thread; the hostile files are refused before
// any decoding (the stand-in stays); a sound photo comes once the decoder
// is let go.
class PhotoRoadsTest : public CardPanelFixture
{
protected:
    void TearDown() override
    {
        closeAll();
        CardPanelFixture::TearDown();
    }
    void closeAll()
    {
        delete panel.data();
        delete window.data();
        item.reset();
        group.reset();
        QApplication::processEvents();
    }
    // As after a launch: nothing read, no thumbnail kept.
    static void readAfresh()
    {
        PhotoReader::shared().waitForReads();
        PhotoThumbnails::waitForMaking();
        QApplication::processEvents();
        QDir(PhotoThumbnails::folder()).removeRecursively();
        PhotoReader::shared().clear();
    }
    // The case's photo file in the images folder, written as it is (a
    // written photo's thumbnail would be made at once): a FIFO, a photo
    // followed by zeros past the cap, or bytes.
    static QString photoFile(const QString &name, const QByteArray &bytes, bool fifo, qint64 padTo)
    {
        QDir().mkpath(IcloudManager::imageUrl());
        const QString path = IcloudManager::imageUrl() + QLatin1Char('/') + name;
        QFile::remove(path);
        if (fifo) {
            EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            return name;
        }
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();
        if (padTo > bytes.size())
            EXPECT_TRUE(QFile::resize(path, padTo));
        return name;
    }
    template <class Panel> Panel *show(Panel *made)
    {
        panel = made;
        stack->showDetail(made, &asking);
        QApplication::processEvents();
        return made;
    }

    std::vector<Road> roads()
    {
        return {
            {"the contact panel's well",
             [this](EntityContacts *person, EntityCompany *) -> Shown {
                 auto *p = show(new DetailContactViewController(person, PanelPlacement::Pushed));
                 // A photo, or none (an empty well while it is read, the
                 // no-photo picture once it is refused).
                 return [p] {
                     ImageViewSelected *well = p->imageViewAvatar();
                     return well->imageName().isEmpty() ? pixelsOf(well->image()) : QImage();
                 };
             }},
            {"the contact panel's company photo",
             [this](EntityContacts *person, EntityCompany *) -> Shown {
                 auto *p = show(new DetailContactViewController(person, PanelPlacement::Pushed));
                 return [p] { return pixelsOf(p->imageViewCompanyPreview()->image()); };
             }},
            {"the project window's chips",
             [this](EntityContacts *person, EntityCompany *) -> Shown {
                 window = new WindowNewProjects;
                 auto *w = static_cast<WindowNewProjects *>(window.data());
                 w->show();
                 w->toPopUpSelected(w->popUpContacts(), {DBWorker::getIdFromObject(person)});
                 return [w] {
                     return w->contactItemViews().empty()
                                ? QImage()
                                : pixelsOf(w->contactItemViews().front()->imageViewAvatar()->image());
                 };
             }},
            {"the task panel's delegate",
             [this](EntityContacts *person, EntityCompany *) -> Shown {
                 auto *task = store()->create<EntityTask>();
                 task->setTitle(QStringLiteral("Call"));
                 task->setDelegateToUser(person);
                 auto *p = show(new TaskDetailViewController(task));
                 auto *label = p->findChild<QLabel *>(QStringLiteral("imageViewContactPreview"));
                 EXPECT_NE(label, nullptr);
                 return [label] { return label ? pixelsOf(label->pixmap()) : QImage(); };
             }},
            {"the task panel's company",
             [this](EntityContacts *person, EntityCompany *firm) -> Shown {
                 auto *task = store()->create<EntityTask>();
                 task->setTitle(QStringLiteral("Call"));
                 task->setDelegateToUser(person);
                 task->setCompany(firm);
                 auto *p = show(new TaskDetailViewController(task));
                 auto *label = p->findChild<QLabel *>(QStringLiteral("imageViewCompanyPreview"));
                 EXPECT_NE(label, nullptr);
                 return [label] { return label ? pixelsOf(label->pixmap()) : QImage(); };
             }},
            {"the note panel's contact",
             [this](EntityContacts *person, EntityCompany *) -> Shown {
                 auto *note = store()->create<EntityNote>();
                 note->setTitle(QStringLiteral("Call back"));
                 note->setContact(person);
                 auto *p = show(new DetailNonteViewController(note, PanelPlacement::Pushed));
                 return [p] { return pixelsOf(p->contactPreview().imageViewAvatar()->image()); };
             }},
            {"a company panel's contact row",
             [this](EntityContacts *, EntityCompany *firm) -> Shown {
                 auto *p = show(new CompanyDetailViewController(firm, PanelPlacement::Pushed));
                 return [p] {
                     ItemListProject *line = p->linkedRow().line(0);
                     return line ? pixelsOf(line->imageViewAvatar()->image()) : QImage();
                 };
             }},
            {"a contact item",
             [this](EntityContacts *person, EntityCompany *) -> Shown {
                 item = std::make_unique<ContactItemView>(person);
                 auto *view = item->findChild<RoundImageView *>();
                 return [view] { return pixelsOf(view->image()); };
             }},
            {"the group window's row",
             [this](EntityContacts *person, EntityCompany *) -> Shown {
                 group = std::make_unique<ContactsGroupModel>();
                 group->setContacts({person}, {});
                 ContactsGroupModel *model = group.get();
                 return [model] {
                     for (int row = 0; row < model->rowCount(); ++row)
                         if (model->contactAt(row))
                             return model->index(row).data(ImportContactsModel::PhotoRole).value<QImage>();
                     return QImage();
                 };
             }},
        };
    }

    QPointer<RecordPanel> panel;
    QPointer<QWidget> window;
    std::unique_ptr<ContactItemView> item;
    std::unique_ptr<ContactsGroupModel> group;
};

TEST_F(PhotoRoadsTest, EveryRoadShowsTheStandInAtOnceAndNeverDecodesOnTheWindowsThread)
{
    struct Case {
        HostilePictures::Case picture;
        bool fifo = false;
        qint64 padTo = 0;
    };
    std::vector<Case> cases;
    for (const HostilePictures::Case &c : HostilePictures::cases())
        cases.push_back({c});
    const QByteArray camera = HostilePictures::grainJpeg(QSize(4000, 3000));
    cases.push_back({{"a 12-megapixel camera photo", camera, QSize(), true}});
    cases.push_back({{"the same with a camera's thumbnail",
                      EmbeddedThumbnail::withThumbnail(camera, HostilePictures::grainJpeg(QSize(160, 120))),
                      QSize(), true}});
    cases.push_back({{"a camera photo followed by zeros past the cap",
                      HostilePictures::grainJpeg(QSize(800, 600)), QSize(800, 600)},
                     false,
                     PictureReader::kMostFileBytes + 1});
    cases.push_back({{"a named pipe", {}, QSize()}, true});
    int n = 0;
    for (const Case &c : cases) {
        for (const Road &road : roads()) {
            SCOPED_TRACE(testing::Message() << c.picture.name << " on " << road.name);
            ++n;
            EntityContacts *person = contact(QStringLiteral("Hugo"), QString::number(n));
            EntityCompany *firm = company(QStringLiteral("Firm %1").arg(n));
            person->setCompany(firm);
            const QString file =
                photoFile(QStringLiteral("road-%1.jpg").arg(n), c.picture.bytes, c.fifo, c.padTo);
            person->setPhotoName(file);
            firm->setPhotoName(file);
            ASSERT_TRUE(DBWorker::saveContext().ok());
            readAfresh();
            QImage standIn, arrived;
            {
                HeldDecoder held;
                const Shown shown = road.open(person, firm);
                standIn = shown();
                EXPECT_EQ(held.onWindowThread(), 0);
                held.release();
                ASSERT_TRUE(QTest::qWaitFor([] { return PhotoReader::shared().idle(); }, 60000));
                QApplication::processEvents();
                arrived = shown();
                // Refused before decoding, or (a hostile Exif thumbnail) never looked at.
                if (c.picture.declared.isValid())
                    EXPECT_EQ(held.decodingsOf(c.picture.declared), 0);
                EXPECT_EQ(held.onWindowThread(), 0);
            }
            // A sound photo comes once read; a refused one leaves the stand-in.
            EXPECT_EQ(arrived != standIn, c.picture.pictureShows);
            closeAll();
            QFile::remove(IcloudManager::imageUrl() + QLatin1Char('/') + file);
        }
    }
}
