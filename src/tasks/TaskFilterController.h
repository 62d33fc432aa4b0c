#pragma once

#include "uikit/views/FlippedView.h"

#include <QList>
#include <QString>

class DatePicker;
class Label;
class PopUpCompany;
class PopUpContact;
class QMPopUpButton;
class QLineEdit;
class QToolButton;
class RowItemView;

// The content of the task filter popover: ten 45-point rows, one per filter
// key but "Tags", built in code, 563 points wide and 450 high. It holds the
// controls only; the filter button fills, loads and wires them. A new one is
// made for every opening.
class TaskFilterController : public FlippedView
{
    Q_OBJECT
public:
    static constexpr int kWidth = 563;
    static constexpr int kRowHeight = 45;
    static constexpr int kLabelWidth = 96;
    static constexpr int kPopUpMaxWidth = 231;
    static constexpr int kClearWidth = 20;
    static constexpr int kClearRightMargin = 15;
    static constexpr int kDatePickerWidth = 182;

    explicit TaskFilterController(QWidget *parent = nullptr);

    // The first row whose string tag is the key, or null ("Tags" has none).
    RowItemView *rowFromTag(const QString &tag) const;
    const QList<RowItemView *> &rows() const { return m_rows; }
    // The rows whose key has an entry in the loaded record (set by the button).
    QList<RowItemView *> enabledRows;

    RowItemView *rowTitle, *rowType, *rowCategory, *rowStatus, *rowPriority, *rowPeriod, *rowLocation,
        *rowContacts, *rowCompany, *rowProject;
    Label *labelType, *labelCategory, *labelStatus, *labelPriority, *labelPeriod, *labelTo, *labelLocation,
        *labelDelegate, *labelCompany, *labelProject;
    QLineEdit *textFieldTitle;
    QMPopUpButton *popUpButtonType, *popUpButtonCategory, *popUpButtonStatus, *popUpButtonPriority,
        *popUpButtonLocation, *popUpButtonProject;
    DatePicker *datePickerFrom, *datePickerTo;
    QToolButton *buttonClearPeriod;
    PopUpContact *popUpContacts;
    PopUpCompany *popUpCompany;

private:
    RowItemView *addRow(int tag, const char *stringTag);
    Label *rowLabel(const char *text);
    QMPopUpButton *popUpButton(const char *name);
    void addLabelAndView(RowItemView *row, Label *label, QWidget *view);

    QList<RowItemView *> m_rows;
};
