#include "StoreFixture.h"

#include "store/EntityCompany.h"
#include "store/EntityContacts.h"
#include "store/IcloudManager.h"

#include <QFileInfo>
#include <QTemporaryDir>

class PhotoFilesTest : public StoreFixture
{
protected:
    QString saved(const QByteArray &bytes, const QString &name)
    {
        QString error;
        const auto stored = IcloudManager::saveImageWithData(bytes, name, &error);
        EXPECT_TRUE(stored) << error.toStdString();
        return stored.value_or(QString());
    }
    QString folder() { return IcloudManager::imageUrl(); }
};

TEST_F(PhotoFilesTest, SameBytesTwiceGiveOneFile)
{
    const QByteArray tiff("II*\0photo-a", 11);
    const QString first = saved(tiff, QStringLiteral("01-02-2026 10:00:00.png"));
    EXPECT_EQ(FileManager::existPhotoData(tiff), first);
    EXPECT_EQ(saved(tiff, first), first);
    EXPECT_EQ(IcloudManager::listImageURL()->size(), 1);
    EXPECT_TRUE(FileManager::existPhotoData(QByteArray("other")).isNull());
}

TEST_F(PhotoFilesTest, DifferentBytesNeverOverwrite)
{
    const QString name = QStringLiteral("01-02-2026 10:00:00.png");
    EXPECT_EQ(saved("one", name), name);
    const QString second = saved("two", name);
    EXPECT_NE(second, name);
    EXPECT_TRUE(second.endsWith(QStringLiteral(".png")));
    EXPECT_EQ(fileBytes(folder() + QLatin1Char('/') + name), QByteArray("one"));
    EXPECT_EQ(fileBytes(folder() + QLatin1Char('/') + second), QByteArray("two"));
    const QString third = saved("three", name);
    EXPECT_NE(third, second);
    EXPECT_EQ(fileBytes(folder() + QLatin1Char('/') + second), QByteArray("two"));
}

TEST_F(PhotoFilesTest, OnlyPlainNamesAreAccepted)
{
    QDir().mkpath(FileManager::appFolderURL());
    QFile outside(FileManager::appFolderURL() + QStringLiteral("/x"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("keep");
    outside.close();
    for (const QString &bad :
         {QString(), QStringLiteral("../x"), QStringLiteral(".."), QStringLiteral("."),
          QStringLiteral("a/b.png"), QStringLiteral("/tmp/x"), QStringLiteral(".hidden")}) {
        QString error;
        EXPECT_FALSE(IcloudManager::saveImageWithData("bytes", bad, &error)) << bad.toStdString();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(IcloudManager::removeImage(bad)) << bad.toStdString();
    }
    EXPECT_EQ(fileBytes(FileManager::appFolderURL() + QStringLiteral("/x")), QByteArray("keep"));
}

TEST_F(PhotoFilesTest, AFailedWriteIsReported)
{
    QDir().mkpath(FileManager::appFolderURL());
    QFile blocker(IcloudManager::localImagesUrl()); // a file where the folder belongs
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    EXPECT_FALSE(IcloudManager::saveImageWithData("bytes", QStringLiteral("p.png"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(PhotoFilesTest, RemovedOnlyWhenNoContactOrCompanyNamesIt)
{
    const QString name = saved("face", QStringLiteral("face.png"));
    auto *person = store()->create<EntityContacts>();
    auto *company = store()->create<EntityCompany>();
    person->setPhotoName(name);
    company->setPhotoName(name);
    EXPECT_FALSE(IcloudManager::removeImage(name));
    person->setPhotoName(QString());
    EXPECT_FALSE(IcloudManager::removeImage(name));
    store()->deleteRecord(company);
    EXPECT_TRUE(IcloudManager::removeImage(name));
    EXPECT_FALSE(QFileInfo::exists(folder() + QLatin1Char('/') + name));
    EXPECT_FALSE(IcloudManager::removeImage(name)); // already gone
}

TEST_F(PhotoFilesTest, FolderByStoreState)
{
    QTemporaryDir cloud;
    const QString local = FileManager::appFolderURL() + QStringLiteral("/Vantorel Images");
    EXPECT_EQ(IcloudManager::stateDB(), 1);
    EXPECT_EQ(IcloudManager::imageUrl(), local);

    qputenv("QUILLMATE_CLOUD_DIR", cloud.path().toUtf8());
    EXPECT_TRUE(IcloudManager::connectIcloud());
    EXPECT_EQ(IcloudManager::stateDB(), 0);
    saved("cloud", QStringLiteral("c.png"));
    EXPECT_TRUE(QFileInfo::exists(cloud.path() + QStringLiteral("/Documents/Vantorel Images/c.png")));

    StoreStacks::switchTo(StoreStacks::Sample);
    EXPECT_EQ(IcloudManager::stateDB(), -1);
    EXPECT_EQ(IcloudManager::imageUrl(), local);
    saved("sample", QStringLiteral("s.png"));
    EXPECT_TRUE(QFileInfo::exists(local + QStringLiteral("/s.png")));

    qputenv("QUILLMATE_CLOUD_DIR", (cloud.path() + QStringLiteral("/missing")).toUtf8());
    EXPECT_FALSE(IcloudManager::connectIcloud());
}

TEST_F(PhotoFilesTest, ListingAMissingFolderAnswersNothing)
{
    EXPECT_FALSE(IcloudManager::listImageURL().has_value());
}
