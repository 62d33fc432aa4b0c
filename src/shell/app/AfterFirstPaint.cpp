#include "shell/app/AfterFirstPaint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

void AfterFirstPaint::run(QWidget *window, std::function<void()> work, int latestMs, const QString &name)
{
    if (!window) {
        work();
        return;
    }
    new AfterFirstPaint(window, std::move(work), latestMs, name);
}

AfterFirstPaint::AfterFirstPaint(QWidget *window, std::function<void()> work, int latestMs,
                                 const QString &name)
    : m_window(window), m_work(std::move(work))
{
    setObjectName(name);
    // Not the window's child: a window may react to a child added (its
    // edge view raises itself) and so look different.
    connect(window, &QObject::destroyed, this, &QObject::deleteLater);
    window->installEventFilter(this);
    QTimer::singleShot(latestMs, this, &AfterFirstPaint::finish);
}

bool AfterFirstPaint::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && watched == m_window && !m_painted) {
        m_painted = true;
        // Once this paint (the window's children too) is on screen.
        QTimer::singleShot(0, this, &AfterFirstPaint::finish);
    }
    return false;
}

void AfterFirstPaint::finish()
{
    if (!m_work)
        return;
    const std::function<void()> work = std::move(m_work);
    m_work = nullptr;
    if (m_window)
        m_window->removeEventFilter(this);
    deleteLater();
    if (m_window)
        work();
}
