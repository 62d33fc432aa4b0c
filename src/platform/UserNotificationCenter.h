#pragma once

#include "platform/WallClockWatch.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimeZone>
#include <QTimer>
#include <QVariantMap>
#include <functional>
#include <map>
#include <memory>

// One local notification: shown at its delivery date, clickable when it has
// an action button; userInfo links it back to what it is about.
struct UserNotification {
    QString identifier; // given by the centre when scheduled
    QString title;
    QString subtitle;
    QDateTime deliveryDate;
    QTimeZone deliveryTimeZone;
    bool hasActionButton = true;
    QVariantMap userInfo;
};

// Shows a notification whose time has come. The app's presenter talks to the
// desktop's notification service; tests put in a recorder.
class UserNotificationPresenter
{
public:
    virtual ~UserNotificationPresenter() = default;
    // `activated` is to be called with the notification's identifier when the
    // user clicks it.
    virtual void present(const UserNotification &notification,
                         std::function<void(const QString &identifier)> activated) = 0;
};

// The schedule of local notifications, kept in this process: each one is
// handed to the presenter when its delivery date comes (by the one clock)
// and then counts as delivered. A click reaches the activation handler.
// Scheduling and removing cost a look-up each (the schedule is kept by
// order, by delivery date and by the text values of userInfo), so filling it
// with a store's every reminder takes time linear in their number.
//
// A notification whose date passed while the machine slept (or the clock
// was set ahead) is shown as soon as that is noticed: the wall clock is
// watched (WallClockWatch) while anything is scheduled. Each notification is
// shown once: the centre remembers what it delivered (the same delivery
// date and userInfo; kept in the user defaults when a memory key is set, so
// across a relaunch too) and takes none of those on its schedule again,
// whatever the clock says afterwards.
class UserNotificationCenter : public QObject
{
    Q_OBJECT
public:
    // The one centre of the app; its presenter is the desktop's notification
    // service (org.freedesktop.Notifications) unless one was set.
    static UserNotificationCenter &defaultUserNotificationCenter();

    explicit UserNotificationCenter(QObject *parent = nullptr);
    ~UserNotificationCenter() override;

    void setPresenter(std::unique_ptr<UserNotificationPresenter> presenter);
    void setActivationHandler(std::function<void(const UserNotification &)> handler);

    // Returns the notification as scheduled (with its identifier); one that
    // was delivered already is not scheduled again (no identifier).
    UserNotification scheduleNotification(UserNotification notification);
    // In order of scheduling (a copy: linear in their number).
    QList<UserNotification> scheduledNotifications() const;
    qsizetype scheduledCount() const { return qsizetype(m_scheduled.size()); }
    // Takes it off the schedule, matched by identifier.
    void removeScheduledNotification(const UserNotification &notification);
    // Takes off the schedule every notification whose userInfo holds the
    // text value under key (plain text equality).
    void removeScheduledNotifications(const QString &key, const QString &value);
    void removeAllScheduledNotifications();
    QList<UserNotification> deliveredNotifications() const { return m_delivered; }
    void removeAllDeliveredNotifications() { m_delivered.clear(); }

    // Shows every scheduled notification whose delivery date is not after
    // now: the timer calls it, and whoever knows the app may have missed a
    // time (a change of the app's state, a reschedule); tests may too.
    void deliverDueNotifications();
    // What was delivered is remembered under this user-defaults key (read
    // at once); without one, for this object's life only.
    void setDeliveredMemoryKey(const QString &key);
    // Also notices the system's resume from sleep at once (the app's centre).
    void listenForSystemResume();
    // How often the wall clock is compared with the monotonic one (tests).
    void setClockCheckMs(int ms);
    bool isWatchingClock() const;
    // A click on a delivered notification.
    void activate(const QString &identifier);

    // Empties the schedule and the delivered list, and reads the memory of
    // delivered ones again, as a new process finds them (tests).
    void reset();

private:
    struct Scheduled;
    using ByDate = std::multimap<qint64, quint64>;
    void remove(quint64 number);
    // The timer fires by the earliest delivery date; re-armed only when
    // that moves earlier (a removal leaves it: a firing with nothing due
    // re-arms for what is left).
    void armFor(qint64 dueMs);
    void rearm();
    // The wall clock jumped: what came due is shown, the timer set anew.
    void clockJumped();
    UserNotificationPresenter *presenter();
    void remember(const UserNotification &n);
    void loadMemory();
    void saveMemory();

    // By the number given at scheduling, so in order of scheduling.
    std::map<quint64, Scheduled> m_scheduled;
    ByDate m_byDate;
    // userInfo key -> text value -> numbers of the notifications holding it.
    QHash<QString, QHash<QString, QSet<quint64>>> m_byInfo;
    QList<UserNotification> m_delivered;
    std::unique_ptr<UserNotificationPresenter> m_presenter;
    std::function<void(const UserNotification &)> m_activationHandler;
    QTimer m_timer;
    qint64 m_armedFor = 0;
    quint64 m_nextId = 1;
    WallClockWatch m_clockWatch;
    // What was delivered: reminder key -> its delivery date (ms). Only the
    // recent ones are kept: the clock is not set back by weeks.
    QHash<QString, qint64> m_shown;
    QString m_memoryKey;
};
