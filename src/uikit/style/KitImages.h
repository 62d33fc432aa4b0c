#pragma once

#include <QColor>

// The images the kit draws with, registered in the image registry under
// these names. Caps for the pills are given where the badges use them.
namespace KitImages
{

// Priority dots, 8 x 8: High, Medium, Low.
inline constexpr const char *PriorityHigh = "priority-high";
inline constexpr const char *PriorityMedium = "priority-medium";
inline constexpr const char *PriorityLow = "priority-low";
// The drop-down arrow of the pop-up controls, 9 x 5.
inline constexpr const char *ArrowDown = "arrow-down";
// Its upward twin, over the down arrow of the text pop-up button.
inline constexpr const char *ArrowUp = "arrow-up";
// The check marks of pick-list rows, 20 x 20.
inline constexpr const char *CurrentSelected = "current_selected";
inline constexpr const char *CurrentNotselected = "current_notselected";
// The check mark of the pop-up buttons' lists, 12 x 12, drawn black for
// ImageRegistry::tinted.
inline constexpr const char *MenuCheck = "menu-check";
// Pills of the task badges (30 x 20, caps 11 | 11) and their halves
// (36 x 20, caps 18 | 1 and 1 | 18).
inline constexpr const char *TasksOpenBundle = "tasks-open-bundle";
inline constexpr const char *TasksDoneBundle = "tasks-done-bundle";
inline constexpr const char *TasksOpenBundleLeft = "tasks-open-bundleleft";
inline constexpr const char *TasksDoneBundleRight = "tasks-done-bundleright";
// Pills of the sidebar counts: single (26 x 17, caps 10 | 12) and the halves
// of a pair (24 x 17, caps 11 | 2 and 2 | 11).
inline constexpr const char *SidebarBundleSingle = "sidebar-bundle-single";
inline constexpr const char *SidebarBundleLeft = "sidebar-bundle-left";
inline constexpr const char *SidebarBundleRight = "sidebar-bundle-right";
// The add button's plus, 12 x 12, and the toolbar drop-down arrow, 7 x 4.
inline constexpr const char *NavbarAdd = "navbar_add";
inline constexpr const char *ToolbarArrow = "toolbar-arrow";

// The fill of the sidebar count pills (white digits on it) and of the light
// half of a pair (digits in the fill colour on it).
QColor sidebarBadgeFill();
QColor sidebarBadgeLightFill();

void registerAll();

} // namespace KitImages
