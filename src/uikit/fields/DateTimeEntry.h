#pragma once

#include <QDateTimeEdit>

// The typed entry of a date pop-over. In a format with a clock it takes the
// AM/PM section from the keyboard as well: the first letter of "AM" or "PM"
// (either case), typed in the AM/PM section or in a time section before it,
// sets the half of the day; a letter that names neither is dropped there.
// Qt's own entry takes only the arrow keys in that section and keeps a typed
// "9:00 AM" in the afternoon.
class DateTimeEntry : public QDateTimeEdit
{
    Q_OBJECT
public:
    explicit DateTimeEntry(QWidget *parent = nullptr);

    // The moment in the half of the day asked for, the clock's hour and
    // minutes as they were ("9:00 PM" with AM: "9:00 AM").
    static QDateTime inHalfOfDay(const QDateTime &moment, bool morning);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Whether a letter typed now is meant for the AM/PM section.
    bool letterMeansHalfOfDay() const;
};
