#pragma once

#include <QUrl>
#include <functional>

// Opens outgoing links (tel:, mailto:, web and map addresses). The app hands
// them to the desktop; tests install a recorder.
class QWidget;

class Workspace {
public:
    using Opener = std::function<bool(const QUrl &)>;
    static bool openUrl(const QUrl &url);
    // The same for a link the user asked for: when the system cannot open
    // it (no browser or mail program set up), an alert says so and shows
    // the address, which its "Copy Address" puts on the clipboard.
    static bool openUrlOrTell(const QUrl &url, QWidget *parent = nullptr);
    // What that alert shows for the link: its title and message, and the
    // address it offers to copy.
    struct Refusal {
        QString title;
        QString message;
        QString address;
    };
    static Refusal refusalFor(const QUrl &url);
    // An empty function restores the desktop opener.
    static void setOpener(Opener opener);
};
