#pragma once

#include "uikit/chrome/GeneralWindow.h"

#include <functional>

class QMSetiingsCalendarController;

// The settings window "Preferences": one pane on a light grey background.
// The pane appears when the window is shown and disappears when it closes.
class QMSetiingsWindowController : public GeneralWindow
{
    Q_OBJECT
public:
    // syncCalendarToApp: the inbound sync the pane runs when it closes.
    explicit QMSetiingsWindowController(std::function<void()> syncCalendarToApp = {},
                                        QWidget *parent = nullptr);

    QMSetiingsCalendarController *contentViewController() const { return m_pane; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QMSetiingsCalendarController *m_pane = nullptr;
};
