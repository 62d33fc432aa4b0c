#include "uikit/views/SaveFollower.h"

#include "platform/NotificationCenter.h"
#include "platform/StepPacer.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <utility>
#include <vector>

namespace
{
// Posted when a run of saves is over; every follower observes it.
const QString kRunOver = QStringLiteral("SaveFollowerRunOver");

// After a run: the screens owing a reload for its saves, in the order
// told, and ahead of them what they read, made a step at a time.
struct AfterRun {
    QPointer<SaveFollower> follower;
    std::function<void()> ahead; // when there is no follower
};
std::deque<AfterRun> &owedAfterRun()
{
    static std::deque<AfterRun> owed;
    return owed;
}
} // namespace

SaveFollower::SaveFollower(QWidget *screen, const QString &savedName, std::function<void()> reload)
    : QObject(screen), m_screen(screen), m_reload(std::move(reload))
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.observe(savedName, this, [this](const Notification &) { saved(); });
    center.observe(kRunOver, this, [this](const Notification &) {
        if (!m_waitsForRun)
            return;
        m_waitsForRun = false;
        m_heldForRun = false;
        if (m_owed)
            followAfterRun(this);
    });
    if (screen)
        screen->installEventFilter(this);
}

SaveFollower::~SaveFollower()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

void SaveFollower::runOver(std::vector<std::function<void()>> ahead)
{
    std::deque<AfterRun> &owed = owedAfterRun();
    const size_t before = owed.size();
    NotificationCenter::defaultCenter().post(kRunOver);
    // Only when a screen reloads: nobody else reads what they make.
    if (owed.size() == before)
        return;
    std::vector<AfterRun> first;
    for (std::function<void()> &work : ahead)
        if (work)
            first.push_back(AfterRun{nullptr, std::move(work)});
    owed.insert(owed.begin() + qsizetype(before), first.begin(), first.end());
}

void SaveFollower::followAfterRun(SaveFollower *follower)
{
    // One screen a step, each after the input waiting and what it painted:
    // Home's reload and the day view's rebuild came back to back at the end
    // of a calendar pass, and a key typed then waited for both.
    static StepPacer pacer([] {
        std::deque<AfterRun> &owed = owedAfterRun();
        while (!owed.empty() && !owed.front().follower && !owed.front().ahead)
            owed.pop_front();
        if (owed.empty())
            return;
        const AfterRun next = std::move(owed.front());
        owed.pop_front();
        if (!owed.empty())
            pacer.next();
        if (next.follower)
            next.follower->follow();
        else
            next.ahead();
    });
    if (pacer.objectName().isEmpty())
        pacer.setObjectName(QStringLiteral("saveFollowerAfterRun"));
    owedAfterRun().push_back(AfterRun{follower, {}});
    pacer.next();
}

void SaveFollower::reloadSoon()
{
    m_owed = true;
    m_own = true;
    schedule();
}

void SaveFollower::reloadAfterRun()
{
    m_owed = true;
    m_own = true;
    m_waitsForRun = true;
    m_heldForRun = true;
}

void SaveFollower::saved()
{
    m_owed = true;
    if (savesInRun && savesInRun()) {
        m_waitsForRun = true;
        return;
    }
    schedule();
}

void SaveFollower::schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_scheduled = false;
        follow();
    });
}

void SaveFollower::follow()
{
    // Hidden: the show brings it up to date.
    if (!m_owed || m_heldForRun || !m_screen || !m_screen->isVisible() || !m_reload)
        return;
    m_owed = false;
    if (!std::exchange(m_own, false))
        ++m_reloads;
    m_reload();
}

bool SaveFollower::eventFilter(QObject *watched, QEvent *event)
{
    // After the show's own work: a screen that reloads on show said so.
    if (watched == m_screen && event->type() == QEvent::Show && m_owed)
        schedule();
    return QObject::eventFilter(watched, event);
}
