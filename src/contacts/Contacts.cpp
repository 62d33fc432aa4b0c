#include "contacts/Contacts.h"

#include "contacts/DetailContactViewController.h"
#include "contacts/WindowNewContacts.h"
#include "shell/main_window/PanelFactories.h"

void Contacts::install()
{
    // The toolbar's and the add menus' "New Contact".
    WindowNewContacts::install();
    // The contact panel of every contact opener (a task's delegate, a
    // project's contact, a company's contacts, a note): pushed, with Back.
    PanelFactories::contactPanel = [](EntityContacts *contact) -> DetailPanel * {
        return contact ? new DetailContactViewController(contact, 1) : nullptr;
    };
}
