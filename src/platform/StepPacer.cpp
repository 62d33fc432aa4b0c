#include "platform/StepPacer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <limits>

namespace
{
// Named apart: the library's files compile in batches.
namespace paced
{

const QEvent::Type StepEvent = QEvent::Type(QEvent::registerEventType());

class PacedEvent : public QEvent
{
public:
    explicit PacedEvent(quint64 serial) : QEvent(StepEvent), serial(serial) {}
    const quint64 serial;
};

std::function<qint64()> &testClock()
{
    static std::function<qint64()> c;
    return c;
}

qint64 nowMs()
{
    if (testClock())
        return testClock()();
    static QElapsedTimer monotonic;
    if (!monotonic.isValid())
        monotonic.start();
    return monotonic.elapsed();
}

constexpr qint64 NoInput = std::numeric_limits<qint64>::min() / 2;
qint64 lastInput = NoInput;
quint64 inputs = 0; // input events seen so far

// Every event the app delivers on the window's thread is looked at for
// input: a type compared, nothing more.
class InputWatch : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (StepPacer::isInputEvent(event->type()))
            StepPacer::noteInput();
        return QObject::eventFilter(watched, event);
    }
};

void watchInput()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    // The watch lives on the application's thread, which delivers the
    // window's events: a pacer made on another thread has it put there. (Made
    // there, it could neither be the application's child nor filter its
    // events, and no later pacer would try again.)
    if (QThread::currentThread() != app->thread()) {
        QMetaObject::invokeMethod(app, &watchInput, Qt::QueuedConnection);
        return;
    }
    // Gone with its application: a later one gets a watch of its own.
    static QPointer<InputWatch> watch;
    if (watch)
        return;
    watch = new InputWatch;
    watch->setParent(app);
    app->installEventFilter(watch);
}

} // namespace paced
} // namespace

using namespace paced;

StepPacer::StepPacer(std::function<void()> step, QObject *parent) : QObject(parent), m_step(std::move(step))
{
    m_delay.setSingleShot(true);
    connect(&m_delay, &QTimer::timeout, this, [this] {
        if (m_wait == Wait::Delay)
            post(Wait::Round);
    });
    watchInput();
}

StepPacer::~StepPacer() = default;

void StepPacer::next()
{
    if (m_wait == Wait::Round || m_wait == Wait::Paints)
        return; // asked for already
    m_delay.stop();
    post(Wait::Round);
}

void StepPacer::nextIn(int ms)
{
    ++m_serial;
    m_wait = Wait::Delay;
    m_delay.start(std::max(0, ms));
}

void StepPacer::stop()
{
    ++m_serial;
    m_wait = Wait::None;
    m_delay.stop();
}

void StepPacer::post(Wait wait)
{
    watchInput(); // made before the app was
    if (wait == Wait::Round) {
        m_inputsAtRound = inputs;
        m_waitedAgain = false;
    }
    m_wait = wait;
    QCoreApplication::postEvent(this, new PacedEvent(++m_serial), Priority);
}

bool StepPacer::event(QEvent *event)
{
    if (event->type() != StepEvent)
        return QObject::event(event);
    if (static_cast<PacedEvent *>(event)->serial != m_serial)
        return true; // dropped since
    if (m_wait == Wait::Round) {
        // Posted again: events posted while the loop delivers its posted
        // events wait for its next round, and the window system's input
        // (a key, and the paint it asks for) comes in between.
        post(Wait::Paints);
        return true;
    }
    if (m_wait != Wait::Paints)
        return true;
    if (inputs != m_inputsAtRound && !m_waitedAgain) {
        // Input handled in this round, just before: the paint it asked for
        // is posted behind this event. Once only, so that input that never
        // stops still lets the work go on.
        m_waitedAgain = true;
        post(Wait::Paints);
        return true;
    }
    m_wait = Wait::None;
    if (m_step)
        m_step();
    return true;
}

int StepPacer::slice(int ms)
{
    return lastInput != NoInput && nowMs() - lastInput < QuietMs ? std::min(ms, InputSliceMs) : ms;
}

void StepPacer::noteInput()
{
    ++inputs;
    lastInput = nowMs();
}

bool StepPacer::isInputEvent(int eventType)
{
    switch (eventType) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
        return true;
    default:
        return false;
    }
}

void StepPacer::setClock(std::function<qint64()> now)
{
    testClock() = std::move(now);
    lastInput = NoInput;
}
