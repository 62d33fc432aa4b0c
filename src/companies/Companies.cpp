#include "companies/Companies.h"

#include "companies/CompanyDetailViewController.h"
#include "companies/CompanyViewController.h"
#include "companies/WindowNewCompany.h"
#include "shell/main_window/PanelFactories.h"

void Companies::install()
{
    // The sidebar's "Companies" row.
    CompanyViewController::install();
    // The panel in the list's right area.
    CompanyViewController::listPanel = [](EntityCompany *company) -> DetailPanel * {
        return company ? new CompanyDetailViewController(company, 0) : nullptr;
    };
    // The toolbar's and the add menus' "New Company".
    WindowNewCompany::install();
    // The company panel of every company opener (a task's company, a
    // contact's company button): pushed, with Back.
    PanelFactories::companyPanel = [](EntityCompany *company) -> DetailPanel * {
        return company ? new CompanyDetailViewController(company, 1) : nullptr;
    };
}
