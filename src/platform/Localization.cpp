/*
 * Finds the text to show for a key and chooses the localisation the app runs in. The main table
 * goes through Qt's translators and falls back to English; the other tables are read from JSON
 * resources on first use and kept for the life of the process. Separately, the user's language
 * list, or the override set in its place, is matched against the app's localisations to give one
 * tag. The text lookups do not consult that choice: tableText() and hasTable() take the language
 * from their caller.
 */
#include "platform/Localization.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace
{
using Table = QHash<QString, QString>;

// A file that cannot be opened or does not parse gives an empty table, and values other than
// strings are dropped, so lookups there fall back to the key.
Table loadTable(const QString &table, const QString &language)
{
    Table result;
    QFile file(QStringLiteral(":/l10n/%1/%2.json").arg(language, table));
    if (!file.open(QIODevice::ReadOnly))
        return result;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = object.begin(); it != object.end(); ++it)
        if (it.value().isString())
            result.insert(it.key(), it.value().toString());
    return result;
}

// A miss is cached as well: a language without the file is probed once, then answered from an
// empty table. The pointer is into the cache, where a later insert may move the values, so use it
// before asking for another table.
const Table *cachedTable(const QString &table, const QString &language, bool *exists)
{
    static QHash<QString, Table> cache;
    static QHash<QString, bool> present;
    const QString id = language + QLatin1Char('/') + table;
    if (!present.contains(id)) {
        QFile probe(QStringLiteral(":/l10n/%1/%2.json").arg(language, table));
        present.insert(id, probe.exists());
        cache.insert(id, loadTable(table, language));
    }
    if (exists)
        *exists = present.value(id);
    return &cache[id];
}

// The English text of a key that is not written in English itself, or no
// longer says what the program does (the sync period: the window reaches one
// month back); other keys are their own text.
QString englishText(const QString &key)
{
    static const QHash<QString, QString> english{
        {QStringLiteral("NewProject"), QStringLiteral("New Project")},
        // The seeded category's title, a key kept apart from the home types.
        {QStringLiteral("HomeCategory"), QStringLiteral("Home")},
        {QStringLiteral("Quillmate will sync tasks in the period 3 months to ''Today'' and 3 months after "
                        "''Today''."),
         QStringLiteral("Quillmate will sync tasks in the period from one month before ''Today'' to 3 months "
                        "after ''Today''.")},
        {QStringLiteral("Quillmate will sync tasks in the period 6 months to ''Today'' and 6 months after "
                        "''Today''."),
         QStringLiteral("Quillmate will sync tasks in the period from one month before ''Today'' to 6 months "
                        "after ''Today''.")},
        {QStringLiteral("Quillmate will sync tasks in the period 12 months to ''Today'' and 12 months after "
                        "''Today''."),
         QStringLiteral("Quillmate will sync tasks in the period from one month before ''Today'' to 12 months "
                        "after ''Today''.")},
    };
    return english.value(key, key);
}

QStringList &languageOverride()
{
    static QStringList languages;
    return languages;
}
} // namespace

QString Localization::localized(const QString &key)
{
    const QByteArray utf8 = key.toUtf8();
    // translate() hands back its source text when no translator has it, so an equal result counts
    // as untranslated: "NewProject" then becomes "New Project".
    const QString text = QCoreApplication::translate("Quillmate", utf8.constData());
    // No translation: the key shows, in English.
    return text == key ? englishText(key) : text;
}

// The language must be spelled as its resource folder: "fr-CA" does not fall back to "fr" here.
QString Localization::tableText(const QString &table, const QString &key, const QString &language)
{
    const Table *t = cachedTable(table, language, nullptr);
    const auto it = t->constFind(key);
    return it == t->constEnd() ? key : it.value();
}

// True if the file exists, even when it holds no usable text; asking also loads the table.
bool Localization::hasTable(const QString &table, const QString &language)
{
    bool exists = false;
    cachedTable(table, language, &exists);
    return exists;
}

QStringList Localization::preferredLanguages()
{
    if (!languageOverride().isEmpty())
        return languageOverride();
    // The system's own: the formats' locale may have been set apart from it.
    QStringList languages = QLocale::system().uiLanguages();
    languages.removeIf([](const QString &language) {
        return language == QLatin1String("C") || language == QLatin1String("POSIX");
    });
    if (languages.isEmpty())
        languages = QLocale().uiLanguages();
    if (languages.isEmpty())
        languages << QStringLiteral("en");
    return languages;
}

const QStringList &Localization::appLocalizations()
{
    static const QStringList list{"en", "de", "es",    "fr", "fr-CA", "it", "ja",      "ko",     "ms",
                                  "nb", "nl", "pt-PT", "ru", "sv",    "uk", "zh-Hans", "zh-Hant"};
    return list;
}

QString Localization::preferredLocalization(const QStringList &languages)
{
    // An earlier language wins even by a broader form: "fr-BE", "de" gives "fr". With "pt-BR",
    // "fr-FR" the first is cut to "pt", which the app lacks, so the second gives "fr".
    for (const QString &language : languages) {
        QString tag = language;
        tag.replace(QLatin1Char('_'), QLatin1Char('-'));
        // A Chinese region without its script: the script it writes.
        const QStringList parts = tag.split(QLatin1Char('-'));
        // Only a two-character second part is taken as a region: "zh_TW" becomes "zh-Hant", while
        // "zh-Hant-HK" keeps its script and is shortened below.
        if (parts.size() >= 2 && parts[0].compare(QLatin1String("zh"), Qt::CaseInsensitive) == 0 &&
            parts[1].size() == 2) {
            const QString region = parts[1].toUpper();
            if (region == QLatin1String("CN") || region == QLatin1String("SG"))
                tag = QStringLiteral("zh-Hans");
            else if (region == QLatin1String("TW") || region == QLatin1String("HK") ||
                     region == QLatin1String("MO"))
                tag = QStringLiteral("zh-Hant");
        }
        // "zh-Hant-TW" -> "zh-Hant" -> "zh": the first form the app has.
        while (!tag.isEmpty()) {
            for (const QString &ours : appLocalizations())
                if (ours.compare(tag, Qt::CaseInsensitive) == 0)
                    return ours;
            const qsizetype dash = tag.lastIndexOf(QLatin1Char('-'));
            tag = dash < 0 ? QString() : tag.left(dash);
        }
    }
    return QStringLiteral("en");
}

QString Localization::preferredLocalization()
{
    return preferredLocalization(preferredLanguages());
}

// An empty list ends the override, and the system's languages count again.
void Localization::setPreferredLanguages(const QStringList &languages)
{
    languageOverride() = languages;
}
