// A save writes new rows many to a statement, their texts bound as the
// store keeps them (ASCII in place, the others as UTF-8 made for the
// statement): every value of every row must read back as it was made, in
// whatever form, whichever kind it sits between, whether its row went in a
// full statement or among the last few written one by one.
#include "platform/objectstore/ObjectStore.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

// Named, not anonymous: the tests of a folder may share one unity file.
namespace many_rows
{
class Row : public Record
{
};

using MaybeText = std::optional<QString>; // nullopt: absent

// Absent, present empty, ASCII, Latin-1 beyond ASCII, other characters of
// the BMP, a surrogate pair; an odd-length Latin-1 text before a UTF-16 one
// packs the latter at an odd place.
const std::vector<MaybeText> &forms()
{
    static const std::vector<MaybeText> all{
        std::nullopt,
        QString(QLatin1String("")),
        QStringLiteral("plain"),
        QStringLiteral("caf\u00e9 \u00ff\u0080"),
        QStringLiteral("odd"),
        QStringLiteral("\u65e5\u672c \u0416"),
        QStringLiteral("a\U0001F600b"),
    };
    return all;
}

enum ItemAttr { Name, Label, Rank, Weight, Order };
enum GroupAttr { Title };

struct Kinds {
    std::shared_ptr<Schema> schema = std::make_shared<Schema>(1);
    int item = schema->addEntity<Row>(QStringLiteral("Item"));
    int group = schema->addEntity<Row>(QStringLiteral("Group"));
    int mark = schema->addEntity<Row>(QStringLiteral("Mark"));
    int itemGroup = 0;
    Kinds()
    {
        schema->addAttribute(item, QStringLiteral("name"), AttributeType::Text);
        schema->addAttribute(item, QStringLiteral("label"), AttributeType::Text);
        schema->keepStrings(item, Label);
        schema->addAttribute(item, QStringLiteral("rank"), AttributeType::Integer);
        schema->addAttribute(item, QStringLiteral("weight"), AttributeType::Decimal);
        schema->addAttribute(item, QStringLiteral("order"), AttributeType::Integer);
        schema->keepApart(item, Order);
        schema->addAttribute(group, QStringLiteral("title"), AttributeType::Text);
        itemGroup = schema->addRelationship(item, QStringLiteral("group"), false, group,
                                            QStringLiteral("items"), true);
        // Texts only, read on demand: rows may go without records.
        schema->addAttribute(mark, QStringLiteral("text"), AttributeType::Text);
        schema->addAttribute(mark, QStringLiteral("of"), AttributeType::Text, true);
        schema->loadOnDemand(mark);
    }
};

MaybeText textOf(const Record *r, int attr)
{
    return r->isNull(attr) ? MaybeText() : MaybeText(r->text(attr));
}

void setText(Record *r, int attr, const MaybeText &t)
{
    if (t)
        r->setText(attr, *t);
}

// Around the sizes of a statement's rows: one, a statement less one, a
// whole one, one more, several and a rest.
const int kCounts[] = {1, 63, 64, 65, 150, 300};

TEST(ManyRowsSave, NewRecordsOfEveryFormReadBackWhateverTheirStatement)
{
    const Kinds k;
    const auto &all = forms();
    for (const int count : kCounts) {
        SCOPED_TRACE(count);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("items.sqlite"));
        std::vector<qint64> items;
        {
            ObjectStore s(k.schema);
            ASSERT_TRUE(s.open(path).ok());
            Record *group = nullptr;
            for (int i = 0; i < count; ++i) {
                // A group now and then between the items: kinds made in turns.
                if (i % 3 == 0) {
                    group = s.insert(k.group);
                    group->setText(Title, QStringLiteral("group %1").arg(i));
                }
                Record *r = s.insert(k.item);
                setText(r, Name, all[size_t(i) % all.size()]);
                setText(r, Label, all[size_t(i + 3) % all.size()]);
                r->setInteger(Rank, i);
                if (i % 4)
                    r->setDecimal(Weight, i + 0.25);
                r->setInteger(Order, 1000 - i);
                if (i % 5)
                    r->setToOne(k.itemGroup, group);
                items.push_back(r->primaryKey());
            }
            ASSERT_TRUE(s.save().ok());
        }
        ObjectStore s(k.schema);
        ASSERT_TRUE(s.open(path).ok());
        ASSERT_EQ(s.records(k.item).size(), size_t(count));
        for (int i = 0; i < count; ++i) {
            SCOPED_TRACE(i);
            const Record *r = s.recordWithPrimaryKey(k.item, items[size_t(i)]);
            ASSERT_TRUE(r);
            EXPECT_EQ(textOf(r, Name), all[size_t(i) % all.size()]);
            EXPECT_EQ(textOf(r, Label), all[size_t(i + 3) % all.size()]);
            EXPECT_EQ(r->integer(Rank), i);
            EXPECT_EQ(r->isNull(Weight), i % 4 == 0);
            if (i % 4) {
                EXPECT_EQ(r->decimal(Weight), i + 0.25);
            }
            EXPECT_EQ(r->integer(Order), 1000 - i);
            const Record *group = r->toOne(k.itemGroup);
            ASSERT_EQ(group != nullptr, i % 5 != 0);
            if (group) {
                EXPECT_EQ(group->text(Title), QStringLiteral("group %1").arg(i - i % 3));
            }
        }
    }
}

TEST(ManyRowsSave, RowsWithoutRecordsOfEveryFormReadBackWhateverTheirStatement)
{
    const Kinds k;
    const auto &all = forms();
    for (const int count : kCounts) {
        SCOPED_TRACE(count);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("marks.sqlite"));
        {
            // A row in the file: the kind is read on demand, and takes rows
            // without records.
            ObjectStore s(k.schema);
            ASSERT_TRUE(s.open(path).ok());
            s.insert(k.mark)->setText(1, QStringLiteral("seed"));
            ASSERT_TRUE(s.save().ok());
        }
        std::vector<std::pair<MaybeText, QString>> made;
        {
            ObjectStore s(k.schema);
            ASSERT_TRUE(s.open(path).ok());
            const ObjectStore::RowsWithoutRecords bare(&s, k.mark);
            // Each owner's text the same string on its rows, as a record's
            // identifier is on its search rows; owners of one length in turn.
            QString of;
            for (int i = 0; i < count; ++i) {
                if (i % 3 == 0)
                    of = QStringLiteral("owner %1").arg(i / 3 % 10);
                const MaybeText &text = all[size_t(i) % all.size()];
                ASSERT_TRUE(s.addRowWithoutRecord(k.mark, {text ? *text : QString(), of}));
                made.emplace_back(text, of);
            }
            ASSERT_TRUE(s.save().ok());
        }
        ObjectStore s(k.schema);
        ASSERT_TRUE(s.open(path).ok());
        std::vector<Record *> rows = s.records(k.mark);
        ASSERT_EQ(rows.size(), made.size() + 1);
        rows.erase(rows.begin()); // the seed
        for (size_t i = 0; i < made.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(textOf(rows[i], 0), made[i].first);
            EXPECT_EQ(rows[i]->text(1), made[i].second);
        }
    }
}
} // namespace many_rows
