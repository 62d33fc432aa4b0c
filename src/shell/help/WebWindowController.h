/*
 * Declares a window around a single page view, loaded each time showCentered() is called.
 */
#pragma once

#include "uikit/chrome/GeneralWindow.h"

class WebViewController;

// The keyboard-shortcuts window.
class WebWindowController : public GeneralWindow
{
    Q_OBJECT
public:
    explicit WebWindowController(QWidget *parent = nullptr);

    WebViewController *webViewController() const { return m_view; }
    void showCentered();

private:
    // Created in the constructor and owned by the content widget.
    WebViewController *m_view = nullptr;
};
