#pragma once

#include "uikit/chrome/FramelessWindow.h"
#include "uikit/chrome/StandartWindowButtonsView.h"
#include "uikit/chrome/WindowsToolBarView.h"

#include <QPointer>

// A secondary window (the new-record windows, the contacts import, the
// calendar chooser, attaching tasks): a fixed-size frameless window with its
// own title bar, which hosts the window buttons and shows titleToolBar.
class GeneralWindow : public FramelessWindow
{
    Q_OBJECT
public:
    explicit GeneralWindow(QWidget *parent = nullptr);

    bool isResizable() const override { return false; }

    StandartWindowButtonsView *standartWindowButtonsView() const { return m_buttonsView; }
    void setStandartWindowButtonsView(StandartWindowButtonsView *view);
    WindowsToolBarView *generalToolBar() const { return m_generalToolBar; }
    void setGeneralToolBar(WindowsToolBarView *bar);
    QString titleToolBar() const { return m_titleToolBar; }
    void setTitleToolBar(const QString &title);

    // Builds the usual frame: a title bar of the given height across the
    // top with the buttons view at its left, and under it the content view,
    // which the window's owner fills. Returns the content view.
    QWidget *setUpTitleBar(int height = 38);
    QWidget *contentView() const { return m_contentView; }

private:
    QPointer<StandartWindowButtonsView> m_buttonsView;
    QPointer<WindowsToolBarView> m_generalToolBar;
    QPointer<QWidget> m_contentView;
    QString m_titleToolBar;
};
