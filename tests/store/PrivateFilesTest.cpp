#include "StoreFixture.h"

#include "platform/UserDefaults.h"
#include "store/CloudDefaults.h"
#include "store/DBWorker.h"
#include "store/EntityTask.h"
#include "store/IcloudManager.h"

#include <QStandardPaths>
#include <sys/stat.h>

namespace private_files_test
{

namespace
{
int modeOf(const QString &path)
{
    struct stat st {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Debian's usual umask for the run of a test, the one before put back after.
class Umask022
{
public:
    Umask022() : m_before(::umask(022)) {}
    ~Umask022() { ::umask(m_before); }
    Umask022(const Umask022 &) = delete;
    Umask022 &operator=(const Umask022 &) = delete;

private:
    mode_t m_before;
};
} // namespace

// Under a umask of 022 the folders the app makes (data, photos, settings)
// are 0700 and the files it writes (the store with its log and index, a new
// store file written in place of a removed one, photos, settings, the
// mirrored settings) 0600.
TEST_F(StoreFixture, TheAppsFoldersAndFilesAreTheUsersAloneUnderUmask022)
{
    const Umask022 umask;
    const QString settingsFolder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                                   QStringLiteral("/Quillmate");
    UserDefaults::standard().synchronize();
    QDir(settingsFolder).removeRecursively();
    UserDefaults::standard().reload();
    UserDefaults::standard().setValue(QStringLiteral("a setting"), 1);
    UserDefaults::standard().synchronize();

    ObjectStore *s = store();
    ASSERT_NE(s, nullptr);
    s->create<EntityTask>()->setTitle(QStringLiteral("a task"));
    ASSERT_TRUE(DBWorker::saveContext().ok());
    ASSERT_TRUE(CloudDefaults::shared().setValue(QStringLiteral("a mirrored setting"), 1));
    QString error;
    const auto photo = IcloudManager::saveImageWithData("photo bytes", QStringLiteral("face.png"), &error);
    ASSERT_TRUE(photo) << qPrintable(error);

    const QString store = StoreStacks::userStorePath();
    const struct {
        QString path;
        int mode;
    } made[] = {
        {FileManager::appFolderURL(), 0700},
        {IcloudManager::imageUrl(), 0700},
        {settingsFolder, 0700},
        {store, 0600},
        {store + QStringLiteral("-wal"), 0600},
        {store + QStringLiteral("-shm"), 0600},
        {store + QStringLiteral(".lock"), 0600},
        {IcloudManager::imageUrl() + QLatin1Char('/') + *photo, 0600},
        {settingsFolder + QStringLiteral("/Quillmate.conf"), 0600},
        {CloudDefaults::filePath(), 0600},
    };
    for (const auto &m : made)
        EXPECT_EQ(modeOf(m.path), m.mode) << qPrintable(m.path);

    // A new store file written where the store file was removed.
    ASSERT_TRUE(QFile::remove(store));
    EXPECT_TRUE(DBWorker::checkStoreFile());
    EXPECT_EQ(modeOf(store), 0600);
}

} // namespace private_files_test
