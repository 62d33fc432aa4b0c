#include "uikit/views/LetterSections.h"

#include <QCollator>
#include <algorithm>

bool LetterSections::beginsWithLetter(const QString &title)
{
    return !title.isEmpty() && title.at(0).isLetter();
}

QString LetterSections::sectionOf(const QString &title)
{
    return beginsWithLetter(title) ? QString(title.at(0)).toUpper() : QStringLiteral("#");
}

namespace
{
// Lists longer than this are sorted by collation keys.
constexpr size_t kKeyedSort = 2000;
} // namespace

std::vector<int> LetterSections::order(const std::vector<QString> &titles)
{
    std::vector<int> out(titles.size());
    for (size_t i = 0; i < titles.size(); ++i)
        out[i] = int(i);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    if (titles.size() > kKeyedSort) {
        // A long list (a large address book): each title's collation key is
        // made once and compared as bytes, far faster than collating a pair
        // of titles anew at each of the sort's n log n comparisons.
        std::vector<QCollatorSortKey> keys;
        keys.reserve(titles.size());
        std::vector<char> letter(titles.size());
        for (size_t i = 0; i < titles.size(); ++i) {
            keys.push_back(collator.sortKey(titles[i]));
            letter[i] = beginsWithLetter(titles[i]);
        }
        std::stable_sort(out.begin(), out.end(), [&](int a, int b) {
            if (letter[size_t(a)] != letter[size_t(b)])
                return letter[size_t(a)] > letter[size_t(b)];
            return keys[size_t(a)].compare(keys[size_t(b)]) < 0;
        });
        return out;
    }
    std::stable_sort(out.begin(), out.end(), [&](int a, int b) {
        const QString &ta = titles[size_t(a)];
        const QString &tb = titles[size_t(b)];
        const bool la = beginsWithLetter(ta), lb = beginsWithLetter(tb);
        if (la != lb)
            return la;
        return collator.compare(ta, tb) < 0;
    });
    return out;
}

std::vector<LetterSections::Section> LetterSections::sectionsOfKeys(const std::vector<QString> &sectionKeys)
{
    std::vector<Section> out;
    for (size_t i = 0; i < sectionKeys.size(); ++i) {
        if (out.empty() || out.back().title != sectionKeys[i])
            out.push_back({sectionKeys[i], int(i), 0});
        ++out.back().count;
    }
    return out;
}

std::vector<LetterSections::Section> LetterSections::sections(const std::vector<QString> &titlesInOrder)
{
    std::vector<QString> keys;
    keys.reserve(titlesInOrder.size());
    for (const QString &title : titlesInOrder)
        keys.push_back(sectionOf(title));
    return sectionsOfKeys(keys);
}
