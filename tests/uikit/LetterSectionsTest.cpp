#include "uikit/views/LetterSections.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace
{
// The titles in list order, each section's title in brackets before its own.
QStringList shown(const std::vector<QString> &titles)
{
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
    EXPECT_EQ(LetterSections::sectionOf(" lead"), "#");
    EXPECT_FALSE(LetterSections::beginsWithLetter(""));
}
