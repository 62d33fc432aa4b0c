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

INSTANTIATE_TEST_SUITE_P(BothStores, SearchPreparedTest,
                         ::testing::Values(StoreStacks::User, StoreStacks::Sample),
                         [](const auto &info) { return info.param == StoreStacks::User ? "User" : "Sample"; });
