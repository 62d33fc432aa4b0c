// A save deletes rows many keys to a statement (the kind's rows, its values
// kept apart, its join rows from either side) and writes new records' values
// kept apart and join rows many to a statement too. Whichever statement a
// row falls in (a full one, the shorter ones of the rest, with SQLite's
// limit on values as it comes or lowered), the file must hold exactly the
// records left; a save refused in the middle of a statement leaves the file
// byte for byte and the changes pending, and the next save writes them.
#include "platform/objectstore/ObjectStore.h"
#include "platform/objectstore/ObjectStoreTestAccess.h"
#include "platform/objectstore/StoreUndoLog.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sqlite3.h>
#include <vector>

// Named, not anonymous: the tests of a folder may share one unity file.
namespace many_rows_delete
{
class Row : public Record
{
};

enum ItemAttr { Name, Order, Weight };

struct Kinds {
    std::shared_ptr<Schema> schema = std::make_shared<Schema>(1);
    int item = schema->addEntity<Row>(QStringLiteral("Item"));
    int tag = schema->addEntity<Row>(QStringLiteral("Tag"));
    int note = schema->addEntity<Row>(QStringLiteral("Note")); // keys between items'
    int itemTags = 0;
    int tagItems = 0;
    Kinds()
    {
        schema->addAttribute(item, QStringLiteral("name"), AttributeType::Text);
        schema->addAttribute(item, QStringLiteral("order"), AttributeType::Integer);
        schema->keepApart(item, Order);
        schema->addAttribute(item, QStringLiteral("weight"), AttributeType::Decimal);
        schema->keepApart(item, Weight);
        schema->addAttribute(tag, QStringLiteral("title"), AttributeType::Text);
        schema->addAttribute(note, QStringLiteral("text"), AttributeType::Text);
        itemTags =
            schema->addRelationship(item, QStringLiteral("tags"), true, tag, QStringLiteral("items"), true);
        tagItems = schema->entity(tag).relationshipIndex(QStringLiteral("items"));
    }
};

// Item i's values: some absent, so the tables kept apart hold fewer rows.
// An edited item's values are others: those present made absent and the
// others present, its tags another pair.
std::optional<qint64> orderOf(int i, bool edited = false)
{
    return (i % 7 != 0) != edited ? std::optional<qint64>(i * 10 + (edited ? 3 : 0)) : std::nullopt;
}
std::optional<double> weightOf(int i, bool edited = false)
{
    return (i % 5 != 0) != edited ? std::optional<double>(i + (edited ? 0.75 : 0.25)) : std::nullopt;
}
// Item i's tags, of three.
std::set<int> tagsOf(int i, bool edited = false)
{
    const int j = edited ? i + 1 : i;
    return j % 4 == 3 ? std::set<int>{} : std::set<int>{j % 3, (j + 1) % 3};
}
// The items edited after they were made.
bool isEdited(int i)
{
    return i % 3 == 0;
}

void setValues(const Kinds &k, Record *r, const std::vector<Record *> &tags, int i, bool edited)
{
    const auto o = orderOf(i, edited);
    o ? r->setInteger(Order, *o) : r->setNull(Order);
    const auto w = weightOf(i, edited);
    w ? r->setDecimal(Weight, *w) : r->setNull(Weight);
    std::vector<Record *> linked;
    for (int t : tagsOf(i, edited))
        if (tags[size_t(t)])
            linked.push_back(tags[size_t(t)]);
    r->setToMany(k.itemTags, linked);
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

qint64 rowCount(sqlite3 *db, const QByteArray &sql)
{
    sqlite3_stmt *st = nullptr;
    qint64 n = -1;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return n;
}

// A store on one file, its SQLite limit on values set (0: as it comes) at
// each open.
class Session
{
public:
    Session(const Kinds &k, const QString &path, int valueLimit) : m_k(k), m_path(path), m_limit(valueLimit)
    {
        reopen();
    }
    ObjectStore &store() { return *m_store; }
    bool opened() const { return m_opened; }
    void reopen()
    {
        m_store.reset();
        m_store = std::make_unique<ObjectStore>(m_k.schema);
        m_opened = m_store->open(m_path).ok();
        if (m_opened && m_limit)
            sqlite3_limit(db(), SQLITE_LIMIT_VARIABLE_NUMBER, m_limit);
    }
    void close() { m_store.reset(); }
    sqlite3 *db() const { return ObjectStoreTestAccess::handle(*m_store); }

private:
    const Kinds &m_k;
    QString m_path;
    int m_limit;
    std::unique_ptr<ObjectStore> m_store;
    bool m_opened = false;
};

// Makes items first .. first + n - 1 (their number in `name`).
// Three tags, titled "0" to "2".
std::vector<Record *> makeTags(const Kinds &k, ObjectStore &s)
{
    std::vector<Record *> tags;
    for (int t = 0; t < 3; ++t) {
        tags.push_back(s.insert(k.tag));
        tags.back()->setText(0, QString::number(t));
    }
    return tags;
}

void makeItems(const Kinds &k, ObjectStore &s, const std::vector<Record *> &tags, int first, int n)
{
    for (int i = first; i < first + n; ++i) {
        Record *r = s.insert(k.item);
        r->setText(Name, QString::number(i));
        setValues(k, r, tags, i, false);
    }
}

// Edits the items whose numbers isEdited() names.
void editItems(const Kinds &k, ObjectStore &s, const std::vector<Record *> &tags)
{
    for (Record *r : s.records(k.item))
        if (const int i = r->text(Name).toInt(); isEdited(i))
            setValues(k, r, tags, i, true);
}

std::vector<Record *> tagsByTitle(const Kinds &k, ObjectStore &s)
{
    std::vector<Record *> out(3, nullptr);
    for (Record *t : s.records(k.tag))
        out[size_t(t->text(0).toInt())] = t;
    return out;
}

// The file holds the items whose numbers are `expected` and tags 0..2 but
// `goneTag`, with their values and links as made, and no row of anything
// else in the tables kept apart and the join table.
void expectHolds(const Kinds &k, Session &session, const std::set<int> &expected, int goneTag,
                 const std::set<int> &edited = {})
{
    session.reopen();
    ASSERT_TRUE(session.opened());
    ObjectStore &s = session.store();
    std::map<int, const Record *> items;
    for (const Record *r : s.records(k.item))
        items[r->text(Name).toInt()] = r;
    ASSERT_EQ(items.size(), expected.size());
    qint64 orders = 0, weights = 0, links = 0;
    for (const int i : expected) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(items.count(i));
        const Record *r = items[i];
        const bool e = edited.count(i) > 0;
        ASSERT_EQ(r->isNull(Order), !orderOf(i, e));
        if (orderOf(i, e)) {
            EXPECT_EQ(r->integer(Order), *orderOf(i, e));
            ++orders;
        }
        ASSERT_EQ(r->isNull(Weight), !weightOf(i, e));
        if (weightOf(i, e)) {
            EXPECT_EQ(r->decimal(Weight), *weightOf(i, e));
            ++weights;
        }
        std::set<int> want = tagsOf(i, e), got;
        want.erase(goneTag);
        for (const Record *t : r->toMany(k.itemTags))
            got.insert(t->text(0).toInt());
        EXPECT_EQ(got, want);
        links += qint64(want.size());
    }
    EXPECT_EQ(s.records(k.tag).size(), goneTag < 0 ? 3u : 2u);
    sqlite3 *db = session.db();
    EXPECT_EQ(rowCount(db, "SELECT count(*) FROM \"Item_order_values\""), orders);
    EXPECT_EQ(rowCount(db, "SELECT count(*) FROM \"Item_weight_values\""), weights);
    EXPECT_EQ(rowCount(db, "SELECT count(*) FROM \"Item_tags\""), links);
    EXPECT_EQ(rowCount(db,
                       "SELECT count(*) FROM \"Item_tags\" WHERE a NOT IN (SELECT pk FROM \"Item\") OR b NOT "
                       "IN (SELECT pk FROM \"Tag\")"),
              0);
}

// Around the lengths of the statements: one key, the shorter statements'
// lengths and one past them, a whole statement, one past it, several.
const int kCounts[] = {1, 8, 9, 65, 256, 257, 512, 513, 1100};
// SQLite's limit on values as it comes, and one far lower.
const int kLimits[] = {0, 20};

TEST(ManyRowsDelete, TheFileHoldsExactlyTheRecordsLeftWhateverTheirStatement)
{
    const Kinds k;
    for (const int limit : kLimits) {
        for (const int n : kCounts) {
            SCOPED_TRACE(testing::Message() << n << " deleted, limit " << limit);
            QTemporaryDir dir;
            Session session(k, dir.filePath(QStringLiteral("items.sqlite")), limit);
            ASSERT_TRUE(session.opened());
            {
                ObjectStore &s = session.store();
                const std::vector<Record *> tags = makeTags(k, s);
                makeItems(k, s, tags, 0, 2 * n);
                ASSERT_TRUE(s.save().ok());
            }
            std::set<int> all;
            for (int i = 0; i < 2 * n; ++i)
                all.insert(i);
            expectHolds(k, session, all, -1);

            // Every other item and a tag (its join rows by the other side).
            ObjectStore &s = session.store();
            std::set<int> left;
            for (Record *r : std::vector<Record *>(s.records(k.item))) {
                const int i = r->text(Name).toInt();
                if (i % 2)
                    s.deleteRecord(r);
                else
                    left.insert(i);
            }
            s.deleteRecord(tagsByTitle(k, s)[2]);
            ASSERT_TRUE(s.save().ok());
            expectHolds(k, session, left, 2);

            // A third of those left edited: values put in and taken out,
            // tags changed.
            std::set<int> edited;
            for (const int i : left)
                if (isEdited(i))
                    edited.insert(i);
            editItems(k, session.store(), tagsByTitle(k, session.store()));
            ASSERT_TRUE(session.store().save().ok());
            expectHolds(k, session, left, 2, edited);
        }
    }
}

// Where a save is refused: a trigger on one table of the save, at one row
// in the middle of its statements (%1: the key of item 554, %2: of tag 2,
// %3: of item 701, %4: of item 702, %5: of item 615).
struct Refusal {
    const char *name;
    const char *trigger;
};

// The save: items 0..599 of 900 deleted (item 554 in the second statement
// of each table), tag 2 deleted, a third of the others edited, items
// 900..1199 made.
const Refusal kRefusals[] = {
    {"a deleted item's row", "BEFORE DELETE ON \"Item\" WHEN OLD.pk = %1"},
    {"a deleted item's value kept apart", "BEFORE DELETE ON \"Item_weight_values\" WHEN OLD.pk = %1"},
    {"a deleted item's join row", "BEFORE DELETE ON \"Item_tags\" WHEN OLD.a = %1"},
    {"a deleted tag's join row", "BEFORE DELETE ON \"Item_tags\" WHEN OLD.b = %2 AND OLD.a = %3"},
    {"an edited item's value taken out", "BEFORE DELETE ON \"Item_order_values\" WHEN OLD.pk = %4"},
    {"an edited item's value put in", "BEFORE INSERT ON \"Item_weight_values\" WHEN NEW.pk = %5"},
    {"an edited item's join rows", "BEFORE DELETE ON \"Item_tags\" WHEN OLD.a = %4"},
    {"a new item's value kept apart", "BEFORE INSERT ON \"Item_order_values\" WHEN NEW.value = 11500"},
    {"a new item's join row",
     "BEFORE INSERT ON \"Item_tags\" WHEN NEW.a = (SELECT pk FROM \"Item\" WHERE \"name\" = '1150')"},
};

TEST(ManyRowsDelete, ASaveRefusedInTheMiddleOfAStatementLeavesTheFileAndKeepsItsChanges)
{
    const Kinds k;
    for (const Refusal &refusal : kRefusals) {
        SCOPED_TRACE(refusal.name);
        QTemporaryDir dir;
        Session session(k, dir.filePath(QStringLiteral("items.sqlite")), 0);
        ASSERT_TRUE(session.opened());
        {
            ObjectStore &s = session.store();
            const std::vector<Record *> tags = makeTags(k, s);
            makeItems(k, s, tags, 0, 900);
            ASSERT_TRUE(s.save().ok());
        }
        session.reopen();
        ASSERT_TRUE(session.opened());
        ObjectStore &s = session.store();
        std::map<int, Record *> items;
        for (Record *r : s.records(k.item))
            items[r->text(Name).toInt()] = r;
        const std::vector<Record *> tags = tagsByTitle(k, s);
        const QString trigger =
            QStringLiteral("CREATE TRIGGER refuse ") +
            QString::fromLatin1(refusal.trigger)
                .replace(QStringLiteral("%1"), QString::number(items[554]->primaryKey()))
                .replace(QStringLiteral("%2"), QString::number(tags[2]->primaryKey()))
                .replace(QStringLiteral("%3"), QString::number(items[701]->primaryKey()))
                .replace(QStringLiteral("%4"), QString::number(items[702]->primaryKey()))
                .replace(QStringLiteral("%5"), QString::number(items[615]->primaryKey())) +
            QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'refused'); END");
        ASSERT_EQ(sqlite3_exec(session.db(), trigger.toUtf8().constData(), nullptr, nullptr, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(session.db(), "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        const QByteArray before = bytesOf(s.path());
        const QByteArray logBefore = bytesOf(s.path() + QStringLiteral("-wal"));

        std::vector<Record *> deleted;
        for (Record *r : std::vector<Record *>(s.records(k.item)))
            if (r->text(Name).toInt() < 600) {
                s.deleteRecord(r);
                deleted.push_back(r);
            }
        s.deleteRecord(tags[2]);
        const std::vector<Record *> tagsLeft = tagsByTitle(k, s);
        editItems(k, s, tagsLeft);
        makeItems(k, s, tagsLeft, 900, 300);
        int didSaves = 0;
        s.observeDidSave([&](const DidSaveInfo &) { ++didSaves; });

        const StoreError err = s.save();
        ASSERT_TRUE(err.failed());
        EXPECT_TRUE(err.message.contains(QStringLiteral("refused"))) << err.message.toStdString();
        EXPECT_EQ(didSaves, 0);
        EXPECT_TRUE(s.hasChanges());
        for (const Record *r : deleted)
            ASSERT_TRUE(r->isDeleted());
        EXPECT_EQ(s.records(k.item).size(), 600u);
        EXPECT_EQ(bytesOf(s.path()), before);
        EXPECT_EQ(bytesOf(s.path() + QStringLiteral("-wal")), logBefore);

        ASSERT_EQ(sqlite3_exec(session.db(), "DROP TRIGGER refuse", nullptr, nullptr, nullptr), SQLITE_OK);
        ASSERT_TRUE(s.save().ok());
        EXPECT_EQ(didSaves, 1);
        EXPECT_FALSE(s.hasChanges());
        std::set<int> left, edited;
        for (int i = 600; i < 1200; ++i) {
            left.insert(i);
            if (i < 900 && isEdited(i))
                edited.insert(i);
        }
        expectHolds(k, session, left, 2, edited);
    }
}
// Deleted keys that follow one another among the kind's records go as one
// range of keys a statement: a range must never take a row of a record
// left, whatever lies between its keys (another kind's records, a record
// left alone or a few together, one put back by Undo in the same save).
struct RangeCase {
    const char *name;
    int notesBetween;   // another kind's records made after each item
    std::set<int> left; // of items 0..299, all others deleted
    int putBack = -1;   // deleted and saved first, put back by Undo with the rest's delete
};

std::set<int> outside(int from, int to, std::set<int> also = {})
{
    for (int i = 0; i < 300; ++i)
        if (i < from || i >= to)
            also.insert(i);
    return also;
}

const RangeCase kRangeCases[] = {
    {"one run of items made together", 0, outside(20, 280)},
    {"items with another kind's records between", 2, outside(20, 280)},
    {"one item left in the middle", 0, outside(20, 280, {150})},
    {"items left together and one by one", 1, outside(0, 300, {0, 17, 18, 19, 100, 101, 102, 103, 299})},
    {"a gap of more than a run spans", 40, outside(10, 290, {200})},
    {"an item put back by Undo in the middle of the run", 1, outside(20, 280), 150},
};

TEST(ManyRowsDelete, ARangeOfDeletedKeysTakesNoRowOfARecordLeft)
{
    const Kinds k;
    for (const RangeCase &c : kRangeCases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        Session session(k, dir.filePath(QStringLiteral("items.sqlite")), 0);
        ASSERT_TRUE(session.opened());
        {
            ObjectStore &s = session.store();
            const std::vector<Record *> tags = makeTags(k, s);
            for (int i = 0; i < 300; ++i) {
                makeItems(k, s, tags, i, 1);
                for (int n = 0; n < c.notesBetween; ++n)
                    s.insert(k.note)->setText(0, QStringLiteral("note %1.%2").arg(i).arg(n));
            }
            ASSERT_TRUE(s.save().ok());
        }
        session.reopen();
        ASSERT_TRUE(session.opened());
        ObjectStore &s = session.store();
        std::map<int, Record *> items;
        for (Record *r : s.records(k.item))
            items[r->text(Name).toInt()] = r;
        std::set<int> left = c.left;
        if (c.putBack >= 0) {
            StoreUndoLog *log = StoreUndoLog::of(&s);
            ASSERT_NE(log, nullptr);
            log->removeAllActions();
            s.deleteRecord(items[c.putBack]);
            log->closeGroup();
            ASSERT_TRUE(s.save().ok());
            ASSERT_TRUE(log->undo());
            ASSERT_FALSE(items[c.putBack]->isDeleted());
            left.insert(c.putBack);
        }
        for (const auto &[i, r] : items)
            if (!left.count(i))
                s.deleteRecord(r);
        ASSERT_TRUE(s.save().ok());
        expectHolds(k, session, left, -1);
        EXPECT_EQ(session.store().records(k.note).size(), size_t(300 * c.notesBetween));
    }
}
// A row of the kind that no record stands for (another program wrote it
// into the file while the store was open) between the keys of a run: the
// run is not deleted as a range, and the row stays.
TEST(ManyRowsDelete, ARowWrittenByAnotherProgramAmongDeletedKeysStays)
{
    const Kinds k;
    QTemporaryDir dir;
    Session session(k, dir.filePath(QStringLiteral("items.sqlite")), 0);
    ASSERT_TRUE(session.opened());
    ObjectStore &s = session.store();
    const std::vector<Record *> tags = makeTags(k, s);
    std::vector<Record *> items, notes;
    for (int i = 0; i < 100; ++i) {
        makeItems(k, s, tags, i, 1);
        items.push_back(s.records(k.item).back());
        notes.push_back(s.insert(k.note));
    }
    ASSERT_TRUE(s.save().ok());
    // Under the key of a note between items 49 and 50.
    const qint64 foreign = notes[49]->primaryKey();
    ASSERT_GT(foreign, items[49]->primaryKey());
    ASSERT_LT(foreign, items[50]->primaryKey());
    const QByteArray insert = "INSERT INTO \"Item\" (pk, \"name\") VALUES (" + QByteArray::number(foreign) +
                              ", 'written elsewhere')";
    ASSERT_EQ(sqlite3_exec(session.db(), insert.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    for (int i = 10; i < 90; ++i)
        s.deleteRecord(items[size_t(i)]);
    ASSERT_TRUE(s.save().ok());
    EXPECT_EQ(
        rowCount(session.db(), "SELECT count(*) FROM \"Item\" WHERE pk = " + QByteArray::number(foreign)), 1);
    EXPECT_EQ(rowCount(session.db(), "SELECT count(*) FROM \"Item\""), 21);
}
} // namespace many_rows_delete
