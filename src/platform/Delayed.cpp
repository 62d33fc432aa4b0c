/*
 * Runs blocks later through single-shot timers tied to a context object, the application when no
 * owner is given.
 */
#include "platform/Delayed.h"

#include <QCoreApplication>
#include <QTimer>
#include <cmath>

void Delayed::perform(QObject *owner, int milliseconds, std::function<void()> block)
{
    if (!block)
        return;
    QObject *context = owner ? owner : QCoreApplication::instance();
    // A negative delay becomes 0, which still runs the block from the event loop.
    QTimer::singleShot(std::max(0, milliseconds), context, std::move(block));
}

void Delayed::performSeconds(QObject *owner, double seconds, std::function<void()> block)
{
    perform(owner, static_cast<int>(std::lround(seconds * 1000.0)), std::move(block));
}
