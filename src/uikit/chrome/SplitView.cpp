/*
 * Gives the priority split view the palette's divider colour, read at construction and again
 * whenever the view is shown or gets a new parent, and posts splitChangeSize from the hook that
 * didResizeSubviews calls.
 */
#include "uikit/chrome/SplitView.h"

#include "platform/NotificationCenter.h"
#include "uikit/chrome/BackgroundViews.h"
#include "uikit/chrome/LeftToolbar.h"
#include "uikit/chrome/WindowNotifications.h"
#include "uikit/style/QMColor.h"

#include <QEvent>

SplitView::SplitView(QWidget *parent) : PrioritySplitView(parent)
{
    setDividerColor(QMColor::divider());
}

bool SplitView::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        setDividerColor(QMColor::divider());
    return PrioritySplitView::event(event);
}

void SplitView::afterSubviewsResized()
{
    NotificationCenter::defaultCenter().post(WindowNotifications::splitChangeSize);
}
