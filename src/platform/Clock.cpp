#include "platform/Clock.h"

namespace {
QDateTime &fixedMoment()
{
    static QDateTime moment;
    return moment;
}
} // namespace

QDateTime Clock::now()
{
    const QDateTime &fixed = fixedMoment();
    return fixed.isValid() ? fixed.toLocalTime() : QDateTime::currentDateTime();
}

void Clock::setFixed(const QDateTime &moment) { fixedMoment() = moment; }

void Clock::reset() { fixedMoment() = QDateTime(); }

bool Clock::isFixed() { return fixedMoment().isValid(); }
