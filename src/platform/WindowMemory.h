#pragma once

class QWidget;

// The memory a window is painted into.
class WindowMemory
{
public:
    // Maps all pages of the window's painting memory at once where the
    // system can (Linux 5.14 on): a new one (a window's first frame, a
    // resize) would otherwise fault in each page on its own as it is first
    // written, some thousand of them for the main window. Memory already
    // mapped so costs a comparison.
    static void mapAhead(QWidget *window);
};
