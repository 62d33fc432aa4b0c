#pragma once

#include "uikit/views/FlippedView.h"

// A white card rounded on all four corners with a drop shadow.
class InfoView : public FlippedView
{
    Q_OBJECT
public:
    explicit InfoView(QWidget *parent = nullptr);

    // The rounded corners of the card (MYBezierPath bits).
    static constexpr int kCorners = 15;

protected:
    void paintEvent(QPaintEvent *event) override;
};
