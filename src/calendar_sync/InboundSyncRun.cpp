#include "calendar_sync/InboundSyncRun.h"

#include "calendar_sync/InboundSyncPass.h"
#include "platform/Log.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QScopeGuard>

InboundSyncRun::InboundSyncRun() : m_pacer([this] { step(false); })
{
    // Named for traces and benchmarks: its events are the pass's steps.
    m_pacer.setObjectName(QStringLiteral("inboundSyncStep"));
    // A pass under way when the app quits is dropped: the quit saves what
    // it changed so far, and the next launch syncs again.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            m_pacer.stop();
            m_pass.reset();
            m_then.clear();
            m_thenAgain.clear();
            m_again = false;
        });
}

InboundSyncRun::~InboundSyncRun() = default;

InboundSyncRun &InboundSyncRun::shared()
{
    static InboundSyncRun run;
    return run;
}

void InboundSyncRun::start(std::function<void()> then)
{
    InboundSyncRun &run = shared();
    if (run.m_pass) {
        run.m_again = true;
        if (then)
            run.m_thenAgain.push_back(std::move(then));
        return;
    }
    if (then)
        run.m_then.push_back(std::move(then));
    run.begin();
}

void InboundSyncRun::setSliceMs(int ms)
{
    shared().m_sliceMs = ms;
}

int InboundSyncRun::sliceMs()
{
    return StepPacer::slice(shared().m_sliceMs);
}

void InboundSyncRun::setSaveEvery(size_t records)
{
    shared().m_saveEvery = records;
}

bool InboundSyncRun::isRunning()
{
    return shared().m_pass != nullptr;
}

bool InboundSyncRun::isStepping()
{
    return shared().m_stepping;
}

void InboundSyncRun::finishNow()
{
    InboundSyncRun &run = shared();
    while (run.m_pass)
        run.step(true);
}

void InboundSyncRun::begin()
{
    m_pass = std::make_unique<InboundSyncPass>();
    m_pass->saveEvery(m_saveEvery);
    m_restarts = 0;
    m_pacer.next();
}

void InboundSyncRun::step(bool toTheEnd)
{
    m_pacer.stop();
    const bool outer = !m_stepping;
    m_stepping = true;
    const auto stepped = qScopeGuard([this, outer] {
        if (outer)
            m_stepping = false;
    });
    if (!m_pass)
        return;
    if (m_pass->isStale()) {
        // What the pass read may no longer hold: it starts again from the
        // calendars and records as they are now. What it changed so far
        // stays (it is what the calendars say).
        ++m_restarts;
        m_pass = std::make_unique<InboundSyncPass>();
        m_pass->saveEvery(m_saveEvery);
        if (m_restarts > MaxRestarts && !toTheEnd) {
            // Changed again and again (the user at work): the new pass waits
            // for a pause, still in steps; finishing it at once would hold
            // the UI for the whole pass.
            Log::line(
                QStringLiteral("calendar sync: changed under way %@ times; starting again after a pause"),
                qint64(m_restarts));
            m_pacer.nextIn(PauseMs);
            return;
        }
    }
    const QDeadlineTimer deadline =
        toTheEnd ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(sliceMs(), Qt::PreciseTimer);
    if (!m_pass->run(deadline)) {
        // Waiting for the disk, the pass looks again a little later.
        if (m_pass->waitsForDisk())
            m_pacer.nextIn(1);
        else
            m_pacer.next();
        return;
    }
    m_pass.reset();
    if (passOver)
        passOver();
    std::vector<std::function<void()>> then = std::move(m_then);
    m_then.clear();
    if (m_again) {
        m_again = false;
        m_then = std::move(m_thenAgain);
        m_thenAgain.clear();
        begin();
    }
    for (const std::function<void()> &f : then)
        f();
}
