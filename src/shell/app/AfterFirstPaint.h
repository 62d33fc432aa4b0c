#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

// Runs work once, just after a window's first paint: work that the first
// frame does not show waits for it, so the window appears sooner. A window
// that is not painted within `latestMs` (hidden, covered) gets its work run
// then; the work is dropped with the window. Without a window it runs at once.
// `name` tells the work apart in a trace of the loop's events.
class AfterFirstPaint : public QObject
{
public:
    static void run(QWidget *window, std::function<void()> work, int latestMs = 1000,
                    const QString &name = QStringLiteral("afterFirstPaint"));

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AfterFirstPaint(QWidget *window, std::function<void()> work, int latestMs, const QString &name);
    void finish();

    QPointer<QWidget> m_window;
    std::function<void()> m_work;
    bool m_painted = false;
};
