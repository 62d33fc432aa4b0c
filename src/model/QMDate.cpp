#include "model/QMDate.h"

#include "platform/Clock.h"
#include "platform/Localization.h"
#include "store/DayBounds.h"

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

// The medium date style where Qt's locale data cannot give it: Qt has no
// medium format, and the one derived from its long format (weekday dropped,
// abbreviated month) differs from the locale's own for these. Keyed by the
// full locale name first, then by the language.
struct MediumPattern {
    const char *locale; // "en_IN", "pt_PT" or a language: "de"
    const char *medium;
};
const MediumPattern kMediumPatterns[] = {
    {"en_IN", "d MMM yyyy"}, {"pt_PT", "dd/MM/yyyy"}, {"de", "dd.MM.yyyy"},
    {"es", "d MMM yyyy"},    {"ja", "yyyy/MM/dd"},    {"ko", "yyyy. M. d."},
};

const char *mediumFromTable(const QLocale &locale)
{
    const QString name = locale.name(); // "de_AT"
    const QString language = QLocale::languageToCode(locale.language());
    for (const QString &key : {name, language})
        for (const MediumPattern &p : kMediumPatterns)
            if (key == QLatin1String(p.locale))
                return p.medium;
    return nullptr;
}

// The locale's long date format without its weekday.
QString longWithoutWeekday(const QLocale &locale)
{
    static const QRegularExpression weekday(QStringLiteral("d{3,4}[,.]?\\s*"));
    return locale.dateFormat(QLocale::LongFormat).remove(weekday).trimmed();
}

// A date format as fields ("MMMM", "d", "yyyy") and the literal text
// between them (quoted text kept as written).
struct FormatPiece {
    QString text;
    QChar field; // 'd', 'M', 'y', another letter, or null for literal text
};

std::vector<FormatPiece> pieces(const QString &format)
{
    std::vector<FormatPiece> out;
    const auto literal = [&](const QString &text) {
        if (!out.empty() && out.back().field.isNull())
            out.back().text += text;
        else
            out.push_back({text, QChar()});
    };
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            qsizetype j = i + 1;
            while (j < format.size()) {
                if (format.at(j) == QLatin1Char('\'')) {
                    if (j + 1 < format.size() && format.at(j + 1) == QLatin1Char('\'')) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            literal(format.mid(i, j + 1 - i));
            i = j + 1;
        } else if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                   (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))) { // 年, 월: text
            qsizetype j = i;
            while (j < format.size() && format.at(j) == c)
                ++j;
            out.push_back({format.mid(i, j - i), c});
            i = j;
        } else {
            literal(QString(c));
            ++i;
        }
    }
    return out;
}

QString derivedMedium(const QLocale &locale)
{
    QString format = longWithoutWeekday(locale);
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return format;
}

// The locale's month-and-day pattern ("MMMM d", "d MMMM", "d. MMMM",
// "d 'de' MMMM", "M月d日"): its long format from the first day or month field
// to the last, with the text before and after them that belongs to no year.
QString derivedMonthDay(const QLocale &locale)
{
    const std::vector<FormatPiece> all = pieces(longWithoutWeekday(locale));
    const auto isDayOrMonth = [](const FormatPiece &p) {
        return p.field == QLatin1Char('d') || p.field == QLatin1Char('M');
    };
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < qsizetype(all.size()); ++i) {
        if (isDayOrMonth(all[size_t(i)])) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return QStringLiteral("MMMM d");
    // A literal ending the pattern (日, 일) goes with the day; one between a
    // field and the year goes with the year.
    if (first == 1 && all[0].field.isNull())
        first = 0;
    if (last == qsizetype(all.size()) - 2 && all.back().field.isNull())
        last = qsizetype(all.size()) - 1;
    QString out;
    for (qsizetype i = first; i <= last; ++i)
        out += all[size_t(i)].text;
    return out.trimmed();
}

} // namespace

QDateTime QMDate::date()
{
    return Clock::now();
}

int QMDate::durationEvent(const QDateTime &start, const QDateTime &end)
{
    if (!start.isValid() || !end.isValid())
        return end > start ? 1 : 0; // no length between them, as msecsTo reads it
    return durationEventMSecs(start.toMSecsSinceEpoch(), end.toMSecsSinceEpoch());
}

int QMDate::durationEventMSecs(qint64 startMSecs, qint64 endMSecs)
{
    const double seconds = double(endMSecs - startMSecs) / 1000.0;
    const float days = float(seconds / 86400.0);
    const int rounded = int(std::lround(days));
    if (rounded == 0 && endMSecs > startMSecs)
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
    return DayBounds::endOfDay(first.addDays(6));
}

QDateTime QMDate::getStartOfDay(const QDateTime &date)
{
    return DayBounds::startOfDay(date);
}

QDateTime QMDate::getEndOfDay(const QDateTime &date)
{
    return DayBounds::endOfDay(date);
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
    const char *medium = mediumFromTable(locale);
    return locale.toString(date.toLocalTime().date(),
                           medium ? QString::fromUtf8(medium) : derivedMedium(locale));
}

QString QMDate::monthDayText(const QDateTime &date)
{
    const QLocale locale;
    return locale.toString(date.toLocalTime().date(), derivedMonthDay(locale));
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
