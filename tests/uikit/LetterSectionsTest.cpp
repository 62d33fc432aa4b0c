/*
 * Checks that titles beginning with a letter sort before the others and that a sorted list splits
 * into runs under header letters. A helper chains the two steps: order gives a permutation of
 * indices, the titles are put in that order, and sections cuts the result into runs, each a title,
 * a first index and a count. A table covers mixed lists, and a long list is checked against a
 * plain pairwise sort.
 */
#include "uikit/views/LetterSections.h"

#include <QCollator>
#include <QStringList>
#include <gtest/gtest.h>

namespace
{
// The titles in list order, each section's title in brackets before its own.
QStringList shown(const std::vector<QString> &titles)
{
    // Sections are runs of neighbours, so the titles must be sorted before they are cut; order
    // returns indices into titles, not the titles themselves.
    std::vector<QString> sorted;
    for (int i : LetterSections::order(titles))
        sorted.push_back(titles[size_t(i)]);
    QStringList out;
    for (const LetterSections::Section &s : LetterSections::sections(sorted)) {
        out << "[" + s.title + "]";
        for (int i = s.first; i < s.first + s.count; ++i)
            out << sorted[size_t(i)];
    }
    return out;
}
} // namespace

TEST(LetterSections, LettersFirstUnderTheirUpperCaseThenHashLast)
{
    struct Case {
        const char *name;
        std::vector<QString> titles;
        QStringList expected;
    };
    const Case cases[] = {
        {"empty", {}, {}},
        {"only others", {"7 days", "", "#tag"}, {"[#]", "", "#tag", "7 days"}},
        {"case does not split a letter",
         {"banner", "Banana", "apple", "Avocado"},
         {"[A]", "apple", "Avocado", "[B]", "Banana", "banner"}},
        // An accented letter collates beside its base letter but keeps its own
        // header, as the task picker and the contacts import always showed it.
        {"accents",
         {"avocado", "ábaco", "Éclair", "eagle"},
         {"[Á]", "ábaco", "[A]", "avocado", "[E]", "eagle", "[É]", "Éclair"}},
        {"digits and signs after every letter",
         {"3 Musketeers", "zebra", "(draft)", "Ölfeld"},
         {"[Ö]", "Ölfeld", "[Z]", "zebra", "[#]", "(draft)", "3 Musketeers"}},
        {"a single title", {"x-ray"}, {"[X]", "x-ray"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shown(c.titles), c.expected) << c.name;
}

TEST(LetterSections, EqualTitlesKeepTheirOrder)
{
    // Compared without case these four are equal, so the sort has to be stable: a swap would show
    // in the indices 0 to 3.
    const std::vector<QString> titles{"anna", "Anna", "anna", "ANNA"};
    EXPECT_EQ(LetterSections::order(titles), (std::vector<int>{0, 1, 2, 3}));
}

TEST(LetterSections, SectionsAreRunsOfOneSection)
{
    using S = LetterSections::Section;
    EXPECT_EQ(LetterSections::sections({"Ant", "ape", "Bee", "9"}),
              (std::vector<S>{{"A", 0, 2}, {"B", 2, 1}, {"#", 3, 1}}));
    EXPECT_EQ(LetterSections::sectionsOfKeys({"A", "A", "#"}), (std::vector<S>{{"A", 0, 2}, {"#", 2, 1}}));
    EXPECT_TRUE(LetterSections::sections({}).empty());
    EXPECT_EQ(LetterSections::sectionOf("ñandú"), "Ñ");
    // A leading space is not skipped, so the title falls under # although a letter follows.
    EXPECT_EQ(LetterSections::sectionOf(" lead"), "#");
    EXPECT_FALSE(LetterSections::beginsWithLetter(""));
}

// A long list is sorted by collation keys: the same order as comparing the
// titles pair by pair, equal titles in their order.
TEST(LetterSections, ALongListSortsAsPairsOfTitlesCompare)
{
    const QStringList words{"banner", "Banana",       "apple",   "Avocado", "ábaco",  "Éclair",
                            "eagle",  "3 Musketeers", "zebra",   "(draft)", "Ölfeld", "anna",
                            "ANNA",   "Straße",       "strasse", ""};
    std::vector<QString> titles;
    // The 16 words, bare at each seventh index and with a digit 0 to 4 elsewhere, repeat with a
    // period of 560 (the least common multiple of 16, 7 and 5). So 3000 titles hold at least five
    // copies of each combination, enough to test the order of equal titles.
    for (int i = 0; i < 3000; ++i)
        titles.push_back(words[i % words.size()] + (i % 7 == 0 ? QString() : QString::number(i % 5)));
    std::vector<int> expected(titles.size());
    for (size_t i = 0; i < titles.size(); ++i)
        expected[i] = int(i);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // A stable sort from the identity leaves ties in index order, as order must.
    std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
        const bool la = LetterSections::beginsWithLetter(titles[size_t(a)]);
        const bool lb = LetterSections::beginsWithLetter(titles[size_t(b)]);
        if (la != lb)
            return la;
        return collator.compare(titles[size_t(a)], titles[size_t(b)]) < 0;
    });
    EXPECT_EQ(LetterSections::order(titles), expected);
}
