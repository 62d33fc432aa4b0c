#pragma once

#include <QString>

// Small text helpers of the contacts import, the group windows and the
// repeat picker.
class QMString {
public:
    // Whether text is one ASCII letter (a-z, A-Z).
    static bool symbolIsLetter(const QString &text);
    // The ASCII letters of text, in order; everything else dropped.
    static QString getAllLetter(const QString &text);
    // Whether the first character is a letter of any script.
    static bool isStartFromLetter(const QString &text);
    // The key looked up in the repeat picker's table ("RecurrencePicker") of
    // the user's language; a missing key comes back unchanged.
    static QString localizedPicker(const QString &key);
};
