// A kind read on demand (its rows read when first asked for) must answer
// every question as the same kind read whole at open: the same records for a
// look-up, the same values after edits, deletes, inserts, saves and undo,
// the same record (not a copy) when a row is asked for twice, and nothing
// lost or doubled when a read fails.
#include "StoreFixture.h"

#include "platform/objectstore/ObjectStoreTestAccess.h"
#include "platform/objectstore/StoreUndoLog.h"
#include "support/FailingVfs.h"

#include <QRegularExpression>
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

namespace
{
enum MarkAttr { Text, Of };

// A kind of texts only (as the search rows), read on demand or whole.
std::shared_ptr<const Schema> markSchema(bool onDemand)
{
    auto s = std::make_shared<Schema>(1);
    const int e = s->addEntity(QStringLiteral("Mark"), [] { return std::unique_ptr<Record>(new Row); });
    s->addAttribute(e, QStringLiteral("text"), AttributeType::Text);
    s->addAttribute(e, QStringLiteral("of"), AttributeType::Text, true);
    if (onDemand)
        s->loadOnDemand(e);
    return s;
}

QStringList marksOf(ObjectStore &s, const QString &of)
{
    QStringList out;
    for (const Record *r : s.find(0, Of, of))
        out << r->text(Text);
    return out;
}
} // namespace

// Rows added without records answer as records would: in the file after the
// save, found before it (made records first), kept through a failed save and
// made records when the hold ends before a save; a kind read whole, or one
// with other than texts, takes none.
TEST_F(OnDemandRowsTest, RowsWithoutRecordsAnswerAsRecords)
{
    const QString path = dir.filePath(QStringLiteral("marks.sqlite"));
    {
        ObjectStore s(markSchema(false));
        ASSERT_TRUE(s.open(path).ok());
        Record *r = s.insert(0);
        r->setText(Text, QStringLiteral("stored"));
        r->setText(Of, QStringLiteral("x"));
        ASSERT_TRUE(s.save().ok());
    }
    using Script = std::function<void(ObjectStore &)>;
    const struct {
        const char *name;
        Script beforeSave;
    } cases[] = {
        {"saved at once", [](ObjectStore &) {}},
        {"found before the save",
         [](ObjectStore &s) { EXPECT_EQ(marksOf(s, QStringLiteral("x")).size(), 3); }},
        {"every row asked for before the save", [](ObjectStore &s) { EXPECT_EQ(s.records(0).size(), 4u); }},
        {"a failed save first",
         [](ObjectStore &s) {
             FailingVfs::setFailure(FailingVfs::DiskFull);
             EXPECT_TRUE(s.save().failed());
             FailingVfs::setFailure(FailingVfs::None);
             EXPECT_TRUE(s.hasChanges());
         }},
    };
    int run = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString copyPath = dir.filePath(QStringLiteral("marks%1.sqlite").arg(++run));
        ASSERT_TRUE(QFile::copy(path, copyPath));
        FailingVfs vfs;
        ObjectStore s(markSchema(true));
        ASSERT_TRUE(s.open(copyPath).ok());
        {
            EXPECT_FALSE(s.takesRowsWithoutRecords(0)); // not without a hold
            const ObjectStore::RowsWithoutRecords bare(&s, 0);
            ASSERT_TRUE(s.takesRowsWithoutRecords(0));
            EXPECT_FALSE(s.addRowWithoutRecord(0, {QStringLiteral("one value only")}));
            EXPECT_TRUE(s.addRowWithoutRecord(0, {QStringLiteral("first"), QStringLiteral("x")}));
            EXPECT_TRUE(s.addRowWithoutRecord(0, {QStringLiteral("second"), QStringLiteral("x")}));
            EXPECT_TRUE(s.addRowWithoutRecord(0, {QStringLiteral("other"), QStringLiteral("y")}));
            EXPECT_TRUE(s.hasChanges());
            EXPECT_TRUE(s.find(0, Of, QStringLiteral("x"), ObjectStore::Look::HeldOnly).empty());
            c.beforeSave(s);
            ASSERT_TRUE(s.save().ok());
            EXPECT_FALSE(s.hasChanges());
        }
        EXPECT_EQ(marksOf(s, QStringLiteral("x")), (QStringList{"stored", "first", "second"}));
        EXPECT_EQ(marksOf(s, QStringLiteral("y")), QStringList{"other"});
        s.close();
        ASSERT_TRUE(s.open(copyPath).ok());
        EXPECT_EQ(marksOf(s, QStringLiteral("x")), (QStringList{"stored", "first", "second"}));
        EXPECT_EQ(s.records(0).size(), 4u);
        // Read whole now: rows get records again.
        const ObjectStore::RowsWithoutRecords bare(&s, 0);
        EXPECT_FALSE(s.takesRowsWithoutRecords(0));
    }

    // The hold gone before a save: the rows are records, saved as any.
    ObjectStore s(markSchema(true));
    ASSERT_TRUE(s.open(path).ok());
    {
        const ObjectStore::RowsWithoutRecords bare(&s, 0);
        ASSERT_TRUE(s.addRowWithoutRecord(0, {QStringLiteral("late"), QStringLiteral("z")}));
    }
    ASSERT_EQ(s.find(0, Of, QStringLiteral("z"), ObjectStore::Look::HeldOnly).size(), 1u);
    ASSERT_TRUE(s.save().ok());
    s.close();
    ASSERT_TRUE(s.open(path).ok());
    EXPECT_EQ(marksOf(s, QStringLiteral("z")), QStringList{"late"});

    // A kind with a number: no rows without records.
    ObjectStore rows(rowSchema(true));
    ASSERT_TRUE(rows.open(copy(QStringLiteral("rows.sqlite"))).ok());
    const ObjectStore::RowsWithoutRecords bare(&rows, 0);
    EXPECT_FALSE(rows.takesRowsWithoutRecords(0));
}

namespace
{
// The statements that read rows of the kind "Row" from the file.
int countRowReads(unsigned, void *reads, void *, void *sql)
{
    const QByteArray text(static_cast<const char *>(sql));
    if (text.startsWith("SELECT") && text.contains("FROM \"Row\""))
        ++*static_cast<int *>(reads);
    return 0;
}
} // namespace

// Rows deleted by value without being read: gone from the file with the next
// save (read by nothing on the way), never found before it, made deleted
// records by a read that comes upon them, kept pending through a failed save
// and gone after reopening; a row written for the value in the same save
// stays, and rows already held are deleted as records.
TEST_F(OnDemandRowsTest, RowsDeletedUnreadAreGoneAsRecordsDeletedWouldBe)
{
    using Script = std::function<void(ObjectStore &)>;
    const Script nothing = [](ObjectStore &) {};
    const struct {
        const char *name;
        Script beforeDelete;
        Script beforeSave;
        bool readsNone;
    } cases[] = {
        {"saved at once", nothing, nothing, true},
        {"looked up before the save", nothing,
         [](ObjectStore &s) { EXPECT_EQ(s.find(0, Owner, QStringLiteral("a")).size(), 1u); }, false},
        {"a row of it asked for by its key", nothing,
         [](ObjectStore &s) {
             EXPECT_EQ(s.recordWithPrimaryKey(0, 1), nullptr); // owner a
             ASSERT_NE(s.recordWithPrimaryKey(0, 2), nullptr);
             EXPECT_EQ(s.recordWithPrimaryKey(0, 2)->text(Owner), QStringLiteral("b"));
         },
         false},
        {"every row asked for before the save", nothing,
         [](ObjectStore &s) {
             EXPECT_EQ(s.records(0).size(), 17u);
             EXPECT_TRUE(s.isLoaded(0));
         },
         false},
        {"its rows held before the delete",
         [](ObjectStore &s) { EXPECT_EQ(s.find(0, Owner, QStringLiteral("a")).size(), 4u); }, nothing, false},
        {"a failed save first", nothing,
         [](ObjectStore &s) {
             FailingVfs::setFailure(FailingVfs::DiskFull);
             EXPECT_TRUE(s.save().failed());
             FailingVfs::setFailure(FailingVfs::None);
             EXPECT_TRUE(s.hasChanges());
             EXPECT_EQ(s.find(0, Owner, QStringLiteral("a")).size(), 1u);
         },
         true},
    };
    int run = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = copy(QStringLiteral("gone%1.sqlite").arg(++run));
        QStringList expected;
        {
            ObjectStore whole(rowSchema(false));
            ASSERT_TRUE(whole.open(copy(QStringLiteral("whole%1.sqlite").arg(run))).ok());
            for (Record *r : whole.find(0, Owner, QStringLiteral("a")))
                whole.deleteRecord(r);
            Record *fresh = whole.insert(0);
            fresh->setText(String, QStringLiteral("new"));
            fresh->setText(Owner, QStringLiteral("a"));
            ASSERT_TRUE(whole.save().ok());
            expected = answers(whole);
        }
        FailingVfs vfs;
        ObjectStore s(rowSchema(true));
        ASSERT_TRUE(s.open(path).ok());
        c.beforeDelete(s);
        int reads = 0;
        sqlite3_trace_v2(ObjectStoreTestAccess::handle(s), SQLITE_TRACE_STMT, countRowReads, &reads);
        s.deleteRowsOf(0, Owner, QStringLiteral("a"));
        EXPECT_TRUE(s.hasChanges());
        // Written again in the same save (a record's rows made afresh).
        Record *fresh = s.insert(0);
        fresh->setText(String, QStringLiteral("new"));
        fresh->setText(Owner, QStringLiteral("a"));
        c.beforeSave(s);
        ASSERT_TRUE(s.save().ok());
        sqlite3_trace_v2(ObjectStoreTestAccess::handle(s), 0, nullptr, nullptr);
        if (c.readsNone) {
            EXPECT_EQ(reads, 0);
        }
        EXPECT_FALSE(s.hasChanges());
        // The new row's key differs from the whole store's: compared by the rest.
        const auto withoutNewKey = [](QStringList answers) {
            for (QString &line : answers)
                line.replace(QRegularExpression(QStringLiteral("\\b\\d+:new")), QStringLiteral("?:new"));
            return answers.join(u'\n').toStdString();
        };
        EXPECT_EQ(withoutNewKey(answers(s)), withoutNewKey(expected));
        s.close();
        ASSERT_TRUE(s.open(path).ok());
        EXPECT_EQ(withoutNewKey(answers(s)), withoutNewKey(expected));
    }
}

// A large delete names hundreds of values, some not ASCII, in statements of
// a few hundred each: every row of each value goes, every other row stays.
TEST_F(OnDemandRowsTest, ManyValuesDeletedUnreadTakeEachOfTheirRowsAndNoOther)
{
    const QString path = dir.filePath(QStringLiteral("many.sqlite"));
    const auto ownerOf = [](int i) {
        // Values of one, two and three bytes a character, of other lengths.
        return i % 3 == 0   ? QStringLiteral("owner %1").arg(i)
               : i % 3 == 1 ? QStringLiteral("prénom %1 ü").arg(i)
                            : QStringLiteral("名前%1").arg(i);
    };
    constexpr int kOwners = 450;
    {
        ObjectStore s(rowSchema(false));
        ASSERT_TRUE(s.open(path).ok());
        for (int i = 0; i < kOwners; ++i)
            for (int copy = 0; copy < 2; ++copy) {
                Record *r = s.insert(0);
                r->setText(String, QStringLiteral("row %1.%2").arg(i).arg(copy));
                r->setText(Owner, ownerOf(i));
                r->setInteger(Rank, i);
            }
        ASSERT_TRUE(s.save().ok());
    }
    {
        ObjectStore s(rowSchema(true));
        ASSERT_TRUE(s.open(path).ok());
        for (int i = 0; i < kOwners; ++i)
            if (i % 4 != 0)
                s.deleteRowsOf(0, Owner, ownerOf(i));
        ASSERT_TRUE(s.save().ok());
    }
    ObjectStore s(rowSchema(false));
    ASSERT_TRUE(s.open(path).ok());
    for (int i = 0; i < kOwners; ++i) {
        SCOPED_TRACE(ownerOf(i).toStdString());
        EXPECT_EQ(s.find(0, Owner, ownerOf(i)).size(), i % 4 == 0 ? 2u : 0u);
    }
    EXPECT_EQ(s.records(0).size(), size_t(2 * ((kOwners + 3) / 4)));
}
