#pragma once

// The images the chrome, fields and rows draw with, registered in the image
// registry under these names unless the application's icon set has already
// registered its own.
namespace ChromeImages
{
// The search fields' magnifier, 14 x 14.
inline constexpr const char *IconNavbarSearch = "iconNavbarSearch";
// The delete button of a linked-record line, 14 x 14.
inline constexpr const char *IconDelete = "iconDelete";
// The avatar of a record without photo, 30 x 30.
inline constexpr const char *IconNophoto = "iconNophoto";
// The go-to-detail arrow of a linked-record line, 8 x 14.
inline constexpr const char *IconNext = "iconNext";
// The sidebar's home button, 16 x 16.
inline constexpr const char *IconHome = "iconHome";

// Registers the names that are still missing; safe to call often.
void registerAll();
} // namespace ChromeImages
