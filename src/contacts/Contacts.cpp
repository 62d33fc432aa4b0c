#include "contacts/Contacts.h"

void Contacts::install()
{
}
