#pragma once

#include "platform/TaskDateField.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class DatePickerController;
class QLineEdit;
class DatePickerDelegate;
class Popover;

// The date field of every editor. It only shows text: the date in the
// user's locale, noneString for no date, or "Someday". A click asks the
// delegate (see DatePickerDelegate) and opens a popover under the field with
// a title, "Cancel" and "Done", a text date entry, a calendar (with a clock
// when times are shown) and an optional check box.
//
// When the delegate answers false to datePickerShouldShowPopover, the field
// takes keyboard focus (Tab, or a click that opened nothing) and the date
// can be typed in it: Return or leaving the field applies a date the locale
// reads (see DateText::parse), pulled into the bounds; Escape, an empty text
// or text that is no date bring the date back as it was.
//
// The editable task copy talks to it as its TaskDateField.
//
// Dates: an invalid QDateTime means "no date".
class DatePicker : public QWidget, public TaskDateField
{
    Q_OBJECT
public:
    // Which date a field edits; the field only keeps it for its delegate.
    enum TypePicker { StartDate = 0, DueDate = 1, Alert = 2, SecondAlert = 3, EndRepeat = 4 };
    // Date-picker element flags: year, month and day; with hour and minute.
    static constexpr unsigned ElementsDate = 224;
    static constexpr unsigned ElementsDateTime = 236;
    // The field's edge at which the popover opens: 1 is the top edge.
    static constexpr unsigned EdgeTop = 1;
    static constexpr unsigned EdgeBottom = 3;

    explicit DatePicker(QWidget *parent = nullptr);
    ~DatePicker() override;

    // Back to the defaults: no "Someday", clock shown, no check box, the
    // current moment as date, a fresh popover content.
    void startValue();

    int typePicker() const override { return m_typePicker; }
    void setTypePicker(int type) { m_typePicker = type; }

    bool showPopover() const override { return m_showPopover; }
    void setShowPopover(bool show) override { m_showPopover = show; }

    bool showClock() const { return m_showClock; }
    void setShowClock(bool show) override;

    bool showCheckBox() const { return m_showCheckBox; }
    void setShowCheckBox(bool show) override { m_showCheckBox = show; }

    bool isSomeday() const { return m_isSomeday; }
    void setIsSomeday(bool someday);

    QDateTime dateValue() const override { return m_dateValue; }
    void setDateValue(const QDateTime &date) override;

    // Bounds of the choice; invalid means unbounded. Setting a bound pulls a
    // date already outside it to the bound.
    QDateTime minDate() const override { return m_minDate; }
    void setMinDate(const QDateTime &date) override;
    QDateTime maxDate() const override { return m_maxDate; }
    void setMaxDate(const QDateTime &date) override;

    // Text for no date; empty falls back to the localised "None".
    QString noneString() const;
    void setNoneString(const QString &text) { m_noneString = text; }

    unsigned datePickerElements() const { return m_elements; }
    void setDatePickerElements(unsigned elements);

    unsigned preferredPopoverEdge() const { return m_preferredEdge; }
    void setPreferredPopoverEdge(unsigned edge) { m_preferredEdge = edge; }

    // The popover's content: its title, check box, buttons and pickers.
    // Made with the popover when first asked for (a field most users never
    // open should not cost a calendar's making in every panel).
    DatePickerController *controller() const;
    // The popover's title and check box (state 1 ticked, 0 not).
    void setPopoverTitle(const QString &title) override;
    void setCheckBoxTitle(const QString &title) override;
    int checkBoxState() const override;
    void setCheckBoxState(int state) override;

    // Non-owning; the editor outlives its fields or clears this.
    DatePickerDelegate *delegatePicker() const { return m_delegate; }
    void setDelegatePicker(DatePickerDelegate *delegate) { m_delegate = delegate; }

    // The text the field shows.
    QString text() const { return m_text; }

    // As if the field had been clicked (editors open a popover from code).
    void showDatePicker();
    void showDatePickerPopover();
    // Closes the popover; datePickerDidHide follows.
    void hiddenDatePickerPopover() override;
    bool isShowingPopover() const { return m_showingPopover; }
    Popover *popover() const;

    // The date is being typed in the field.
    bool isEditing() const;
    QLineEdit *editor() const { return m_editor; }

    QSize sizeHint() const override;

signals:
    // A typed date was applied.
    void dateValueEdited(const QDateTime &date);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void settextFormat();
    void clickOnField();
    void makePopover();
    void createPickerView();
    void linkPickers(bool linked);
    void clickDone();
    void clickClose();
    void checkBoxChange();
    void popoverDidClose();
    bool mayTakeFocus() const;
    void refuseFocus(Qt::FocusReason reason);
    void beginEditing(Qt::FocusReason reason);
    void commitEditing();
    void endEditing();
    void resetEditor();
    void leaveByKeyboard(bool forward);
    QString editableText() const;

    bool m_showingPopover = false;
    bool m_showCheckBox = false;
    bool m_showClock = true;
    bool m_isSomeday = false;
    bool m_showPopover = false;
    int m_typePicker = 0;
    unsigned m_preferredEdge = EdgeTop;
    unsigned m_elements = ElementsDateTime;
    QDateTime m_dateValue;
    QDateTime m_minDate;
    QDateTime m_maxDate;
    QString m_noneString;
    QString m_text;
    // Made by makePopover(); until then what they are to show waits here.
    QPointer<Popover> m_popover;
    QPointer<DatePickerController> m_controller;
    bool m_checked = false;
    std::optional<QString> m_popoverTitle;
    std::optional<QString> m_checkBoxTitle;
    DatePickerDelegate *m_delegate = nullptr;
    QLineEdit *m_editor = nullptr;
    // What the editor was given last; only a change of it is applied.
    QString m_editStart;
};
