#include "SearchFixture.h"

#include "notes_search/SearchQuery.h"
#include "platform/objectstore/TextFold.h"

#include <algorithm>
#include <functional>
#include <set>

// The query core keeps folded texts in memory and narrows from the last
// keystroke's hits; these tests hold it to the plain scan of every row.

namespace
{

// The rows that hold the text, each row folded on its own; their records
// once, each kind sorted by display text ignoring case (ties by primary key),
// hidden tasks left out.
QStringList plainScan(const QString &text)
{
    if (TextFold::fold(text).isEmpty())
        return {};
    std::vector<Record *> groups[SearchCache::GroupCount];
    std::set<Record *> seen;
    for (EntitySearchIndex *row : DBWorker::searchEntityWithString(text)) {
        Record *r = DBWorker::getObjectFromId(row->objectId());
        const int g = SearchCache::groupOf(r);
        if (g >= 0 && !r->isDeleted() && seen.insert(r).second)
            groups[g].push_back(r);
    }
    const int order = StoreHooks::displayOrder();
    QStringList out;
    for (int g = 0; g < SearchCache::GroupCount; ++g) {
        auto &records = groups[g];
        std::sort(records.begin(), records.end(), [&](const Record *a, const Record *b) {
            const int c = SearchCache::displayText(a, order).toCaseFolded().compare(
                SearchCache::displayText(b, order).toCaseFolded());
            return c != 0 ? c < 0 : a->primaryKey() < b->primaryKey();
        });
        if (g == SearchCache::Tasks) {
            std::vector<EntityTask *> tasks;
            for (Record *r : records)
                tasks.push_back(static_cast<EntityTask *>(r));
            tasks = DBWorker::hideNotAccessTasksFromArray(tasks);
            records.assign(tasks.begin(), tasks.end());
        }
        if (records.empty())
            continue;
        out << SearchQuery::header(g);
        for (const Record *r : records)
            out << SearchCache::displayText(r, order);
    }
    return out;
}

} // namespace

class SearchScanTest : public SearchFixture
{
protected:
    void SetUp() override
    {
        SearchFixture::SetUp();
        StoreHooks::chosenCalendarIdentifiers = [] { return QStringList{"chosen"}; };
        task(QStringLiteral("Résumé draft"), QStringLiteral("Send to HR"));
        task(QStringLiteral("RESUME review"));
        task(QStringLiteral("resume"));
        task(QStringLiteral("Straße plan"));
        task(QStringLiteral("µ-controller order"));
        task(QStringLiteral("½ cup sugar"), QStringLiteral("¸ and ¨ on their own"));
        task(QStringLiteral("Façade repair"));
        task(QStringLiteral("Crème brûlée"), QStringLiteral("naïve Æsop"));
        task(QStringLiteral("Ελληνικά notes"));
        task(QStringLiteral("日本語のメモ"));
        task(QStringLiteral("Emoji 😀 party"));
        task(QStringLiteral("Lone ") + QChar(0xD800) + QStringLiteral(" half"));
        task(QStringLiteral("What?"));
        titled<EntityNote>(QStringLiteral("Broken \uFFFD text"));
        john = task(QStringLiteral("Jo"), QStringLiteral("Smith and partners"));
        smithy = task(QStringLiteral("Smithy"));
        task(QStringLiteral("smith & sons"));
        report = task(QStringLiteral("report"));
        task(QStringLiteral("Report"));
        task(QStringLiteral("Smith abroad"))->setTypeCalendarID(QStringLiteral("other"));
        task(QStringLiteral("Smith at home"))->setTypeCalendarID(QStringLiteral("chosen"));
        auto *emile = contact(QStringLiteral("Émile"), QStringLiteral("Zola"));
        auto *phone = store()->create<EntityPhone>();
        phone->setNumber(QStringLiteral("+1 (555) 123"));
        emile->addPhoneObject(phone);
        auto *germinal = titled<EntityNote>(QStringLiteral("Germinal"));
        germinal->setDetail(QStringLiteral("résumé of the strike"));
        germinal->setContact(emile);
        titled<EntityNote>(QStringLiteral("Ärger"));
        titled<EntityCompany>(QStringLiteral("Café Noir"));
        titled<EntityProject>(QStringLiteral("Crème project"));
        save();
    }

    EntityTask *john = nullptr;
    EntityTask *smithy = nullptr;
    EntityTask *report = nullptr;
};

TEST_F(SearchScanTest, TypingFindsWhatThePlainScanFinds)
{
    const QString lone = QString(QChar(0xD800));
    const struct {
        QString text;
        std::function<void()> saveFirst; // a change saved before the keystroke
    } steps[] = {
        {"r", {}},
        {"ré", {}},
        {"rés", {}},
        {"résu", {}},
        {"résum", {}},
        {"résumé", {}},
        {"resume", {}},
        {"RESUME", {}},
        {"resumé ", {}},
        {"s", {}},
        {"sm", {}},
        {"smi", {}},
        {"smit", [&] { smithy->setTitle(QStringLiteral("Smithers")); }},
        {"smith", [&] { task(QStringLiteral("Smith new")); }},
        {"partners",
         [&] {
             // Shorter details: the new text takes the old one's place.
             john->setDetails(QStringLiteral("Smi"));
         }},
        {"smith", {}},
        {"smi", {}},
        {"smit",
         [&] {
             // Longer details: the text moves.
             john->setDetails(QStringLiteral("Smithsonian and more than it said before"));
         }},
        {"smith", {}},
        {"smiht", {}},
        {"smth", {}},
        {"s", {}},
        {"sm", [&] { store()->deleteRecord(smithy); }},
        {"smi", {}},
        {"repo", {}},
        {"report", [&] { report->setTitle(QStringLiteral("REPORT")); }},
        {"crème", {}},
        {"crme", {}},
        {"crüme", {}},
        {"creme", {}},
        {"cafe", {}},
        {"café", {}},
        {"caf", {}},
        {"straße", {}},
        {"strasse", {}},
        {"ss", {}},
        {"µ", {}},
        {"μ", {}},
        {"½", {}},
        {"1⁄2", {}},
        {"¸", {}},
        {"æ", {}},
        {"ärger", {}},
        {"arger", {}},
        {"e", {}},
        {"é", {}},
        {"è", {}},
        {" ", {}},
        {"  ", {}},
        {"😀", {}},
        {"本語", {}},
        {"ελλ", {}},
        {"ΕΛΛΗΝΙΚΆ", {}},
        {lone, {}},
        {QStringLiteral("lone ") + lone, {}},
        {QStringLiteral("\uFFFD"), {}},
        {"?", {}},
        {QStringLiteral("john") + QChar(0x1F), {}},
        {QChar(0x1F), {}},
        {"555", {}},
        {"(555) 1", {}},
        {"zzqx", {}},
        {"", {}},
    };
    SearchQuery typing;
    for (const auto &step : steps) {
        if (step.saveFirst) {
            step.saveFirst();
            save();
        }
        const QStringList expected = plainScan(step.text);
        EXPECT_EQ(shown(typing.run(step.text)), expected) << qPrintable(step.text);
        SearchQuery fresh;
        EXPECT_EQ(shown(fresh.run(step.text)), expected) << qPrintable(step.text);
    }

    // Not saved: a deleted record is left out all the same.
    store()->deleteRecord(john);
    EXPECT_EQ(shown(typing.run(QStringLiteral("smi"))), plainScan(QStringLiteral("smi")));
    EXPECT_FALSE(shown(typing.run(QStringLiteral("smi"))).contains(QStringLiteral("Jo")));
}

TEST_F(SearchScanTest, TheTextsBuiltAtOpenFindWhatThePlainScanFinds)
{
    // Rows of one record that do not follow each other.
    auto *t = task(QStringLiteral("Split"));
    auto *n = titled<EntityNote>(QStringLiteral("Between"));
    save();
    SearchIndex::insertEntitySearchIndexString(QStringLiteral("Later row"), t->identifier(), store());
    SearchIndex::insertEntitySearchIndexString(QStringLiteral("Note row"), n->identifier(), store());
    SearchIndex::insertEntitySearchIndexString(QStringLiteral("Last row"), t->identifier(), store());
    ASSERT_TRUE(store()->save().ok());
    restart();
    for (const char *text : {"split", "later", "row", "last row", "note", "résumé", "smith", "555", "e"}) {
        SearchQuery query;
        const QString typed = QString::fromUtf8(text);
        EXPECT_EQ(shown(query.run(typed)), plainScan(typed)) << text;
    }
    EXPECT_EQ(shown(SearchQuery().run(QStringLiteral("row"))),
              (QStringList{"TASK", "Split", "NOTE", "Between"}));
}

TEST_F(SearchScanTest, TheTextsReadInPartsAreThoseReadInOne)
{
    // A record's rows far apart, so that parts of the file split them.
    auto *t = task(QStringLiteral("Split"));
    save();
    for (int i = 0; i < 30; ++i)
        task(QStringLiteral("Filler %1").arg(i), QStringLiteral("résumé %1").arg(i));
    save();
    SearchIndex::insertEntitySearchIndexString(QStringLiteral("Later row"), t->identifier(), store());
    ASSERT_TRUE(store()->save().ok());
    const auto textsRead = [&](int parts) {
        SearchCache::readInParts(parts);
        restart();
        SearchCache *cache = SearchCache::of(store());
        cache->finish();
        // Each record's text, in display order (where it is stored varies
        // with the parts: a record whose rows a part's end splits is joined).
        std::vector<std::vector<std::string>> texts(SearchCache::GroupCount);
        for (int g = 0; g < SearchCache::GroupCount; ++g) {
            const SearchCache::Texts &t = cache->texts(g);
            for (size_t p = 0; p < cache->recordSlots(g).size(); ++p) {
                const std::string_view text(t.text.data() + t.starts[t.stored(p)],
                                            t.starts[t.stored(p) + 1] - t.starts[t.stored(p)]);
                texts[g].emplace_back(text.substr(0, text.find(SearchCache::End)));
            }
        }
        return texts;
    };
    const auto inOne = textsRead(1);
    ASSERT_EQ(inOne[SearchCache::Tasks].size(), 51u);
    for (int parts : {2, 3, 7, 200}) {
        EXPECT_EQ(textsRead(parts), inOne) << parts;
        for (const char *text : {"split", "later row", "filler 2", "résumé", "smith", "e"}) {
            const QString typed = QString::fromUtf8(text);
            EXPECT_EQ(shown(SearchQuery().run(typed)), plainScan(typed)) << parts << " " << text;
        }
    }
}

// The texts are kept in the order the file holds them, the display order a
// list over them: records written far out of display order (equal titles
// among them, put in order by primary key), one whose rows came apart, are
// found in the order of a plain sort, as typed, after edits in place and
// moved, and after the contact name order changes.
TEST_F(SearchScanTest, RecordsWrittenOutOfOrderAreFoundInDisplayOrder)
{
    int order = 0;
    StoreHooks::contactsDisplayOrder = [&order] { return order; };
    // Long titles alike in their first twelve folded units: put in order by
    // the rest, or, the same but for case, by primary key.
    const char *titles[] = {"zeta",
                            "Alpha",
                            "mid",
                            "ZETA",
                            "alpha",
                            "Beta",
                            "zeta",
                            "Mid",
                            "beta",
                            "Quarterly report Berlin",
                            "quarterly report agenda",
                            "QUARTERLY REPORT BERLIN",
                            "Quarterly report",
                            "Quarterly repo",
                            "Quarterly reporT berlin!",
                            "quarterly report berlin"};
    std::vector<EntityTask *> written;
    for (int round = 0; round < 3; ++round)
        for (const char *title : titles)
            written.push_back(task(QString::fromUtf8(title), QStringLiteral("detail %1").arg(round)));
    // Enough others that a narrower text's few last hits are looked up
    // one by one, many in one pass.
    for (int i = 0; i < 100; ++i)
        task(QStringLiteral("Other %1").arg(i), QStringLiteral("detail %1").arg(i % 7));
    contact(QStringLiteral("Zoe"), QStringLiteral("Adams"));
    contact(QStringLiteral("Adam"), QStringLiteral("Young"));
    contact(QStringLiteral("Mia"), QStringLiteral("Adams"));
    contact(QStringLiteral("mia"), QStringLiteral("adams"));
    save();
    SearchIndex::insertEntitySearchIndexString(QStringLiteral("Alpha later row"), written[4]->identifier(),
                                               store());
    ASSERT_TRUE(store()->save().ok());
    QStringList ids;
    for (const EntityTask *t : written)
        ids << t->identifier();
    for (int parts : {1, 3}) {
        order = 0;
        SearchCache::readInParts(parts);
        restart();
        SearchQuery typing;
        const auto expectPlain = [&](const char *text) {
            const QString typed = QString::fromUtf8(text);
            EXPECT_EQ(shown(typing.run(typed)), plainScan(typed)) << parts << " " << text;
        };
        for (const char *text : {"a", "al", "alp", "alpha", "alpha later", "later", "e", "et", "eta",
                                 "detail", "detail 1", "m", "ad", "quarterly", "report b"})
            expectPlain(text);
        // Shorter (in place) and longer (moved) details, a new title.
        const auto reopened = [&](size_t i) {
            return static_cast<EntityTask *>(DBWorker::getObjectFromId(ids[i]));
        };
        reopened(0)->setDetails(QStringLiteral("d"));
        reopened(1)->setDetails(QStringLiteral("detail that is much longer than it was"));
        reopened(2)->setTitle(QStringLiteral("Aardvark"));
        save();
        for (const char *text : {"d", "de", "detail", "a", "aa", "mid"})
            expectPlain(text);
        order = 1;
        for (const char *text : {"a", "ad", "adams", "y"})
            expectPlain(text);
        EXPECT_EQ(shown(typing.run(QStringLiteral("adams"))).mid(0, 4),
                  (QStringList{"CONTACT", "Adams Mia", "adams mia", "Adams Zoe"}));
    }
}

// Many records written and rewritten after the texts are built, far more
// than they held, over saves with no search between them (a sync pass) and
// after a search put the earlier ones in order, are found as the plain scan
// finds them.
TEST_F(SearchScanTest, ManyRecordsWrittenAfterTheTextsAreBuiltAreFoundAsThePlainScanFindsThem)
{
    restart();
    SearchCache::of(store())->finish();
    ASSERT_TRUE(SearchCache::of(store())->ready());
    const auto expectPlain = [&](const char *when) {
        for (const char *text :
             {"bulk", "bulk 2", "bulk 3 1", "résumé", "part 4", "longer", "renamed", "zz", "smith", "e"}) {
            const QString typed = QString::fromUtf8(text);
            EXPECT_EQ(shown(SearchQuery().run(typed)), plainScan(typed)) << when << " " << text;
        }
    };
    QStringList ids;
    const auto written = [&](qsizetype i) {
        return static_cast<EntityTask *>(DBWorker::getObjectFromId(ids[i]));
    };
    for (int round = 0; round < 4; ++round) {
        for (int i = 0; i < 600; ++i) {
            const QString details = i % 3 ? QStringLiteral("résumé part %1").arg(i) : QString();
            ids << task(QStringLiteral("Bulk %1 %2").arg(round).arg(i), details)->identifier();
        }
        save();
        // Of those before: longer texts (moved), shorter (in place), new
        // titles (a new place in the order), and some deleted.
        for (qsizetype i = round; i < ids.size(); i += 5) {
            EntityTask *t = written(i);
            if (!t || t->isDeleted())
                continue;
            switch ((i / 5 + round) % 4) {
            case 0:
                t->setDetails(QStringLiteral("a much longer text than any of these held before %1").arg(i));
                break;
            case 1:
                t->setDetails(QStringLiteral("d"));
                break;
            case 2:
                t->setTitle(QStringLiteral("%1 renamed %2").arg(i % 2 ? "Aa" : "zz").arg(i));
                break;
            default:
                store()->deleteRecord(t);
            }
        }
        save();
        if (round == 1)
            expectPlain("after a search");
    }
    expectPlain("at the end");
    EXPECT_GT(shown(SearchQuery().run(QStringLiteral("bulk 3"))).size(), 400);
}

TEST(SearchCacheFold, FoldsAsTextFoldDoesInUtf8)
{
    const auto folded = [](const QString &text) {
        std::string out;
        SearchCache::appendFolded(out, text);
        return out;
    };
    const auto expected = [](const QString &text) { return TextFold::fold(text).toUtf8().toStdString(); };
    for (const char *text : {"", "Plain ASCII 123", "Résumé", "STRASSE Straße", "µ ½ ¸ ¨ ª º ÿ Æ", "Ελληνικά",
                             "日本語", "Emoji 😀", "ﬁ ligature", "Å Å", "e\xCC\x81"})
        EXPECT_EQ(folded(QString::fromUtf8(text)), expected(QString::fromUtf8(text))) << text;
    // Every pair of Latin-1 characters, and each between ASCII letters.
    for (char16_t a = 0x80; a < 0x100; ++a) {
        const QString around = QStringLiteral("A") + QChar(a) + QStringLiteral("z");
        EXPECT_EQ(folded(around), expected(around)) << int(a);
        for (char16_t b = 0x80; b < 0x100; ++b) {
            const QString pair = QString(QChar(a)) + QChar(b);
            ASSERT_EQ(folded(pair), expected(pair)) << int(a) << " " << int(b);
        }
    }
}
