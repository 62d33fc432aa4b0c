#pragma once

#include "uikit/views/FlippedView.h"

// A white card with square top and rounded bottom corners and a drop shadow;
// laid under a task panel's rows.
class TaskInfoBlock : public FlippedView
{
    Q_OBJECT
public:
    explicit TaskInfoBlock(QWidget *parent = nullptr);

    // The rounded corners of the card (MYBezierPath bits).
    static constexpr int kCorners = 4 | 8;

protected:
    void paintEvent(QPaintEvent *event) override;
};
