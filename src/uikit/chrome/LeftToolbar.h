#pragma once

#include "uikit/chrome/ButtonHome.h"
#include "uikit/chrome/MainWindow.h"

#include <QPointer>
#include <QWidget>

// The sidebar's top bar: it holds the main window's buttons at its left and
// the home button after them (x 75), or at x 10 while the buttons are back
// in the window (full screen). It follows the buttons through
// "ActiveCustomButton" / "DeactiveCustomButton" while it is in a MainWindow.
class LeftToolbar : public QWidget
{
    Q_OBJECT
public:
    explicit LeftToolbar(QWidget *parent = nullptr);

    bool activeCustomButton() const { return m_activeCustomButton; }
    MainWindow *mainWindow() const { return m_mainWindow; }
    ButtonHome *homeButton() const { return m_homeButton; }
    // Attaches the home button: its title becomes "Start page" and its
    // width fits the title.
    void setHomeButton(ButtonHome *button);

    void changeActiveCustomButton();
    void changeDeactiveCustomButton();
    // The home button's place: x 75, or x 10 when in a MainWindow whose
    // buttons are not hosted; width to fit, never past the bar's right edge.
    void layoutHomeButton();

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void viewMovedToWindow();

    bool m_activeCustomButton = false;
    QPointer<MainWindow> m_mainWindow;
    QPointer<ButtonHome> m_homeButton;
};
