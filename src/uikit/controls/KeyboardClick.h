#pragma once

#include <QPointF>

class QKeyEvent;
class QWidget;

// The drawn controls act on the mouse only; with the keyboard focus, Space
// and Return act as a click at the control's main point.
class KeyboardClick
{
public:
    // Clicks control at `at` (its own coordinates) for Space, Return or
    // Enter without modifiers and answers true; any other key: false.
    static bool handle(QWidget *control, QKeyEvent *event, const QPointF &at);
};
