#include "companies/Companies.h"

#include "companies/CompanyViewController.h"
#include "companies/WindowNewCompany.h"

void Companies::install()
{
    // The sidebar's "Companies" row.
    CompanyViewController::install();
    // The toolbar's and the add menus' "New Company".
    WindowNewCompany::install();
}
