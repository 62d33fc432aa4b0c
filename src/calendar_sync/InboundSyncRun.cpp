#include "calendar_sync/InboundSyncRun.h"

#include "calendar_sync/InboundSyncPass.h"
#include "platform/Log.h"
#include "platform/objectstore/StoreUndoLog.h"
#include "store/DBWorker.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QScopeGuard>

#include <optional>
#include <utility>

InboundSyncRun::InboundSyncRun() : m_pacer([this] { step(false); })
{
    // Named for traces and benchmarks: its events are the pass's steps.
    m_pacer.setObjectName(QStringLiteral("inboundSyncStep"));
    // A pass under way when the app quits is dropped: the quit saves what
    // it changed so far, and the next launch syncs again. One for a task's
    // save is the rest of that save: it ends first, with what waits for it.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            if (m_pass && (m_finishAtQuit || m_finishAgainAtQuit))
                finishNow();
            m_pacer.stop();
            m_pass.reset();
            m_then.clear();
            m_thenAgain.clear();
            m_again = false;
            m_only.clear();
            m_onlyAgain.clear();
            m_group = m_groupAgain = 0;
            m_finishAtQuit = m_finishAgainAtQuit = false;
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
    shared().request({}, std::move(then), 0);
}

void InboundSyncRun::startFor(const QSet<const EntityTask *> &only, std::function<void()> then, quint64 group)
{
    if (only.isEmpty())
        return start(std::move(then));
    shared().request(only, std::move(then), group);
}

void InboundSyncRun::request(const QSet<const EntityTask *> &only, std::function<void()> then, quint64 group)
{
    const bool forSave = !only.isEmpty();
    // A whole pass that has not read anything yet covers a whole one asked
    // for now (each occurrence of a large delete asks for one).
    if (m_pass && !forSave && m_only.isEmpty() && !m_pass->hasBegun()) {
        if (then)
            m_then.push_back(std::move(then));
        return;
    }
    if (m_pass) {
        m_finishAgainAtQuit = m_finishAgainAtQuit || forSave;
        // The one to follow is whole when any request for it is.
        if ((m_again && m_onlyAgain.isEmpty()) || only.isEmpty())
            m_onlyAgain.clear();
        else
            m_onlyAgain.unite(only);
        // Saves joined in one pass: its changes go to the latest one's step.
        if (group)
            m_groupAgain = group;
        m_again = true;
        if (then)
            m_thenAgain.push_back(std::move(then));
        return;
    }
    m_only = only;
    m_group = group;
    m_finishAtQuit = forSave;
    if (then)
        m_then.push_back(std::move(then));
    begin();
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
    m_pass = std::make_unique<InboundSyncPass>(m_only);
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
        m_pass = std::make_unique<InboundSyncPass>(m_only);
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
    // A pass for a save records into that save's step, whichever turn of
    // the loop its steps run in (a whole pass records nothing).
    std::optional<StoreUndoLog::Into> sameStep;
    if (m_group && !m_only.isEmpty())
        sameStep.emplace(DBWorker::store(), m_group);
    const bool over = m_pass->run(deadline);
    sameStep.reset();
    if (!over) {
        // Waiting for the disk, the pass looks again a little later.
        if (m_pass->waitsForDisk())
            m_pacer.nextIn(1);
        else
            m_pacer.next();
        return;
    }
    m_pass.reset();
    m_only.clear();
    m_group = 0;
    m_finishAtQuit = false;
    if (passOver)
        passOver();
    std::vector<std::function<void()>> then = std::move(m_then);
    m_then.clear();
    if (m_again) {
        m_again = false;
        m_then = std::move(m_thenAgain);
        m_thenAgain.clear();
        m_only = std::move(m_onlyAgain);
        m_onlyAgain.clear();
        m_group = std::exchange(m_groupAgain, 0);
        m_finishAtQuit = m_finishAgainAtQuit;
        m_finishAgainAtQuit = false;
        begin();
    }
    for (const std::function<void()> &f : then)
        f();
}
