// Number columns are held narrow (a byte, two bytes, dates as whole seconds
// in four) while their values fit, and move to 64 bits for every slot the
// first time one does not: no value is ever cut, and every slot reads the
// same before and after.
#include "ColumnMoves.h"
#include "StoreFixture.h"

#include "platform/objectstore/AttributeColumns.h"
#include "platform/objectstore/ColumnScan.h"
#include "platform/objectstore/StoreUndoLog.h"
#include "store/EntityTask.h"

#include <QDateTime>
#include <limits>
#include <thread>
#include <vector>

namespace
{
using Form = NumberColumn::Form;
constexpr qint64 Absent = NumberColumn::Absent;
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kBase = NumberColumn::kSecondsBase;

// What slot holds before the value under test is set: small values of the
// form, and absent in every third slot.
qint64 fitting(Form f, quint32 slot)
{
    if (slot % 3 == 0)
        return Absent;
    const qint64 small = qint64(slot % 100) - 50;
    return f == Form::Seconds ? kBase + small * 86'400'000 + 1000 * qint64(slot) : small;
}

NumberColumn filled(Form f, quint32 n)
{
    NumberColumn c(nullptr, f);
    for (quint32 slot = 0; slot < n; ++slot)
        c.push_back(fitting(f, slot));
    return c;
}

void expectSlots(const NumberColumn &c, Form f, quint32 n, quint32 setSlot, qint64 setValue)
{
    const NumberColumn::Values v = c.values();
    for (quint32 slot = 0; slot < n; ++slot) {
        const qint64 want = slot == setSlot ? setValue : fitting(f, slot);
        ASSERT_EQ(c[slot], want) << slot;
        ASSERT_EQ(v[slot], want) << slot;
    }
}
} // namespace

// A value set in one slot: kept narrow when it fits, else the column widens;
// either way every slot reads as set, the others as they were (absent
// staying absent), through the column and through its values.
TEST(NarrowColumnsTest, AValueThatDoesNotFitWidensTheColumnKeepingEverySlot)
{
    struct Case {
        Form form;
        qint64 value;
        bool fits;
    };
    const Case cases[] = {
        {Form::Byte, 1, true},
        {Form::Byte, 127, true},
        {Form::Byte, -127, true},
        {Form::Byte, 128, false},
        {Form::Byte, -128, false}, // the narrow absent mark is not a value
        {Form::Byte, -1000, false},
        {Form::Short, 32767, true},
        {Form::Short, -32767, true},
        {Form::Short, 32768, false},
        {Form::Short, -32768, false},
        {Form::Short, kMax, false},
        {Form::Short, Absent + 1, false},
        {Form::Seconds, kBase, true},
        {Form::Seconds, kBase - 1000, true},
        {Form::Seconds, 1735722000000, true}, // 2025
        {Form::Seconds, kBase + 1000LL * std::numeric_limits<qint32>::max(), true},
        {Form::Seconds, kBase - 1000LL * std::numeric_limits<qint32>::max(), true},
        {Form::Seconds, kBase + 1000LL * std::numeric_limits<qint32>::max() + 1000, false},
        {Form::Seconds, kBase - 1000LL * std::numeric_limits<qint32>::max() - 1000, false},
        {Form::Seconds, 1765000000123, false}, // milliseconds
        {Form::Seconds, -1, false},
        {Form::Seconds, 0, true},                 // 1970
        {Form::Seconds, -315'619'200'000, false}, // 1960: out of reach
        {Form::Seconds, kMax, false},
        {Form::Seconds, Absent + 1, false},
        {Form::Wide, kMax, true},
        {Form::Wide, Absent + 1, true},
    };
    constexpr quint32 n = 1000;
    for (const Case &c : cases) {
        for (const quint32 slot : {0u, 500u, n - 1}) {
            SCOPED_TRACE(testing::Message() << int(c.form) << " " << c.value << " at " << slot);
            NumberColumn column = filled(c.form, n);
            column.set(slot, c.value);
            EXPECT_EQ(column.form(), c.fits ? c.form : Form::Wide);
            expectSlots(column, c.form, n, slot, c.value);
            // And back to absent: a widened column stays wide.
            column.set(slot, Absent);
            EXPECT_EQ(column[slot], Absent);
            EXPECT_EQ(column.form(), c.fits ? c.form : Form::Wide);
        }
        SCOPED_TRACE(testing::Message() << int(c.form) << " " << c.value << " appended");
        NumberColumn column = filled(c.form, n);
        column.push_back(c.value);
        EXPECT_EQ(column.size(), n + 1);
        expectSlots(column, c.form, n + 1, n, c.value);
    }
}

// A released column (no values after the load) that takes a value too wide
// for its form: written absent, widened, the value set.
TEST(NarrowColumnsTest, AReleasedColumnTakesAWideValue)
{
    for (const Form f : {Form::Byte, Form::Short, Form::Seconds}) {
        SCOPED_TRACE(int(f));
        NumberColumn c(nullptr, f);
        for (int i = 0; i < 5000; ++i)
            c.push_back(Absent);
        ASSERT_TRUE(c.release());
        c.set(4000, kMax);
        EXPECT_FALSE(c.isReleased());
        EXPECT_EQ(c.form(), Form::Wide);
        for (quint32 slot = 0; slot < 5000; ++slot)
            ASSERT_EQ(c[slot], slot == 4000 ? kMax : Absent) << slot;
    }
}

// The parts of a load fill the slots of one narrow column at once (slots of
// one word among them): a value that does not fit leaves the column as it
// is, to be set once the parts are done.
TEST(NarrowColumnsTest, PartsFillANarrowColumnAtOnce)
{
    constexpr quint32 rows = 9001, parts = 4;
    AttributeColumns cols(2, 0, 0);
    cols.numeric[0] = NumberColumn(&cols.block, Form::Byte);
    cols.numeric[1] = NumberColumn(&cols.block, Form::Seconds);
    cols.reserve(rows);
    cols.growUnfilled(rows);
    const auto value = [](quint32 slot, size_t column) -> qint64 {
        if (slot % 5 == 0)
            return Absent;
        if (column == 0)
            return slot % 1000 == 1 ? 1000 : qint64(slot % 7);
        return slot == 7777 ? kBase + 1 : kBase + 60'000 * qint64(slot);
    };
    std::vector<std::vector<std::pair<quint32, size_t>>> missed(parts);
    std::vector<std::thread> threads;
    for (quint32 p = 0; p < parts; ++p)
        threads.emplace_back([&, p] {
            const quint32 from = rows * p / parts, to = rows * (p + 1) / parts;
            cols.fillAbsent(from, to - from);
            for (quint32 slot = from; slot < to; ++slot)
                for (size_t c = 0; c < 2; ++c)
                    if (value(slot, c) != Absent && !cols.numeric[c].setIfFits(slot, value(slot, c)))
                        missed[p].push_back({slot, c});
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(cols.numeric[0].form(), Form::Byte);
    EXPECT_EQ(cols.numeric[1].form(), Form::Seconds);
    for (const auto &m : missed)
        for (const auto &[slot, c] : m)
            cols.numeric[c].set(slot, value(slot, c));
    EXPECT_EQ(cols.numeric[0].form(), Form::Wide);
    EXPECT_EQ(cols.numeric[1].form(), Form::Wide);
    for (quint32 slot = 0; slot < rows; ++slot)
        for (size_t c = 0; c < 2; ++c)
            ASSERT_EQ(cols.numeric[c].values()[slot], value(slot, c)) << slot << " " << c;
}

// Narrow columns grow past the room of a load as the wide ones do: one
// array moved per insert, values kept, including the insert that widens
// one of them.
TEST(NarrowColumnsTest, NarrowColumnsMoveOneArrayPerInsert)
{
    constexpr quint32 loaded = 30000, room = 33750, total = 70000, widenAt = 50000;
    const Form forms[] = {Form::Byte, Form::Short, Form::Seconds, Form::Wide};
    AttributeColumns cols(4, 1, 1);
    for (size_t c = 0; c < 4; ++c)
        cols.numeric[c] = NumberColumn(&cols.block, forms[c]);
    cols.reserve(room);
    cols.grow(loaded);
    const auto value = [&](quint32 slot, size_t c) -> qint64 {
        if (c == 1 && slot >= widenAt)
            return 100000 + qint64(slot);
        return fitting(forms[c], slot);
    };
    const auto fill = [&](quint32 slot) {
        for (size_t c = 0; c < 4; ++c)
            cols.numeric[c].set(slot, value(slot, c));
    };
    for (quint32 slot = 0; slot < loaded; ++slot)
        fill(slot);
    std::vector<size_t> before = columnCapacities(cols);
    size_t moves = 0;
    for (quint32 slot = loaded; slot < total; ++slot) {
        ASSERT_EQ(cols.append(nullptr), slot);
        fill(slot);
        const std::vector<size_t> after = columnCapacities(cols);
        const size_t moved = movedArrays(before, after);
        ASSERT_LE(moved, 1u) << "insert " << slot;
        moves += moved;
        before = after;
    }
    EXPECT_GE(moves, before.size());
    EXPECT_EQ(cols.numeric[0].form(), Form::Byte);
    EXPECT_EQ(cols.numeric[1].form(), Form::Wide);
    EXPECT_EQ(cols.numeric[2].form(), Form::Seconds);
    for (quint32 slot = 0; slot < total; ++slot)
        for (size_t c = 0; c < 4; ++c)
            ASSERT_EQ(cols.numeric[c][slot], value(slot, c)) << slot << " " << c;
}

namespace
{
using A = EntityTask::Attr;

const NumberColumn &taskColumn(ObjectStore *s, int attr)
{
    return s->columns(EntityTask::EntityIndex)
        .numeric[size_t(s->schema().entity(EntityTask::EntityIndex).attributes[size_t(attr)].column)];
}

// What task i holds; some values fit their attribute's narrow form, others
// (every 101st task) do not.
struct TaskNumbers {
    std::optional<qint64> priority, status, rowIndex, due, creation;
    std::optional<bool> someday;
};

TaskNumbers numbersOf(int i, bool wide)
{
    TaskNumbers t;
    const bool odd = wide && i % 101 == 0;
    t.priority = odd ? std::optional<qint64>(-5) : std::optional<qint64>(i % 4);
    t.status = i % 3 == 0 ? std::nullopt : std::optional<qint64>(odd ? 40000 : i % 4);
    t.rowIndex = odd ? std::optional<qint64>(kMax - i) : std::nullopt;
    t.due = i % 7 == 0 ? std::nullopt : std::optional<qint64>(1767222000000 + 60'000LL * i + (odd ? 1 : 0));
    t.creation = odd ? std::optional<qint64>(-86'400'000LL * i) : std::optional<qint64>(1767222000000);
    t.someday = i % 2 == 0 ? std::nullopt : std::optional<bool>(i % 3 == 0);
    return t;
}

void setNumbers(EntityTask *task, const TaskNumbers &t)
{
    const auto put = [task](int attr, const std::optional<qint64> &v) {
        if (v)
            task->setInteger(attr, *v);
        else
            task->setNull(attr);
    };
    put(A::priority, t.priority);
    put(A::status, t.status);
    put(A::rowIndex, t.rowIndex);
    put(A::dueDate, t.due);
    put(A::creationDate, t.creation);
    if (t.someday)
        task->setBoolean(A::dueSomeDay, *t.someday);
    else
        task->setNull(A::dueSomeDay);
}

void expectNumbers(const EntityTask *task, const TaskNumbers &t)
{
    EXPECT_EQ(task->optionalInteger(A::priority), t.priority);
    EXPECT_EQ(task->optionalInteger(A::status), t.status);
    EXPECT_EQ(task->optionalInteger(A::rowIndex), t.rowIndex);
    EXPECT_EQ(task->dateMSecs(A::dueDate), t.due);
    EXPECT_EQ(task->dateMSecs(A::creationDate), t.creation);
    EXPECT_EQ(task->optionalBoolean(A::dueSomeDay), t.someday);
}

class NarrowStoreTest : public StoreFixture, public ::testing::WithParamInterface<bool>
{
};
} // namespace

// A store large enough to be read in parts, with and without values that
// do not fit the narrow forms: every value reads back as written, and the
// columns holding such values are wide after the load.
TEST_P(NarrowStoreTest, ValuesReadBackAfterALoadInParts)
{
    const bool wide = GetParam();
    constexpr int kTasks = 24000;
    for (int i = 0; i < kTasks; ++i) {
        auto *t = store()->create<EntityTask>();
        t->setTitle(QStringLiteral("t%1").arg(i));
        setNumbers(t, numbersOf(i, wide));
    }
    ASSERT_TRUE(store()->save().ok());
    restart();
    const auto tasks = store()->records(EntityTask::EntityIndex);
    ASSERT_EQ(tasks.size(), size_t(kTasks));
    for (int i = 0; i < kTasks; ++i) {
        SCOPED_TRACE(i);
        expectNumbers(static_cast<EntityTask *>(tasks[size_t(i)]), numbersOf(i, wide));
        if (HasFailure())
            return;
    }
    // Negative priorities fit; the odd statuses and dates do not.
    EXPECT_EQ(taskColumn(store(), A::dueSomeDay).form(), Form::Byte);
    EXPECT_EQ(taskColumn(store(), A::priority).form(), Form::Short);
    EXPECT_EQ(taskColumn(store(), A::status).form(), wide ? Form::Wide : Form::Short);
    EXPECT_EQ(taskColumn(store(), A::dueDate).form(), wide ? Form::Wide : Form::Seconds);
    // Set to the instant of every insert, in milliseconds: wide from the
    // start, so a session's first new task widens nothing.
    EXPECT_EQ(taskColumn(store(), A::creationDate).form(), Form::Wide);
    EXPECT_EQ(taskColumn(store(), A::lastModificationDate).form(), Form::Wide);
    EXPECT_EQ(taskColumn(store(), A::rowIndex).isReleased(), !wide);
}

INSTANTIATE_TEST_SUITE_P(Values, NarrowStoreTest, ::testing::Values(false, true));

// A value that widens a column, undone, redone, saved and read back; the
// other tasks keep theirs throughout.
TEST_F(StoreFixture, AWideningValueSurvivesUndoRedoAndReopen)
{
    for (int i = 0; i < 300; ++i) {
        auto *t = store()->create<EntityTask>();
        t->setTitle(QStringLiteral("t%1").arg(i));
        setNumbers(t, numbersOf(i, false));
    }
    ASSERT_TRUE(store()->save().ok());
    restart();
    StoreUndoLog &log = *StoreUndoLog::of(store());
    log.removeAllActions();
    auto *target = static_cast<EntityTask *>(store()->records(EntityTask::EntityIndex)[150]);
    const qint64 when = 1767222000123; // milliseconds: not whole seconds
    target->setInteger(A::priority, 1 << 20);
    target->setInteger(A::dueDate, when);
    ASSERT_TRUE(store()->save().ok());
    EXPECT_EQ(taskColumn(store(), A::priority).form(), Form::Wide);
    EXPECT_EQ(taskColumn(store(), A::dueDate).form(), Form::Wide);

    const auto expectAll = [&](bool changed) {
        const auto tasks = store()->records(EntityTask::EntityIndex);
        const ColumnScan scan(*store(), EntityTask::EntityIndex);
        for (int i = 0; i < 300; ++i) {
            const auto *t = static_cast<const EntityTask *>(tasks[size_t(i)]);
            TaskNumbers want = numbersOf(i, false);
            if (changed && i == 150) {
                want.priority = 1 << 20;
                want.due = when;
            }
            expectNumbers(t, want);
            EXPECT_EQ(scan.numbers(A::priority)[t->slot()], want.priority.value_or(Absent)) << i;
            EXPECT_EQ(scan.numbers(A::dueDate)[t->slot()], want.due.value_or(Absent)) << i;
            if (HasFailure())
                return;
        }
    };
    expectAll(true);
    ASSERT_TRUE(log.undo());
    expectAll(false);
    ASSERT_TRUE(log.redo());
    expectAll(true);
    ASSERT_TRUE(store()->save().ok());
    restart();
    expectAll(true);
}
