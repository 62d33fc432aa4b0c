#pragma once

#include "uikit/views/FlippedView.h"

// The card of the project and contact panels: as TaskInfoBlock, and it
// clears what lies under it first, wherever it sits in its superview.
class QMDetailInfoBlock : public FlippedView
{
    Q_OBJECT
public:
    explicit QMDetailInfoBlock(QWidget *parent = nullptr);

    // The rounded corners of the card (MYBezierPath bits).
    static constexpr int kCorners = 4 | 8;

protected:
    void paintEvent(QPaintEvent *event) override;
};
