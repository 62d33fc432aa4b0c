/*
 * Runs search queries against saved records and checks the groups, their order and height, and
 * that answers follow later changes. Records are made with the fixture's helpers and saved, then a
 * query is run and its groups are flattened into a list of headers and titles for comparison.
 * Later tests reopen or switch the store, or clear the cache, to compare answers from differently
 * made caches. The last fixture lowers a threshold so that a small group catches up beside the
 * window's thread as a large one would.
 */
#include "SearchFixture.h"

#include "notes_search/SearchQuery.h"

#include <QTest>

class SearchQueryTest : public SearchFixture
{
protected:
    // Reuses the fixture's one query, so successive calls act like typing on in the same field.
    // Tests that must not carry anything over make a SearchQuery of their own.
    QStringList find(const QString &text) { return shown(query.run(text)); }
    SearchQuery query;
};

TEST_F(SearchQueryTest, MatchesOneRowIgnoringCaseAndMarksWithTheTextAsTyped)
{
    contact(QStringLiteral("Émile"));
    auto *bob = contact(QStringLiteral("Bob"));
    auto *phone = store()->create<EntityPhone>();
    phone->setNumber(QStringLiteral("+1 (555) 123"));
    bob->addPhoneObject(phone);
    // Title and details match separately: "john" finds this task, but "john smith" does not, since
    // no single text holds both words.
    task(QStringLiteral("John"), QStringLiteral("Smith"));
    task(QStringLiteral("Report"));
    task(QStringLiteral("Report draft"));
    save();

    // Spaces and punctuation count as typed: "report " finds only "Report draft", where a space
    // follows the word, and " report" finds nothing. Bob is found by his phone number but shown by
    // his name. An empty text finds nothing.
    const struct {
        const char *text;
        QStringList found;
    } cases[] = {
        {"EMILE", {"CONTACT", "Émile"}},
        {"émile", {"CONTACT", "Émile"}},
        {"emi", {"CONTACT", "Émile"}},
        {"555", {"CONTACT", "Bob"}},
        {"(555) 1", {"CONTACT", "Bob"}},
        {"report", {"TASK", "Report", "Report draft"}},
        {"report ", {"TASK", "Report draft"}},
        {" report", {}},
        {"john", {"TASK", "John"}},
        {"john smith", {}},
        {"zzqx", {}},
        {"", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(find(QString::fromUtf8(c.text)), c.found) << c.text;
}

TEST_F(SearchQueryTest, GroupsComeInKindOrderEachRecordOnceSortedIgnoringCase)
{
    // Anna matches by her name and also by the phone number added below, yet must be listed once.
    // The same holds for the note, which matches in title and detail.
    auto *anna = contact(QStringLiteral("Anna"), QStringLiteral("Berg"));
    auto *phone = store()->create<EntityPhone>();
    phone->setNumber(QStringLiteral("Anna's mobile"));
    anna->addPhoneObject(phone);
    auto *note = titled<EntityNote>(QStringLiteral("Anna's birthday"));
    note->setDetail(QStringLiteral("Ask Anna"));
    anna->addNoteObject(note);
    titled<EntityNote>(QStringLiteral("anna and the apple"));
    titled<EntityCompany>(QStringLiteral("Banana Anna Ltd"));
    titled<EntityProject>(QStringLiteral("Annals"));
    task(QStringLiteral("Banana for Anna"));
    task(QStringLiteral("apple for anna"));
    save();

    // The groups come as task, project, contact, company and note, whatever the order of creation.
    // Within a group case is ignored: "apple for anna" precedes "Banana for Anna", although a
    // plain character comparison would put the capital B first.
    EXPECT_EQ(
        find(QStringLiteral("anna")),
        (QStringList{"TASK", "apple for anna", "Banana for Anna", "PROJECT", "Annals", "CONTACT", "Anna Berg",
                     "COMPANY", "Banana Anna Ltd", "NOTE", "anna and the apple", "Anna's birthday"}));
}

TEST_F(SearchQueryTest, HeightIsTheGroupsRowsWithinItsLimits)
{
    titled<EntityProject>(QStringLiteral("Garden"));
    titled<EntityNote>(QStringLiteral("Garden plan"));
    titled<EntityNote>(QStringLiteral("Garden tools"));
    for (int i = 0; i < 20; ++i)
        task(QStringLiteral("Errand %1").arg(i));
    save();

    const auto garden = query.run(QStringLiteral("garden"));
    EXPECT_EQ(shown(garden), (QStringList{"PROJECT", "Garden", "NOTE", "Garden plan", "Garden tools"}));
    // Two headers and three records: 27 + 40 + 27 + 80 = 174.
    EXPECT_EQ(SearchQuery::height(garden), 27 + 40 + 27 + 80);
    // One header and twenty records would need 27 + 800 = 827, so the upper limit of 466 applies.
    EXPECT_EQ(SearchQuery::height(query.run(QStringLiteral("errand"))), 466);
    // Without a match the height is the lower limit of 40, the same as for an empty list of
    // groups.
    EXPECT_EQ(SearchQuery::height(query.run(QStringLiteral("nothing like it"))), 40);
    EXPECT_EQ(SearchQuery::height({}), 40);
}

TEST_F(SearchQueryTest, TasksOfUnchosenCalendarsAreLeftOutOutsideTheSample)
{
    // Only this calendar counts as chosen. A task without a calendar identifier is still shown,
    // while one with another identifier is left out.
    StoreHooks::chosenCalendarIdentifiers = [] { return QStringList{"chosen"}; };
    task(QStringLiteral("Trip local"));
    task(QStringLiteral("Trip chosen"))->setTypeCalendarID(QStringLiteral("chosen"));
    task(QStringLiteral("Trip other"))->setTypeCalendarID(QStringLiteral("other"));
    save();
    EXPECT_EQ(find(QStringLiteral("trip")), (QStringList{"TASK", "Trip chosen", "Trip local"}));

    // The hook stays set, so the task of the other calendar shows up below because of the store
    // and not because of a changed choice. Records made from here on belong to the sample store.
    StoreStacks::switchTo(StoreStacks::Sample);
    task(QStringLiteral("Trip local"));
    task(QStringLiteral("Trip other"))->setTypeCalendarID(QStringLiteral("other"));
    save();
    EXPECT_EQ(find(QStringLiteral("trip")), (QStringList{"TASK", "Trip local", "Trip other"}))
        << "the sample store shows every task, and only its own";
}

TEST_F(SearchQueryTest, FollowsEverySaveWhileTypingOn)
{
    auto *a = task(QStringLiteral("Smith report"));
    auto *b = task(QStringLiteral("Smithy"));
    save();
    EXPECT_EQ(find(QStringLiteral("smi")), (QStringList{"TASK", "Smith report", "Smithy"}));

    // Saved between two keystrokes: a new record, a rename, a deletion.
    task(QStringLiteral("Smithson"));
    // The answer to "smi" cannot simply be narrowed for the next key: it lacks the new Smithson
    // and still holds two records that no longer match.
    a->setTitle(QStringLiteral("Report"));
    store()->deleteRecord(b);
    save();
    EXPECT_EQ(find(QStringLiteral("smit")), (QStringList{"TASK", "Smithson"}));
    EXPECT_EQ(find(QStringLiteral("smith")), (QStringList{"TASK", "Smithson"}));

    // An unsaved deletion is not shown either.
    store()->deleteRecord(store()->all<EntityTask>()[1]);
    // With Smithy deleted, index 1 is Smithson, the only match left. The deletion is deliberately
    // not saved before the search.
    EXPECT_EQ(find(QStringLiteral("smiths")), QStringList{});
}

TEST_F(SearchQueryTest, ARenumberingThenANoteSaveFindsTheNewTitle)
{
    auto *a = task(QStringLiteral("A"));
    auto *n = titled<EntityNote>(QStringLiteral("Shopping"));
    save();
    EXPECT_EQ(find(QStringLiteral("shop")), (QStringList{"NOTE", "Shopping"}));
    // This save changes a position and no searched text. The note's rename in the following save
    // must still reach the cache, and the old title must stop matching.
    a->setPosition(4);
    save();
    n->setTitle(QStringLiteral("Groceries"));
    save();
    EXPECT_EQ(find(QStringLiteral("groc")), (QStringList{"NOTE", "Groceries"}));
    EXPECT_EQ(find(QStringLiteral("shop")), QStringList{});
}

TEST_F(SearchQueryTest, ContactsFollowTheNameOrderOfTheMoment)
{
    int order = 0;
    // The hook reads the local variable through a reference, so assigning to order changes the
    // setting without another save.
    StoreHooks::contactsDisplayOrder = [&order] { return order; };
    contact(QStringLiteral("Zoe"), QStringLiteral("Adams"));
    contact(QStringLiteral("Adam"), QStringLiteral("Young"));
    save();
    EXPECT_EQ(find(QStringLiteral("a")), (QStringList{"CONTACT", "Adam Young", "Zoe Adams"}));
    order = 1;
    // With order 1 the last name leads, both in the text shown and in the sorting: "Adams Zoe" now
    // precedes "Young Adam", where "Adam Young" came first before.
    EXPECT_EQ(find(QStringLiteral("ad")), (QStringList{"CONTACT", "Adams Zoe", "Young Adam"}));
}

TEST_F(SearchQueryTest, TheResultsHoldIdentifiersOfTheStoreSearched)
{
    auto *t = task(QStringLiteral("Invoice"));
    save();
    const auto groups = query.run(QStringLiteral("invoice"));
    // Asserted rather than expected, because the next line indexes into the groups.
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].hits[0].identifier, t->identifier());

    // Another store, another cache: nothing of the first shows.
    StoreStacks::switchTo(StoreStacks::Sample);
    EXPECT_EQ(find(QStringLiteral("invoice")), QStringList{});
    // An identifier is looked up in the current store, so one kept from the first store resolves
    // to nothing after the switch.
    EXPECT_EQ(DBWorker::getObjectFromId(groups[0].hits[0].identifier), nullptr);
}

TEST_F(SearchQueryTest, TheCacheBuiltAtOpenMatchesTheRowsWrittenSince)
{
    auto *c = contact(QStringLiteral("Émile"), QStringLiteral("Zola"));
    auto *n = titled<EntityNote>(QStringLiteral("Germinal"));
    // The link makes the contact match too: "germ" stands only in the note's title, yet Émile Zola
    // is listed as well.
    n->setContact(c);
    save();
    const QStringList live = find(QStringLiteral("germ"));
    // Reopens the store, so the fresh query is answered from rows read back from the file and not
    // from the texts kept since the save.
    restart();
    SearchQuery fresh;
    EXPECT_EQ(shown(fresh.run(QStringLiteral("germ"))), live);
    // Pins the content as well, since two empty answers would also be equal.
    EXPECT_EQ(live, (QStringList{"CONTACT", "Émile Zola", "NOTE", "Germinal"}));
}

// A text is searched whole: after a NUL, after a mebibyte, in the cache
// kept since the save and in the one read from the file at the next open.
TEST_F(SearchQueryTest, EveryPartOfATextIsFound)
{
    // The NUL is joined on as a QChar, so the string keeps its full length; anything that treated
    // it as a C string would stop after "Nul".
    const QString nul = QStringLiteral("Nul") + QChar(0) + QStringLiteral("Task");
    task(nul);
    // 1 << 20 is 1,048,576 characters, so the words to be found begin only after all of them.
    QString huge(1 << 20, QChar(u'x'));
    huge += QStringLiteral(" Tail end");
    titled<EntityNote>(QStringLiteral("Long"))->setDetail(huge);
    contact(QStringLiteral("Ann") + QChar(0) + QStringLiteral("Marie"));
    save();

    const struct {
        QString text;
        QStringList found;
    } cases[] = {
        {QStringLiteral("Task"), {"TASK", nul}},
        {QStringLiteral("nul"), {"TASK", nul}},
        {QStringLiteral("l") + QChar(0) + QStringLiteral("t"), {"TASK", nul}},
        {QStringLiteral("tail end"), {"NOTE", "Long"}},
        {QStringLiteral("marie"), {"CONTACT", QStringLiteral("Ann") + QChar(0) + QStringLiteral("Marie")}},
    };
    // The first round searches the cache of the running session; the restart at its end makes the
    // second round search what was read from the file.
    for (int launch = 0; launch < 2; ++launch) {
        for (const auto &c : cases)
            EXPECT_EQ(shown(SearchQuery().run(c.text)), c.found)
                << qPrintable(c.text) << ", launch " << launch;
        restart();
    }
}

// Rows written to the file only (a large import) are handed to the cache
// whole as well.
TEST_F(SearchQueryTest, RowsWrittenToTheFileOnlyAreFoundWhole)
{
    task(QStringLiteral("Before"));
    save();
    (void)find(QStringLiteral("before")); // the cache is built
    // Finishes the cache before the import, so that the rows written next have to be added to a
    // cache that is already complete.
    SearchCache::of(store())->finish();
    const QString nul = QStringLiteral("Nul") + QChar(0) + QStringLiteral("Task");
    {
        // The mode lasts as long as this object, hence the block around it. The assertion that
        // follows makes sure the store really takes rows without records; otherwise the searches
        // could succeed by the ordinary way.
        const ObjectStore::RowsWithoutRecords bare(store(), EntitySearchIndex::EntityIndex);
        ASSERT_TRUE(store()->takesRowsWithoutRecords(EntitySearchIndex::EntityIndex));
        task(nul, QStringLiteral("x").repeated(1 << 20) + QStringLiteral(" Tail end"));
        save();
        for (const char *text : {"Task", "nul", "tail end"})
            EXPECT_EQ(shown(SearchQuery().run(QString::fromLatin1(text))), (QStringList{"TASK", nul}))
                << text;
    }
    // Outside the block the store is back in its ordinary mode. After the restart the same texts
    // must be found from the file alone.
    save();
    restart();
    for (const char *text : {"Task", "nul", "tail end"})
        EXPECT_EQ(shown(SearchQuery().run(QString::fromLatin1(text))), (QStringList{"TASK", nul})) << text;
}

// A large group (a calendar sync's tasks at a hundred thousand) merges its
// changes in beside the window's thread: meanwhile a search answers from
// the texts as they were and says so, changes keep coming, and once caught
// up the answer is what a cache made afresh gives.
class SearchCatchUpTest : public SearchQueryTest
{
protected:
    void SetUp() override
    {
        SearchQueryTest::SetUp();
        // With the threshold at 1, the thirty tasks of the test are enough to be merged beside the
        // window's thread.
        SearchCache::setCatchUpBeside(1);
    }
    void TearDown() override
    {
        // The threshold is a static setting that would otherwise stay in force for the tests that
        // follow.
        SearchCache::setCatchUpBeside(SearchCache::DefaultCatchUpBeside);
        SearchQueryTest::TearDown();
    }
    // Searches again whenever the cache has caught up, until an answer is whole.
    QStringList findWhole(const QString &text)
    {
        // Each round searches, and if the answer was partial it waits for the cache to report
        // ready before trying again. The limit of 100 rounds turns an endless catch-up into a
        // failure.
        for (int tries = 0; tries < 100; ++tries) {
            const QStringList found = find(text);
            if (!query.partial())
                return found;
            bool told = false;
            QObject context;
            // The callback writes to a local variable, so the wait has to end within this round;
            // context is destroyed before told when the round is over.
            SearchCache::of(store())->whenReady(&context, [&] { told = true; });
            EXPECT_TRUE(QTest::qWaitFor([&] { return told; }));
        }
        ADD_FAILURE() << "never caught up";
        return {};
    }
};

TEST_F(SearchCatchUpTest, AnswersFromWhatIsCaughtUpThenFromEveryChange)
{
    std::vector<EntityTask *> tasks;
    // The padding makes index and title agree, so tasks[13] is "Errand 13", and "errand 1" matches
    // exactly the ten titles from 10 to 19.
    for (int i = 0; i < 30; ++i)
        tasks.push_back(task(QStringLiteral("Errand %1").arg(i, 2, 10, QLatin1Char('0'))));
    save();
    const QStringList before = find(QStringLiteral("errand 1"));
    ASSERT_EQ(before.size(), 11); // the header and ten errands
    EXPECT_FALSE(query.partial()) << "a new cache is read whole";

    // The changes of a save: a new task, renames, a deletion.
    task(QStringLiteral("Errand 1 new"));
    tasks[11]->setTitle(QStringLiteral("Chore"));
    tasks[12]->setTitle(QStringLiteral("Errand 1")); // shorter: it would fit where it was
    store()->deleteRecord(tasks[13]);
    save();
    // The partial answer still lists tasks 11 and 12 under their old titles and lacks the new one;
    // only the deleted 13 is already missing.
    QStringList caughtUp = before;
    caughtUp.removeAll(QStringLiteral("Errand 13"));
    EXPECT_EQ(find(QStringLiteral("errand 1")), caughtUp) << "the texts as they were, less the deleted";
    EXPECT_TRUE(query.partial());

    // More while they are merged in: followed by the next catch-up.
    tasks[14]->setTitle(QStringLiteral("Err"));
    // "Err" is still found by "err" but no longer by "errand 1", whereas task 2 now matches
    // "errand 1" for the first time.
    tasks[2]->setTitle(QStringLiteral("Errand 1 late"));
    task(QStringLiteral("Errand 1 later"));
    store()->deleteRecord(tasks[15]);
    save();

    for (const QString &text : {QStringLiteral("errand 1"), QStringLiteral("err"), QStringLiteral("chore")}) {
        const QStringList whole = findWhole(text);
        // Dropping the cache forces the fresh query to build a new one, which gives the answer to
        // compare with.
        SearchCache::clear();
        SearchQuery fresh;
        EXPECT_EQ(whole, shown(fresh.run(text))) << text.toStdString();
        EXPECT_FALSE(fresh.partial());
    }
    // Of the titles 10 to 19, 11, 12 and 14 were renamed and 13 and 15 deleted. Task 12 comes back
    // as "Errand 1", joined by task 2 and the two new tasks.
    EXPECT_EQ(findWhole(QStringLiteral("errand 1")),
              (QStringList{"TASK", "Errand 1", "Errand 1 late", "Errand 1 later", "Errand 1 new", "Errand 10",
                           "Errand 16", "Errand 17", "Errand 18", "Errand 19"}));
}
