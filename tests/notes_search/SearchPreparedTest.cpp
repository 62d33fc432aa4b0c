#include "SearchFixture.h"

#include <QCoreApplication>

// The search texts a store's opening prepares: read from the file beside the
// store's thread, finished on it, and kept current by the upkeep, including
// for rows written while the file was being read.

namespace
{
struct Case {
    const char *typed;
    QStringList shown;
};

// Folded matching: case, diacritics and the rows the changes wrote.
const Case kCases[] = {
    {"résumé", {"TASK", "RESUME review", "Résumé draft"}},
    {"RESUME", {"TASK", "RESUME review", "Résumé draft"}},
    {"creme", {"TASK", "Crème brûlée"}},
    {"BRULEE", {"TASK", "Crème brûlée"}},
    {"STRAßE", {"TASK", "Straße plan"}},
    {"emile", {"CONTACT", "Émile Zola"}},
    {"arger", {"NOTE", "Ärger"}},
    {"naïve", {"TASK", "Crème brûlée"}},
    // The renamed task is found by its new title only, the deleted one not at all.
    {"old title", {}},
    {"facade", {"TASK", "Renamed façade"}},
    {"gone", {}},
    // A task whose details changed keeps its place and its title.
    {"moved details", {"TASK", "Kept title"}},
    {"first details", {}},
};
} // namespace

class SearchPreparedTest : public SearchFixture, public ::testing::WithParamInterface<StoreStacks::Stack>
{
protected:
    void SetUp() override
    {
        SearchFixture::SetUp();
        StoreHooks::storeOpened = &SearchCache::prepare;
        StoreStacks::switchTo(GetParam());
        task(QStringLiteral("Résumé draft"));
        task(QStringLiteral("RESUME review"));
        task(QStringLiteral("Crème brûlée"), QStringLiteral("naïve cook"));
        task(QStringLiteral("Straße plan"));
        renamed = task(QStringLiteral("Old title"));
        gone = task(QStringLiteral("Gone soon"));
        kept = task(QStringLiteral("Kept title"), QStringLiteral("first details"));
        contact(QStringLiteral("Émile"), QStringLiteral("Zola"));
        titled<EntityNote>(QStringLiteral("Ärger"));
        save();
        renamedId = renamed->identifier();
        goneId = gone->identifier();
        keptId = kept->identifier();
        // The app opens the store anew: its rows are read from the file.
        restart();
        ASSERT_NE(store(), nullptr);
        ASSERT_FALSE(store()->isLoaded(EntitySearchIndex::EntityIndex));
    }

    void change()
    {
        store()->recordForIdentifier<EntityTask>(renamedId)->setTitle(QStringLiteral("Renamed façade"));
        store()->recordForIdentifier<EntityTask>(keptId)->setDetails(QStringLiteral("moved details"));
        store()->deleteRecord(store()->recordForIdentifier(goneId));
        save();
    }

    void expectCases()
    {
        for (const Case &c : kCases) {
            SearchQuery query;
            EXPECT_EQ(shown(query.run(QString::fromUtf8(c.typed))), c.shown) << c.typed;
        }
        // The search read the file: the store holds no more records than before.
        EXPECT_FALSE(store()->isLoaded(EntitySearchIndex::EntityIndex));
    }

    EntityTask *renamed = nullptr;
    EntityTask *gone = nullptr;
    EntityTask *kept = nullptr;
    QString renamedId, goneId, keptId;
};

TEST_P(SearchPreparedTest, ChangesSavedBeforeTheTextsAreFinishedAreFound)
{
    // Saved before the prepared texts are finished on this thread.
    change();
    expectCases();
}

TEST_P(SearchPreparedTest, ChangesSavedAfterTheTextsAreReadyAreFound)
{
    // Finished (waiting for the file's reader) before the changes.
    ASSERT_NE(SearchCache::of(store()), nullptr);
    QCoreApplication::processEvents();
    change();
    expectCases();
}

// A keystroke that waits for the prepared texts (as one in a store of few
// records does) finds exactly what it finds once they are done and what
// texts built from the store's records find: the same records in the same
// order, among them records made, renamed and deleted between the open and
// the end of the read, contacts shown in the name order and records with
// several rows. (Answers given before the read ends: SearchWhileReadingTest.)
TEST_P(SearchPreparedTest, AKeystrokeBeforeTheReadEndsFindsWhatOneAfterItFinds)
{
    for (int i = 0; i < 300; ++i) {
        task(QStringLiteral("Report %1 on résumé").arg(i % 37), i % 3 ? QStringLiteral("details %1").arg(i) : QString());
        if (i % 10 == 0) {
            contact(QStringLiteral("Ann%1").arg(i), QStringLiteral("Réport"));
            titled<EntityProject>(QStringLiteral("Project report %1").arg(i));
            titled<EntityCompany>(QStringLiteral("Reports Inc %1").arg(i));
            titled<EntityNote>(QStringLiteral("note %1 re"));
        }
    }
    save();
    restart();
    // Between the open and the end of the read: a new task, a rename, a deletion.
    task(QStringLiteral("report made after the open"));
    store()->recordForIdentifier<EntityTask>(renamedId)->setTitle(QStringLiteral("Report renamed"));
    store()->deleteRecord(store()->recordForIdentifier(goneId));
    save();
    const QString typed[] = {QStringLiteral("r"),      QStringLiteral("re"),      QStringLiteral("report"),
                             QStringLiteral("RÉSUMÉ"), QStringLiteral("ann1"),    QStringLiteral("details 1"),
                             QStringLiteral("inc 2"),  QStringLiteral("nothing"), QStringLiteral("e")};
    std::vector<QStringList> before;
    for (const QString &text : typed)
        before.push_back(shown(SearchQuery().run(text)));
    QCoreApplication::processEvents();
    for (size_t k = 0; k < std::size(typed); ++k)
        EXPECT_EQ(shown(SearchQuery().run(typed[k])), before[k]) << qPrintable(typed[k]);
    // Texts made from the records (the rows read into the store).
    SearchCache::clear();
    ASSERT_FALSE(DBWorker::searchEntityWithString(QStringLiteral("report")).empty());
    ASSERT_TRUE(store()->isLoaded(EntitySearchIndex::EntityIndex));
    for (size_t k = 0; k < std::size(typed); ++k)
        EXPECT_EQ(shown(SearchQuery().run(typed[k])), before[k]) << qPrintable(typed[k]);
    EXPECT_TRUE(before[2].contains(QStringLiteral("report made after the open")));
    EXPECT_TRUE(before[2].contains(QStringLiteral("Report renamed")));
    EXPECT_FALSE(before[0].contains(QStringLiteral("Gone soon")));
}

INSTANTIATE_TEST_SUITE_P(BothStores, SearchPreparedTest,
                         ::testing::Values(StoreStacks::User, StoreStacks::Sample),
                         [](const auto &info) { return info.param == StoreStacks::User ? "User" : "Sample"; });
