/*
 * Lets a letter key move a date-time editor between morning and afternoon. keyPressEvent asks
 * letterMeansHalfOfDay whether the current section leaves letters free, matches the letter against
 * the locale's AM and PM texts, and changes the value through inHalfOfDay. Other keys go to
 * QDateTimeEdit.
 */
#include "uikit/fields/DateTimeEntry.h"

#include <QKeyEvent>

DateTimeEntry::DateTimeEntry(QWidget *parent) : QDateTimeEdit(parent) {}

QDateTime DateTimeEntry::inHalfOfDay(const QDateTime &moment, bool morning)
{
    if (!moment.isValid())
        return moment;
    const QTime time = moment.time();
    int hour = time.hour();
    // Hours are on the 24-hour clock, so 12:30 becomes 0:30 for the morning and 0:30 becomes 12:30
    // for the afternoon. An hour already in the wanted half stays as it is.
    if (morning && hour >= 12)
        hour -= 12;
    else if (!morning && hour < 12)
        hour += 12;
    QDateTime out = moment;
    out.setTime(QTime(hour, time.minute(), time.second(), time.msec()));
    return out;
}

bool DateTimeEntry::letterMeansHalfOfDay() const
{
    if (!(displayedSections() & AmPmSection))
        return false;
    // A date section may spell a month or a weekday: its letters are its own.
    switch (currentSection()) {
    case AmPmSection:
    case HourSection:
    case MinuteSection:
    case SecondSection:
    case MSecSection:
        return true;
    default:
        return false;
    }
}

void DateTimeEntry::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    const bool letter = text.size() == 1 && text.at(0).isLetter() &&
                        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (!letter || !letterMeansHalfOfDay()) {
        QDateTimeEdit::keyPressEvent(event);
        return;
    }
    const QLocale shown = locale();
    const bool am = shown.amText().startsWith(text, Qt::CaseInsensitive);
    const bool pm = shown.pmText().startsWith(text, Qt::CaseInsensitive);
    // If both texts begin with the letter, or neither does, the value is left alone.
    if (am != pm) {
        setDateTime(inHalfOfDay(dateTime(), am));
        setSelectedSection(AmPmSection);
    }
    // The "M" of "AM", or any other letter: nothing a clock can take.
    event->accept();
}
