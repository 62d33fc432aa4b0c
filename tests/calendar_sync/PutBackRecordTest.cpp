#include "calendar_sync/PutBackJournal.h"
#include "platform/objectstore/ObjectStoreTestAccess.h"
#include "store/DBWorker.h"
#include "store/EntityNote.h"
#include "store/StoreFixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QStringList>

// The text the store keeps of a calendar change's plan: every entry read
// back byte for byte, each text of a file written once, and the form an
// earlier build kept still read.
namespace put_back_record_test
{
using Text = std::optional<QByteArray>;

const QByteArray kSeries = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:gym\r\nSUMMARY:Gym \"late\" \\ 5€ 😀\r\n"
                           "DESCRIPTION:bring towel\\nand soap\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
const QByteArray kCut = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:gym\r\nSUMMARY:Gym\r\n"
                        "RRULE:FREQ=WEEKLY;UNTIL=20261215T235959Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
const QByteArray kNew = "BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:swim\nSUMMARY:Swim\nEND:VEVENT\nEND:VCALENDAR\n";

// A copy that shares no bytes with the text (equal, not the same array).
QByteArray deepCopy(const QByteArray &text)
{
    return QByteArray(text.constData(), text.size());
}

std::string describe(const Text &t)
{
    return t ? "\"" + t->toHex().toStdString() + "\"" : "no file";
}

// Equal with absent and empty told apart, the bytes compared as they are.
void expectSameText(const Text &read, const Text &written, const char *what)
{
    EXPECT_EQ(read.has_value(), written.has_value()) << what << ": " << describe(read);
    if (read && written)
        EXPECT_EQ(read->toHex(), written->toHex()) << what;
}

void expectSameEntry(const PutBackJournal::Entry &read, const PutBackJournal::Entry &e)
{
    EXPECT_EQ(read.id, e.id);
    EXPECT_EQ(read.run, e.run);
    EXPECT_EQ(read.toBefore, e.toBefore);
    EXPECT_EQ(read.waiting, e.waiting);
    EXPECT_EQ(read.write, e.write);
    EXPECT_EQ(read.tasks, e.tasks);
    EXPECT_EQ(read.link, e.link);
    ASSERT_EQ(read.changes.size(), e.changes.size());
    for (size_t i = 0; i < e.changes.size(); ++i) {
        SCOPED_TRACE("change " + std::to_string(i));
        EXPECT_EQ(read.changes[i].calendar, e.changes[i].calendar);
        EXPECT_EQ(read.changes[i].fileName, e.changes[i].fileName);
        EXPECT_EQ(read.changes[i].uids, e.changes[i].uids);
        expectSameText(read.changes[i].before, e.changes[i].before, "before");
        expectSameText(read.changes[i].after, e.changes[i].after, "after");
    }
    ASSERT_EQ(read.planned.size(), e.planned.size());
    for (size_t i = 0; i < e.planned.size(); ++i) {
        SCOPED_TRACE("planned " + std::to_string(i));
        EXPECT_EQ(read.planned[i].calendar, e.planned[i].calendar);
        EXPECT_EQ(read.planned[i].fileName, e.planned[i].fileName);
        expectSameText(read.planned[i].expect, e.planned[i].expect, "expect");
        expectSameText(read.planned[i].text, e.planned[i].text, "text");
    }
}

PutBackJournal::Entry entryWith(std::vector<EventFileChange> changes, std::vector<EventFileWrite> planned)
{
    PutBackJournal::Entry e;
    e.id = QStringLiteral("plan-1");
    e.run = QStringLiteral("run-1");
    e.changes = std::move(changes);
    e.planned = std::move(planned);
    return e;
}

struct RecordCase {
    const char *name;
    PutBackJournal::Entry entry;
    // Each written this many times in the record.
    std::vector<std::pair<QByteArray, int>> written;
};

std::vector<RecordCase> recordCases()
{
    const QString work = QStringLiteral("work");
    const QString gym = QStringLiteral("gym.ics");
    const QString swim = QStringLiteral("swim.ics");
    const QStringList uids{QStringLiteral("gym")};
    std::vector<RecordCase> cases;
    {
        // A change's own files: each planned as told (the very same arrays).
        PutBackJournal::Entry e =
            entryWith({{work, gym, kSeries, kCut, uids}, {work, swim, std::nullopt, kNew, {}}},
                      {{work, gym, kSeries, kCut}, {work, swim, std::nullopt, kNew}});
        e.write = true;
        cases.push_back({"a change's files planned as told",
                         e,
                         {{"Gym \\\"late\\\"", 1}, {"UNTIL=", 1}, {"UID:swim", 1}}});
    }
    // A delete's files, planned in another order than told.
    cases.push_back(
        {"removals planned in another order",
         entryWith(
             {{work, gym, kSeries, std::nullopt, uids}, {work, swim, kNew, std::nullopt, {}}},
             {{work, swim, deepCopy(kNew), std::nullopt}, {work, gym, deepCopy(kSeries), std::nullopt}}),
         {{"Gym \\\"late\\\"", 1}, {"UID:swim", 1}}});
    // Undo's put-back: each file from what the change left to what it found
    // (equal bytes, other arrays), a file the change made removed again.
    cases.push_back({"Undo's put-back of its changes",
                     entryWith({{work, gym, kSeries, kCut, uids}, {work, swim, std::nullopt, kNew, {}}},
                               {{work, gym, deepCopy(kCut), deepCopy(kSeries)},
                                {work, swim, deepCopy(kNew), std::nullopt}}),
                     {{"Gym \\\"late\\\"", 1}, {"UNTIL=", 1}, {"UID:swim", 1}}});
    // Another program wrote the file meanwhile: the plan's texts are its own.
    cases.push_back({"planned over another program's text",
                     entryWith({{work, gym, kSeries, kCut, uids}},
                               {{work, gym, kCut + "COMMENT:phone\r\n", kSeries + "COMMENT:phone\r\n"}}),
                     {{"Gym \\\"late\\\"", 2}, {"UNTIL=", 2}, {"COMMENT:phone", 2}}});
    // A file of another calendar than its change's (a move) and one no
    // change names.
    cases.push_back({"a move, and a file no change names",
                     entryWith({{QStringLiteral("home"), gym, std::nullopt, kSeries, uids},
                                {work, gym, kSeries, std::nullopt, uids}},
                               {{QStringLiteral("home"), gym, std::nullopt, kSeries},
                                {work, gym, kSeries, std::nullopt},
                                {work, QStringLiteral("other.ics"), kCut, kNew}}),
                     {{"Gym \\\"late\\\"", 1}, {"UNTIL=", 1}, {"UID:swim", 1}}});
    // Absent and empty texts; names and UIDs that need escapes.
    cases.push_back({"absent and empty texts",
                     entryWith({{QStringLiteral("wo\"rk\\"),
                                 QStringLiteral("a\nb\tc\x01.ics"),
                                 QByteArray(""),
                                 std::nullopt,
                                 {QStringLiteral("uid-\"1\""), QStringLiteral("ünï")}},
                                {work, swim, std::nullopt, std::nullopt, {}}},
                               {{QStringLiteral("wo\"rk\\"), QStringLiteral("a\nb\tc\x01.ics"),
                                 QByteArray(""), QByteArray("")},
                                {work, swim, std::nullopt, std::nullopt}}),
                     {}});
    // Bytes that are not UTF-8 (kept in base64), beside ones that are.
    const QByteArray odd[] = {QByteArray("\0\xff\x80", 3),        QByteArray("\xc0\x80"),
                              QByteArray("\xed\xa0\x80"),         QByteArray("\xf4\x90\x80\x80"),
                              QByteArray("ok\xe2\x82"),           QByteArray("\x80 tail"),
                              QByteArray("\xf8\x88\x80\x80\x80"), QByteArray("latin1 caf\xe9\r\n")};
    std::vector<EventFileChange> oddFiles;
    std::vector<EventFileWrite> oddWrites;
    for (size_t i = 0; i < std::size(odd); ++i) {
        const QString name = QStringLiteral("odd-%1.ics").arg(i);
        oddFiles.push_back({work, name, odd[i], kSeries, {}});
        oddWrites.push_back({work, name, kSeries, odd[i]});
    }
    cases.push_back({"bytes that are not UTF-8", entryWith(oddFiles, oddWrites), {{"Gym \\\"late\\\"", 1}}});
    // UTF-8 of every kind, and controls: a JSON string each.
    const QByteArray utf8[] = {
        QByteArray("a\0b", 3),
        QByteArray("\x01\x1f\x7f\t\b\f"),
        QByteArray("\xef\xbb\xbf"
                   "BOM"),
        QByteArray("\xef\xbf\xbf\xef\xb7\x90 nonchars"),
        QByteArray("\xf4\x8f\xbf\xbf"),
        QByteArray("\xc2\x80\xdf\xbf\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80\xf0\x90\x80\x80")};
    std::vector<EventFileChange> textFiles;
    for (size_t i = 0; i < std::size(utf8); ++i)
        textFiles.push_back({work, QStringLiteral("text-%1.ics").arg(i), utf8[i], std::nullopt, {}});
    // Six times as long written as read.
    textFiles.push_back({work, QStringLiteral("controls.ics"), QByteArray(3000, '\x01'), std::nullopt, {}});
    textFiles.push_back({QChar(0xfeff) + work,
                         QChar(0xfeff) + QStringLiteral("bom.ics"),
                         std::nullopt,
                         QByteArray("\xef\xbb\xbf\xef\xbb\xbf"),
                         {QChar(0xfeff) + QStringLiteral("uid")}});
    cases.push_back({"UTF-8 and controls", entryWith(textFiles, {}), {{"BOM", 1}, {"nonchars", 1}}});
    return cases;
}

TEST(PutBackRecordTest, EveryEntryIsReadBackByteForByteAndEachTextOfAFileWrittenOnce)
{
    for (const RecordCase &c : recordCases()) {
        SCOPED_TRACE(c.name);
        const QByteArray record = PutBackJournal::recordOf(c.entry);
        expectSameEntry(PutBackJournal::entryOf(record), c.entry);
        for (const auto &[text, times] : c.written)
            EXPECT_EQ(record.count(text), times) << text.constData() << " in " << record.constData();
        // Read back and written again: the same record.
        EXPECT_EQ(PutBackJournal::recordOf(PutBackJournal::entryOf(record)), record);
    }
}

// Every length and place of a byte that needs an escape or a sequence, on
// either side of a word's bounds.
TEST(PutBackRecordTest, TextsOfEveryLengthAreReadBackWithTheirEscapesAndSequences)
{
    const QByteArray specials[] = {"\r",   "\n",   "\"",       "\\",           QByteArray("\0", 1),
                                   "\x1f", "\x7f", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80"};
    const QByteArray notUtf8[] = {"\xff", "\xc3", "\xe2\x82", "\xc3\x28"};
    std::vector<EventFileChange> files;
    for (int length = 0; length <= 24; ++length) {
        for (int at = 0; at <= length; ++at) {
            for (const QByteArray &special : specials) {
                const QByteArray text = QByteArray(at, 'a') + special + QByteArray(length - at, 'b');
                files.push_back({QStringLiteral("work"),
                                 QStringLiteral("f%1.ics").arg(files.size()),
                                 text,
                                 std::nullopt,
                                 {}});
            }
            for (const QByteArray &bad : notUtf8) {
                const QByteArray text = QByteArray(at, 'a') + bad + QByteArray(length - at, 'b');
                files.push_back({QStringLiteral("work"),
                                 QStringLiteral("f%1.ics").arg(files.size()),
                                 text,
                                 std::nullopt,
                                 {}});
            }
        }
    }
    const PutBackJournal::Entry entry = entryWith(files, {});
    expectSameEntry(PutBackJournal::entryOf(PutBackJournal::recordOf(entry)), entry);
}

// A record an earlier build kept (each text in base64 where it stood, a
// planned write's texts again beside its file's change): read as it was,
// and written again in the shorter form without a change.
TEST(PutBackRecordTest, AnEarlierBuildsRecordIsRead)
{
    const QByteArray earlier =
        R"({"id":"from-before","run":"an earlier run","toBefore":false,)"
        R"("changes":[{"calendar":"work","file":"gym.ics",)"
        R"("before":"QkVHSU46VkNBTEVOREFSDQpVSUQ6Z3ltDQpFTkQ6VkNBTEVOREFSDQo=",)"
        R"("after":"QkVHSU46VkNBTEVOREFSDQpVSUQ6Z3ltDQpTVU1NQVJZOlN3aW0NCkVORDpWQ0FMRU5EQVINCg==","uids":["gym"]},)"
        R"({"calendar":"work","file":"odd.ics","before":null,"after":"AP+A","uids":[]}],)"
        R"("planned":[{"calendar":"work","file":"gym.ics",)"
        R"("expect":"QkVHSU46VkNBTEVOREFSDQpVSUQ6Z3ltDQpFTkQ6VkNBTEVOREFSDQo=",)"
        R"("text":"QkVHSU46VkNBTEVOREFSDQpVSUQ6Z3ltDQpTVU1NQVJZOlN3aW0NCkVORDpWQ0FMRU5EQVINCg=="},)"
        R"({"calendar":"work","file":"odd.ics","expect":null,"text":"AP+A"}],)"
        R"("waiting":true,"saved":false,"write":true,"tasks":["t1"],"link":"swim","removal":{}})";
    const QByteArray before = "BEGIN:VCALENDAR\r\nUID:gym\r\nEND:VCALENDAR\r\n";
    const QByteArray after = "BEGIN:VCALENDAR\r\nUID:gym\r\nSUMMARY:Swim\r\nEND:VCALENDAR\r\n";
    PutBackJournal::Entry expected = entryWith(
        {{QStringLiteral("work"), QStringLiteral("gym.ics"), before, after, {QStringLiteral("gym")}},
         {QStringLiteral("work"), QStringLiteral("odd.ics"), std::nullopt, QByteArray("\0\xff\x80", 3), {}}},
        {{QStringLiteral("work"), QStringLiteral("gym.ics"), before, after},
         {QStringLiteral("work"), QStringLiteral("odd.ics"), std::nullopt, QByteArray("\0\xff\x80", 3)}});
    expected.id = QStringLiteral("from-before");
    expected.run = QStringLiteral("an earlier run");
    expected.toBefore = false;
    expected.waiting = true;
    expected.write = true;
    expected.tasks = {QStringLiteral("t1")};
    expected.link = QStringLiteral("swim");

    const PutBackJournal::Entry read = PutBackJournal::entryOf(earlier);
    expectSameEntry(read, expected);
    const QByteArray again = PutBackJournal::recordOf(read);
    expectSameEntry(PutBackJournal::entryOf(again), expected);
    EXPECT_LT(again.size(), earlier.size());
    EXPECT_EQ(again.count("SUMMARY:Swim"), 1) << again.constData();
}

// A delete of many files: its record is made apart from the window.
PutBackJournal::Entry manyFilesRemoved(int files)
{
    std::vector<EventFileChange> changes;
    std::vector<EventFileWrite> planned;
    for (int i = 0; i < files; ++i) {
        const QString name = QStringLiteral("meeting-%1.ics").arg(i);
        QByteArray text = kSeries;
        text.replace("UID:gym", "UID:meeting-" + QByteArray::number(i));
        changes.push_back({QStringLiteral("work"), name, text, std::nullopt, {name}});
        planned.push_back({QStringLiteral("work"), name, text, std::nullopt});
    }
    PutBackJournal::Entry e = entryWith(std::move(changes), std::move(planned));
    e.write = true;
    return e;
}

class PutBackKeptTest : public StoreFixture
{
protected:
    void readOnly(bool on)
    {
        ASSERT_EQ(sqlite3_exec(ObjectStoreTestAccess::handle(*store()),
                               on ? "PRAGMA query_only = 1" : "PRAGMA query_only = 0", nullptr, nullptr,
                               nullptr),
                  SQLITE_OK);
    }
    bool hasNote(const QString &title)
    {
        for (EntityNote *n : store()->all<EntityNote>())
            if (n->title() == title)
                return true;
        return false;
    }
};

// The plan of a change, small (its record made at once) or of thousands of
// files (made apart while the save writes the change): committed with the
// change or not at all, the last put of it winning, and kept byte for byte
// as its record reads, before the save and at the next launch.
TEST_F(PutBackKeptTest, ThePlanIsCommittedWithItsChangeOrNeitherByteForByte)
{
    std::vector<RecordCase> cases = recordCases();
    cases.push_back({"a delete of 3,000 files", manyFilesRemoved(3000), {}});
    const PutBackJournal::Entry small = cases.front().entry;
    const PutBackJournal::Entry large = cases.back().entry;
    enum class Save { Accepted, RefusedThenQuit, RefusedThenSaved };
    const QString name = QStringLiteral("calendarPlan:") + small.id;
    int changes = 0;
    for (const Save save : {Save::Accepted, Save::RefusedThenQuit, Save::RefusedThenSaved}) {
        for (const bool putBefore : {false, true}) {
            for (const RecordCase &c : cases) {
                SCOPED_TRACE(std::string(c.name) + (putBefore ? ", put over another plan" : "") + ", save " +
                             std::to_string(int(save)));
                ASSERT_EQ(c.entry.id, small.id);
                const QByteArray record = PutBackJournal::recordOf(c.entry);
                const QString title = QStringLiteral("change %1").arg(++changes);
                store()->create<EntityNote>()->setTitle(title);
                // Another plan of the same change put first, left to the save.
                if (putBefore)
                    PutBackJournal::put(&c == &cases.back() ? small : large);
                const bool refused = save != Save::Accepted;
                readOnly(refused);
                EXPECT_EQ(PutBackJournal::put(c.entry, PutBackJournal::Commit::Now), !refused);
                EXPECT_EQ(store()->keptUtf8(name), record);
                EXPECT_EQ(PutBackJournal::isUnrecorded(), refused);
                readOnly(false);
                if (save == Save::RefusedThenSaved) {
                    ASSERT_TRUE(DBWorker::saveContext().ok());
                }
                restart();
                const bool kept = save != Save::RefusedThenQuit;
                EXPECT_EQ(hasNote(title), kept);
                EXPECT_EQ(store()->keptUtf8(name), kept ? record : QByteArray());
                const std::vector<PutBackJournal::Entry> read = PutBackJournal::entries();
                ASSERT_EQ(read.size(), kept ? 1u : 0u);
                if (kept) {
                    expectSameEntry(read.front(), c.entry);
                    PutBackJournal::remove(small.id);
                    ASSERT_TRUE(DBWorker::saveContext().ok());
                }
            }
        }
    }
}
} // namespace put_back_record_test
