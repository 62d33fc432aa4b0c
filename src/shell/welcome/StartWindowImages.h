#pragma once

// The welcome window's own images, drawn in code and registered with the
// kit's image registry: "start-app-icon", the three tile icons
// ("start-get-started", "start-sample", "start-user-guide") and the picture
// of the main window ("start_screenshot", with its "(trad)" and "(simple)"
// variants for Chinese). Registered once.
namespace StartWindowImages
{
void registerAll();
} // namespace StartWindowImages
