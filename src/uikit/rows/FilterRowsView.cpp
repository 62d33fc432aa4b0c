/*
 * Supplies the pieces from which a subclass builds a column of filter rows. The subclass makes
 * rows with addRow, fills each through one of the methods that lay out a label and control, and
 * calls stackRows once the rows are made. All of those methods go through rowLayout, which sets
 * the side margins. Labels and controls made without a parent get the row as parent when they
 * enter its layout. The public control pointers stay null until titleField or periodRow has run.
 */
#include "uikit/rows/FilterRowsView.h"

#include "platform/Localization.h"
#include "uikit/controls/DatePicker.h"
#include "uikit/controls/DatePickerController.h"
#include "uikit/controls/PopUpViewController.h"
#include "uikit/controls/QMPopUp.h"
#include "uikit/controls/QMPopUpButton.h"
#include "uikit/popover/Popover.h"
#include "uikit/fields/Label.h"
#include "uikit/rows/RowItemView.h"
#include "uikit/style/ImageRegistry.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

FilterRowsView::FilterRowsView(int popUpMaxWidth, QWidget *parent)
    : FlippedView(parent), m_popUpMaxWidth(popUpMaxWidth)
{
    setFixedWidth(kWidth);
}

// Installs the layout on the row itself. A widget takes only one layout, so each row is to be
// filled by just one of the methods that call this.
QHBoxLayout *FilterRowsView::rowLayout(RowItemView *row, int left, int right)
{
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(left, 0, right, 0);
    layout->setSpacing(0);
    return layout;
}

// The row is a child of the view at once but gets its place only in stackRows; one added after
// that call is in the list but not in the column.
RowItemView *FilterRowsView::addRow(int tag, const char *stringTag)
{
    auto *row = new RowItemView(tag, QString::fromLatin1(stringTag), kRowHeight, this);
    row->setObjectName(QStringLiteral("row") + QString::fromLatin1(stringTag));
    row->setDrawLine(true);
    m_rows.append(row);
    return row;
}

// Call it once: the view can hold only one layout, and the column takes the rows in the order
// addRow made them.
QVBoxLayout *FilterRowsView::stackRows()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (RowItemView *row : std::as_const(m_rows))
        column->addWidget(row);
    return column;
}

// The text is both the key for the translation and part of the object name, so the name stays the
// same in every language.
Label *FilterRowsView::rowLabel(const char *text)
{
    auto *label = new Label(QMLocalized(text));
    label->setObjectName(QStringLiteral("label") + QString::fromLatin1(text));
    label->setFont(QMFont::SFUIDisplayRegular14());
    label->setTextColor(QMColor::standartTextGrayColor());
    return label;
}

QMPopUpButton *FilterRowsView::popUpButton(const char *name)
{
    auto *popUp = new QMPopUpButton;
    popUp->setObjectName(QString::fromLatin1(name));
    popUp->setItemFont(QMFont::SFUIDisplayRegular14());
    popUp->setItemTextColor(QMColor::standartTextColor());
    popUp->setMaximumWidth(m_popUpMaxWidth);
    return popUp;
}

// The view starts at x = 25 + 96 + 10 = 131 in each row filled this way, which lines the controls
// up in a column.
void FilterRowsView::addLabelAndView(RowItemView *row, Label *label, QWidget *view)
{
    QHBoxLayout *layout = rowLayout(row, 25, 0);
    label->setFixedWidth(kLabelWidth);
    layout->addWidget(label, 0, Qt::AlignVCenter);
    layout->addSpacing(10);
    layout->addWidget(view, 0, Qt::AlignVCenter);
    // Takes up the rest of the row, so that the view stays next to its label.
    layout->addStretch(1);
}

void FilterRowsView::titleField(RowItemView *row, const QString &placeholder, const QColor &textColor)
{
    auto *field = new QLineEdit(row);
    textFieldTitle = field;
    field->setObjectName(QStringLiteral("textFieldTitle"));
    field->setFrame(false);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    field->setFont(QMFont::SFUIDisplayRegular14());
    field->setPlaceholderText(placeholder);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, textColor);
    palette.setColor(QPalette::PlaceholderText, QMColor::standartTextGrayColor());
    field->setPalette(palette);
    // Aligned only vertically, the field fills the width between the margins: 563 - 27 - 27 = 509.
    rowLayout(row, 27, 27)->addWidget(field, 0, Qt::AlignVCenter);
}

void FilterRowsView::addLabelAndPickList(RowItemView *row, Label *label, QMPopUp *pick, int width)
{
    pick->setFixedSize(width, 25);
    pick->setTextColor(QMColor::standartTextColor());
    pick->setTitleFont(QMFont::SFUIDisplayRegular14());
    // Lined up with the pop-up buttons of the other rows: the label at the
    // same x, the title too (the pick list indents its title by 2), and
    // their arrows after the title.
    pick->setArrowsAfterTitle(true);
    QHBoxLayout *layout = rowLayout(row, 25, 0);
    label->setFixedWidth(kLabelWidth);
    layout->addWidget(label, 0, Qt::AlignVCenter);
    // With an indent of 2 the space is 8: the list starts at x = 129 and its title at 131, where
    // addLabelAndView starts its view.
    layout->addSpacing(10 - int(QMPopUpUI::kTextIndent));
    layout->addWidget(pick, 0, Qt::AlignVCenter);
    layout->addStretch(1);
}

void FilterRowsView::periodRow(RowItemView *row, Label *label, const QColor &dashColor)
{
    labelTo = new Label(QMLocalized("-"));
    labelTo->setObjectName(QStringLiteral("labelTo"));
    // A copy of the view's font with only the size changed.
    QFont dash = font();
    dash.setPixelSize(16);
    labelTo->setFont(dash);
    labelTo->setTextColor(dashColor);
    labelTo->setAlignment(Qt::AlignCenter);
    // What the row leaves between the two equal pickers.
    labelTo->setFixedWidth(kWidth - 27 - kLabelWidth - 10 - 5 - 5 - 10 - kClearWidth - kClearRightMargin -
                             2 * kDatePickerWidth);

    datePickerFrom = new DatePicker;
    datePickerFrom->setObjectName(QStringLiteral("datePickerFrom"));
    datePickerTo = new DatePicker;
    datePickerTo->setObjectName(QStringLiteral("datePickerTo"));
    // Both pickers are set up in one loop, so they keep the same size, which the dash's width
    // relies on.
    for (DatePicker *picker : {datePickerFrom, datePickerTo}) {
        picker->setFont(QMFont::SFUIDisplayRegular13());
        picker->setDatePickerElements(DatePicker::ElementsDateTime);
        picker->setPreferredPopoverEdge(DatePicker::EdgeBottom);
        picker->setFixedSize(kDatePickerWidth, 25);
    }
    buttonClearPeriod = new QToolButton;
    buttonClearPeriod->setObjectName(QStringLiteral("buttonClearPeriod"));
    buttonClearPeriod->setAutoRaise(true);
    buttonClearPeriod->setIcon(ImageRegistry::icon(QStringLiteral("clear")));
    buttonClearPeriod->setFixedWidth(kClearWidth);
    QHBoxLayout *period = rowLayout(row, 27, kClearRightMargin);
    label->setFixedWidth(kLabelWidth);
    period->addWidget(label, 0, Qt::AlignVCenter);
    period->addSpacing(10);
    period->addWidget(datePickerFrom, 0, Qt::AlignVCenter);
    period->addSpacing(5);
    period->addWidget(labelTo, 0, Qt::AlignVCenter);
    period->addSpacing(5);
    period->addWidget(datePickerTo, 0, Qt::AlignVCenter);
    period->addSpacing(10);
    period->addWidget(buttonClearPeriod, 0, Qt::AlignVCenter);
}

// A linear search in the order the rows were added; the match is exact, including case.
RowItemView *FilterRowsView::rowFromTag(const QString &tag) const
{
    for (RowItemView *row : m_rows)
        if (row->stringTag() == tag)
            return row;
    return nullptr;
}
