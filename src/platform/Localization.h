#pragma once

#include <QString>

// The main localisation table: English text is the key, a missing
// translation shows the key itself. Per-language string tables (such as the
// repeat-rule texts) load from resources ":/l10n/<language>/<table>.json",
// a flat JSON object of key -> text.
class Localization {
public:
    static QString localized(const QString &key);
    // Looks key up in table for language; the key comes back when the
    // language folder, the table or the key is missing.
    static QString tableText(const QString &table, const QString &key, const QString &language);
    static bool hasTable(const QString &table, const QString &language);
    // Languages the user prefers, most preferred first (from QLocale).
    static QStringList preferredLanguages();
    // Overrides the preferred languages (tests and the settings of a run).
    static void setPreferredLanguages(const QStringList &languages);
};

// Shorthand used all over the code for the main table.
inline QString QMLocalized(const char *key) { return Localization::localized(QString::fromUtf8(key)); }
