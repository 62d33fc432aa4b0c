#pragma once

#include "uikit/chrome/FramelessWindow.h"
#include "uikit/chrome/StandartWindowButtonsView.h"

#include <QPointer>

class SplitView;

// The main window: resizable from its edges, its content a SplitView. Its
// zoom button toggles full screen; in full screen its window buttons leave
// the sidebar's top bar for the window's title strip, a bar across the top
// that is shown only in full screen (the content starts below it).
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

    // The full-screen title strip and its height while shown (0 outside
    // full screen). It spans the window's width at `top` (0 unless the
    // owner keeps room above it, for a menu bar).
    QWidget *fullScreenTitleBar() const { return m_titleStrip; }
    int titleStripHeight() const;
    void placeTitleStrip(int top);
    static constexpr int TitleStripHeight = 30;

protected:
    void changeEvent(QEvent *event) override;

private:
    void relayoutButtons();

    QPointer<StandartWindowButtonsView> m_buttonsView;
    QWidget *m_titleStrip = nullptr;
    int m_titleStripTop = 0;
};
