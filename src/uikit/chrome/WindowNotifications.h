#pragma once

#include <QString>

// Names of the notifications the kit's windows and views post on the default
// notification centre.
namespace WindowNotifications
{
// Any kit window changed its size (object: the window, a QWidget *).
inline const QString didResize = QStringLiteral("WindowDidResize");
// A kit window was minimised (object: the window).
inline const QString didMiniaturize = QStringLiteral("WindowDidMiniaturize");
// A kit window is about to be resized by the user from one of its edges
// (object: the window).
inline const QString willStartLiveResize = QStringLiteral("WindowWillStartLiveResize");
// The window buttons were laid out in their view / given back to the window.
inline const QString activeCustomButton = QStringLiteral("ActiveCustomButton");
inline const QString deactiveCustomButton = QStringLiteral("DeactiveCustomButton");
// The main split view resized its panes.
inline const QString splitChangeSize = QStringLiteral("SplitChangeSize");
// A FlippedActivityMouseView's window starts a live resize.
inline const QString flippedViewWillStartLiveResize = QStringLiteral("FlippedViewWillStartLiveResize");
} // namespace WindowNotifications
