#pragma once

#include "platform/UpwardSlot.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

class QWidget;

// Makes a screen that shows records follow every save of them, whoever
// saved (the calendar sync, another window, Undo), not only the saves that
// post the screen's own notifications. The screen reloads once per turn of
// the event loop at most, after the saves, and not at all when it reloaded
// by itself since (on one of its own notifications, posted after the save:
// the screen says so through reloaded()). A hidden screen reloads when it
// is shown again, unless it reloaded on its own by then.
//
// The saves of a run of many (a calendar pass saves every few steps while it
// runs; the wiring says which, savesInRun) are followed once, when the run is
// over (runOver): a screen's reload costs more than the pass's own steps, and
// a reload after each of them held the window while the user typed.
class SaveFollower : public QObject
{
    Q_OBJECT
public:
    // savedName: the notification posted after each save of the records.
    SaveFollower(QWidget *screen, const QString &savedName, std::function<void()> reload);
    ~SaveFollower() override;

    // The screen reloaded by itself: what was saved before shows.
    void reloaded()
    {
        m_owed = false;
        m_own = false;
        m_heldForRun = false;
    }
    // The screen's own notification, for a screen whose reload is dear: it
    // reloads after this turn (the save that posted it ends first), once
    // with the saves of the turn. Counted as the screen's own reload.
    void reloadSoon();
    // The screen's own notification for a save whose records a run of
    // saves is about to change again (a series rebuilt in steps): it
    // reloads once that run is over, not now and not for the saves between.
    void reloadAfterRun();
    // Whether a save waits for the screen's reload.
    bool owesReload() const { return m_owed; }
    // How many reloads the follower made (for tests).
    int reloads() const { return m_reloads; }

    // Whether the save being made now belongs to a run of saves.
    static inline UpwardSlot<bool()> savesInRun{"SaveFollower::savesInRun"};
    // The run is over: every screen owing a reload for its saves reloads
    // once, each in a step of its own after this turn of the loop, with the
    // input waiting and what it painted in between. When any does, the
    // steps ahead run first, each in a step of its own (the queries the
    // reloads read, so that no reload makes them all in one step).
    static void runOver(std::vector<std::function<void()>> ahead = {});

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void saved();
    void schedule();
    void follow();
    // After a run: the owed reloads one per paced step (StepPacer).
    static void followAfterRun(SaveFollower *follower);

    QPointer<QWidget> m_screen;
    std::function<void()> m_reload;
    bool m_owed = false;
    // Saves of a run wait for its end.
    bool m_waitsForRun = false;
    // The reload owed is the screen's own (reloadSoon, reloadAfterRun).
    bool m_own = false;
    // Nothing is followed until the run is over (reloadAfterRun).
    bool m_heldForRun = false;
    bool m_scheduled = false;
    int m_reloads = 0;
};
