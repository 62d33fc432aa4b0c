#include "companies/Companies.h"

#include "companies/CompanyViewController.h"

void Companies::install()
{
    // The sidebar's "Companies" row.
    CompanyViewController::install();
}
