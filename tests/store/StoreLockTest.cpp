// One process at a time holds a store, whatever another program does to its
// lock file; and a save that finds its keys taken by rows another program
// wrote says so in the store's words, the changes kept.
#include "StoreFixture.h"

#include "store/EntityNote.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <sqlite3.h>

namespace store_lock_test
{

namespace
{
constexpr char kSecondOpen[] = "QM_TEST_SECOND_OPEN";

// Opens the store at path in another process (this test program, running
// SecondProcess only) and gives what its open answered: "<code> <message>".
QString openInAnotherProcess(const QString &path)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kSecondOpen), path);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=SecondProcess.OpensTheStoreItIsGiven")});
    EXPECT_TRUE(child.waitForFinished(30000));
    const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString &line : lines)
        if (line.startsWith(QLatin1String("open: ")))
            return line.mid(6);
    return QStringLiteral("no answer: ") + QString::fromUtf8(child.readAllStandardError());
}
} // namespace

// Run by openInAnotherProcess only.
TEST(SecondProcess, OpensTheStoreItIsGiven)
{
    const QString path = qEnvironmentVariable(kSecondOpen);
    if (path.isEmpty())
        GTEST_SKIP() << "run as another process by the lock tests";
    ObjectStore s(StoreSchema::schema());
    const StoreError err = s.open(path);
    if (err.ok()) {
        // It would write: a note of its own, under the next key.
        s.create<EntityNote>()->setTitle(QStringLiteral("second"));
        (void)s.save();
    }
    std::printf("open: %d %s\n", int(err.code), qPrintable(err.message));
    std::fflush(stdout);
}

class StoreLockTest : public StoreFixture
{
};

// Another process is refused while the store is open here, with its lock
// file in place or removed by another program; once closed here it opens.
TEST_F(StoreLockTest, ASecondProcessIsRefusedEvenWithTheLockFileRemoved)
{
    for (const bool removeLockFile : {false, true}) {
        SCOPED_TRACE(removeLockFile ? "lock file removed" : "lock file in place");
        const QString folder = FileManager::appFolderURL() + (removeLockFile ? "/removed" : "/kept");
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/Model0.sqlite");
        {
            ObjectStore first(StoreSchema::schema());
            ASSERT_TRUE(first.open(path).ok());
            first.create<EntityNote>()->setTitle(QStringLiteral("first"));
            ASSERT_TRUE(first.save().ok());
            if (removeLockFile)
                ASSERT_TRUE(QFile::remove(path + QStringLiteral(".lock")));

            const QString answer = openInAnotherProcess(path);
            EXPECT_TRUE(answer.startsWith(QString::number(StoreError::Locked) + QLatin1Char(' ')))
                << answer.toStdString();
            EXPECT_TRUE(answer.contains(QStringLiteral("is in use by another Quillmate process")))
                << answer.toStdString();

            // The first goes on saving, its keys its own.
            first.create<EntityNote>()->setTitle(QStringLiteral("after"));
            EXPECT_TRUE(first.save().ok());
        }
        EXPECT_TRUE(openInAnotherProcess(path).startsWith(QStringLiteral("0 ")));
        ObjectStore again(StoreSchema::schema());
        ASSERT_TRUE(again.open(path).ok());
        QStringList titles;
        for (EntityNote *n : again.all<EntityNote>())
            titles << n->title();
        titles.sort();
        EXPECT_EQ(titles, (QStringList{"after", "first", "second"}));
    }
}

// Rows written to the file by another program under keys this store gives
// out: the save is refused in the store's words, nothing written, the
// changes kept for a later save.
TEST_F(StoreLockTest, ASaveMeetingKeysTakenByAnotherProgramKeepsTheChanges)
{
    ASSERT_TRUE(QDir().mkpath(FileManager::appFolderURL()));
    const QString path = FileManager::appFolderURL() + QStringLiteral("/Model0.sqlite");
    ObjectStore s(StoreSchema::schema());
    ASSERT_TRUE(s.open(path).ok());
    s.create<EntityNote>()->setTitle(QStringLiteral("saved"));
    ASSERT_TRUE(s.save().ok());

    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &other), SQLITE_OK);
    sqlite3_busy_timeout(other, 5000);
    EXPECT_EQ(sqlite3_exec(other,
                           "WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k WHERE n < 500) "
                           "INSERT OR IGNORE INTO EntityNote (pk) SELECT n FROM k",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(other);
    sqlite3_close(other);

    s.create<EntityNote>()->setTitle(QStringLiteral("mine"));
    const StoreError err = s.save();
    EXPECT_EQ(err.code, StoreError::SaveFailed);
    EXPECT_TRUE(
        err.message.startsWith(QStringLiteral("The changes could not be saved: another program has "
                                              "written records to the store file under the same keys")))
        << err.message.toStdString();
    EXPECT_TRUE(err.message.contains(QStringLiteral("Your changes are kept"))) << err.message.toStdString();
    EXPECT_TRUE(s.hasChanges());
}

} // namespace store_lock_test
