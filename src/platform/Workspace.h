#pragma once

#include <QUrl>
#include <functional>

// Opens outgoing links (tel:, mailto:, web and map addresses). The app hands
// them to the desktop; tests install a recorder.
class Workspace {
public:
    using Opener = std::function<bool(const QUrl &)>;
    static bool openUrl(const QUrl &url);
    // An empty function restores the desktop opener.
    static void setOpener(Opener opener);
};
