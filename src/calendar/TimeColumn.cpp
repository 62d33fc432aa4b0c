/*
 * Builds the fixed hour labels once, in the constructor, and creates a single quarter-hour label
 * at its first use, which later drags move and refill.
 */
#include "calendar/TimeColumn.h"

#include "calendar/CalendarManager.h"
#include "model/QMDate.h"
#include "uikit/fields/Label.h"

#include <QDateTime>
#include <QFontMetricsF>

TimeColumn::TimeColumn(double rowHeight, double lift, QWidget *parent)
    : QWidget(parent), m_rowHeight(rowHeight)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    constexpr double gridIndent = 50;
    for (int hour = 1; hour <= 23; ++hour) {
        Label *label = Label::initWithCalendarLabel(this);
        label->setText(hourTitle(hour));
        const double s = QFontMetricsF(label->font()).height();
        // An hour is two rows: with rows of 20, a text height of 14 and no lift, hour 3 has its
        // line at 120, and its label runs from 112 to 128.
        const double y = 2 * hour * rowHeight - (s + 2) / 2 - lift;
        label->setGeometry(0, int(y), int(gridIndent - 4), int(std::ceil(s + 2)));
        m_titles.push_back(label);
    }
}

QString TimeColumn::hourTitle(int hour)
{
    const QDateTime time(QDate(2001, 1, 1), QTime(hour, 0));
    QString text = QMDate::shortTimeText(time);
    // A 12-hour clock names a full hour without its minutes ("1 PM").
    const QString format = QLocale().timeFormat(QLocale::ShortFormat);
    // An "a" in the format is the AM/PM mark: "h:mm AP" becomes "h AP".
    if (format.contains(QLatin1Char('a'), Qt::CaseInsensitive))
        text = QLocale().toString(
            time.time(), QString(format).remove(QStringLiteral(":mm")).remove(QStringLiteral(".mm")));
    return text.toUpper();
}

int TimeColumn::quarterOfMinute(int minute)
{
    // Up to 2 minutes past a quarter still count as that quarter: 17 gives 15, 18 gives 30. From
    // 45 on it stays 45, so 60 is not reached.
    int q = minute / 15;
    if (minute < 45 && minute - 15 * q > 2)
        ++q;
    return 15 * q;
}

void TimeColumn::showMinuteLabel(double y, const QDateTime &day)
{
    if (!m_dynamic) {
        m_dynamic = Label::initWithCalendarLabel(this);
        m_dynamic->setTextColor(QColor(15, 30, 45));
    }
    const QDateTime t = CalendarManager::convertPixelToTime(day, y, m_rowHeight);
    const int quarter = quarterOfMinute(t.time().minute());
    const QDateTime d = QMDate::setTimeWithCurrentDate(t, t.time().hour(), quarter, t.time().second());
    // The label is 20 high, so 10 less centres it on the quarter's line.
    m_dynamic->setGeometry(0, CalendarManager::convertTimeToPixel(d, m_rowHeight) - 10, 50, 20);
    m_dynamic->setText(quarter == 0 ? QString() : QStringLiteral(":%1").arg(quarter));
    m_dynamic->show();
}

void TimeColumn::hideMinuteLabel()
{
    if (m_dynamic)
        m_dynamic->setText(QString());
}
