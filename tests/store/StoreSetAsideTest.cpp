// An empty or unreadable store file at launch: its own log, which may hold
// records, goes aside with it, byte for byte, the user is told, and only
// then does a new store begin; with a whole store kept beside it (a
// `.damaged-`, `.replaced-` or `.writing` file), a copy of the newest of
// those is opened instead, never an empty store. What the launch's one
// sweeper keeps beside the store keeps its name. A 0-byte file alone (a
// first launch killed before its first write) is a new store without a
// word, and so is a file holding nothing but SQLite's first page.
#include "StoreFixture.h"

#include "store/EntityNote.h"
#include "store/StoreSchema.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <sqlite3.h>
#include <unistd.h>

namespace store_set_aside_test
{

namespace
{
// The files of a folder by name, with their bytes.
QMap<QString, QByteArray> filesIn(const QString &folder)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        const QString path = it.next();
        out.insert(QFileInfo(path).fileName(), fileBytes(path));
    }
    return out;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// What a first launch leaves when it ends after SQLite wrote the file's
// first page (its write-ahead mode) and before the store's first write:
// a file without a single table.
QByteArray firstPageOnly()
{
    const QString path = QDir::temp().filePath(QStringLiteral("first-page-%1.sqlite").arg(getpid()));
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK)
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    const QByteArray bytes = fileBytes(path);
    QFile::remove(path);
    return bytes;
}
} // namespace

class StoreSetAsideTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        StoreHooks::storeSetAside = [this](const QString &message) { told << message; };
    }
    QStringList told;
};

TEST_F(StoreSetAsideTest, AnEmptyOrUnreadableStoreFileGoesAsideWithWhatMayHoldRecords)
{
    const QByteArray log = QByteArray(8192, '\x5a');
    const QByteArray written = QByteArray("SQLite format 3") + QByteArray(4081, '\x01');
    const QByteArray junk = QByteArray(4096, 'x');
    const QByteArray firstPage = firstPageOnly();
    ASSERT_EQ(firstPage.size(), 4096);
    // A log begun and not written to: its header, no frame.
    const QByteArray logHeader =
        QByteArray::fromHex("377f0682002de218000010000000000000000000000000000000000000000000");
    // A whole store of ours, holding one note: kept aside by an earlier run.
    const QByteArray whole = [] {
        const QString scratch = QDir::temp().filePath(QStringLiteral("whole-%1.sqlite").arg(getpid()));
        QByteArray bytes;
        {
            ObjectStore kept(StoreSchema::schema());
            if (kept.open(scratch).ok()) {
                kept.create<EntityNote>()->setTitle(QStringLiteral("kept"));
                if (kept.save().ok()) {
                    kept.close();
                    bytes = fileBytes(scratch);
                }
            }
        }
        for (const char *ending : {"", "-wal", "-shm", ".lock"})
            QFile::remove(scratch + QLatin1String(ending));
        return bytes;
    }();
    ASSERT_FALSE(whole.isEmpty());
    const QString damaged = QStringLiteral(".damaged-20261201-101010-123");
    const struct {
        const char *name;
        QByteArray store;                 // the store file's bytes
        QMap<QString, QByteArray> beside; // by ending
        const char *asideAs;              // "" when nothing goes aside
        QStringList goes;                 // the endings that go aside with it
        bool opensKept;                   // a copy of the whole store kept beside is opened
    } cases[] = {
        {"empty, a log that is not empty",
         {},
         {{"-wal", log}, {"-shm", QByteArray(32768, '\0')}},
         "empty",
         {"-wal", "-shm"},
         false},
        {"empty, a new file never put in place", {}, {{".writing", written}}, "", {}, false},
        {"empty, a damaged file's log moved aside",
         {},
         {{damaged + "-wal", log}, {damaged + "-shm", QByteArray(64, '\0')}},
         "",
         {},
         false},
        {"empty, everything at once",
         {},
         {{"-wal", log}, {".writing", written}, {".writing-journal", QByteArray(512, 'j')}, {damaged, junk}},
         "empty",
         {"-wal"},
         false},
        {"empty, a whole store kept aside", {}, {{damaged, whole}}, "", {}, true},
        {"empty, a log and a whole store kept aside",
         {},
         {{"-wal", log}, {damaged, whole}},
         "empty",
         {"-wal"},
         true},
        {"unreadable, a whole store kept aside", junk, {{damaged, whole}}, "unreadable", {}, true},
        {"empty, alone", {}, {}, "", {}, false},
        {"empty, an empty log only", {}, {{"-wal", {}}}, "", {}, false},
        {"the first page alone", firstPage, {}, "", {}, false},
        {"the first page, a log's header only", firstPage, {{"-wal", logHeader}}, "", {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StoreStacks::closeAll();
        told.clear();
        openFailures.clear();
        const QString folder = FileManager::appFolderURL();
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = StoreStacks::userStorePath();
        writeFile(path, c.store);
        for (auto it = c.beside.cbegin(); it != c.beside.cend(); ++it)
            writeFile(path + it.key(), it.value());

        ObjectStore *s = store();
        ASSERT_NE(s, nullptr) << (openFailures.empty() ? std::string()
                                                       : openFailures[0].message.toStdString());
        QStringList notes;
        for (EntityNote *n : s->all<EntityNote>())
            notes << n->title();
        EXPECT_EQ(notes, c.opensKept ? QStringList{QStringLiteral("kept")} : QStringList());
        const QMap<QString, QByteArray> after = filesIn(folder);
        // What the sweeper keeps keeps its name and its bytes.
        // (The store's own log and index at the path are the new store's.)
        for (auto it = c.beside.cbegin(); it != c.beside.cend(); ++it)
            if (!c.goes.contains(it.key()) && !it.key().startsWith(QLatin1Char('-')))
                EXPECT_EQ(after.value(QStringLiteral("Model0.sqlite") + it.key()), it.value())
                    << it.key().toStdString();
        EXPECT_EQ(!s->finishedAtOpen().isEmpty(), c.opensKept && !*c.asideAs)
            << s->finishedAtOpen().toStdString();
        if (!*c.asideAs) {
            EXPECT_TRUE(told.isEmpty());
            continue;
        }
        ASSERT_EQ(told.size(), 1);
        // The file and its own parts under one dated name, each with its ending, unchanged.
        QString aside;
        const QRegularExpression dated(QStringLiteral("^Model0\\.sqlite\\.%1-\\d{8}-\\d{6}-\\d{3}$")
                                           .arg(QString::fromLatin1(c.asideAs)));
        for (const QString &name : after.keys())
            if (dated.match(name).hasMatch())
                aside = name;
        ASSERT_FALSE(aside.isEmpty()) << QStringList(after.keys()).join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(after.value(aside), c.store);
        for (const QString &ending : c.goes) {
            EXPECT_EQ(after.value(aside + ending), c.beside.value(ending)) << ending.toStdString();
            EXPECT_TRUE(told[0].contains(aside + ending)) << told[0].toStdString();
        }
        EXPECT_TRUE(told[0].contains(QDir::toNativeSeparators(path))) << told[0].toStdString();
        EXPECT_EQ(told[0].contains(QStringLiteral("was put in its place and opened")), c.opensKept)
            << told[0].toStdString();
        // The store opened is a store like any.
        s->create<EntityNote>()->setTitle(QStringLiteral("new"));
        ASSERT_TRUE(s->save().ok());
        restart();
        ASSERT_NE(store(), nullptr);
        EXPECT_EQ(store()->all<EntityNote>().size(), c.opensKept ? 2u : 1u);
        EXPECT_EQ(told.size(), 1);
    }
}

} // namespace store_set_aside_test
