#pragma once

#include <QDateTime>
#include <QDialog>
#include <functional>

class CalendarClockPicker;
class Label;
class QPushButton;

// The "Go To Date" sheet of the Calendar menu: a date picker showing now,
// "Show" (hands the picked date to the action and closes) and "Cancel"
// (also Escape: closes, nothing else). Window-modal on its parent.
class GoToDateWindowController : public QDialog
{
    Q_OBJECT
public:
    GoToDateWindowController(QWidget *parent, std::function<void(const QDateTime &)> action);

    Label *labelGoToDate() const { return m_labelGoToDate; }
    CalendarClockPicker *datePickerGoToDate() const { return m_datePickerGoToDate; }
    QPushButton *buttonShow() const { return m_buttonShow; }
    QPushButton *buttonCancel() const { return m_buttonCancel; }

    void actionShow();
    void actionCancel();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void(const QDateTime &)> m_action;
    Label *m_labelGoToDate;
    CalendarClockPicker *m_datePickerGoToDate;
    QPushButton *m_buttonShow;
    QPushButton *m_buttonCancel;
};
