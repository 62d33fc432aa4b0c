/*
 * Paints seven day titles over equal columns, in colours chosen beforehand. Titles and colours are
 * worked out once, in the constructor, and painting only reads them, so the day marked as today
 * stays the one that was current when the widget was made.
 */
#include "calendar/DaysLineWeek.h"

#include "model/QMDate.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>

DaysLineWeek::DaysLineWeek(const QDateTime &startWeek, QWidget *parent) : QWidget(parent), m_date(startWeek)
{
    setObjectName(QStringLiteral("daysLineWeek"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    initArrays();
}

void DaysLineWeek::initArrays()
{
    const QLocale locale;
    const QList<Qt::DayOfWeek> workdays = locale.weekdays();
    const QDate today = QMDate::date().toLocalTime().date();
    // The columns run from this very day, without a step back to the week's first: a Wednesday
    // passed in would head column one.
    const QDate first = m_date.toLocalTime().date();
    m_days.clear();
    for (int i = 0; i < 7; ++i) {
        const QDate day = first.addDays(i);
        QColor color = QMColor::controlButtonText();
        // Today is tested first, so a Saturday that is today gets the selection colour and not the
        // grey.
        if (day == today)
            color = QMColor::controlButtonSelectText();
        else if (!workdays.contains(Qt::DayOfWeek(day.dayOfWeek())))
            color = QMColor::standartTextGrayColor();
        m_days.push_back({locale.toString(day, QStringLiteral("dd ddd")), color});
    }
}

void DaysLineWeek::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QFont font = QMFont::SFUIDisplayRegular14();
    p.setFont(font);
    const QFontMetricsF metrics(font);
    const double c = width() / 7.0;
    const double h = metrics.height() + 2;
    for (int i = 0; i < int(m_days.size()); ++i) {
        const QRectF rect(i * c + 1, (height() - h) / 2, c - 2, h);
        p.setPen(m_days[size_t(i)].color);
        p.drawText(rect, Qt::AlignHCenter | Qt::AlignTop,
                   metrics.elidedText(m_days[size_t(i)].title, Qt::ElideRight, rect.width()));
    }
}
