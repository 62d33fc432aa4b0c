#pragma once

#include "uikit/views/FlippedView.h"

#include <QColor>
#include <QList>
#include <QString>

class DatePicker;
class Label;
class QHBoxLayout;
class QLineEdit;
class QMPopUp;
class QMPopUpButton;
class QToolButton;
class QVBoxLayout;
class RowItemView;

// The content of a list's filter popover: a column of 45-point rows, one
// per filter key, 563 points wide, each a gray label and its control. The
// task and project filters lay their own rows out of these pieces.
class FilterRowsView : public FlippedView
{
    Q_OBJECT
public:
    static constexpr int kWidth = 563;
    static constexpr int kRowHeight = 45;
    static constexpr int kLabelWidth = 96;
    static constexpr int kClearWidth = 20;
    static constexpr int kClearRightMargin = 15;
    static constexpr int kDatePickerWidth = 182;

    // The first row whose string tag is the key, or null.
    RowItemView *rowFromTag(const QString &tag) const;
    const QList<RowItemView *> &rows() const { return m_rows; }

    // Made by titleField and periodRow.
    QLineEdit *textFieldTitle = nullptr;
    Label *labelTo = nullptr;
    DatePicker *datePickerFrom = nullptr, *datePickerTo = nullptr;
    QToolButton *buttonClearPeriod = nullptr;

protected:
    // Pop-up buttons grow up to popUpMaxWidth.
    FilterRowsView(int popUpMaxWidth, QWidget *parent);

    // A row with its bottom line, named "row" + stringTag, kept in rows().
    RowItemView *addRow(int tag, const char *stringTag);
    // Puts every row made so far into the column, top to bottom.
    QVBoxLayout *stackRows();
    Label *rowLabel(const char *text);
    QMPopUpButton *popUpButton(const char *name);
    // The label, then the view 10 points on, from 25 points in.
    void addLabelAndView(RowItemView *row, Label *label, QWidget *view);
    // A pick list of the given width, 25 high, 15 points after its label,
    // from 27 points in.
    void addLabelAndPickList(RowItemView *row, Label *label, QMPopUp *pick, int width);
    // textFieldTitle: the whole row, 27 points in from each side.
    void titleField(RowItemView *row, const QString &placeholder, const QColor &textColor);
    // The period row: label, From, "-", To (as wide as From), the clear
    // button 20 wide and 15 in from the right.
    void periodRow(RowItemView *row, Label *label, const QColor &dashColor);
    static QHBoxLayout *rowLayout(RowItemView *row, int left, int right);

private:
    int m_popUpMaxWidth;
    QList<RowItemView *> m_rows;
};
