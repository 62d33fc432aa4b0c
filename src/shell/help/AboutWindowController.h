#pragma once

#include "uikit/chrome/GeneralWindow.h"

class HyperlinkTextField;
class QLabel;

// The About window: the app's icon, name, version with the build tag, the
// copyright notice and links to the maker's site and support address. One
// for the whole run, made on first use.
class AboutWindowController : public GeneralWindow
{
    Q_OBJECT
public:
    static AboutWindowController *defaultController();
    // Shows the window and brings it to the front.
    void showWindow();

    // The texts, filled when the window is made.
    static QString versionText(const QString &shortVersion);
    static QString copyrightText(int year);

    QLabel *appNameLabel = nullptr;
    QLabel *appVersionLabel = nullptr;
    QLabel *appCopyrightLabel = nullptr;
    HyperlinkTextField *siteLabel = nullptr;
    HyperlinkTextField *emailLabel = nullptr;
    QLabel *appIconImageView = nullptr;

private:
    AboutWindowController();
    void windowDidLoad();
};
