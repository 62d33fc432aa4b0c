#pragma once

#include "uikit/views/FlippedView.h"

#include <QList>

class DatePicker;
class Label;
class PopUpContact;
class QLineEdit;
class QMPopUpButton;
class QToolButton;
class RowItemView;

// The content of the project filter popover: six 45-point rows (title,
// category, status, priority, period, contacts), 563 by 270, built in code
// in the light look. It holds the controls only; the filter button fills,
// loads and wires them. A new one is made for every opening.
class FilterProjectController : public FlippedView
{
    Q_OBJECT
public:
    static constexpr int kWidth = 563;
    static constexpr int kRowHeight = 45;
    static constexpr int kLabelWidth = 96;
    static constexpr int kPopUpMaxWidth = 260;
    static constexpr int kContactMaxWidth = 231;
    static constexpr int kClearWidth = 20;
    static constexpr int kClearRightMargin = 15;
    static constexpr int kDatePickerWidth = 182;

    explicit FilterProjectController(QWidget *parent = nullptr);

    // The row whose string tag is the key, or none.
    RowItemView *rowFromTag(const QString &tag) const;
    const QList<RowItemView *> &rows() const { return m_rows; }

    RowItemView *rowTitle, *rowCategory, *rowStatus, *rowPriority, *rowPeriod, *rowContacts;
    Label *labelCategory, *labelStatus, *labelPriority, *labelPeriod, *labelTo, *labelDelegate;
    QLineEdit *textFieldTitle;
    QMPopUpButton *popUpButtonCategory, *popUpButtonStatus, *popUpButtonPriority;
    DatePicker *datePickerFrom, *datePickerTo;
    QToolButton *buttonClearPeriod;
    PopUpContact *popUpContact;

private:
    RowItemView *addRow(int tag, const char *stringTag);
    Label *rowLabel(const char *text);
    QMPopUpButton *popUpButton(const char *name);
    void addLabelAndView(RowItemView *row, Label *label, QWidget *view);

    QList<RowItemView *> m_rows;
};
