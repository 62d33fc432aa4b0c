#pragma once

#include <QColor>
#include <QString>

// The application's own icons, drawn in code and registered with the kit's
// image registry under their resource names ("sidebar-home",
// "sidebar-home-selected", "icon-todo", ...). Registered once, on first use
// of the icon set.
namespace ShellIcons
{

void registerAll();

// Sidebar icon colours: normal rows and the selected row.
QColor sidebarNormal();
QColor sidebarSelected();

} // namespace ShellIcons
