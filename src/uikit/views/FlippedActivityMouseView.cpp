/*
 * Listens for the start of a live resize in any window and, when it is this view's own, posts a
 * second notification for the flipped view.
 */
#include "uikit/views/FlippedActivityMouseView.h"

#include "platform/NotificationCenter.h"
#include "uikit/chrome/WindowNotifications.h"

FlippedActivityMouseView::FlippedActivityMouseView(QWidget *parent) : ActivityMouseView(true, parent)
{
    NotificationCenter::defaultCenter().observe(WindowNotifications::willStartLiveResize, this,
                                                [this](const Notification &n) {
                                                    // window() is evaluated on arrival, so the
                                                    // comparison stays right after the view moves to
                                                    // another window.
                                                    if (n.objectAs<QWidget>() == window())
                                                        viewWillStartLiveResize();
                                                });
}

void FlippedActivityMouseView::viewWillStartLiveResize()
{
    NotificationCenter::defaultCenter().post(WindowNotifications::flippedViewWillStartLiveResize);
}
