/*
 * Classifies and filters letters by two different measures, plain ASCII or full Unicode, and looks
 * up picker texts by language preference.
 */
#include "uikit/style/QMString.h"

#include "platform/Localization.h"

#include <QStringList>

static bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

bool QMString::symbolIsLetter(const QString &text) { return text.size() == 1 && isAsciiLetter(text.front()); }

QString QMString::getAllLetter(const QString &text)
{
    QString letters;
    for (QChar c : text) {
        if (isAsciiLetter(c))
            letters.append(c);
    }
    return letters;
}

bool QMString::isStartFromLetter(const QString &text)
{
    if (text.isEmpty())
        return false;
    // Letters outside the basic plane come as a surrogate pair.
    const char32_t first = text.size() > 1 && text.front().isHighSurrogate()
                               ? QChar::surrogateToUcs4(text.at(0), text.at(1))
                               : char32_t(text.front().unicode());
    // Works on the whole code point: the pair D801 DC00 joins to U+10400, a letter, while a high
    // surrogate standing alone is none and gives false.
    return QChar::isLetter(first);
}

QString QMString::localizedPicker(const QString &key)
{
    static const QString table = QStringLiteral("RecurrencePicker");
    for (const QString &language : Localization::preferredLanguages()) {
        // The first preferred language that has the table decides; later languages are not tried,
        // even if the key is absent from this one.
        if (Localization::hasTable(table, language))
            return Localization::tableText(table, key, language);
    }
    return key;
}
