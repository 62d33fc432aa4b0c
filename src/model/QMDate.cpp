#include "model/QMDate.h"

#include "platform/Clock.h"
#include "platform/Localization.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>
#include <cmath>

namespace
{

// A local date and time from calendar fields that may be out of range; the
// excess carries over into the next larger field.
QDateTime compose(qint64 year, qint64 month, qint64 day, qint64 hour, qint64 minute, qint64 second,
                  int msec = 0)
{
    auto floorDiv = [](qint64 a, qint64 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    qint64 carry = floorDiv(second, 60);
    second -= carry * 60;
    minute += carry;
    carry = floorDiv(minute, 60);
    minute -= carry * 60;
    hour += carry;
    carry = floorDiv(hour, 24);
    hour -= carry * 24;
    qint64 extraDays = carry;
    const qint64 monthIndex = month - 1;
    const qint64 yearCarry = floorDiv(monthIndex, 12);
    const int m = int(monthIndex - yearCarry * 12) + 1;
    const int y = int(year + yearCarry);
    const QDate date = QDate(y, m, 1).addDays(day - 1 + extraDays);
    return QDateTime(date, QTime(int(hour), int(minute), int(second), msec));
}

QDateTime atTime(const QDate &date, const QTime &time)
{
    return QDateTime(date, time);
}

struct DatePatterns {
    const char *language; // locale name prefix: "en", "zh_Hans", "pt_PT"...
    const char *medium;
    const char *monthDay;
};

// Medium date style and the "MMMM d" template per language of the
// repeat-rule texts; other locales derive theirs from the long format.
const DatePatterns kPatterns[] = {
    {"en", "MMM d, yyyy", "MMMM d"},
    {"zh_Hans", "yyyy\u5e74M\u6708d\u65e5", "M\u6708d\u65e5"},
    {"zh_Hant", "yyyy\u5e74M\u6708d\u65e5", "M\u6708d\u65e5"},
    {"ko", "yyyy. M. d.", "MMMM d\uc77c"},
    {"ja", "yyyy/MM/dd", "M\u6708d\u65e5"},
    {"ru", "d MMM yyyy '\u0433'.", "d MMMM"},
    {"fr", "d MMM yyyy", "d MMMM"},
    {"de", "dd.MM.yyyy", "d. MMMM"},
    {"uk", "d MMM yyyy '\u0440'.", "d MMMM"},
    {"es", "d MMM yyyy", "d 'de' MMMM"},
    {"it", "d MMM yyyy", "d MMMM"},
    {"pt_PT", "dd/MM/yyyy", "d 'de' MMMM"},
    {"nl", "d MMM yyyy", "d MMMM"},
    {"nb", "d. MMM yyyy", "d. MMMM"},
    {"sv", "d MMM yyyy", "d MMMM"},
    {"ms", "d MMM yyyy", "d MMMM"},
};

QString localeKey(const QLocale &locale)
{
    // "zh_Hans_CN"-like: language, script, territory.
    QString language = QLocale::languageToCode(locale.language());
    if (locale.language() == QLocale::Chinese)
        return language + (locale.script() == QLocale::TraditionalChineseScript ? "_Hant" : "_Hans");
    if (locale.language() == QLocale::Portuguese)
        return language + (locale.territory() == QLocale::Brazil ? "_BR" : "_PT");
    if (locale.language() == QLocale::NorwegianBokmal)
        return QStringLiteral("nb");
    return language;
}

const DatePatterns *patternsFor(const QLocale &locale)
{
    const QString key = localeKey(locale);
    for (const DatePatterns &p : kPatterns)
        if (key == QLatin1String(p.language))
            return &p;
    return nullptr;
}

QString withoutWeekday(QString format)
{
    static const QRegularExpression weekday(QStringLiteral("d{3,4}[,.]?\\s*"));
    return format.remove(weekday).trimmed();
}

QString fallbackMedium(const QLocale &locale)
{
    QString format = withoutWeekday(locale.dateFormat(QLocale::LongFormat));
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return format;
}

QString fallbackMonthDay(const QLocale &locale)
{
    QString format = withoutWeekday(locale.dateFormat(QLocale::LongFormat));
    static const QRegularExpression yearAtEnd(QStringLiteral("[\\s,./-]*y+[^dM]*$"));
    static const QRegularExpression yearAtStart(QStringLiteral("^[^dM]*y+[^dM']*"));
    format.remove(yearAtEnd);
    format.remove(yearAtStart);
    return format.trimmed();
}

} // namespace

QDateTime QMDate::date()
{
    return Clock::now();
}

int QMDate::durationEvent(const QDateTime &start, const QDateTime &end)
{
    const double seconds = double(start.msecsTo(end)) / 1000.0;
    const float days = float(seconds / 86400.0);
    const int rounded = int(std::lround(days));
    if (rounded == 0 && end > start)
        return 1;
    return rounded;
}

int QMDate::firstWeekday()
{
    // Qt counts Monday 1 .. Sunday 7; the calendar here counts Sunday 1.
    return QLocale().firstDayOfWeek() % 7 + 1;
}

int QMDate::weekday(const QDateTime &date)
{
    return date.toLocalTime().date().dayOfWeek() % 7 + 1;
}

QDateTime QMDate::startOfWeek(const QDateTime &date)
{
    const QDateTime local = date.toLocalTime();
    const int k = (weekday(local) + 7 - firstWeekday()) % 7;
    const QDate first = local.date().addDays(-k);
    const QTime time = local.time();
    // One second later, unless that would step into the next day.
    const QTime later = time.addSecs(1);
    return atTime(first, later < time ? time : later);
}

QDateTime QMDate::endOfWeek(const QDateTime &date)
{
    const QDate first = startOfWeek(date).date();
    return atTime(first.addDays(6), QTime(23, 59, 59));
}

QDateTime QMDate::getStartOfDay(const QDateTime &date)
{
    return date.toLocalTime().date().startOfDay();
}

QDateTime QMDate::getEndOfDay(const QDateTime &date)
{
    return atTime(date.toLocalTime().date(), QTime(23, 59, 59));
}

QDateTime QMDate::firstDayOfMonth(const QDateTime &date)
{
    if (!date.isValid())
        return QDateTime();
    const QDateTime local = date.toLocalTime();
    const QDate d = local.date();
    return atTime(QDate(d.year(), d.month(), 1), local.time());
}

QDateTime QMDate::setTimeWithCurrentDate(const QDateTime &date, int hour, int minute, int second)
{
    const QDate d = date.toLocalTime().date();
    return compose(d.year(), d.month(), d.day(), hour, minute, second);
}

QDateTime QMDate::setHour(unsigned hour, unsigned minute, const QDateTime &date)
{
    const QDateTime local = date.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    return compose(d.year(), d.month(), d.day(), hour, minute, t.second(), t.msec());
}

QDateTime QMDate::setDay(unsigned day, unsigned month, unsigned year, const QDateTime &date)
{
    const QTime t = date.toLocalTime().time();
    return compose(year, month, day, t.hour(), t.minute(), t.second(), t.msec());
}

QDateTime QMDate::addDayWithDate(const QDateTime &date)
{
    return date.toLocalTime().addDays(1);
}

QDateTime QMDate::dateAddHour(int hours, const QDateTime &date)
{
    return date.toLocalTime().addSecs(qint64(hours) * 3600);
}

QDateTime QMDate::addWeekWithDate(const QDateTime &date)
{
    return date.toLocalTime().addDays(7);
}

int QMDate::day(const QDateTime &date)
{
    return date.toLocalTime().date().day();
}

int QMDate::month(const QDateTime &date)
{
    return date.toLocalTime().date().month();
}

int QMDate::numberOfDaysInMonthCount(const QDateTime &date)
{
    return date.toLocalTime().date().daysInMonth();
}

int QMDate::weekCountOfMonth(const QDateTime &date)
{
    const QDate d = date.toLocalTime().date();
    const QDate first(d.year(), d.month(), 1);
    const int offset = (first.dayOfWeek() % 7 + 1 + 7 - firstWeekday()) % 7;
    return (offset + d.daysInMonth() + 6) / 7;
}

bool QMDate::isLater(const QDateTime &a, const QDateTime &b)
{
    return a > b;
}

bool QMDate::isEarlier(const QDateTime &a, const QDateTime &b)
{
    return a < b;
}

bool QMDate::isLaterOrEqualTo(const QDateTime &a, const QDateTime &b)
{
    return !(a < b);
}

bool QMDate::isEarlierOrEqual(const QDateTime &a, const QDateTime &b)
{
    return !(a > b);
}

QString QMDate::mediumDateText(const QDateTime &date)
{
    const QLocale locale;
    const DatePatterns *p = patternsFor(locale);
    return locale.toString(date.toLocalTime().date(),
                           p ? QString::fromUtf8(p->medium) : fallbackMedium(locale));
}

QString QMDate::monthDayText(const QDateTime &date)
{
    const QLocale locale;
    const DatePatterns *p = patternsFor(locale);
    return locale.toString(date.toLocalTime().date(),
                           p ? QString::fromUtf8(p->monthDay) : fallbackMonthDay(locale));
}

QString QMDate::shortTimeText(const QDateTime &date)
{
    return QLocale().toString(date.toLocalTime().time(), QLocale::ShortFormat);
}

QString QMDate::getLabelText(const QDateTime &date, bool considerTime, bool inOrderToStartDate,
                             bool isEmailCall)
{
    if (!date.isValid())
        return QString();
    const bool start = inOrderToStartDate || isEmailCall;
    const QString prefix = start ? QMLocalized("Start") : QMLocalized("Due");
    const QString on = start ? QMLocalized("Start Date on") : QMLocalized("Due on");
    const QString at = QLatin1Char(' ') + QMLocalized("at") + QLatin1Char(' ');
    const QString time = shortTimeText(date);

    // Whole calendar days between today and the date, so the days next to a
    // daylight-saving change still read "Tomorrow" and "Yesterday".
    const qint64 days = QMDate::date().toLocalTime().date().daysTo(date.toLocalTime().date());
    if (days == 0)
        return considerTime ? prefix + at + time : prefix + QLatin1Char(' ') + QMLocalized("Today");
    if (days == -1 || days == 1) {
        QString text =
            prefix + QLatin1Char(' ') + (days < 0 ? QMLocalized("Yesterday") : QMLocalized("Tomorrow"));
        if (considerTime)
            text += at + time;
        return text;
    }
    const QString year = QLocale().toString(date.toLocalTime().date(), QStringLiteral(" ',' yyyy"));
    const QString longText = considerTime ? monthDayText(date) + at + time + year : mediumDateText(date);
    return on + QLatin1Char(' ') + longText;
}
