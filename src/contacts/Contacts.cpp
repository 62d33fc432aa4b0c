#include "contacts/Contacts.h"

#include "contacts/WindowNewContacts.h"

void Contacts::install()
{
    // The toolbar's and the add menus' "New Contact".
    WindowNewContacts::install();
}
