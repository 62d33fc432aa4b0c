#include "contacts/Contacts.h"

#include "contacts/ContactViewController.h"
#include "contacts/WindowNewContacts.h"
#include "platform/Localization.h"
#include "store/DBWorker.h"
#include "store/EntityContactCategory.h"
#include "uikit/controls/QMPopUp.h"

namespace
{
// The job titles of the contact filter's pick list, by title.
QList<PickItem> contactCategoryPickItems()
{
    QList<PickItem> items;
    for (EntityContactCategory *c : DBWorker::allContactCategories(-1)) {
        const QString title = Localization::localized(c->title());
        items.append({QVariant(DBWorker::getIdFromObject(c)), title, title.toLower(), std::nullopt});
    }
    return items;
}
} // namespace

void Contacts::install()
{
    // The People row and every contact-group row, with the contact panel in
    // the list's right area.
    ContactViewController::install();
    PickListLoaders::set(PickListKind::ContactCategory, &contactCategoryPickItems);
    // The toolbar's and the add menus' "New Contact".
    WindowNewContacts::install();
}
