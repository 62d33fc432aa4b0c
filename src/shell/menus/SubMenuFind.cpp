/*
 * Offers a single Find item that does not touch the search field itself: a click posts the
 * SearchQuillmate notification to the default centre, and whoever observes that name does the
 * work.
 */
#include "shell/menus/SubMenuFind.h"

#include "platform/Localization.h"
#include "platform/NotificationCenter.h"

SubMenuFind::SubMenuFind(QWidget *parent) : ValidatedMenu(parent)
{
    setObjectName(QStringLiteral("subMenuFind"));
    itemSearchQuillmate = addItem(QStringLiteral("itemSearchQuillmate"), QKeySequence(Qt::CTRL | Qt::Key_F),
                                  [this] { menuSearchQuillmate(); });
    localization();
}

void SubMenuFind::localization()
{
    setTitle(QMLocalized("Find"));
    itemSearchQuillmate->setText(QMLocalized("Search Quillmate"));
}

void SubMenuFind::menuSearchQuillmate()
{
    NotificationCenter::defaultCenter().post(QStringLiteral("SearchQuillmate"));
}
