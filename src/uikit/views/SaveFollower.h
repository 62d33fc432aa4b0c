#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QWidget;

// Makes a screen that shows records follow every save of them, whoever
// saved (the calendar sync, another window, Undo), not only the saves that
// post the screen's own notifications. Saves are many during a sync pass
// (one per batch of events): the screen reloads once per turn of the event
// loop at most, after them, and not at all when it reloaded by itself since
// (on one of its own notifications, posted after the save: the screen says
// so through reloaded()). A hidden screen reloads when it is shown again,
// unless it reloaded on its own by then.
class SaveFollower : public QObject
{
    Q_OBJECT
public:
    // savedName: the notification posted after each save of the records.
    SaveFollower(QWidget *screen, const QString &savedName, std::function<void()> reload);
    ~SaveFollower() override;

    // The screen reloaded by itself: what was saved before shows.
    void reloaded() { m_owed = false; }
    // Whether a save waits for the screen's reload.
    bool owesReload() const { return m_owed; }
    // How many reloads the follower made (for tests).
    int reloads() const { return m_reloads; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void saved();
    void schedule();
    void follow();

    QPointer<QWidget> m_screen;
    std::function<void()> m_reload;
    bool m_owed = false;
    bool m_scheduled = false;
    int m_reloads = 0;
};
