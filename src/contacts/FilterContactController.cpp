/*
 * Creates the filter popover's controls as children of one fixed-size view and places them by
 * arithmetic, without a layout manager. The labels start out empty, to be filled by the popover's
 * owner. Save is the exception: it has its text from the start because its position is computed
 * from its size hint.
 */
#include "contacts/FilterContactController.h"

#include "platform/Localization.h"
#include "uikit/controls/PopUpViewController.h"
#include "uikit/popover/Popover.h"
#include "uikit/controls/PopUpCompany.h"
#include "uikit/controls/PopUpContactCategory.h"
#include "uikit/controls/QMSegmentView.h"
#include "uikit/fields/Label.h"
#include "uikit/fields/QMButton.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

namespace
{
constexpr int kLeft = 27;
constexpr int kLabelWidth = 96;
constexpr int kRowHeight = 45;

Label *rowLabel(const char *name, QWidget *parent)
{
    auto *label = new Label(QString(), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(QMFont::SFUIDisplayRegular14());
    label->setTextColor(QMColor::standartTextGrayColor());
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}
} // namespace

FilterContactController::FilterContactController(QWidget *parent) : FlippedView(parent)
{
    setObjectName(QStringLiteral("filterContactController"));
    setFixedSize(kWidth, kHeight);
    // The light look whatever the desktop's.
    QPalette light = palette();
    // Child widgets inherit these roles unless they set their own, so a dark desktop theme does
    // not put light text on the white background.
    light.setColor(QPalette::Window, Qt::white);
    light.setColor(QPalette::Base, Qt::white);
    light.setColor(QPalette::Text, QMColor::standartTextColor());
    light.setColor(QPalette::WindowText, QMColor::standartTextColor());
    setPalette(light);

    segmentControllerActivity = new QMSegmentView(this);
    segmentControllerActivity->setObjectName(QStringLiteral("segmentControllerActivity"));
    segmentControllerActivity->setSegmentFont(QMFont::SFUIDisplayRegular14());

    labelCompany = rowLabel("labelCompany", this);
    labelCatigories = rowLabel("labelCatigories", this);

    popUpCompany = new PopUpCompany(this);
    popUpCompany->setObjectName(QStringLiteral("popUpCompany"));
    popUpCompany->setTextColor(QMColor::standartTextColor());
    popUpCompany->setTitleFont(QMFont::SFUIDisplayRegular14());
    popUpCategory = new PopUpContactCategory(this);
    popUpCategory->setObjectName(QStringLiteral("popUpCategory"));
    popUpCategory->setTextColor(QMColor::standartTextColor());
    popUpCategory->setTitleFont(QMFont::SFUIDisplayRegular14());

    buttonSave = new QMButton(QMLocalized("Save"), this);
    buttonSave->setObjectName(QStringLiteral("buttonSave"));
    buttonSave->setFont(QMFont::SFUIDisplayRegular14());
    buttonSave->setTitleColor(QMColor::standartTextColor());

    // Three rows of 45, Save at the bottom right.
    segmentControllerActivity->move(kLeft, 10);
    // Row 1 is at y = 10 + 45 = 55 and row 2 at y = 100. The lists start at x = 27 + 96 + 15 = 138
    // and, at their full 300, end at 438 of the 563 available.
    for (int row = 1; row <= 2; ++row) {
        Label *label = row == 1 ? labelCompany : labelCatigories;
        QWidget *popUp = row == 1 ? static_cast<QWidget *>(popUpCompany) : popUpCategory;
        label->setGeometry(kLeft, 10 + kRowHeight * row, kLabelWidth, 25);
        // This is the widest a list may be; FilterContact::popUpTitle later fits the width to the
        // title within the same limit.
        popUp->setGeometry(kLeft + kLabelWidth + 15, 10 + kRowHeight * row, kPopUpMaxWidth, 25);
    }
    // The hint depends on the text and font, so both are set earlier. A hint of 60 by 24 puts the
    // button at x = 563 - 27 - 60 = 476 and y = 189 - 15 - 24 = 150.
    const QSize save = buttonSave->sizeHint();
    buttonSave->setGeometry(kWidth - kLeft - save.width(), kHeight - 15 - save.height(), save.width(),
                            save.height());
}
