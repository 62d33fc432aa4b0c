/*
 * Reduces text to a form in which case and accents no longer matter, and compares two texts after
 * reducing both the same way.
 */
#include "platform/objectstore/TextFold.h"

QString TextFold::fold(const QString &text)
{
    bool plain = true;
    for (QChar c : text)
        if (c.unicode() >= 0x80) {
            plain = false;
            break;
        }
    if (plain)
        return text.toCaseFolded();
    // Decomposition splits "é" into "e" and a combining accent, which the loop drops; pure ASCII
    // has no marks and skips this.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing && c.category() != QChar::Mark_SpacingCombining &&
            c.category() != QChar::Mark_Enclosing)
            out.append(c);
    return out.toCaseFolded();
}

bool TextFold::containsFolded(const QString &haystack, const QString &needle)
{
    return fold(haystack).contains(fold(needle));
}
