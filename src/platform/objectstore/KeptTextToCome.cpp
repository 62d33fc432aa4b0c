#include "platform/objectstore/KeptTextToCome.h"

#include <QThreadPool>
#include <condition_variable>
#include <mutex>
#include <utility>

struct KeptTextToCome::Making {
    enum class Step { Waiting, Begun, Made, LetGo };
    std::mutex lock;
    std::condition_variable changed;
    Step step = Step::Waiting;
    Make make; // touched by the thread that began it alone until it is made
    QByteArray text;

    // Makes it on this thread, begun under the lock held (released meanwhile).
    // A throw leaves it to be begun again.
    void makeHere(std::unique_lock<std::mutex> &hold)
    {
        step = Step::Begun;
        hold.unlock();
        QByteArray made;
        try {
            made = make();
        } catch (...) {
            hold.lock();
            step = Step::Waiting;
            changed.notify_all();
            throw;
        }
        hold.lock();
        text = std::move(made);
        step = Step::Made;
        // What it held is let go of on this thread, not under the lock.
        Make done = std::move(make);
        hold.unlock();
        changed.notify_all();
    }
};

namespace
{
QThreadPool &makers()
{
    static QThreadPool *const pool = [] {
        auto *p = new QThreadPool; // outlives every store: each waits for its own texts
        p->setMaxThreadCount(1);
        // Kept ready: a thread started for each text would cost the window
        // a good part of what it saves.
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *pool;
}
} // namespace

KeptTextToCome::KeptTextToCome(QByteArray made) : m_made(std::move(made)) {}

KeptTextToCome KeptTextToCome::making(Make make)
{
    KeptTextToCome out;
    out.m_making = std::make_shared<Making>();
    out.m_making->make = std::move(make);
    makers().start([making = out.m_making] {
        std::unique_lock<std::mutex> hold(making->lock);
        if (making->step != Making::Step::Waiting)
            return; // made by its reader, or let go of
        try {
            making->makeHere(hold);
        } catch (...) {
            // Its reader makes it again (and hears why it fails there).
        }
    });
    return out;
}

bool KeptTextToCome::isMade() const
{
    if (!m_making)
        return true;
    const std::lock_guard<std::mutex> hold(m_making->lock);
    return m_making->step == Making::Step::Made;
}

const QByteArray &KeptTextToCome::text() const
{
    if (!m_making)
        return m_made;
    Making &m = *m_making;
    std::unique_lock<std::mutex> hold(m.lock);
    for (;;) {
        switch (m.step) {
        case Making::Step::Made:
        case Making::Step::LetGo:
            // Never changed again once made.
            return m.text;
        case Making::Step::Waiting:
            m.makeHere(hold);
            return m.text;
        case Making::Step::Begun:
            m.changed.wait(hold);
        }
    }
}

void KeptTextToCome::letGo() const
{
    if (!m_making)
        return;
    Making &m = *m_making;
    std::unique_lock<std::mutex> hold(m.lock);
    m.changed.wait(hold, [&m] { return m.step != Making::Step::Begun; });
    if (m.step != Making::Step::Waiting)
        return;
    m.step = Making::Step::LetGo;
    Make dropped = std::move(m.make);
    hold.unlock();
}
