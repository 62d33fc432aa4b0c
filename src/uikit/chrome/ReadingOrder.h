#pragma once

#include <QList>

class QWidget;

// The order in which Tab visits a window's controls: the order a reader
// takes in the window as laid out now. Views are visited one after another
// as they sit (top to bottom, and left to right within a row); a view's
// controls all come before those of the next view, so a column or a panel is
// read through before its neighbour. Only visible, enabled controls that take
// focus by Tab count; a control that hands its focus to another (a focus
// proxy) counts once, as that one; a scroll area, which only holds
// controls, is none. Windows of their own (popovers, menus)
// are not part of it.
class ReadingOrder
{
public:
    static QList<QWidget *> controls(QWidget *window);
    // The control after (or before) from in the window's order, wrapping
    // around; the first (or last) when from is not in it; nullptr when the
    // window has none.
    static QWidget *next(QWidget *window, QWidget *from, bool forward);
    // Gives the focus to the next control as Tab (or Shift+Tab) would and
    // scrolls it into view; false when the window has no control for it.
    static bool moveFocus(QWidget *window, bool forward);
};
