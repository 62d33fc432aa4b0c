// A kind read on demand (its rows read when first asked for) must answer
// every question as the same kind read whole at open: the same records for a
// look-up, the same values after edits, deletes, inserts, saves and undo,
// the same record (not a copy) when a row is asked for twice, and nothing
// lost or doubled when a read fails.
#include "StoreFixture.h"

#include "platform/objectstore/StoreUndoLog.h"
#include "support/FailingVfs.h"
#include "platform/objectstore/ObjectStoreTestAccess.h"

#include <functional>
#include <sqlite3.h>

namespace
{
class Row : public Record
{
};

enum RowAttr { String, Owner, Rank };

std::shared_ptr<const Schema> rowSchema(bool onDemand)
{
    auto s = std::make_shared<Schema>(1);
    const int e = s->addEntity(QStringLiteral("Row"), [] { return std::unique_ptr<Record>(new Row); });
    s->addAttribute(e, QStringLiteral("string"), AttributeType::Text);
    s->addAttribute(e, QStringLiteral("owner"), AttributeType::Text, true);
    s->addAttribute(e, QStringLiteral("rank"), AttributeType::Integer);
    if (onDemand)
        s->loadOnDemand(e);
    return s;
}

const QString owners[] = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QString(),
                          QStringLiteral("")};

// 20 rows: owners a, b, c, none and the empty text in turn.
void writeRows(const QString &path)
{
    ObjectStore s(rowSchema(false));
    ASSERT_TRUE(s.open(path).ok());
    for (int i = 0; i < 20; ++i) {
        Record *r = s.insert(0);
        r->setText(String, QStringLiteral("row %1").arg(i));
        r->setText(Owner, owners[i % 5]);
        r->setInteger(Rank, i);
    }
    ASSERT_TRUE(s.save().ok());
}

QString describe(const Record *r)
{
    return QStringLiteral("%1:%2:%3:%4")
        .arg(r->primaryKey())
        .arg(r->isNull(String) ? QStringLiteral("-") : r->text(String))
        .arg(r->isNull(Owner) ? QStringLiteral("-") : QLatin1Char('[') + r->text(Owner) + QLatin1Char(']'))
        .arg(r->integer(Rank));
}

QStringList describe(const std::vector<Record *> &records)
{
    QStringList out;
    for (const Record *r : records)
        out << describe(r);
    return out;
}

// What the store answers: look-ups by owner and by key, then every record.
QStringList answers(ObjectStore &s)
{
    QStringList out;
    for (const QString &o : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("z"), QString()})
        out << QStringLiteral("find ") + o + QStringLiteral(": ") + describe(s.find(0, Owner, o)).join(u' ');
    for (qint64 pk = 0; pk < 30; ++pk)
        if (Record *r = s.recordWithPrimaryKey(0, pk))
            out << QStringLiteral("key: ") + describe(r);
    out << QStringLiteral("all: ") + describe(s.records(0)).join(u' ');
    return out;
}

Record *firstOf(ObjectStore &s, const QString &owner)
{
    const auto found = s.find(0, Owner, owner);
    return found.empty() ? nullptr : found.front();
}
} // namespace

class OnDemandRowsTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        seeded = dir.filePath(QStringLiteral("seed.sqlite"));
        writeRows(seeded);
    }
    QString copy(const QString &name)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(QFile::copy(seeded, path));
        return path;
    }
    QTemporaryDir dir;
    QString seeded;
};

TEST_F(OnDemandRowsTest, AnswersAsTheKindReadWholeThroughEditsSavesUndoAndReopen)
{
    using Script = std::function<void(ObjectStore &)>;
    const struct {
        const char *name;
        Script script;
    } cases[] = {
        {"nothing done", [](ObjectStore &) {}},
        {"a found row moved to another owner",
         [](ObjectStore &s) { firstOf(s, QStringLiteral("a"))->setText(Owner, QStringLiteral("b")); }},
        {"a found row deleted, then saved",
         [](ObjectStore &s) {
             s.deleteRecord(firstOf(s, QStringLiteral("b")));
             ASSERT_TRUE(s.save().ok());
         }},
        {"a row read by its key changed and deleted",
         [](ObjectStore &s) {
             Record *r = s.recordWithPrimaryKey(0, 7);
             ASSERT_NE(r, nullptr);
             r->setText(String, QStringLiteral("changed"));
             s.deleteRecord(s.recordWithPrimaryKey(0, 8));
         }},
        {"rows inserted, one saved, one not",
         [](ObjectStore &s) {
             Record *r = s.insert(0);
             r->setText(Owner, QStringLiteral("a"));
             r->setInteger(Rank, 100);
             ASSERT_TRUE(s.save().ok());
             s.insert(0)->setText(Owner, QStringLiteral("b"));
         }},
        {"a deleted row brought back by undo",
         [](ObjectStore &s) {
             Record *r = firstOf(s, QStringLiteral("c"));
             s.deleteRecord(r);
             ASSERT_TRUE(s.save().ok());
             StoreUndoLog::of(&s)->closeGroup();
             ASSERT_TRUE(StoreUndoLog::of(&s)->undo());
         }},
        {"an owner changed and changed back by undo",
         [](ObjectStore &s) {
             firstOf(s, QStringLiteral("a"))->setText(Owner, QString());
             StoreUndoLog::of(&s)->closeGroup();
             ASSERT_TRUE(StoreUndoLog::of(&s)->undo());
         }},
    };
    int run = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ++run;
        QStringList expected, expectedAfterReopen;
        {
            ObjectStore whole(rowSchema(false));
            const QString path = copy(QStringLiteral("whole%1.sqlite").arg(run));
            ASSERT_TRUE(whole.open(path).ok());
            c.script(whole);
            expected = answers(whole);
            ASSERT_TRUE(whole.save().ok());
            whole.close();
            ASSERT_TRUE(whole.open(path).ok());
            expectedAfterReopen = answers(whole);
        }
        ObjectStore lazy(rowSchema(true));
        const QString path = copy(QStringLiteral("lazy%1.sqlite").arg(run));
        ASSERT_TRUE(lazy.open(path).ok());
        EXPECT_FALSE(lazy.isLoaded(0));
        c.script(lazy);
        // The rows found before the rest was read are the records read after.
        const std::vector<Record *> foundBefore = lazy.find(0, Owner, QStringLiteral("a"));
        EXPECT_EQ(answers(lazy), expected);
        EXPECT_TRUE(lazy.isLoaded(0));
        EXPECT_EQ(lazy.find(0, Owner, QStringLiteral("a")), foundBefore);
        ASSERT_TRUE(lazy.save().ok());
        lazy.close();
        ASSERT_TRUE(lazy.open(path).ok());
        EXPECT_EQ(answers(lazy), expectedAfterReopen);
    }
}

TEST_F(OnDemandRowsTest, AFailedReadLosesNothingAndTheNextCallReadsTheRest)
{
    QStringList expected;
    {
        ObjectStore whole(rowSchema(false));
        ASSERT_TRUE(whole.open(copy(QStringLiteral("whole.sqlite"))).ok());
        whole.deleteRecord(firstOf(whole, QStringLiteral("b")));
        expected = answers(whole);
    }
    FailingVfs vfs;
    ObjectStore lazy(rowSchema(true));
    ASSERT_TRUE(lazy.open(copy(QStringLiteral("lazy.sqlite"))).ok());
    Record *a = firstOf(lazy, QStringLiteral("a"));
    ASSERT_NE(a, nullptr);
    lazy.deleteRecord(firstOf(lazy, QStringLiteral("b")));

    // Nothing of the file left in SQLite's cache: every read goes to the disk.
    sqlite3_db_release_memory(ObjectStoreTestAccess::handle(lazy));
    FailingVfs::setFailure(FailingVfs::ReadFails);
    const QStringList partial = describe(lazy.records(0));
    EXPECT_FALSE(lazy.isLoaded(0));
    EXPECT_LT(partial.size(), 16);
    EXPECT_TRUE(partial.contains(describe(a)));
    // A look-up that cannot read answers from the records there are.
    EXPECT_EQ(lazy.find(0, Owner, QStringLiteral("a")).front(), a);

    FailingVfs::setFailure(FailingVfs::None);
    EXPECT_EQ(answers(lazy), expected);
    EXPECT_TRUE(lazy.isLoaded(0));
    EXPECT_EQ(lazy.find(0, Owner, QStringLiteral("a")).front(), a);
}

// A look among the held records only: the rows in memory (a new one among
// them), none of the file's not read yet; a later full look still finds them.
TEST_F(OnDemandRowsTest, ALookAmongHeldRecordsReadsNoRowOfTheFile)
{
    ObjectStore lazy(rowSchema(true));
    ASSERT_TRUE(lazy.open(copy(QStringLiteral("lazy.sqlite"))).ok());
    Record *fresh = lazy.insert(0);
    fresh->setText(Owner, QStringLiteral("a"));
    fresh->setInteger(Rank, 99);
    EXPECT_EQ(lazy.find(0, Owner, QStringLiteral("a"), ObjectStore::Look::HeldOnly),
              std::vector<Record *>{fresh});
    EXPECT_FALSE(lazy.isLoaded(0));
    EXPECT_EQ(lazy.find(0, Owner, QStringLiteral("a")).size(), 5u); // four of the file and the new one
}
