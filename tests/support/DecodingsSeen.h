#pragma once

#include "platform/PictureReader.h"

#include <QCoreApplication>
#include <QMutex>
#include <QSize>
#include <QThread>
#include <algorithm>
#include <utility>
#include <vector>

// Every decoding while it lives: on which thread, of what declared size.
class DecodingsSeen
{
public:
    DecodingsSeen()
    {
        PictureReader::watchDecoding([this](const QSize &declared) {
            QMutexLocker locked(&m_lock);
            m_seen.push_back({declared, QThread::currentThread() == qApp->thread()});
        });
    }
    ~DecodingsSeen() { PictureReader::watchDecoding({}); }
    // Decodings of a picture declaring `size`: all of them, and those on
    // the window's thread.
    int of(const QSize &size, bool onWindowThreadOnly) const
    {
        QMutexLocker locked(&m_lock);
        int n = 0;
        for (const auto &[declared, onWindowThread] : m_seen)
            n += declared == size && (onWindowThread || !onWindowThreadOnly);
        return n;
    }
    int onWindowThread() const
    {
        QMutexLocker locked(&m_lock);
        return int(std::count_if(m_seen.begin(), m_seen.end(), [](const auto &s) { return s.second; }));
    }

private:
    mutable QMutex m_lock;
    std::vector<std::pair<QSize, bool>> m_seen;
};
