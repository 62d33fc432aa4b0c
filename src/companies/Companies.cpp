#include "companies/Companies.h"

#include "companies/WindowNewCompany.h"

void Companies::install()
{
    // The toolbar's and the add menus' "New Company".
    WindowNewCompany::install();
}
