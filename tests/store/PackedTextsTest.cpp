// A text column keeps its texts packed (one byte a Latin-1 character,
// UTF-16 otherwise) or as QStrings: every text reads back as written in
// either form, through each change of the column, a save and a reopen, undo
// and redo; a text read earlier stays as it was when the slot changes; and
// room given back is used again.
#include "StoreFixture.h"

#include "platform/objectstore/StoreUndoLog.h"
#include "platform/objectstore/TextColumn.h"
#include "store/EntityNote.h"
#include "store/EntityTask.h"

#include <optional>

namespace
{
using MaybeText = std::optional<QString>; // nullopt: absent

QString longText()
{
    QString s;
    for (int i = 0; s.size() < 200000; ++i)
        s += QStringLiteral("line %1 \u00e9\u00ff\u0080 ").arg(i);
    return s;
}

// Every form a text takes: absent, present empty, ASCII, Latin-1 beyond
// ASCII (0x80-0xff), other characters of the BMP, a surrogate pair, and a
// very long one of each kind; for a column alone also a lone surrogate and
// a NUL (a file's UTF-8 holds neither as such).
std::vector<MaybeText> forms(bool columnOnly = true)
{
    std::vector<MaybeText> all{
        std::nullopt,
        QString(QLatin1String("")),
        QStringLiteral("plain"),
        QStringLiteral("caf\u00e9 \u00ff\u0080"),
        QStringLiteral("\u65e5\u672c \u0416"),
        QStringLiteral("a\U0001F600b"),
        longText(),
        longText() + QStringLiteral("\u20ac"),
    };
    if (columnOnly) {
        all.push_back(QString(QChar(0xd800)));
        all.push_back(QString(QChar(0)) + QStringLiteral("x"));
    }
    return all;
}

void expectText(const TextColumn &column, quint32 slot, const MaybeText &expected)
{
    const TextColumn::Values values = column.values();
    ASSERT_EQ(column.isNull(slot), !expected);
    ASSERT_EQ(values.isNull(slot), !expected);
    const QString read = column[slot];
    ASSERT_EQ(read.isNull(), !expected);
    ASSERT_EQ(values.text(slot).isNull(), !expected);
    if (expected) {
        ASSERT_EQ(read, *expected);
        ASSERT_EQ(values.text(slot), *expected);
        if (column.keepsStrings()) {
            ASSERT_EQ(values[slot], *expected);
        }
    }
}

TextColumn columnOf(bool strings)
{
    TextColumn column;
    if (strings)
        column.keepStrings();
    return column;
}

class PackedTexts : public ::testing::TestWithParam<bool> // true: kept as strings
{
};
} // namespace

TEST_P(PackedTexts, EveryFormReadsBackThroughEachChange)
{
    const std::vector<MaybeText> all = forms();
    const auto n = quint32(all.size());
    TextColumn column = columnOf(GetParam());
    column.appendAbsent(3 * n + 1);
    // set: each form over each other form in one slot, and side by side.
    for (quint32 i = 0; i < n; ++i) {
        for (quint32 j = 0; j < n; ++j) {
            SCOPED_TRACE(testing::Message() << i << " over " << j);
            column.set(0, all[j] ? *all[j] : QString());
            column.set(0, all[i] ? *all[i] : QString());
            expectText(column, 0, all[i]);
        }
        column.set(1 + i, all[i] ? *all[i] : QString());
    }
    for (quint32 i = 0; i < n; ++i)
        expectText(column, 1 + i, all[i]);

    // adopt: two parts' texts moved behind the column's own slots, room
    // for both kept first (as a load in parts takes them in), the second
    // part's in the reverse order.
    std::vector<TextColumn> parts;
    for (int p = 0; p < 2; ++p) {
        parts.push_back(columnOf(GetParam()));
        parts.back().appendAbsent(n);
        for (quint32 i = 0; i < n; ++i)
            if (const MaybeText &t = all[p ? n - 1 - i : i])
                parts.back().set(i, QString(*t));
    }
    column.reserveForAdopting({&parts[0], &parts[1]});
    for (quint32 i = 0; i < n; ++i)
        expectText(column, 1 + i, all[i]);
    column.adopt(std::move(parts[0]), n + 1);
    column.adopt(std::move(parts[1]), 2 * n + 1);
    for (const TextColumn &part : parts) {
        EXPECT_EQ(part.size(), 0u);
        EXPECT_EQ(part.keepsStrings(), GetParam()) << "the part keeps its form";
    }
    for (quint32 i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        expectText(column, 1 + i, all[i]);
        expectText(column, n + 1 + i, all[i]);
        expectText(column, 2 * n + 1 + i, all[n - 1 - i]);
    }

    // take: the text comes out and the slot is absent.
    for (quint32 i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        const QString taken = column.take(1 + i);
        ASSERT_EQ(taken.isNull(), !all[i]);
        if (all[i]) {
            ASSERT_EQ(taken, *all[i]);
        }
        expectText(column, 1 + i, std::nullopt);
    }

    // truncate, then grow again: the dropped slotCount come back absent.
    column.truncate(n + 3);
    expectText(column, n + 1, all[0]);
    expectText(column, n + 2, all[1]);
    column.appendAbsent(3);
    for (quint32 s = n + 3; s < n + 6; ++s)
        expectText(column, s, std::nullopt);

    // release keeps the texts while some slot has one, and drops them after.
    column.release();
    expectText(column, n + 2, all[1]);
    expectText(column, 0, all[n - 1]);
    column.take(n + 2);
    column.take(0);
    column.release();
    for (quint32 s = 0; s < column.size(); ++s)
        expectText(column, s, std::nullopt);
    column.set(2, QStringLiteral("again \u00e9"));
    expectText(column, 2, QStringLiteral("again \u00e9"));
}

TEST_P(PackedTexts, ATextReadEarlierStaysWhenItsSlotChanges)
{
    TextColumn column = columnOf(GetParam());
    column.appendAbsent(4);
    const QString first = QStringLiteral("first title \u00e9");
    column.set(0, first);
    const QString held = column[0];
    const TextColumn::Values values = column.values();
    const QString heldByValues = values.text(0);
    // Shorter (written in place when packed), longer, wide, absent, and the
    // block packed afresh by many changes elsewhere.
    for (const QString &next : {QStringLiteral("short"), QStringLiteral("a much longer title than the first"),
                                QStringLiteral("\u65e5\u672c"), QString()}) {
        column.set(0, next);
        EXPECT_EQ(held, first);
        EXPECT_EQ(heldByValues, first);
    }
    for (int i = 0; i < 2000; ++i)
        column.set(1, QString(100 + i % 7, QLatin1Char('x')));
    EXPECT_EQ(held, first);
    const QString taken = column[1];
    column.set(1, QString());
    EXPECT_EQ(taken, QString(100 + 1999 % 7, QLatin1Char('x')));
}

TEST_P(PackedTexts, RoomGivenBackIsUsedAgain)
{
    TextColumn column = columnOf(GetParam());
    constexpr quint32 slotCount = 1000;
    column.appendAbsent(slotCount);
    const auto textOf = [](quint32 slot, int round) {
        // Lengths change from round to round: some fit where the last was.
        return QStringLiteral("slot %1 round %2 %3")
            .arg(slot)
            .arg(round)
            .arg(QString(round % 5 * 7, u'\u00e9'));
    };
    size_t live = 0;
    for (int round = 0; round < 60; ++round) {
        live = 0;
        for (quint32 s = 0; s < slotCount; ++s) {
            if ((s + quint32(round)) % 10 == 0) {
                column.set(s, QString()); // an entry given back
                continue;
            }
            const QString t = textOf(s, round);
            column.set(s, t);
            live += size_t(t.size());
        }
    }
    for (quint32 s = 0; s < slotCount; ++s)
        expectText(column, s, (s + 59) % 10 == 0 ? MaybeText() : MaybeText(textOf(s, 59)));
    if (!GetParam()) {
        // Latin-1: a byte a character; what is not used any more is reused
        // before the block grows past twice what is used (and a little).
        EXPECT_LE(column.packedBytes(), 2 * live + 64 * 1024);
        EXPECT_LE(column.unusedBytes(), column.packedBytes());
    }
}

// Adopting a part whose entries were given back (a text removed or
// replaced in it), into a column with given-back entries of its own: every
// text reads back, and texts set afterwards take no entry still in use.
TEST_P(PackedTexts, AdoptingKeepsEveryTextWhenEntriesWereGivenBack)
{
    const std::vector<MaybeText> all = forms();
    const quint32 n = quint32(all.size());
    for (const bool partGaveBack : {false, true}) {
        SCOPED_TRACE(partGaveBack ? "the part gave entries back" : "the part as read");
        TextColumn column = columnOf(GetParam());
        column.appendAbsent(n);
        for (quint32 i = 0; i < n; ++i)
            column.set(i, QStringLiteral("own %1").arg(i));
        for (quint32 i = 0; i < n; i += 2)
            column.set(i, QString()); // entries given back
        TextColumn part = columnOf(GetParam());
        part.appendAbsent(n);
        for (quint32 i = 0; i < n; ++i)
            if (const MaybeText &t = all[i])
                part.set(i, *t);
        if (partGaveBack) {
            part.set(0, QStringLiteral("gone"));
            part.set(0, QString());
            part.set(2, QString());
        }
        const auto expectedInPart = [&](quint32 i) {
            return partGaveBack && (i == 0 || i == 2) ? MaybeText() : all[i];
        };
        column.appendAbsent(n);
        column.reserveForAdopting({&part});
        column.adopt(std::move(part), n);
        for (quint32 i = 0; i < n; ++i) {
            SCOPED_TRACE(i);
            expectText(column, i, i % 2 ? MaybeText(QStringLiteral("own %1").arg(i)) : MaybeText());
            expectText(column, n + i, expectedInPart(i));
        }
        // New texts in the column's own free slots take given-back entries.
        for (quint32 i = 0; i < n; i += 2)
            column.set(i, QStringLiteral("new %1").arg(i));
        for (quint32 i = 0; i < n; ++i) {
            SCOPED_TRACE(i);
            expectText(column, i, (i % 2 ? QStringLiteral("own %1") : QStringLiteral("new %1")).arg(i));
            expectText(column, n + i, expectedInPart(i));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, PackedTexts, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Strings" : "Packed"; });

// A store's packed texts (a task's details, a note's text) and a kept one
// (a task's title) in every form: saved and read back after a restart,
// changed and undone, redone.
class PackedTextsInStore : public StoreFixture
{
protected:
    StoreUndoLog &log() { return *StoreUndoLog::of(store()); }
};

TEST_F(PackedTextsInStore, EveryFormIsSavedReopenedUndoneAndRedone)
{
    const std::vector<MaybeText> all = forms(false);
    std::vector<qint64> taskKeys, noteKeys;
    for (const MaybeText &t : all) {
        auto *task = store()->create<EntityTask>();
        auto *note = store()->create<EntityNote>();
        if (t) {
            task->setDetails(*t);
            task->setTitle(*t);
            note->setDetail(*t);
        }
        taskKeys.push_back(task->primaryKey());
        noteKeys.push_back(note->primaryKey());
    }
    ASSERT_TRUE(store()->save().ok());
    restart();
    const auto check = [&](const std::vector<MaybeText> &want) {
        for (size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE(i);
            auto *task = store()->recordWithPrimaryKey(StoreEntity::Task, taskKeys[i]);
            auto *note = store()->recordWithPrimaryKey(StoreEntity::Note, noteKeys[i]);
            ASSERT_TRUE(task && note);
            for (const auto &[record, attr] : {std::pair<Record *, int>{task, EntityTask::Attr::details},
                                               {task, EntityTask::Attr::title},
                                               {note, EntityNote::Attr::detail}}) {
                ASSERT_EQ(record->isNull(attr), !want[i]) << attr;
                ASSERT_EQ(record->text(attr).isNull(), !want[i]) << attr;
                if (want[i]) {
                    ASSERT_EQ(record->text(attr), *want[i]) << attr;
                }
            }
        }
    };
    check(all);

    // Each text moved one place on (the last to the first), then undone and redone.
    std::vector<MaybeText> moved(all.size());
    for (size_t i = 0; i < all.size(); ++i)
        moved[(i + 1) % all.size()] = all[i];
    log().removeAllActions();
    for (size_t i = 0; i < all.size(); ++i) {
        const QString v = moved[i] ? *moved[i] : QString();
        auto *task = static_cast<EntityTask *>(store()->recordWithPrimaryKey(StoreEntity::Task, taskKeys[i]));
        auto *note = static_cast<EntityNote *>(store()->recordWithPrimaryKey(StoreEntity::Note, noteKeys[i]));
        task->setDetails(v);
        task->setTitle(v);
        note->setDetail(v);
    }
    check(moved);
    ASSERT_TRUE(log().undo());
    check(all);
    ASSERT_TRUE(log().redo());
    check(moved);
    ASSERT_TRUE(store()->save().ok());
    restart();
    check(moved);
}
