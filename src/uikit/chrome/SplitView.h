#pragma once

#include "uikit/chrome/BackgroundViews.h"
#include "uikit/chrome/LeftToolbar.h"
#include "uikit/chrome/PrioritySplitView.h"

// The main window's split view: the sidebar on the left, the list area on
// the right, with their top bars. Posts "SplitChangeSize" after every resize
// of its panes, after telling its delegate and before recording the divider
// positions. Its dividers take the palette's divider colour.
class SplitView : public PrioritySplitView
{
    Q_OBJECT
public:
    explicit SplitView(QWidget *parent = nullptr);

    LeftToolbar *leftToolBarMain() const { return m_leftToolBarMain; }
    void setLeftToolBarMain(LeftToolbar *bar) { m_leftToolBarMain = bar; }
    // The global search bar (the shell's class).
    QWidget *rightToolBarMain() const { return m_rightToolBarMain; }
    void setRightToolBarMain(QWidget *bar) { m_rightToolBarMain = bar; }
    LeftContentView *leftContentView() const { return m_leftContentView; }
    void setLeftContentView(LeftContentView *view) { m_leftContentView = view; }
    // The list area: list screens and detail panels go in here.
    RightContentView *rightContentView() const { return m_rightContentView; }
    void setRightContentView(RightContentView *view) { m_rightContentView = view; }

protected:
    bool event(QEvent *event) override;
    void afterSubviewsResized() override;

private:
    QPointer<LeftToolbar> m_leftToolBarMain;
    QPointer<QWidget> m_rightToolBarMain;
    QPointer<LeftContentView> m_leftContentView;
    QPointer<RightContentView> m_rightContentView;
};
