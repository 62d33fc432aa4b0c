// The open's check of the file's pages: when the open writes nothing before
// the load, the check runs on a connection of its own beside it. A damaged
// page it finds refuses the open exactly as when it ran first: the same
// error, the file as it was, no record of the refused file left, and the
// store opens again once the page is mended.
#include "StoreFixture.h"
#include "support/FailingVfs.h"

#include "store/EntityNote.h"
#include "store/EntitySearchIndex.h"
#include "store/EntityTags.h"
#include "store/EntityTask.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QTemporaryDir>
#include <sqlite3.h>

namespace open_check_test
{

namespace
{
// Every file of a folder with the sha256 of its bytes.
QMap<QString, QByteArray> folderState(const QString &folder)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        const QString path = it.next();
        out.insert(QFileInfo(path).fileName(),
                   QCryptographicHash::hash(fileBytes(path), QCryptographicHash::Sha256).toHex());
    }
    return out;
}

bool sql(const QString &path, const char *statement)
{
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK &&
              sqlite3_exec(db, statement, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// Where the first byte of the root page of a table or index is in the file
// (the log copied into the file first, so the damage is where it is read).
qint64 rootPageOffset(const QString &path, const char *object)
{
    sqlite3 *db = nullptr;
    qint64 offset = -1;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK) {
        sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_schema "
                           "WHERE name = ?1",
                           -1, &st, nullptr);
        sqlite3_bind_text(st, 1, object, -1, SQLITE_STATIC);
        if (sqlite3_step(st) == SQLITE_ROW)
            offset = (sqlite3_column_int64(st, 0) - 1) * sqlite3_column_int64(st, 1);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return offset;
}

// Writes `byte` at `offset`; returns the byte that was there.
char putByte(const QString &path, qint64 offset, char byte)
{
    QFile f(path);
    char was = 0;
    if (f.open(QIODevice::ReadWrite) && f.seek(offset) && f.getChar(&was) && f.seek(offset))
        f.putChar(byte);
    return was;
}
} // namespace

class OpenCheckTest : public ::testing::Test
{
protected:
    // A store with a titled task, its tag, a note and a search row, closed;
    // the task's identifier.
    QString savedStore()
    {
        ObjectStore s(StoreSchema::schema());
        EXPECT_TRUE(s.open(path).ok());
        auto *task = s.create<EntityTask>();
        task->setTitle(QStringLiteral("kept"));
        task->addToMany(EntityTask::Rel::tags, s.create<EntityTags>());
        s.create<EntityNote>();
        static_cast<EntitySearchIndex *>(s.insert(EntitySearchIndex::EntityIndex))
            ->setObjectId(QStringLiteral("o"));
        EXPECT_TRUE(s.save().ok());
        return s.identifier(task);
    }

    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/store/Model0.sqlite");
    FailingVfs vfs; // every store of the test opens through it
};

// Each damaged page in a file opened three ways: one in write-ahead mode at
// the current version (nothing written before the load: checked beside it),
// one in the rollback journal's mode and one of an older version (both
// written before the load: checked first). Each is opened with writes
// failing (a check after the first write would be told as a file that
// cannot be written) and with writes working (a write before the check
// would change the file).
TEST_F(OpenCheckTest, DamageIsRefusedAsBeforeWhereverTheCheckRuns)
{
    const int current = StoreSchema::schema()->version();
    const struct {
        const char *name;
        QByteArray prepare; // run on the closed store before the damage
    } modes[] = {
        {"write-ahead, current version", {}},
        {"rollback journal", "PRAGMA journal_mode=DELETE"},
        {"older version", "PRAGMA user_version = " + QByteArray::number(current - 1)},
    };
    const char *objects[] = {
        "EntityTask_tags_b", // an index the load never reads: only the check finds it
        "EntityTask_tags",   // a join table the load reads after the kinds
        "EntityTask",        // the load fails on it too: the check's answer is told
        "EntityNote",
    };
    for (const char *object : objects) {
        QString told; // the first mode's message: every mode tells the same
        for (const auto &mode : modes) {
            SCOPED_TRACE(std::string(object) + ", " + mode.name);
            QDir(dir.path()).removeRecursively();
            QDir().mkpath(QFileInfo(path).absolutePath());
            const QString task = savedStore();
            if (!mode.prepare.isEmpty()) {
                ASSERT_TRUE(sql(path, mode.prepare.constData()));
            }
            const qint64 offset = rootPageOffset(path, object);
            ASSERT_GT(offset, 0);
            ASSERT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
            const char was = putByte(path, offset, char(0x7f)); // no kind of b-tree page
            const auto before = folderState(QFileInfo(path).absolutePath());

            ObjectStore s(StoreSchema::schema());
            for (const auto writes : {FailingVfs::ReadOnly, FailingVfs::None}) {
                SCOPED_TRACE(writes == FailingVfs::None ? "writes work" : "writes fail");
                FailingVfs::setFailure(writes);
                const StoreError err = s.open(path);
                FailingVfs::setFailure(FailingVfs::None);
                EXPECT_EQ(err.code, StoreError::Corrupt) << err.message.toStdString();
                EXPECT_TRUE(err.message.startsWith(
                    QStringLiteral("The store “%1” is damaged or is not a Quillmate store (")
                        .arg(QDir::toNativeSeparators(path))))
                    << err.message.toStdString();
                if (told.isEmpty())
                    told = err.message;
                EXPECT_EQ(err.message, told);
                EXPECT_EQ(folderState(QFileInfo(path).absolutePath()), before);
                EXPECT_FALSE(s.isOpen());
                // Nothing of the refused file answers.
                for (int e = 0; e < s.schema().entityCount(); ++e)
                    EXPECT_TRUE(s.records(e).empty()) << s.schema().entity(e).name.toStdString();
                EXPECT_EQ(s.recordForIdentifier(task), nullptr);
                EXPECT_FALSE(s.hasChanges());
            }

            // Mended, it opens as it was saved.
            putByte(path, offset, was);
            const StoreError again = s.open(path);
            ASSERT_TRUE(again.ok()) << again.message.toStdString();
            auto *kept = s.recordForIdentifier<EntityTask>(task);
            ASSERT_NE(kept, nullptr);
            EXPECT_EQ(kept->title(), QStringLiteral("kept"));
            EXPECT_EQ(kept->tags().size(), 1u);
            EXPECT_EQ(s.records(EntityNote::EntityIndex).size(), 1u);
            EXPECT_EQ(s.all<EntityTask>().size(), 1u);
        }
    }
}

} // namespace open_check_test
