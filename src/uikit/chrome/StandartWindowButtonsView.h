#pragma once

#include "uikit/chrome/WindowButton.h"

#include <QPointer>
#include <QWidget>

// Hosts its window's close, minimise and zoom buttons inside a top bar,
// vertically centred, keeping their x. In the returned state (the main
// window in full screen) the buttons go back to the window's title strip
// when it has one (shown there, vertically centred), else to the window,
// hidden.
// Every layout posts "ActiveCustomButton" or "DeactiveCustomButton" so that
// the sidebar's top bar can make room for them.
class StandartWindowButtonsView : public QWidget
{
    Q_OBJECT
public:
    explicit StandartWindowButtonsView(QWidget *parent = nullptr);
    ~StandartWindowButtonsView() override;

    // Whether the buttons are hosted here (true from set-up on).
    bool activeCustomButton() const { return m_activeCustomButton; }
    void setActiveCustomButton(bool active) { m_activeCustomButton = active; }
    // Whether the pointer is over the group: the buttons show their symbols.
    bool mouseInside() const { return m_mouseInside; }
    bool mouseInGroup() const { return m_mouseInside; }

    WindowButton *closeButton() const { return m_closeButton; }
    WindowButton *minimizeButton() const { return m_minimizeButton; }
    WindowButton *maximizeButton() const { return m_maximizeButton; }
    // The view that held the buttons before they were first taken.
    QWidget *superView() const { return m_superView; }

    // Where the buttons go in the returned state (the main window's
    // full-screen title strip); none hides them in the window.
    void setReturnedHost(QWidget *host) { m_returnedHost = host; }
    QWidget *returnedHost() const { return m_returnedHost; }

    // The layout step: takes the buttons or gives them back, then posts.
    void moveStandartButtons();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void clearMouseInside();

    bool m_activeCustomButton = false;
    bool m_mouseInside = false;
    QPointer<QWidget> m_superView;
    QPointer<QWidget> m_returnedHost;
    QPointer<WindowButton> m_closeButton;
    QPointer<WindowButton> m_minimizeButton;
    QPointer<WindowButton> m_maximizeButton;
};
