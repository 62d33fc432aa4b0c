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
    // Languages the user prefers, most preferred first: the system's
    // (LANGUAGE, LC_ALL, LC_MESSAGES, LANG, as QLocale reads them), else
    // those of the formats' locale when the system names none ("C").
    static QStringList preferredLanguages();
    // Overrides the preferred languages (tests and the settings of a run).
    static void setPreferredLanguages(const QStringList &languages);
    // The localisations the app has.
    static const QStringList &appLocalizations();
    // The app's first preferred localisation for languages, most preferred
    // first: the first one the app has, or one of its broader forms
    // ("fr-FR" -> "fr", "zh-Hant-TW" -> "zh-Hant"); a Chinese region stands
    // for its script ("zh-CN", "zh-SG" -> "zh-Hans"; "zh-TW", "zh-HK",
    // "zh-MO" -> "zh-Hant"); "en" when none.
    static QString preferredLocalization(const QStringList &languages);
    // The same for the user's languages: what every behaviour tied to the
    // app's localisation asks (the contact name order, the user guide).
    static QString preferredLocalization();
};

// Shorthand used all over the code for the main table.
inline QString QMLocalized(const char *key) { return Localization::localized(QString::fromUtf8(key)); }
