#include "CardPanelFixture.h"

#include "cards/CardPictures.h"
#include "cards/ImageViewSelected.h"
#include "contacts/DetailContactViewController.h"
#include "platform/PictureReader.h"
#include "store/DBWorker.h"
#include "store/PhotoReader.h"
#include "store/PhotoThumbnails.h"
#include "support/DecodingsSeen.h"
#include "support/HostilePhotos.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <optional>

// Hostile photo files (thousands of progressive scans, huge declared
// sizes, huge Exif thumbnails, data cut short) on every road a photo takes
// to the screen or to the disk: the window's thread never decodes them,
// what the header refuses is never decoded at all, and the stand-in shows
// where no picture can.
class HostilePhotosTest : public CardPanelFixture
{
protected:
    void TearDown() override
    {
        delete panel.data();
        waitForReaders();
        CardPanelFixture::TearDown();
    }
    static void waitForReaders()
    {
        ASSERT_TRUE(QTest::qWaitFor([] { return PhotoReader::shared().idle(); }, 60000));
        PhotoReader::shared().waitForReads();
        PhotoThumbnails::waitForMaking();
        QApplication::processEvents();
    }
    // As after a launch: nothing read, no thumbnail kept.
    static void readAfresh()
    {
        waitForReaders();
        QDir(PhotoThumbnails::folder()).removeRecursively();
        PhotoReader::shared().clear();
    }
    QString stored(const HostilePictures::Case &c, const QString &name)
    {
        const auto written = IcloudManager::saveImageWithData(c.bytes, name);
        EXPECT_TRUE(written.has_value());
        // Written photos get their thumbnail made beside the window: that
        // road is looked at by itself below.
        PhotoThumbnails::waitForMaking();
        return written.value_or(QString());
    }
    void open(EntityContacts *c)
    {
        EXPECT_TRUE(DBWorker::saveContext().ok());
        delete panel.data();
        panel = new DetailContactViewController(c, PanelPlacement::Embedded);
        place(panel, PanelPlacement::Embedded);
    }
    static void expectNeverDecodedHere(const DecodingsSeen &seen, const HostilePictures::Case &c)
    {
        EXPECT_EQ(seen.of(c.declared, true), 0) << "decoded on the window's thread";
        // Refused before any decoding, or (a hostile Exif thumbnail) never looked at.
        EXPECT_EQ(seen.of(c.declared, false), 0) << "decoded";
    }

    QPointer<DetailContactViewController> panel;
};

TEST_F(HostilePhotosTest, TheContactPanelShowsTheStandInAndNeverDecodesOnTheWindowsThread)
{
    std::vector<HostilePictures::Case> cases = HostilePictures::cases();
    // A sound photo in a small file gets no kept thumbnail: nothing at all
    // may be decoded on the window's thread for it.
    cases.push_back({"a sound small photo", HostilePictures::grainJpeg(QSize(120, 90)), QSize(), true});
    int n = 0;
    for (const HostilePictures::Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.isEmpty());
        EntityContacts *person = contact(QStringLiteral("Hugo"), QString::number(++n));
        person->setPhotoName(stored(c, QStringLiteral("hostile-%1.png").arg(n)));
        ASSERT_TRUE(DBWorker::saveContext().ok());
        readAfresh();
        DecodingsSeen seen;
        delete panel.data();
        panel = new DetailContactViewController(person, PanelPlacement::Embedded);
        place(panel, PanelPlacement::Embedded);
        ImageViewSelected *well = panel->imageViewAvatar();
        waitForReaders();
        if (c.pictureShows) {
            EXPECT_TRUE(well->imageName().isEmpty());
            EXPECT_FALSE(well->image().isNull());
        } else {
            EXPECT_EQ(well->imageName(), "nophoto-contact_info");
        }
        // Opened again (kept in memory, or refused again on the worker).
        open(person);
        waitForReaders();
        if (!c.pictureShows)
            EXPECT_EQ(panel->imageViewAvatar()->imageName(), "nophoto-contact_info");
        expectNeverDecodedHere(seen, c);
        if (c.bytes.size() <= PhotoThumbnails::kWorthBytes)
            EXPECT_EQ(seen.onWindowThread(), 0);
    }
}

TEST_F(HostilePhotosTest, AFileBroughtToTheWellIsRefusedOffTheWindowsThread)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EntityContacts *person = contact(QStringLiteral("Wanda"), QStringLiteral("Well"));
    open(person);
    panel->clickButtonEdit();
    ImageViewSelected *well = panel->imageViewAvatar();
    for (const HostilePictures::Case &c : HostilePictures::cases()) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("hostile.jpg"));
        QFile::remove(path);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        DecodingsSeen seen;
        CardPictures::Source source;
        source.file = QUrl::fromLocalFile(path);
        std::optional<CardPictures::Brought> brought;
        well->bring(source, [&](const CardPictures::Brought &b) { brought = b; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return brought.has_value(); }, 60000));
        EXPECT_EQ(brought->picture.isNull(), !c.pictureShows);
        EXPECT_EQ(brought->refusal.isEmpty(), c.pictureShows);
        expectNeverDecodedHere(seen, c);
    }
    panel->clickButtonBack();
}

TEST_F(HostilePhotosTest, NoThumbnailIsMadeOfThemAndNoneOnTheWindowsThread)
{
    int n = 0;
    for (const HostilePictures::Case &c : HostilePictures::cases()) {
        SCOPED_TRACE(c.name);
        DecodingsSeen seen;
        // Written as a photo: its thumbnail is made beside the window.
        const QString name = stored(c, QStringLiteral("thumb-%1.png").arg(++n));
        const QString path = IcloudManager::photoPath(name);
        PhotoThumbnails::makeLater(path);
        PhotoThumbnails::waitForMaking();
        expectNeverDecodedHere(seen, c);
        EXPECT_EQ(seen.onWindowThread(), 0);
        // Only a sound photo's thumbnail is kept.
        EXPECT_EQ(PhotoThumbnails::read(path, QSize(60, 60)).has_value(),
                  c.pictureShows && QFileInfo(path).size() > PhotoThumbnails::kWorthBytes);
    }
}
