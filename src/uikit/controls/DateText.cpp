#include "uikit/controls/DateText.h"

#include <QLocale>

QString DateText::medium(const QDateTime &date, bool withTime)
{
    const QLocale locale;
    // Qt has a short and a long date; the medium one is the abbreviated month
    // in the order the locale writes day and month.
    const QString shortFormat = locale.dateFormat(QLocale::ShortFormat);
    const bool monthFirst = shortFormat.indexOf(QLatin1Char('M')) < shortFormat.indexOf(QLatin1Char('d'));
    const QString dateFormat = monthFirst ? QStringLiteral("MMM d, yyyy") : QStringLiteral("d MMM yyyy");
    QString text = locale.toString(date.date(), dateFormat);
    if (withTime)
        text += QStringLiteral(", ") + locale.toString(date.time(), QLocale::ShortFormat);
    return text;
}
