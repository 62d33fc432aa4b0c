#pragma once

#include <QString>

// The launcher badge: the count shown on the app's launcher icon, sent as
// the com.canonical.Unity.LauncherEntry signal for quillmate.desktop.
class DockBadge
{
public:
    // An empty label hides the count.
    static void setBadgeLabel(const QString &label);
    static QString badgeLabel();
};
