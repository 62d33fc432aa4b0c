/*
 * Gives a split button its look, title and one-item menu, and sends both ways of choosing, a click
 * on the main part and the menu's item, through report() to one stored callback.
 */
#include "uikit/controls/QMPopUpAddTask.h"

#include "platform/Localization.h"
#include "uikit/style/ImageRegistry.h"
#include "uikit/style/KitImages.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QMenu>

QMPopUpAddTask::QMPopUpAddTask(QWidget *parent) : DrawnSplitButton(parent)
{
    setObjectName(QStringLiteral("popUpAddTask"));
    setFont(QMFont::SFUIDisplayRegular14());
    setTextColor(QMColor::controlButtonText());
    setPopupWidth(27);
    setImage(ImageRegistry::pixmap(QLatin1String(KitImages::NavbarAdd)));
    setPopupArrowImage(ImageRegistry::pixmap(QLatin1String(KitImages::ArrowDown)));
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("popUpAddTaskMenu"));
    menu->setFont(QMFont::SFUIDisplayRegular14());
    QAction *item = menu->addAction(QMLocalized("Add current Task"));
    item->setObjectName(QStringLiteral("addCurrentTask"));
    connect(item, &QAction::triggered, this, &QMPopUpAddTask::addCurrentTask);
    setButtonMenu(menu);
    // The title comes last: setTitle also fits the button, so font, image and arrow width are in
    // place by then.
    setTitle(QMLocalized("Add Task"));
}

void QMPopUpAddTask::setTitle(const QString &title)
{
    storeTitle(title);
    sizeToFit();
}

void QMPopUpAddTask::click()
{
    report(0);
}

void QMPopUpAddTask::addCurrentTask()
{
    report(1);
}

void QMPopUpAddTask::report(int index)
{
    // Without a callback set, both choices do nothing.
    if (m_actionSelectedIndex)
        m_actionSelectedIndex(index);
}
