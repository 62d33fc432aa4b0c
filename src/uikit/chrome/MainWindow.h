#pragma once

#include "uikit/chrome/FramelessWindow.h"
#include "uikit/chrome/StandartWindowButtonsView.h"

#include <QPointer>

class SplitView;

// The main window: resizable from its edges, its content a SplitView. Its
// zoom button toggles full screen; in full screen its window buttons leave
// the sidebar's top bar.
class MainWindow : public FramelessWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);

    // The split view: the window's first child view, when it is one.
    SplitView *mainConroller() const;

    // The buttons view of the sidebar's top bar (the main window controller
    // connects it).
    StandartWindowButtonsView *standartWindowButtonsView() const { return m_buttonsView; }
    void setStandartWindowButtonsView(StandartWindowButtonsView *view);

    void zoom() override { toggleFullScreen(); }
    void toggleFullScreen();
    bool mn_isFullScreen() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void relayoutButtons();

    QPointer<StandartWindowButtonsView> m_buttonsView;
};
