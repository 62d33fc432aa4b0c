/*
 * Paints a band of seven weekday names separated by thin lines. The constructor fills the list of
 * names and colours once, from the week of the given date and the default locale; painting only
 * spreads that list over seven equal columns. A new width therefore needs no rebuild, while
 * another date or locale needs a new widget.
 */
#include "calendar/DaysLineMonth.h"

#include "model/QMDate.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPaintEvent>
#include <QPainter>

DaysLineMonth::DaysLineMonth(const QDateTime &date, QWidget *parent) : QWidget(parent), m_date(date)
{
    setObjectName(QStringLiteral("daysLineMonth"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    initArrays();
}

void DaysLineMonth::initArrays()
{
    const QLocale locale;
    const QList<Qt::DayOfWeek> workdays = locale.weekdays();
    // Calendar days from the week's first one: a week with a change of
    // clock still names seven different days.
    const QDate first = QMDate::startOfWeek(m_date).toLocalTime().date();
    m_days.clear();
    for (int i = 0; i < 7; ++i) {
        const QDate day = first.addDays(i);
        // weekdays() lists the locale's working days, so a day missing from it is weekend: where
        // work runs Sunday to Thursday, Friday and Saturday turn grey.
        const bool weekend = !workdays.contains(Qt::DayOfWeek(day.dayOfWeek()));
        m_days.push_back({locale.toString(day, QStringLiteral("dddd")),
                          weekend ? QMColor::standartTextGrayColor() : QMColor::standartTextColor()});
    }
}

void DaysLineMonth::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    const QRect dirty = event->rect();
    p.fillRect(dirty, Qt::white);
    const QColor divider = QMColor::divider();
    p.fillRect(QRectF(0, 0, width(), 1), divider);
    // Fractional, so that seven columns fill the width: 700 gives 100, with lines at 99, 199 and
    // so on to 599.
    const double c = width() / 7.0;
    for (int k = 1; k <= 6; ++k)
        p.fillRect(QRectF(k * c - 1, 1, 1, dirty.height()), divider);
    const QFont font = QMFont::SFUIDisplayRegular14();
    p.setFont(font);
    const QFontMetricsF metrics(font);
    const double h = metrics.height() + 2;
    for (int i = 0; i < int(m_days.size()); ++i) {
        const QRectF rect(i * c + 1, (height() - h) / 2, c - 2, h);
        p.setPen(m_days[size_t(i)].color);
        p.drawText(rect, Qt::AlignHCenter | Qt::AlignTop,
                   metrics.elidedText(m_days[size_t(i)].title, Qt::ElideRight, rect.width()));
    }
}
