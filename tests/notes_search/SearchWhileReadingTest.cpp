#include "SearchFixture.h"

#include "notes_search/SearchResultsModel.h"
#include "notes_search/popover/SearchViewController.h"
#include "platform/Compositor.h"
#include "uikit/popover/Popover.h"
#include "uikit/popover/PopoverFrame.h"

#include <QLineEdit>
#include <QScopeGuard>
#include <QThread>
#include <QTest>

// A search typed while the rows of a store just opened are still being read
// answers at once from the rows read so far, in the order of the whole
// answer, and the whole answer follows once they are read. The reader is
// held after a number of slices of rows to drive this step by step.

namespace
{
// Whether every item of part comes in whole, in the same order.
bool inOrderWithin(const QStringList &part, const QStringList &whole)
{
    qsizetype at = 0;
    for (const QString &item : part) {
        while (at < whole.size() && whole[at] != item)
            ++at;
        if (at == whole.size())
            return false;
        ++at;
    }
    return true;
}

// Whether each group's records come by display text ignoring case.
bool sortedInGroups(const QStringList &shown)
{
    static const QStringList headers{"TASK", "PROJECT", "CONTACT", "COMPANY", "NOTE"};
    for (qsizetype i = 1; i < shown.size(); ++i)
        if (!headers.contains(shown[i]) && !headers.contains(shown[i - 1]) &&
            shown[i].toCaseFolded() < shown[i - 1].toCaseFolded())
            return false;
    return true;
}
} // namespace

class SearchWhileReadingTest : public SearchFixture
{
protected:
    void SetUp() override
    {
        SearchFixture::SetUp();
        StoreHooks::storeOpened = &SearchCache::prepare;
        for (int i = 0; i < 200; ++i) {
            EntityTask *t = task(i == 150 ? QStringLiteral("Late report")
                                          : QStringLiteral("Report %1 on résumé").arg(i % 37),
                                 i % 3 ? QStringLiteral("details %1").arg(i) : QString());
            if (i == 150)
                late = t;
            if (i % 10 == 0) {
                contact(QStringLiteral("Ann%1").arg(i), QStringLiteral("Réport"));
                titled<EntityProject>(QStringLiteral("Project report %1").arg(i));
                titled<EntityNote>(QStringLiteral("note %1 re").arg(i));
            }
        }
        renamed = task(QStringLiteral("Old name"));
        gone = task(QStringLiteral("Report gone soon"));
        save();
        renamedId = renamed->identifier();
        goneId = gone->identifier();
        lateTitle = late->title();
        lateIdText = late->identifier();
    }
    void TearDown() override
    {
        SearchCache::holdReader(-1, 0);
        SearchCache::releaseReader();
        SearchFixture::TearDown();
    }

    // Reopens the store with its reader held after `slices` slices of 40
    // rows, once it is there; searches then answer without waiting.
    void reopenReadingUpTo(int slices)
    {
        SearchCache::holdReader(slices, 40);
        restart();
        ASSERT_NE(store(), nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return SearchCache::slicesRead(store()) >= slices; }));
        ASSERT_EQ(SearchCache::slicesRead(store()), slices);
        SearchCache::setSearchWait(0);
    }

    // The whole answers once the reader is let go, and the same answers
    // from texts made from the store's records (the rows read into it).
    void expectWholeAfterRelease(const std::vector<QStringList> &partial)
    {
        SearchCache::releaseReader();
        ASSERT_TRUE(QTest::qWaitFor([&] { return SearchCache::of(store())->ready(); }));
        std::vector<QStringList> whole;
        for (const QString &text : typed) {
            SearchQuery query;
            whole.push_back(shown(query.run(text)));
            EXPECT_FALSE(query.partial()) << qPrintable(text);
        }
        EXPECT_FALSE(store()->isLoaded(EntitySearchIndex::EntityIndex));
        SearchCache::clear();
        ASSERT_FALSE(DBWorker::searchEntityWithString(QStringLiteral("report")).empty());
        ASSERT_TRUE(store()->isLoaded(EntitySearchIndex::EntityIndex));
        for (size_t k = 0; k < std::size(typed); ++k) {
            EXPECT_EQ(shown(SearchQuery().run(typed[k])), whole[k]) << qPrintable(typed[k]);
            EXPECT_TRUE(inOrderWithin(partial[k], whole[k])) << qPrintable(typed[k]);
            EXPECT_TRUE(sortedInGroups(partial[k])) << qPrintable(typed[k]);
        }
    }

    // Each hit of a partial answer names the record whose text it shows:
    // opening it opens that record.
    static void expectHitsNameTheirRecords(const std::vector<SearchGroup> &groups, const QString &text)
    {
        for (const SearchGroup &g : groups)
            for (const SearchHit &h : g.hits) {
                const Record *r = DBWorker::getObjectFromId(h.identifier);
                ASSERT_NE(r, nullptr) << qPrintable(text) << " " << qPrintable(h.identifier);
                EXPECT_EQ(SearchCache::displayText(r, StoreHooks::displayOrder()), h.display)
                    << qPrintable(text) << " " << qPrintable(h.identifier);
            }
    }

    const QString typed[7] = {QStringLiteral("r"),
                              QStringLiteral("report"),
                              QStringLiteral("RÉSUMÉ"),
                              QStringLiteral("ann1"),
                              QStringLiteral("details 1"),
                              QStringLiteral("nothing"),
                              QStringLiteral("renamed while")};
    EntityTask *renamed = nullptr;
    EntityTask *gone = nullptr;
    EntityTask *late = nullptr;
    QString renamedId, goneId, lateTitle, lateIdText;
};

TEST_F(SearchWhileReadingTest, AnswersFromTheRowsReadSoFarInOrderThenWhole)
{
    reopenReadingUpTo(3);
    std::vector<QStringList> partial;
    for (const QString &text : typed) {
        SearchQuery query;
        const std::vector<SearchGroup> groups = query.run(text);
        partial.push_back(shown(groups));
        EXPECT_TRUE(query.partial()) << qPrintable(text);
        expectHitsNameTheirRecords(groups, text);
    }
    // Some of the rows are read: some records are found, not all.
    EXPECT_FALSE(partial[0].isEmpty());
    EXPECT_FALSE(partial[0].contains(lateTitle));
    EXPECT_EQ(partial[5], QStringList());
    expectWholeAfterRelease(partial);
}

// Once every row is read, while the texts are stored slice by slice (the
// slices stored gone), a search finds every record, in order.
TEST_F(SearchWhileReadingTest, AnswersWholeWhileTheTextsAreStored)
{
    SearchCache::holdReader(-1, 40);
    SearchCache::holdStaging(true);
    restart();
    ASSERT_NE(store(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return SearchCache::heldWhileStaging(store()); }));
    SearchCache::setSearchWait(0);
    std::vector<QStringList> partial;
    for (const QString &text : typed) {
        SearchQuery query;
        partial.push_back(shown(query.run(text)));
        EXPECT_TRUE(query.partial()) << qPrintable(text);
    }
    EXPECT_TRUE(partial[0].contains(lateTitle));
    expectWholeAfterRelease(partial);
    for (size_t k = 0; k < std::size(typed); ++k)
        EXPECT_EQ(partial[k], shown(SearchQuery().run(typed[k]))) << qPrintable(typed[k]);
}

// Records written while the rows are read are found by their rows now: a
// new one, a renamed one (by its new title only), a deleted one not at all,
// whether the reader has read their rows yet (2 slices) or not (0).
class SearchChangedWhileReadingTest : public SearchWhileReadingTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(SearchChangedWhileReadingTest, RecordsChangedWhileReadingAreFollowed)
{
    reopenReadingUpTo(GetParam());
    task(QStringLiteral("Report made while reading"));
    store()->recordForIdentifier<EntityTask>(renamedId)->setTitle(
        QStringLiteral("Report renamed while reading"));
    store()->recordForIdentifier<EntityTask>(lateIdText)->setDetails(QStringLiteral("renamed while too"));
    store()->deleteRecord(store()->recordForIdentifier(goneId));
    save();
    std::vector<QStringList> partial;
    for (const QString &text : typed) {
        SearchQuery query;
        const std::vector<SearchGroup> groups = query.run(text);
        partial.push_back(shown(groups));
        EXPECT_TRUE(query.partial()) << qPrintable(text);
        expectHitsNameTheirRecords(groups, text);
    }
    EXPECT_TRUE(partial[1].contains(QStringLiteral("Report made while reading")));
    EXPECT_TRUE(partial[1].contains(QStringLiteral("Report renamed while reading")));
    EXPECT_FALSE(partial[1].contains(QStringLiteral("Report gone soon")));
    EXPECT_FALSE(partial[1].contains(QStringLiteral("Old name")));
    EXPECT_EQ(partial[6], (QStringList{"TASK", lateTitle, "Report renamed while reading"}));
    expectWholeAfterRelease(partial);
    EXPECT_EQ(shown(SearchQuery().run(QStringLiteral("renamed while"))),
              (QStringList{"TASK", lateTitle, "Report renamed while reading"}));
}

INSTANTIATE_TEST_SUITE_P(Slices, SearchChangedWhileReadingTest, ::testing::Values(0, 2));

// Many records written while the rows are read (a calendar pass's) are
// followed a few a step once the read is in; a search meanwhile finds every
// one of them, and whoever waits is told once all are followed, with or
// without a search.
TEST_P(SearchChangedWhileReadingTest, ManyRecordsChangedWhileReadingAreFollowedInSteps)
{
    // One run searches while the records are followed, the other waits.
    const bool searched = GetParam() == 0;
    SearchCache::setFollowSliceMs(0);
    const auto sliceBack = qScopeGuard([] { SearchCache::setFollowSliceMs(8); });
    reopenReadingUpTo(0);
    for (int i = 0; i < 100; ++i)
        task(QStringLiteral("Followed %1").arg(i));
    save();
    SearchCache *cache = SearchCache::of(store());
    ASSERT_NE(cache, nullptr);
    QObject context;
    bool told = false;
    cache->whenReady(&context, [&told] { told = true; });
    SearchCache::releaseReader();
    // A turn of the loop at a time: the read comes in, then its first step.
    for (int i = 0; i < 2000 && !cache->following() && !cache->ready(); ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    EXPECT_TRUE(cache->following());
    EXPECT_FALSE(told);
    if (searched) {
        SearchQuery query;
        const QStringList found = shown(query.run(QStringLiteral("followed")));
        EXPECT_FALSE(query.partial());
        EXPECT_EQ(found.size(), 101); // the header and every record
        EXPECT_TRUE(cache->ready());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return told; }));
    EXPECT_TRUE(cache->ready());
    EXPECT_EQ(shown(SearchQuery().run(QStringLiteral("followed"))).size(), 101);
}

// The popover shows the answer from the rows read so far and, once every
// row is read, the whole answer for the same text.
TEST_F(SearchWhileReadingTest, ThePopoverCompletesItsAnswerOnceRead)
{
    reopenReadingUpTo(2);
    SearchViewController popover;
    popover.changeFileterString(QStringLiteral("report"));
    ASSERT_TRUE(popover.partialResults());
    const int partialRows = popover.filterData()->rowCount();
    SearchCache::releaseReader();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !popover.partialResults(); }));
    QStringList rows;
    for (int row = 0; row < popover.filterData()->rowCount(); ++row)
        rows << popover.filterData()->text(row);
    EXPECT_EQ(rows, shown(SearchQuery().run(QStringLiteral("report"))));
    EXPECT_GT(rows.size(), partialRows);
    EXPECT_EQ(popover.popoverHeight(), SearchQuery::MaximumHeight);
}

// Without a compositor a window shows black until it is painted: a search
// typed while the rows are read (its answer may take a while) shows the
// popover's opaque body, empty, in its first frame, and answers after it.
TEST_F(SearchWhileReadingTest, ThePopoversFirstFrameIsItsBodyBeforeTheAnswer)
{
    Compositor::setStubbed(false);
    const auto unstub = qScopeGuard([] { Compositor::setStubbed(std::nullopt); });
    reopenReadingUpTo(2);
    QWidget window;
    auto *field = new QLineEdit(&window);
    field->setGeometry(100, 20, 220, 24);
    window.setGeometry(200, 200, 500, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    SearchViewController results;
    Popover *popover = results.popover();
    // As the search field does at the first key typed.
    results.showPopover(field);
    results.changeFileterString(QStringLiteral("report"));
    EXPECT_EQ(results.filterData()->rowCount(), 0) << "the answer waits for the first frame";
    // What that frame shows: the body, opaque, no pixel of it black.
    EXPECT_TRUE(popover->frame()->isOpaque());
    const QImage frame = popover->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QRegion shape = popover->mask();
    ASSERT_FALSE(shape.isEmpty());
    int black = 0, inside = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            if (!shape.contains(QPoint(x, y)))
                continue;
            ++inside;
            const QRgb px = frame.pixel(x, y);
            if (qAlpha(px) < 255 || qGray(px) < 60)
                ++black;
        }
    EXPECT_GE(inside, field->width() * SearchQuery::MinimumHeight);
    EXPECT_EQ(black, 0);

    // Then the answer from the rows read so far, and the whole one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return results.filterData()->rowCount() > 0; }));
    EXPECT_TRUE(results.partialResults());
    SearchCache::releaseReader();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !results.partialResults(); }));
    EXPECT_GT(results.filterData()->rowCount(), 0);
}
