/*
 * Holds notifications until their delivery date, hands them to a presenter and remembers them, so
 * that a reminder already delivered is not scheduled again. Each scheduled notification sits in
 * m_scheduled under its number, and m_byDate and m_byInfo find that number by due time and by
 * userInfo; the three must change together. A single timer waits for the earliest due time, and
 * its timeout or a clock jump leads to deliverDueNotifications, which delivers and arms the timer
 * again. The keys of delivered reminders are kept in UserDefaults when a memory key is set, and
 * are loaded from there.
 */
#include "platform/UserNotificationCenter.h"

#include "platform/Clock.h"
#include "platform/FreedesktopNotifications.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>

#include <algorithm>
#include <limits>
#include <vector>

namespace
{
// Re-check at least hourly, whatever the clock watch noticed.
constexpr qint64 kMaxWaitMs = 60 * 60 * 1000;
// The memory of delivered notifications: those due within a week before the
// latest one delivered, at most this many.
constexpr qint64 kShownSpanMs = 7LL * 24 * 60 * 60 * 1000;
constexpr qsizetype kShownKept = 500;
} // namespace

UserNotificationCenter &UserNotificationCenter::defaultUserNotificationCenter()
{
    static UserNotificationCenter *center = [] {
        auto *c = new UserNotificationCenter(QCoreApplication::instance());
        // Loads the reminders delivered in earlier runs before anything is scheduled here. A
        // center without a key remembers only in m_shown and writes nothing.
        c->setDeliveredMemoryKey(QStringLiteral("DeliveredReminders"));
        return c;
    }();
    return *center;
}

UserNotificationCenter::UserNotificationCenter(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &UserNotificationCenter::deliverDueNotifications);
    connect(&m_clockWatch, &WallClockWatch::jumped, this, &UserNotificationCenter::clockJumped);
}

UserNotificationCenter::~UserNotificationCenter() = default;

void UserNotificationCenter::setPresenter(std::unique_ptr<UserNotificationPresenter> presenter)
{
    m_presenter = std::move(presenter);
}

void UserNotificationCenter::setActivationHandler(std::function<void(const UserNotification &)> handler)
{
    m_activationHandler = std::move(handler);
}

UserNotificationPresenter *UserNotificationCenter::presenter()
{
    // Made at the first delivery, so a presenter set before that keeps the default one from being
    // created.
    if (!m_presenter)
        m_presenter = std::make_unique<FreedesktopNotifications>();
    return m_presenter.get();
}

struct UserNotificationCenter::Scheduled {
    UserNotification notification;
    // Its own place in m_byDate, so that remove() erases exactly this entry even when several
    // share a due time.
    ByDate::iterator byDate;
};

namespace
{
const QString kIdPrefix = QStringLiteral("local-");

// A notification without a valid date is due at once.
qint64 dueMsOf(const UserNotification &n)
{
    // The smallest value sorts before every real date and is never later than now.
    return n.deliveryDate.isValid() ? n.deliveryDate.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

// userInfo values are matched by their text.
bool indexed(const QVariant &value)
{
    // Adding to the index, removing from it and making the reminder key all ask this, so they skip
    // the same values.
    return value.canConvert<QString>();
}

// What makes two notifications the same reminder: the delivery date and
// what userInfo links it to (the title when it links to nothing). A
// notification without a date is no reminder of a time: none.
QString reminderKey(const UserNotification &n)
{
    if (!n.deliveryDate.isValid())
        return QString();
    // The due time comes first and a space follows in either case, which dueOfKey relies on. Due
    // at 1700000000000 with userInfo task = 7 gives "1700000000000 task=7".
    QString key = QString::number(n.deliveryDate.toMSecsSinceEpoch());
    bool linked = false;
    for (auto it = n.userInfo.cbegin(); it != n.userInfo.cend(); ++it)
        if (indexed(it.value())) {
            key += QLatin1Char(' ') + it.key() + QLatin1Char('=') + it.value().toString();
            linked = true;
        }
    if (!linked)
        key += QLatin1Char(' ') + n.title + QLatin1Char('\n') + n.subtitle;
    return key;
}

qint64 dueOfKey(const QString &key)
{
    return QStringView(key).left(key.indexOf(QLatin1Char(' '))).toLongLong();
}

// Undoes the identifier made when scheduling: "local-12" gives 12, while another prefix or a rest
// that is no number gives 0.
quint64 numberOf(const QString &identifier)
{
    if (!identifier.startsWith(kIdPrefix))
        return 0;
    bool ok = false;
    const quint64 number = QStringView(identifier).mid(kIdPrefix.size()).toULongLong(&ok);
    return ok ? number : 0;
}
} // namespace

UserNotification UserNotificationCenter::scheduleNotification(UserNotification notification)
{
    // Most schedules follow no delivery: no key made for each of a store's reminders.
    if (!m_shown.isEmpty() && m_shown.contains(reminderKey(notification))) {
        // The empty identifier tells the caller that nothing was scheduled.
        notification.identifier.clear();
        return notification;
    }
    const quint64 number = m_nextId++;
    notification.identifier = kIdPrefix + QString::number(number);
    const qint64 due = dueMsOf(notification);
    for (auto it = notification.userInfo.cbegin(); it != notification.userInfo.cend(); ++it)
        if (indexed(it.value()))
            m_byInfo[it.key()][it.value().toString()].insert(number);
    // The date entry is made first, as the scheduled one keeps its iterator.
    m_scheduled.emplace(number, Scheduled{notification, m_byDate.emplace(due, number)});
    armFor(due);
    return notification;
}

QList<UserNotification> UserNotificationCenter::scheduledNotifications() const
{
    QList<UserNotification> list;
    list.reserve(qsizetype(m_scheduled.size()));
    for (const auto &[number, s] : m_scheduled)
        list.append(s.notification);
    return list;
}

// Takes one notification out of all three containers and ignores an unknown number. The timer is
// left alone: the callers see to it.
void UserNotificationCenter::remove(quint64 number)
{
    const auto it = m_scheduled.find(number);
    if (it == m_scheduled.end())
        return;
    const QVariantMap &info = it->second.notification.userInfo;
    for (auto i = info.cbegin(); i != info.cend(); ++i) {
        if (!indexed(i.value()))
            continue;
        const auto byKey = m_byInfo.find(i.key());
        if (byKey == m_byInfo.end())
            continue;
        const auto byValue = byKey->find(i.value().toString());
        if (byValue == byKey->end())
            continue;
        byValue->remove(number);
        // Emptied sets and keys go too, or the index would grow with every value ever used.
        if (byValue->isEmpty())
            byKey->erase(byValue);
        if (byKey->isEmpty())
            m_byInfo.erase(byKey);
    }
    m_byDate.erase(it->second.byDate);
    // Last, because info and the date iterator live inside this entry.
    m_scheduled.erase(it);
}

void UserNotificationCenter::removeScheduledNotification(const UserNotification &notification)
{
    remove(numberOf(notification.identifier));
    // While others remain the timer may fire too early for them; that delivery finds nothing due
    // and arms it for the next.
    if (m_scheduled.empty())
        rearm();
}

void UserNotificationCenter::removeScheduledNotifications(const QString &key, const QString &value)
{
    const auto byKey = m_byInfo.constFind(key);
    if (byKey == m_byInfo.cend())
        return;
    const auto byValue = byKey->constFind(value);
    if (byValue == byKey->cend())
        return;
    // A copy: remove() changes the index walked.
    const QSet<quint64> numbers = *byValue;
    for (quint64 number : numbers)
        remove(number);
    if (m_scheduled.empty())
        rearm();
}

void UserNotificationCenter::removeAllScheduledNotifications()
{
    m_scheduled.clear();
    m_byDate.clear();
    m_byInfo.clear();
    rearm();
}

void UserNotificationCenter::deliverDueNotifications()
{
    const qint64 now = Clock::now().toMSecsSinceEpoch();
    // The due ones, shown in order of scheduling.
    std::vector<quint64> due;
    for (auto it = m_byDate.cbegin(); it != m_byDate.cend() && it->first <= now; ++it)
        due.push_back(it->second);
    // Numbers rise with each schedule, so sorting them turns the order by date into the order of
    // scheduling.
    std::sort(due.begin(), due.end());
    bool remembered = false;
    for (quint64 number : due) {
        // A presenter may have changed the schedule meanwhile.
        const auto it = m_scheduled.find(number);
        if (it == m_scheduled.end())
            continue;
        // A copy, as remove() destroys the entry.
        const UserNotification n = it->second.notification;
        // Taken out and remembered before it is presented, so a presenter that changes the
        // schedule meanwhile finds it gone and cannot schedule the same reminder again.
        remove(number);
        m_delivered.append(n);
        remember(n);
        remembered = true;
        presenter()->present(n, [this](const QString &id) { activate(id); });
    }
    // Saved once for the whole batch, and not at all when the timer woke with nothing due.
    if (remembered)
        saveMemory();
    rearm();
}

void UserNotificationCenter::clockJumped()
{
    // After a jump forward overdue notifications go out now; after one back nothing may be due,
    // but the wait is still measured anew by the new clock.
    deliverDueNotifications();
}

void UserNotificationCenter::remember(const UserNotification &n)
{
    const QString key = reminderKey(n);
    if (!key.isEmpty())
        m_shown.insert(key, dueMsOf(n));
}

void UserNotificationCenter::setDeliveredMemoryKey(const QString &key)
{
    m_memoryKey = key;
    loadMemory();
}

void UserNotificationCenter::loadMemory()
{
    m_shown.clear();
    if (m_memoryKey.isEmpty())
        return;
    for (const QVariant &v : UserDefaults::standard().arrayForKey(m_memoryKey)) {
        const QString key = v.toString();
        if (!key.isEmpty())
            m_shown.insert(key, dueOfKey(key));
    }
}

void UserNotificationCenter::saveMemory()
{
    // The recent ones only: by the latest delivery date, not by the clock,
    // which may be the very thing that is wrong.
    if (!m_shown.isEmpty()) {
        // With the newest due on 10 March at noon, those due before 3 March at noon are dropped.
        const qint64 newest = *std::max_element(m_shown.cbegin(), m_shown.cend());
        m_shown.removeIf([&](const auto &entry) { return entry.value() < newest - kShownSpanMs; });
    }
    if (m_shown.size() > kShownKept) {
        std::vector<qint64> dues(m_shown.cbegin(), m_shown.cend());
        // Puts the due time that is 500th from the latest in its sorted place without sorting the
        // rest: of 620 entries, index 120 holds the oldest time kept.
        std::nth_element(dues.begin(), dues.end() - kShownKept, dues.end());
        const qint64 oldestKept = *(dues.end() - kShownKept);
        m_shown.removeIf([&](const auto &entry) { return entry.value() < oldestKept; });
    }
    if (m_memoryKey.isEmpty())
        return;
    QVariantList keys;
    keys.reserve(m_shown.size());
    for (auto it = m_shown.cbegin(); it != m_shown.cend(); ++it)
        keys.append(it.key());
    UserDefaults &defaults = UserDefaults::standard();
    defaults.setValue(m_memoryKey, keys);
    // A reminder is rare, and the memory is what keeps it from coming twice.
    defaults.synchronize();
}

void UserNotificationCenter::listenForSystemResume()
{
    m_clockWatch.listenForResume();
}

void UserNotificationCenter::setClockCheckMs(int ms)
{
    m_clockWatch.setTickMs(ms);
}

bool UserNotificationCenter::isWatchingClock() const
{
    return m_clockWatch.isRunning();
}

void UserNotificationCenter::activate(const QString &identifier)
{
    const auto it = std::find_if(m_delivered.cbegin(), m_delivered.cend(),
                                 [&](const UserNotification &n) { return n.identifier == identifier; });
    if (it == m_delivered.cend())
        return;
    // A copy, as the handler may call reset(), which clears m_delivered.
    const UserNotification clicked = *it;
    if (m_activationHandler)
        m_activationHandler(clicked);
}

void UserNotificationCenter::reset()
{
    removeAllScheduledNotifications();
    m_delivered.clear();
    // Under a memory key the saved reminders come back, so reset() does not make them deliverable
    // again; without one the memory ends up empty.
    loadMemory();
}

void UserNotificationCenter::armFor(qint64 dueMs)
{
    // A wait for the same or an earlier due time stays, so scheduling a later notification costs
    // nothing here.
    if (m_timer.isActive() && m_armedFor <= dueMs)
        return;
    const qint64 now = Clock::now().toMSecsSinceEpoch();
    // Due in three hours, it wakes after one, finds nothing and waits again. Past times are
    // settled before the subtraction, which would overflow for a notification without a date; the
    // cap also keeps the wait within an int.
    const qint64 wait = dueMs <= now ? 0 : std::min(kMaxWaitMs, dueMs - now);
    m_armedFor = dueMs;
    m_timer.start(int(wait));
    m_clockWatch.start();
}

void UserNotificationCenter::rearm()
{
    // Stopped first, or armFor would keep a wait for an earlier notification that is gone. The
    // clock watch runs only while something is scheduled.
    m_timer.stop();
    if (!m_byDate.empty())
        armFor(m_byDate.cbegin()->first);
    else
        m_clockWatch.stop();
}
