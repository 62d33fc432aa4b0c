#pragma once

#include "shell/menus/ValidatedMenu.h"

#include <QPointer>
#include <QStringList>
#include <QUrl>

#include "shell/help/WebWindowController.h"

// The Help menu: the user guide (by the user's language) and the how-to
// videos in the web browser, the keyboard-shortcuts window, and a feedback
// e-mail describing this machine.
class MenuHelp : public ValidatedMenu
{
    Q_OBJECT
public:
    explicit MenuHelp(QWidget *parent = nullptr);

    void localization();
    // Also run by the welcome window's User Guide tile.
    static void menuClickHelp();
    static void menuClickHowTo();
    void menuClickKeyboardShortcuts();
    static void menuClickFeedback();

    // The app's localisation for the user's languages, most preferred
    // first (Localization::preferredLocalization).
    static QString preferredLocalization(const QStringList &languages);
    // The guide for a localisation: French for "fr" and "fr-CA", Chinese
    // for "zh-Hant" and "zh-Hans", English for anything else.
    static QUrl userGuideUrl(const QString &localization);
    // The feedback mail: subject and body are encoded as values, so a
    // reader of the query gets them back exactly.
    static QUrl feedbackUrl(const QString &deviceModel, const QString &systemVersion,
                            const QString &appVersion);
    static QString feedbackBody(const QString &deviceModel, const QString &systemVersion,
                                const QString &appVersion);

    // The app's short version ("1.0").
    static QString appVersion();
    // This system's version as "major.minor.patch", worked out once.
    static QString systemVersion();
    static QString systemVersionFrom(const QString &versionText);
    // The hardware model identifier of this machine: its product name, else
    // its device-tree model, else its processor architecture.
    static QString _sysctl();
    // The same, with the system's files under root ("" for this machine).
    static QString hardwareModelUnder(const QString &root);
    // A model name for an identifier: "MacBookPro14,1" gives
    // "MacBook Pro Retina Mid 2017 (MacBookPro14,1)", others "unknown (...)".
    static QString deviceModelString(const QString &identifier);

    // The help pages and the app icon, compiled into the library.
    static void registerResources();

    WebWindowController *keyboardShortcutsWindowController() const { return m_shortcuts; }

    QAction *itemHelp = nullptr;
    QAction *itemKeyboardShortcuts = nullptr;
    QAction *itemFeedback = nullptr;
    QAction *itemHowTo = nullptr;

private:
    QPointer<WebWindowController> m_shortcuts;
};
