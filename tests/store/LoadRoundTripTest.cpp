// A store with every kind, every attribute and every relationship in use
// reads back exactly as it was written, whichever thread reads which kind:
// once read by the store's thread alone (a file that is written to before
// its load) and again with the kinds shared out between the store's thread
// and its side connection (a file in write-ahead mode at the current
// version), to the order of every to-many set.
#include "store/EntityTask.h"
#include "store/StoreSchema.h"

#include "platform/objectstore/ObjectStore.h"
#include "platform/objectstore/ObjectStoreTestAccess.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace
{
// Many tasks (the first kind) keep the store's thread busy while the side
// connection takes the other kinds.
int recordsOf(int entity)
{
    return entity == 0 ? 3000 : 3 + entity % 4;
}

void setValue(Record *r, int a, int e, int i)
{
    const auto &attr = r->entity().attributes[size_t(a)];
    if ((i + a) % 5 == 0)
        return; // absent
    switch (attr.type) {
    case AttributeType::Text:
        r->setText(a, (i + a) % 7 == 1 ? QStringLiteral("")
                                       : QStringLiteral("%1.%2.%3 ü").arg(e).arg(i % 97).arg(a));
        break;
    case AttributeType::Integer:
        r->setInteger(a, (i % 3 == 0 ? -1 : 1) * (e * 100000 + i * 10 + a));
        break;
    case AttributeType::Boolean:
        r->setBoolean(a, (i + a) % 2);
        break;
    case AttributeType::Decimal:
        r->setDecimal(a, e + i / 4.0 + a);
        break;
    case AttributeType::Date:
        r->setDate(a, QDateTime::fromMSecsSinceEpoch(1700000000000 + e * 1000000LL + i * 1000 + a));
        break;
    }
}

// Every live record by kind and key: its values, and its links in their
// order (`ordered`) or sorted.
QStringList snapshot(ObjectStore &s, bool ordered)
{
    const auto name = [](const Record *r) {
        return r->entity().name + QLatin1Char('/') + QString::number(r->primaryKey());
    };
    QStringList out;
    for (int e = 0; e < s.schema().entityCount(); ++e) {
        std::vector<Record *> records = s.records(e);
        std::sort(records.begin(), records.end(),
                  [](const Record *a, const Record *b) { return a->primaryKey() < b->primaryKey(); });
        for (const Record *r : records) {
            QString line = name(r);
            const auto &ent = r->entity();
            for (int a = 0; a < int(ent.attributes.size()); ++a) {
                line += QLatin1Char(' ') + ent.attributes[size_t(a)].name + QLatin1Char('=');
                if (r->isNull(a))
                    line += QStringLiteral("(absent)");
                else if (ent.attributes[size_t(a)].type == AttributeType::Decimal)
                    line += QString::number(r->decimal(a), 'g', 17);
                else if (ent.attributes[size_t(a)].type == AttributeType::Date)
                    line += QString::number(*r->dateMSecs(a));
                else if (ent.attributes[size_t(a)].type == AttributeType::Text)
                    line += QLatin1Char('"') + r->text(a) + QLatin1Char('"');
                else
                    line += QString::number(r->integer(a));
            }
            for (int l = 0; l < int(ent.relationships.size()); ++l) {
                QStringList targets;
                if (ent.relationships[size_t(l)].toMany) {
                    for (const Record *t : r->toMany(l))
                        targets << name(t);
                } else if (const Record *t = r->toOne(l)) {
                    targets << name(t);
                }
                if (!ordered)
                    targets.sort();
                line += QLatin1Char(' ') + ent.relationships[size_t(l)].name + QStringLiteral("=[") +
                        targets.join(QLatin1Char(',')) + QLatin1Char(']');
            }
            out << line;
        }
    }
    return out;
}

// Runs sql on the closed store file at path; the file's bytes after it, to
// compare with what a refused open leaves (empty when the SQL fails).
QByteArray damageFile(const QString &path, const QByteArray &sql)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK ||
        sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(db);
        sqlite3_close(db);
        return {};
    }
    sqlite3_close(db);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TEST(LoadRoundTripTest, EveryKindValueAndLinkReadsBackWhicheverThreadReadsIt)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/Model0.sqlite");
    const auto schema = StoreSchema::schema();
    QStringList written;
    {
        ObjectStore s(schema);
        ASSERT_TRUE(s.open(path).ok());
        std::vector<std::vector<Record *>> made(size_t(schema->entityCount()));
        for (int e = 0; e < schema->entityCount(); ++e) {
            for (int i = 0; i < recordsOf(e); ++i) {
                Record *r = s.insert(e);
                for (int a = 0; a < int(schema->entity(e).attributes.size()); ++a)
                    setValue(r, a, e, i);
                made[size_t(e)].push_back(r);
            }
        }
        // Each pair of ends linked from one of them; a to-one end that
        // takes a record from another keeps the last.
        for (int e = 0; e < schema->entityCount(); ++e) {
            const auto &ent = schema->entity(e);
            for (int l = 0; l < int(ent.relationships.size()); ++l) {
                const auto &rel = ent.relationships[size_t(l)];
                if (rel.target < e || (rel.target == e && rel.inverse < l))
                    continue;
                const auto &targets = made[size_t(rel.target)];
                for (size_t i = 0; i < made[size_t(e)].size(); ++i) {
                    Record *r = made[size_t(e)][i];
                    if (rel.toMany) {
                        r->addToMany(l, targets[(i + size_t(l)) % targets.size()]);
                        if (i % 3 == 0)
                            r->addToMany(l, targets[(i + size_t(l) + 1) % targets.size()]);
                    } else if (i % 4 != 3) {
                        r->setToOne(l, targets[(i + size_t(l)) % targets.size()]);
                    }
                }
            }
        }
        ASSERT_TRUE(s.save().ok());
        written = snapshot(s, false);
    }
    ASSERT_GT(written.size(), 3000);

    // Written to before its load: every kind read on the store's thread.
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr), SQLITE_OK);
        // New keys then follow only the keys read (no kept next key).
        ASSERT_EQ(sqlite3_exec(db, "DELETE FROM qm_meta WHERE key = 'next_pk'", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    QStringList alone;
    {
        ObjectStore s(schema);
        const StoreError err = s.open(path);
        ASSERT_TRUE(err.ok()) << err.message.toStdString();
        EXPECT_EQ(ObjectStoreTestAccess::kindsReadBeside(s), 0);
        EXPECT_EQ(snapshot(s, false), written);
        alone = snapshot(s, true);
    }

    // The same file in write-ahead mode now: the kinds shared out. Opened a
    // few times, so that the side connection reads some of them at least
    // once whatever the machine's load.
    int beside = 0;
    for (int round = 0; round < 40 && (round < 3 || beside == 0); ++round) {
        SCOPED_TRACE(round);
        ObjectStore s(schema);
        const StoreError err = s.open(path);
        ASSERT_TRUE(err.ok()) << err.message.toStdString();
        beside += ObjectStoreTestAccess::kindsReadBeside(s);
        EXPECT_EQ(snapshot(s, true), alone);
        // New keys follow the highest of every kind's, whoever read it.
        Record *added = s.insert(schema->entityCount() - 1);
        for (int e = 0; e < schema->entityCount(); ++e) {
            for (const Record *r : s.records(e)) {
                if (r != added)
                    EXPECT_LT(r->primaryKey(), added->primaryKey());
            }
        }
    }
    EXPECT_GT(beside, 0);
}

// A kind that cannot be read fails the open with its own message, the
// first such kind in the schema's order when several cannot, as when the
// kinds were read one after the other; the file stays as it was.
TEST(LoadRoundTripTest, AKindThatCannotBeReadFailsTheOpenAsWhenReadInOrder)
{
    const auto schema = StoreSchema::schema();
    int late = schema->entityCount() - 1; // likely read by the side connection
    while (schema->entity(late).loadedOnDemand)
        --late;
    const std::vector<std::vector<int>> cases = {{late}, {0, late}, {0}};
    for (const auto &damaged : cases) {
        SCOPED_TRACE(damaged.size() == 2 ? "both" : damaged[0] == 0 ? "first kind" : "late kind");
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/Model0.sqlite");
        {
            ObjectStore s(schema);
            ASSERT_TRUE(s.open(path).ok());
            for (int e = 0; e < schema->entityCount(); ++e)
                for (int i = 0; i < recordsOf(e); ++i)
                    s.insert(e);
            ASSERT_TRUE(s.save().ok());
        }
        QByteArray sql;
        for (const int e : damaged) {
            // Rebuilt without its primary key, its rows share one key.
            const QByteArray t = schema->entity(e).name.toUtf8();
            sql += "CREATE TABLE t AS SELECT * FROM " + t + "; DROP TABLE " + t +
                   "; ALTER TABLE t RENAME TO " + t + "; UPDATE " + t + " SET pk = 1;";
        }
        const QByteArray before = damageFile(path, sql);
        ASSERT_FALSE(before.isEmpty());
        QFile f(path);

        ObjectStore s(schema);
        const StoreError err = s.open(path);
        EXPECT_EQ(err.code, StoreError::Corrupt);
        EXPECT_EQ(err.message,
                  QStringLiteral("The store “%1” could not be read (a missing or repeated key in "
                                 "%2). It was left unchanged.")
                      .arg(QDir::toNativeSeparators(path), schema->entity(damaged[0]).name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Model0.sqlite"});
        for (int e = 0; e < schema->entityCount(); ++e)
            EXPECT_TRUE(s.records(e).empty());
    }
}

// A kind large enough to be read in two halves at once, with a damaged
// table under one half or both: the open fails naming the kind, whichever
// half meets the damage first and however the two threads run; the file
// stays as it was, no record is left, and the same store then opens a sound
// file with every record of both halves.
TEST(LoadRoundTripTest, AHalfOfALargeKindThatCannotBeReadFailsTheOpen)
{
    constexpr int kTasks = 20011; // above the size read in halves
    const auto schema = StoreSchema::schema();
    const int task = EntityTask::EntityIndex;
    const int title = EntityTask::Attr::title;
    const QByteArray t = schema->entity(task).name.toUtf8();
    // The key of the row at a place in key order.
    const auto keyAt = [&](int place) {
        return "(SELECT pk FROM " + t + " ORDER BY pk LIMIT 1 OFFSET " + QByteArray::number(place) + ")";
    };
    const struct {
        const char *name;
        QByteArray damage;
    } cases[] = {
        {"a key repeated in the lower half",
         "UPDATE " + t + " SET pk = " + keyAt(10) + " WHERE pk = " + keyAt(11)},
        {"a key repeated in the upper half",
         "UPDATE " + t + " SET pk = " + keyAt(15000) + " WHERE pk = " + keyAt(15001)},
        {"the last key repeated",
         "UPDATE " + t + " SET pk = " + keyAt(kTasks - 2) + " WHERE pk = " + keyAt(kTasks - 1)},
        {"keys repeated in both halves", "UPDATE " + t + " SET pk = " + keyAt(10) +
                                             " WHERE pk = " + keyAt(11) + "; UPDATE " + t +
                                             " SET pk = " + keyAt(15000) + " WHERE pk = " + keyAt(15001)},
        {"a row of the upper half without a key",
         "UPDATE " + t + " SET pk = NULL WHERE pk = " + keyAt(19000)},
        {"a row of the upper half with a negative key",
         "UPDATE " + t + " SET pk = -5 WHERE pk = " + keyAt(19000)},
    };

    QTemporaryDir dir;
    const QString sound = dir.path() + QStringLiteral("/sound.sqlite");
    {
        ObjectStore s(schema);
        ASSERT_TRUE(s.open(sound).ok());
        for (int i = 0; i < kTasks; ++i)
            s.insert(task)->setText(title, QStringLiteral("Task %1").arg(i));
        ASSERT_TRUE(s.save().ok());
    }
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.path() + QStringLiteral("/damaged.sqlite");
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(sound, path));
        ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        // Rebuilt without its primary key, the table takes any key.
        const QByteArray sql = "CREATE TABLE t AS SELECT * FROM " + t + "; DROP TABLE " + t +
                               "; ALTER TABLE t RENAME TO " + t + "; " + c.damage + ";";
        const QByteArray before = damageFile(path, sql);
        ASSERT_FALSE(before.isEmpty());
        QFile f(path);

        ObjectStore s(schema);
        const StoreError err = s.open(path);
        EXPECT_EQ(err.code, StoreError::Corrupt);
        EXPECT_TRUE(err.message.contains(QStringLiteral(" in %1).").arg(schema->entity(task).name)))
            << err.message.toStdString();
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
        f.close();
        for (int e = 0; e < schema->entityCount(); ++e)
            EXPECT_TRUE(s.records(e).empty());

        ASSERT_TRUE(s.open(sound).ok());
        const auto &tasks = s.records(task);
        ASSERT_EQ(tasks.size(), size_t(kTasks));
        for (int i : {0, kTasks / 2 - 1, kTasks / 2, kTasks - 1})
            EXPECT_EQ(tasks[size_t(i)]->text(title), QStringLiteral("Task %1").arg(i)) << i;
        s.close();
    }
}
