/*
 * Measures the time from a click to the end of the first frame the window draws with the panel out
 * of edit mode. The event filter sees the update request before the window does and only marks it;
 * the delivered callback then takes the time and disarms the watch, so toFrameNs stays -1 until
 * that frame.
 */
#pragma once

#include "TimedApplication.h"
#include "shell/main_window/RecordPanel.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

// The end of the window's first frame (an update request handled) once the
// panel left edit mode, from the click on Done.
class FirstFrameInViewMode : public QObject
{
public:
    FirstFrameInViewMode(bench::TimedApplication &app, QWidget *window) : m_window(window)
    {
        window->installEventFilter(this);
        app.delivered = [this](const QString &, qint64) {
            if (m_framing) {
                m_framing = false;
                m_panel = nullptr;
                toFrameNs = bench::TimedApplication::monotonicNs() - m_clickNs;
            }
        };
    }
    void clicked(RecordPanel *panel)
    {
        m_panel = panel;
        m_clickNs = bench::TimedApplication::monotonicNs();
        toFrameNs = -1;
    }
    qint64 toFrameNs = -1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::UpdateRequest && m_panel && !m_panel->editing())
            m_framing = true;
        // False passes the request on, so the window still draws the frame being timed.
        return false;
    }

private:
    QWidget *m_window;
    QPointer<RecordPanel> m_panel;
    qint64 m_clickNs = 0;
    bool m_framing = false;
};
