#include "tasks/TaskFilterController.h"

#include "platform/Localization.h"
#include "uikit/controls/DatePicker.h"
#include "uikit/controls/DatePickerController.h"
#include "uikit/controls/PopUpCompany.h"
#include "uikit/controls/PopUpContact.h"
#include "uikit/controls/PopUpViewController.h"
#include "uikit/controls/QMPopUpButton.h"
#include "uikit/fields/Label.h"
#include "uikit/popover/Popover.h"
#include "uikit/rows/RowItemView.h"
#include "uikit/style/ImageRegistry.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{
QHBoxLayout *rowLayout(RowItemView *row, int left, int right)
{
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(left, 0, right, 0);
    layout->setSpacing(0);
    return layout;
}
} // namespace

TaskFilterController::TaskFilterController(QWidget *parent) : FlippedView(parent)
{
    setObjectName(QStringLiteral("taskFilterController"));
    setFixedWidth(kWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    rowTitle = addRow(1, "Title");
    rowType = addRow(2, "Type");
    rowCategory = addRow(3, "Category");
    rowStatus = addRow(4, "Status");
    rowPriority = addRow(5, "Priority");
    rowPeriod = addRow(6, "Period");
    rowLocation = addRow(7, "Location");
    rowContacts = addRow(8, "Delegate");
    rowCompany = addRow(9, "Company");
    rowProject = addRow(10, "Project");
    for (RowItemView *row : m_rows)
        column->addWidget(row);
    column->addStretch(0);

    // Title: the whole row, 27 points in from each side.
    textFieldTitle = new QLineEdit(rowTitle);
    textFieldTitle->setObjectName(QStringLiteral("textFieldTitle"));
    textFieldTitle->setFrame(false);
    textFieldTitle->setAttribute(Qt::WA_MacShowFocusRect, false);
    textFieldTitle->setFont(QMFont::SFUIDisplayRegular14());
    textFieldTitle->setPlaceholderText(QMLocalized("Type Task title"));
    QPalette titlePalette = textFieldTitle->palette();
    titlePalette.setColor(QPalette::Base, Qt::transparent);
    titlePalette.setColor(QPalette::Text, QMColor::standartTextGrayColor());
    titlePalette.setColor(QPalette::PlaceholderText, QMColor::standartTextGrayColor());
    textFieldTitle->setPalette(titlePalette);
    rowLayout(rowTitle, 27, 27)->addWidget(textFieldTitle, 0, Qt::AlignVCenter);

    labelType = rowLabel("Type");
    labelCategory = rowLabel("Category");
    labelStatus = rowLabel("Status");
    labelPriority = rowLabel("Priority");
    labelPeriod = rowLabel("Period");
    labelLocation = rowLabel("Location");
    labelDelegate = rowLabel("Delegate");
    labelCompany = rowLabel("Company");
    labelProject = rowLabel("Project");
    labelTo = new Label(QMLocalized("-"));
    labelTo->setObjectName(QStringLiteral("labelTo"));
    QFont dash = font();
    dash.setPixelSize(16);
    labelTo->setFont(dash);
    labelTo->setTextColor(QMColor::standartTextGrayColor());
    labelTo->setAlignment(Qt::AlignCenter);
    // What the row leaves between the two equal pickers.
    labelTo->setFixedWidth(kWidth - 27 - kLabelWidth - 10 - 5 - 5 - 10 - kClearWidth - kClearRightMargin -
                           2 * kDatePickerWidth);

    popUpButtonType = popUpButton("popUpButtonType");
    popUpButtonCategory = popUpButton("popUpButtonCategory");
    popUpButtonStatus = popUpButton("popUpButtonStatus");
    popUpButtonPriority = popUpButton("popUpButtonPriority");
    popUpButtonLocation = popUpButton("popUpButtonLocation");
    popUpButtonProject = popUpButton("popUpButtonProject");
    addLabelAndView(rowType, labelType, popUpButtonType);
    addLabelAndView(rowCategory, labelCategory, popUpButtonCategory);
    addLabelAndView(rowStatus, labelStatus, popUpButtonStatus);
    addLabelAndView(rowPriority, labelPriority, popUpButtonPriority);
    addLabelAndView(rowLocation, labelLocation, popUpButtonLocation);
    addLabelAndView(rowProject, labelProject, popUpButtonProject);

    // Period: label, From, "-", To (as wide as From), the clear button 20
    // wide and 15 in from the right.
    datePickerFrom = new DatePicker;
    datePickerFrom->setObjectName(QStringLiteral("datePickerFrom"));
    datePickerTo = new DatePicker;
    datePickerTo->setObjectName(QStringLiteral("datePickerTo"));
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
    buttonClearPeriod->setToolTip(QMLocalized("Clear"));
    QHBoxLayout *period = rowLayout(rowPeriod, 27, kClearRightMargin);
    labelPeriod->setFixedWidth(kLabelWidth);
    period->addWidget(labelPeriod, 0, Qt::AlignVCenter);
    period->addSpacing(10);
    period->addWidget(datePickerFrom, 0, Qt::AlignVCenter);
    period->addSpacing(5);
    period->addWidget(labelTo, 0, Qt::AlignVCenter);
    period->addSpacing(5);
    period->addWidget(datePickerTo, 0, Qt::AlignVCenter);
    period->addSpacing(10);
    period->addWidget(buttonClearPeriod, 0, Qt::AlignVCenter);

    // The pick lists: 231 wide until their title sizes them, 25 high.
    popUpContacts = new PopUpContact;
    popUpContacts->setObjectName(QStringLiteral("popUpContacts"));
    popUpCompany = new PopUpCompany;
    popUpCompany->setObjectName(QStringLiteral("popUpCompany"));
    for (auto [row, label, pick] :
         {std::tuple<RowItemView *, Label *, QMPopUp *>{rowContacts, labelDelegate, popUpContacts},
          {rowCompany, labelCompany, popUpCompany}}) {
        pick->setFixedSize(kPopUpMaxWidth, 25);
        pick->setTextColor(QMColor::standartTextColor());
        pick->setTitleFont(QMFont::SFUIDisplayRegular14());
        QHBoxLayout *layout = rowLayout(row, 27, 0);
        label->setFixedWidth(kLabelWidth);
        layout->addWidget(label, 0, Qt::AlignVCenter);
        layout->addSpacing(15);
        layout->addWidget(pick, 0, Qt::AlignVCenter);
        layout->addStretch(1);
    }
    setFixedHeight(kRowHeight * int(m_rows.size()));
}

RowItemView *TaskFilterController::addRow(int tag, const char *stringTag)
{
    auto *row = new RowItemView(tag, QString::fromLatin1(stringTag), kRowHeight, this);
    row->setObjectName(QStringLiteral("row") + QString::fromLatin1(stringTag));
    row->setDrawLine(true);
    row->setDrawBackraund(false);
    m_rows.append(row);
    return row;
}

Label *TaskFilterController::rowLabel(const char *text)
{
    auto *label = new Label(QMLocalized(text));
    label->setObjectName(QStringLiteral("label") + QString::fromLatin1(text));
    label->setFont(QMFont::SFUIDisplayRegular14());
    label->setTextColor(QMColor::standartTextGrayColor());
    return label;
}

QMPopUpButton *TaskFilterController::popUpButton(const char *name)
{
    auto *popUp = new QMPopUpButton;
    popUp->setObjectName(QString::fromLatin1(name));
    popUp->setItemFont(QMFont::SFUIDisplayRegular14());
    popUp->setItemTextColor(QMColor::standartTextColor());
    popUp->setMaximumWidth(kPopUpMaxWidth);
    return popUp;
}

void TaskFilterController::addLabelAndView(RowItemView *row, Label *label, QWidget *view)
{
    QHBoxLayout *layout = rowLayout(row, 25, 0);
    label->setFixedWidth(kLabelWidth);
    layout->addWidget(label, 0, Qt::AlignVCenter);
    layout->addSpacing(10);
    layout->addWidget(view, 0, Qt::AlignVCenter);
    layout->addStretch(1);
}

RowItemView *TaskFilterController::rowFromTag(const QString &tag) const
{
    for (RowItemView *row : m_rows)
        if (row->stringTag() == tag)
            return row;
    return nullptr;
}
