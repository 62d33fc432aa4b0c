/*
 * Follows a card's photo from the picture taken to the file on disk and its removal. CardPhoto
 * keeps a taken picture pending in memory and proposes a name. The fixture's save() then writes
 * the file, puts the resulting name into the record, saves the store and lets the replaced file
 * go, in that order. The clock stands still, so proposed names can be predicted. The last test
 * puts a scripted picture taker behind the photo well instead of a real one.
 */
#include "cards/CardPhoto.h"
#include "cards/ImageViewSelected.h"
#include "cards/PictureTaker.h"
#include "platform/Clock.h"
#include "store/StoreFixture.h"
#include "support/PhotoFilesForTests.h"

#include "platform/objectstore/StoreUndoLog.h"
#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/IcloudManager.h"
#include "store/ReleasedPhotos.h"

#include <QFileInfo>

namespace
{
// One plain colour: two calls with the same colour give the same content, and the colour read back
// tells which picture a file holds.
QImage pictureOf(const QColor &color)
{
    QImage picture(6, 6, QImage::Format_ARGB32);
    picture.fill(color);
    return picture;
}

// Answers every request with a scripted answer, or keeps it waiting.
class FakeTaker : public PictureTaker
{
public:
    // Answers before it returns, so a test can check the outcome right after the click.
    void begin(QWidget *, Done done) override
    {
        ++asked;
        done(answer, picture);
    }
    int asked = 0;
    int answer = kAnswerCancel;
    QImage picture;
};
} // namespace

class CardPhotoTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // Names come from this time: 4 March 2026, 10:20:30 gives "04-03-2026 10:20:30.png".
        Clock::setFixed(QDateTime(QDate(2026, 3, 4), QTime(10, 20, 30)));
    }
    void TearDown() override
    {
        Clock::reset();
        // The taker is a local variable of its test and is gone by now, so the shared pointer must
        // not outlast it.
        PictureTaker::setShared(nullptr);
        StoreFixture::TearDown();
    }
    // What an editor does at Done: write, save the store, remove the replaced file.
    QString save(CardPhoto &photo, Record *record, const QString &name)
    {
        // The name that comes back may differ from the one asked for, when another picture holds
        // that name or the write fails, so the record takes written.name.
        const CardPhoto::Written written = photo.writePending(name);
        if (auto *contact = dynamic_cast<EntityContacts *>(record))
            contact->setPhotoName(written.name);
        else if (auto *company = dynamic_cast<EntityCompany *>(record))
            company->setPhotoName(written.name);
        EXPECT_TRUE(store()->save().ok());
        // Comes after the save: by then the record names its new file, and the old one is no
        // longer needed by it.
        photo.removeReplaced(written.name);
        return written.name;
    }
    bool fileExists(const QString &name) { return QFileInfo::exists(IcloudManager::imageUrl() + '/' + name); }
};

TEST_F(CardPhotoTest, TwoPicturesNamedInOneSecondGetTwoFiles)
{
    auto *anna = store()->create<EntityContacts>();
    auto *ben = store()->create<EntityContacts>();
    CardPhoto first, second;
    const QString a = *first.take(pictureOf(Qt::red));
    const QString b = *second.take(pictureOf(Qt::blue));
    EXPECT_EQ(a, QStringLiteral("04-03-2026 10:20:30.png"));
    // Equal for now, since nothing is on disk yet; the clash is settled when the second picture is
    // written.
    EXPECT_EQ(a, b);
    const QString storedA = save(first, anna, a);
    const QString storedB = save(second, ben, b);
    EXPECT_NE(storedA, storedB);
    EXPECT_EQ(anna->photoName(), storedA);
    EXPECT_EQ(ben->photoName(), storedB);
    // The colours prove that the second write did not replace the first file.
    EXPECT_EQ(PhotoFilesForTests::readPhoto(storedA).pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(PhotoFilesForTests::readPhoto(storedB).pixelColor(0, 0), QColor(Qt::blue));
}

TEST_F(CardPhotoTest, OnePictureForTwoContactsIsOneFileKeptForTheOther)
{
    auto *anna = store()->create<EntityContacts>();
    auto *ben = store()->create<EntityContacts>();
    CardPhoto annas, bens;
    const QString stored = save(annas, anna, *annas.take(pictureOf(Qt::red)));
    // A new name would now read 10:21:30, so getting the stored name back shows that the content
    // was matched, not the time.
    Clock::setFixed(Clock::now().addSecs(60));
    bens.load(QString());
    EXPECT_EQ(*bens.take(pictureOf(Qt::red)), stored); // found by its bytes
    EXPECT_EQ(save(bens, ben, stored), stored);
    EXPECT_EQ(IcloudManager::listImageURL()->size(), 1);

    // Anna's photo replaced: Ben still names the file.
    annas.load(anna->photoName());
    const QString replaced = save(annas, anna, *annas.take(pictureOf(Qt::green)));
    EXPECT_NE(replaced, stored);
    EXPECT_TRUE(fileExists(stored));
    // Ben's removed: nobody names it any more, but Undo may bring it back
    // until no step can.
    bens.load(ben->photoName());
    // remove() gives an empty name, which save() passes on to clear the record's photo.
    EXPECT_EQ(save(bens, ben, bens.remove()), QString());
    EXPECT_TRUE(fileExists(stored));
    // With the undo steps gone nothing can bring the name back, so the clean-up may delete the
    // file. Anna's green picture is still named and stays.
    StoreUndoLog::of(store())->removeAllActions();
    ReleasedPhotos::removeUnreachable();
    EXPECT_FALSE(fileExists(stored));
    EXPECT_TRUE(fileExists(replaced));
}

TEST_F(CardPhotoTest, AFileSharedWithACompanyStays)
{
    auto *anna = store()->create<EntityContacts>();
    auto *acme = store()->create<EntityCompany>();
    CardPhoto annas;
    const QString stored = save(annas, anna, *annas.take(pictureOf(Qt::red)));
    // The company names the same file, so replacing Anna's photo must look beyond contacts before
    // it removes anything.
    acme->setPhotoName(stored);
    ASSERT_TRUE(store()->save().ok());
    annas.load(anna->photoName());
    save(annas, anna, *annas.take(pictureOf(Qt::blue)));
    EXPECT_TRUE(fileExists(stored));
}

TEST_F(CardPhotoTest, ARefusedWriteKeepsTheEarlierName)
{
    auto *anna = store()->create<EntityContacts>();
    anna->setPhotoName(QStringLiteral("old.png"));
    CardPhoto photo;
    photo.load(anna->photoName());
    const QString name = *photo.take(pictureOf(Qt::red));
    // The parent folder has to exist, or the blocking file itself could not be created.
    QDir().mkpath(FileManager::appFolderURL());
    QFile blocker(IcloudManager::localImagesUrl()); // a file where the folder belongs
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const CardPhoto::Written written = photo.writePending(name);
    EXPECT_FALSE(written.ok);
    EXPECT_FALSE(written.error.isEmpty());
    // The earlier name comes back on failure, so a caller can store written.name without checking
    // ok and still keep the old photo.
    EXPECT_EQ(written.name, QStringLiteral("old.png"));
    EXPECT_TRUE(photo.hasPending()); // a later save may still write it
}

TEST_F(CardPhotoTest, NothingIsWrittenOrRemovedWithoutASave)
{
    auto *anna = store()->create<EntityContacts>();
    CardPhoto photo;
    const QString stored = save(photo, anna, *photo.take(pictureOf(Qt::red)));
    photo.load(stored);
    // Taking and removing change the pending state alone: the red file from the first save is
    // still the one file on disk.
    photo.take(pictureOf(Qt::blue));
    photo.remove();
    EXPECT_EQ(IcloudManager::listImageURL()->size(), 1);
    EXPECT_TRUE(fileExists(stored));
    EXPECT_FALSE(photo.take(QImage()));
}

TEST_F(CardPhotoTest, TheWellAsksTheTakerAndReportsNewNames)
{
    FakeTaker taker;
    PictureTaker::setShared(&taker);
    QWidget card;
    auto *well = new ImageViewSelected(&card);
    well->setImageNamed(QStringLiteral("nophoto-contact_info"));
    well->setEditable(true);
    CardPhoto photo;
    QStringList names;
    // The callback hears of changes only: a cancelled request and an OK without a picture add
    // nothing to names.
    photo.bindWell(well, [&](const QString &name) { names << name; });

    well->clickButtonAdd(); // cancelled
    EXPECT_EQ(taker.asked, 1);
    EXPECT_TRUE(names.isEmpty());
    EXPECT_FALSE(photo.hasPending());
    EXPECT_EQ(well->imageName(), QStringLiteral("add_photo"));

    taker.answer = PictureTaker::kAnswerOK; // OK without a picture
    well->clickButtonAdd();
    EXPECT_TRUE(names.isEmpty());

    taker.picture = pictureOf(Qt::red);
    well->clickButtonAdd();
    EXPECT_EQ(names, QStringList({"04-03-2026 10:20:30.png"}));
    EXPECT_TRUE(photo.hasPending());
    EXPECT_TRUE(well->imageName().isEmpty()); // the photo shows

    well->clickButtonDelete();
    EXPECT_EQ(names.last(), QString());
    EXPECT_FALSE(photo.hasPending());
    // Outside editing the well returns to the picture set by setImageNamed; while editing, an
    // empty well shows "add_photo".
    well->setEditable(false);
    EXPECT_EQ(well->imageName(), QStringLiteral("nophoto-contact_info"));
}
