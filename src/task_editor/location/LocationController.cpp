/*
 * Builds the fixed frame of the popover: a content area, a centred title and two flat buttons,
 * with their fonts, colours and object names. It sets no geometry and connects no signals, so the
 * holder of this widget has to place the parts and handle the clicks.
 */
#include "task_editor/location/LocationController.h"

#include "platform/Localization.h"
#include "uikit/fields/Label.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QPushButton>

LocationController::LocationController(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("popoverView"));
    // Made first, so the title and the buttons lie in front of it.
    m_contentView = new QWidget(this);
    m_contentView->setObjectName(QStringLiteral("contentView"));
    m_title = new Label(QMLocalized("Locations"), this);
    m_title->setObjectName(QStringLiteral("titlePopover"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setFont(QMFont::SFUIDisplaySemibold14());
    m_title->setTextColor(QMColor::standartTextColor());
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("buttonCancel"));
    setButtonTitleFor(m_cancel, QMLocalized("Cancel"));
    m_done = new QPushButton(this);
    m_done->setObjectName(QStringLiteral("buttonDone"));
    setButtonTitleFor(m_done, QMLocalized("Done"));
}

// Static and dependent on nothing but its arguments, so buttons outside this widget can get the
// same look.
void LocationController::setButtonTitleFor(QPushButton *button, const QString &text)
{
    // A flat title-only button: no bezel, no border.
    button->setText(text);
    button->setFlat(true);
    button->setFont(QMFont::SFUIDisplayRegular14());
    button->setCursor(Qt::PointingHandCursor);
    QPalette pal = button->palette();
    pal.setColor(QPalette::ButtonText, QMColor::standartTextColor());
    button->setPalette(pal);
    // Once a style sheet styles the button, its colour is the one drawn, so it repeats the
    // palette's. QColor::name() gives #rrggbb, without any alpha.
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1; }")
                              .arg(QMColor::standartTextColor().name()));
}
