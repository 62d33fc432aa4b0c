#pragma once

#include <QString>
#include <vector>

// The letter sections of an alphabetical list (the import list, the task
// pickers, the people and company lists): titles that begin with a letter
// come first, collated without regard to case, each under its first letter
// upper-cased; every other title comes last under "#".
namespace LetterSections
{
bool beginsWithLetter(const QString &title);
// The section a title goes under: "A", "Á", ... or "#".
QString sectionOf(const QString &title);
// The list order of the titles, as indexes into them: letter titles first,
// then by collation (case-insensitive); titles that collate alike keep their
// order.
std::vector<int> order(const std::vector<QString> &titles);

struct Section {
    QString title;
    int first = 0; // the index of its first title
    int count = 0;
    bool operator==(const Section &) const = default;
};
// The sections of titles already in list order: one per run of titles of
// the same section.
std::vector<Section> sections(const std::vector<QString> &titlesInOrder);
// The same from the titles' sections (sectionOf each), when kept already.
std::vector<Section> sectionsOfKeys(const std::vector<QString> &sectionKeys);
} // namespace LetterSections
