/*
 * Writes dates in the locale's medium form and reads back what a user types. Both directions share
 * mediumDateFormat. Reading is by trial: dateFormats lists the accepted patterns, each is tried on
 * the whole text as a bare date, then with each time pattern and separator in turn, and the first
 * valid result wins. The helpers hold no state; the default QLocale is read again on each call.
 */
#include "uikit/controls/DateText.h"

#include <QLocale>
#include <QStringList>

namespace
{

QString mediumDateFormat(const QLocale &locale)
{
    // Qt has a short and a long date; the medium one is the abbreviated month
    // in the order the locale writes day and month.
    const QString shortFormat = locale.dateFormat(QLocale::ShortFormat);
    // For "M/d/yy" the positions are 0 and 2, so the month comes first; for "dd.MM.yy" they are 3
    // and 0, so the day does.
    const bool monthFirst = shortFormat.indexOf(QLatin1Char('M')) < shortFormat.indexOf(QLatin1Char('d'));
    return monthFirst ? QStringLiteral("MMM d, yyyy") : QStringLiteral("d MMM yyyy");
}

bool hasTwoDigitYear(const QString &format)
{
    // "yyyy" also contains "yy", so the second test is what keeps four-digit years out; without it
    // 2026 would become 2126.
    return format.contains(QLatin1String("yy")) && !format.contains(QLatin1String("yyyy"));
}

// A date read with a format; two-digit years are years of this century
// (Qt reads them as 19xx).
QDate readDate(const QLocale &locale, const QString &text, const QString &format)
{
    const QDate date = locale.toDate(text, format);
    return date.isValid() && hasTwoDigitYear(format) ? date.addYears(100) : date;
}

QDateTime readDateTime(const QLocale &locale, const QString &text, const QString &format)
{
    const QDateTime date = locale.toDateTime(text, format);
    return date.isValid() && hasTwoDigitYear(format) ? date.addYears(100) : date;
}

QStringList dateFormats(const QLocale &locale)
{
    const QString shortFormat = locale.dateFormat(QLocale::ShortFormat);
    QString fullYear = shortFormat;
    // Guarded because the replacement run on "yyyy" would double it to eight letters.
    if (hasTwoDigitYear(fullYear))
        fullYear.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    QStringList formats{mediumDateFormat(locale), fullYear, shortFormat, QStringLiteral("yyyy-MM-dd")};
    const QString mediumNoComma = QString(formats.first()).remove(QLatin1Char(','));
    if (mediumNoComma != formats.first())
        formats << mediumNoComma;
    formats.removeDuplicates();
    return formats;
}

QStringList timeFormats(const QLocale &locale)
{
    QStringList formats{locale.timeFormat(QLocale::ShortFormat), QStringLiteral("H:mm"),
                        QStringLiteral("h:mm AP"), QStringLiteral("h:mmAP")};
    formats.removeDuplicates();
    return formats;
}

} // namespace

QString DateText::medium(const QDateTime &date, bool withTime)
{
    const QLocale locale;
    QString text = locale.toString(date.date(), mediumDateFormat(locale));
    if (withTime)
        text += QStringLiteral(", ") + locale.toString(date.time(), QLocale::ShortFormat);
    return text;
}

QDateTime DateText::parse(const QString &text, bool withTime, const QDateTime &reference)
{
    const QString typed = text.simplified();
    if (typed.isEmpty())
        return {};
    const QLocale locale;
    const QTime keptTime = reference.isValid() ? reference.time() : QTime(0, 0);
    const QStringList dates = dateFormats(locale);
    // A bare date returns here even when withTime is set, with keptTime as its clock. Text with a
    // time after the date does not match and goes on to the loops below.
    for (const QString &dateFormat : dates) {
        const QDate date = readDate(locale, typed, dateFormat);
        if (date.isValid())
            return QDateTime(date, keptTime);
    }
    for (const QString &dateFormat : dates) {
        for (const QString &timeFormat : timeFormats(locale)) {
            // medium() writes the comma; the plain space accepts a time typed straight after the
            // date.
            for (const char *separator : {", ", " "}) {
                const QDateTime both =
                    readDateTime(locale, typed, dateFormat + QLatin1String(separator) + timeFormat);
                // A field without a clock keeps its own time.
                if (both.isValid())
                    return withTime ? both : QDateTime(both.date(), keptTime);
            }
        }
    }
    return {};
}
