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

    // Where a window of the given size opens: centred on the main window
    // when one is shown (else on the screen), kept within the screen's
    // available area.
    static QRect centredOnMainWindow(const QSize &size, const QWidget *mainWindow, const QRect &available);
    // The shown main window, if any.
    static QWidget *shownMainWindow();

    // Escape: the window's Cancel. The window closes; a window that asks
    // before closing (its close button's question) answers it here.
    virtual void cancelOperation() { close(); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // The first showing: a window its owner did not place opens centred on
    // the main window and stays above it.
    void showEvent(QShowEvent *event) override;

private:
    bool m_placed = false;
    QPointer<StandartWindowButtonsView> m_buttonsView;
    QPointer<WindowsToolBarView> m_generalToolBar;
    QPointer<QWidget> m_contentView;
    QString m_titleToolBar;
};
