#pragma once

#include <QDateTime>
#include <QLabel>
#include <QWidget>

class QAbstractButton;
class QCalendarWidget;
class QCheckBox;
class QDateTimeEdit;
class QPushButton;

// The graphical picker of the date popover: a month calendar and, when times
// are shown, a clock (hour and minute) under it.
class CalendarClockPicker : public QWidget {
    Q_OBJECT
public:
    explicit CalendarClockPicker(QWidget *parent = nullptr);

    QDateTime dateTime() const;
    void setDateTime(const QDateTime &dateTime);
    void setMinimumDateTime(const QDateTime &date);
    void setMaximumDateTime(const QDateTime &date);
    void setShowsTime(bool shows);
    bool showsTime() const { return m_showsTime; }
    QCalendarWidget *calendar() const { return m_calendar; }
    // The clock under the calendar: it takes a typed AM or PM as the entry does.
    QDateTimeEdit *clock() const { return m_clock; }
    // The size the picker needs.
    QSize sizeHint() const override;

signals:
    void dateTimeChanged(const QDateTime &dateTime);

private:
    void emitChanged();

    QCalendarWidget *m_calendar;
    QDateTimeEdit *m_clock;
    bool m_showsTime = true;
    bool m_settingValue = false;
};

// A label that cuts its text at the tail with "…" when it does not fit.
class TailLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The content of the date popover, built in code: title between "Cancel"
// and "Done", a text date entry, the calendar and an optional check box.
// Delegates set the title and the check box's title and state. The bounds
// hold for the calendar; the text entry takes any date the user types, and
// one outside the bounds is kept as typed and marked (a red border, and the
// earliest or latest allowed date in the title's place) while the calendar
// shows the nearest allowed date, which is what Done takes.
class DatePickerController : public QWidget {
    Q_OBJECT
public:
    explicit DatePickerController(QWidget *parent = nullptr);

    CalendarClockPicker *datePicker() const { return m_datePicker; }
    QDateTimeEdit *datePickerText() const { return m_datePickerText; }
    QPushButton *buttonDone() const { return m_buttonDone; }
    QPushButton *buttonCancel() const { return m_buttonCancel; }
    QLabel *titlePopover() const { return m_titlePopover; }
    QCheckBox *checkBox() const { return m_checkBox; }
    QWidget *popoverView() { return this; }

    // The popover buttons' look: borderless, centred, tail-truncated title in
    // standartTextColor, SFUIDisplayRegular11.
    static void setButtonTitleFor(QPushButton *button, const QString &text);

    // Both pickers' date, elements and bounds.
    void setPickersDate(const QDateTime &date);
    void setPickersElements(unsigned elements);
    void setPickersMinimum(const QDateTime &date);
    void setPickersMaximum(const QDateTime &date);
    void setPickersEnabled(bool enabled);
    // The date the user chose: the text entry's, or the nearest allowed one
    // when it is outside the bounds.
    QDateTime chosenDateTime() const;
    // Whether the typed date is outside the bounds.
    bool isOutOfRange() const { return m_outOfRange; }
    // "Earliest: …" / "Latest: …" while the typed date is outside them.
    QLabel *labelRange() const { return m_labelRange; }
    // While linked each picker follows the other.
    void setLinked(bool linked) { m_linked = linked; }
    bool isLinked() const { return m_linked; }

    // Lays the content out (the check box row only when shown) and returns
    // the popover's content size.
    QSize layoutContent(bool showCheckBox);

private:
    CalendarClockPicker *m_datePicker;
    QDateTimeEdit *m_datePickerText;
    QPushButton *m_buttonDone;
    QPushButton *m_buttonCancel;
    QLabel *m_titlePopover;
    QCheckBox *m_checkBox;
    QLabel *m_labelRange;
    QWidget *m_rangeMark;
    QDateTime m_minimum;
    QDateTime m_maximum;
    bool m_linked = false;
    bool m_following = false;
    bool m_outOfRange = false;

    QDateTime clamped(const QDateTime &date) const;
    // The mark and the message follow the typed date.
    void checkRange();
};
