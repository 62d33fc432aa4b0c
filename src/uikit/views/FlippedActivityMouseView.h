#pragma once

#include "uikit/views/ActivityMouseView.h"

// An activity view that starts active (the home dashboard's and the week
// view's document views) and posts "FlippedViewWillStartLiveResize" each
// time the user starts resizing its window, before the resize.
class FlippedActivityMouseView : public ActivityMouseView
{
    Q_OBJECT
public:
    explicit FlippedActivityMouseView(QWidget *parent = nullptr);

    void viewWillStartLiveResize();
};
