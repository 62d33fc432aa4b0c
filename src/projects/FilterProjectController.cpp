#include "projects/FilterProjectController.h"
#include "uikit/controls/DatePickerController.h"
#include "uikit/controls/PopUpViewController.h"
#include "uikit/popover/Popover.h"

#include "platform/Localization.h"
#include "uikit/controls/DatePicker.h"
#include "uikit/controls/PopUpContact.h"
#include "uikit/controls/QMPopUpButton.h"
#include "uikit/fields/Label.h"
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

FilterProjectController::FilterProjectController(QWidget *parent) : FlippedView(parent)
{
    setObjectName(QStringLiteral("filterProjectController"));
    setFixedWidth(kWidth);
    // The light look whatever the desktop's.
    QPalette light = palette();
    light.setColor(QPalette::Window, Qt::white);
    light.setColor(QPalette::Base, Qt::white);
    light.setColor(QPalette::Text, QMColor::standartTextColor());
    light.setColor(QPalette::WindowText, QMColor::standartTextColor());
    setPalette(light);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    rowTitle = addRow(1, "Title");
    rowCategory = addRow(2, "Category");
    rowStatus = addRow(3, "Status");
    rowPriority = addRow(4, "Priority");
    rowPeriod = addRow(5, "Period");
    rowContacts = addRow(6, "Delegate");
    rowContacts->setObjectName(QStringLiteral("rowContacts"));
    for (RowItemView *row : m_rows)
        column->addWidget(row);

    textFieldTitle = new QLineEdit(rowTitle);
    textFieldTitle->setObjectName(QStringLiteral("textFieldTitle"));
    textFieldTitle->setFrame(false);
    textFieldTitle->setAttribute(Qt::WA_MacShowFocusRect, false);
    textFieldTitle->setFont(QMFont::SFUIDisplayRegular14());
    textFieldTitle->setPlaceholderText(QMLocalized("Type project title"));
    QPalette titlePalette = textFieldTitle->palette();
    titlePalette.setColor(QPalette::Base, Qt::transparent);
    titlePalette.setColor(QPalette::Text, QMColor::standartTextColor());
    titlePalette.setColor(QPalette::PlaceholderText, QMColor::standartTextGrayColor());
    textFieldTitle->setPalette(titlePalette);
    rowLayout(rowTitle, 27, 27)->addWidget(textFieldTitle, 0, Qt::AlignVCenter);

    labelCategory = rowLabel("Category");
    labelStatus = rowLabel("Status");
    labelPriority = rowLabel("Priority");
    labelPeriod = rowLabel("Period");
    labelDelegate = rowLabel("Delegate");
    labelTo = new Label(QMLocalized("-"));
    labelTo->setObjectName(QStringLiteral("labelTo"));
    QFont dash = font();
    dash.setPixelSize(16);
    labelTo->setFont(dash);
    labelTo->setTextColor(QMColor::standartTextColor());
    labelTo->setAlignment(Qt::AlignCenter);
    labelTo->setFixedWidth(kWidth - 27 - kLabelWidth - 10 - 5 - 5 - 10 - kClearWidth - kClearRightMargin -
                           2 * kDatePickerWidth);

    popUpButtonCategory = popUpButton("popUpButtonCategory");
    popUpButtonStatus = popUpButton("popUpButtonStatus");
    popUpButtonPriority = popUpButton("popUpButtonPriority");
    addLabelAndView(rowCategory, labelCategory, popUpButtonCategory);
    addLabelAndView(rowStatus, labelStatus, popUpButtonStatus);
    addLabelAndView(rowPriority, labelPriority, popUpButtonPriority);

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

    popUpContact = new PopUpContact;
    popUpContact->setObjectName(QStringLiteral("popUpContacts"));
    popUpContact->setFixedSize(kContactMaxWidth, 25);
    popUpContact->setTextColor(QMColor::standartTextColor());
    popUpContact->setTitleFont(QMFont::SFUIDisplayRegular14());
    QHBoxLayout *contacts = rowLayout(rowContacts, 27, 0);
    labelDelegate->setFixedWidth(kLabelWidth);
    contacts->addWidget(labelDelegate, 0, Qt::AlignVCenter);
    contacts->addSpacing(15);
    contacts->addWidget(popUpContact, 0, Qt::AlignVCenter);
    contacts->addStretch(1);
    setFixedHeight(kRowHeight * int(m_rows.size()));
}

RowItemView *FilterProjectController::addRow(int tag, const char *stringTag)
{
    auto *row = new RowItemView(tag, QString::fromLatin1(stringTag), kRowHeight, this);
    row->setObjectName(QStringLiteral("row") + QString::fromLatin1(stringTag));
    row->setDrawLine(true);
    m_rows.append(row);
    return row;
}

Label *FilterProjectController::rowLabel(const char *text)
{
    auto *label = new Label(QMLocalized(text));
    label->setObjectName(QStringLiteral("label") + QString::fromLatin1(text));
    label->setFont(QMFont::SFUIDisplayRegular14());
    label->setTextColor(QMColor::standartTextGrayColor());
    return label;
}

QMPopUpButton *FilterProjectController::popUpButton(const char *name)
{
    auto *popUp = new QMPopUpButton;
    popUp->setObjectName(QString::fromLatin1(name));
    popUp->setItemFont(QMFont::SFUIDisplayRegular14());
    popUp->setItemTextColor(QMColor::standartTextColor());
    popUp->setMaximumWidth(kPopUpMaxWidth);
    return popUp;
}

void FilterProjectController::addLabelAndView(RowItemView *row, Label *label, QWidget *view)
{
    QHBoxLayout *layout = rowLayout(row, 25, 0);
    label->setFixedWidth(kLabelWidth);
    layout->addWidget(label, 0, Qt::AlignVCenter);
    layout->addSpacing(10);
    layout->addWidget(view, 0, Qt::AlignVCenter);
    layout->addStretch(1);
}

RowItemView *FilterProjectController::rowFromTag(const QString &tag) const
{
    for (RowItemView *row : m_rows)
        if (row->stringTag() == tag)
            return row;
    return nullptr;
}
