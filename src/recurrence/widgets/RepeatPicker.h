#pragma once

#include "recurrence/RepeatPickerModel.h"

#include <QWidget>

class FrequencyPopUp;
class Label;
class QLineEdit;
class QMButton;
class RepeatCalendar;

// The custom repeat editor: frequency pop-up, interval field with its unit,
// the grid of weekdays, days or months, and OK and Cancel. Its logic is the
// RepeatPickerModel; the task editors use that model as their converter and
// host this view in a child window for custom rules.
class RepeatPicker : public QWidget
{
    Q_OBJECT
public:
    explicit RepeatPicker(QWidget *parent = nullptr);
    ~RepeatPicker() override;

    RepeatPickerModel &model() { return m_model; }

    // The buttons' actions; nothing happens while the picker is not shown.
    void okClick();
    void cancelClick();

    FrequencyPopUp *popupFrequency() const { return m_popupFrequency; }
    QLineEdit *textFieldEvery() const { return m_textFieldEvery; }
    Label *lableEveryDiscription() const { return m_unitLabel; }
    RepeatCalendar *repearCalendar() const { return m_grid; }
    QMButton *buttonOK() const { return m_buttonOK; }
    QMButton *buttonCancel() const { return m_buttonCancel; }

signals:
    // After OK or Cancel: the host closes the picker's window.
    void finished();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void syncControls();
    void endIntervalEditing();

    RepeatPickerModel m_model;
    Label *m_labelFrequency;
    FrequencyPopUp *m_popupFrequency;
    Label *m_labelEvery;
    QLineEdit *m_textFieldEvery;
    Label *m_unitLabel;
    RepeatCalendar *m_grid;
    QWidget *m_gridSpacer;
    QMButton *m_buttonCancel;
    QMButton *m_buttonOK;
};
