#pragma once

#include <QString>

// Case- and diacritic-insensitive text tests: fold case and strip combining
// marks ("Résumé" -> "resume").
class TextFold
{
public:
    static QString fold(const QString &text);
    // needle is matched as a substring of haystack, both folded.
    static bool containsFolded(const QString &haystack, const QString &needle);
};
