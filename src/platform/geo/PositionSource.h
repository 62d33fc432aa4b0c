#pragma once

#include "platform/geo/GeoCoordinate.h"

#include <QObject>

// The user's position: after start, positionUpdated for each fix, on the
// main thread. A source that cannot locate says nothing.
class PositionSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void start() = 0;
    virtual void stop() = 0;

signals:
    void positionUpdated(const GeoCoordinate &coordinate);
};

// The system's default position source (geoclue on Linux). Without one, with
// an error or with the geo services switched off it gives nothing.
class SystemPositionSource : public PositionSource
{
    Q_OBJECT
public:
    explicit SystemPositionSource(QObject *parent = nullptr);
    void start() override;
    void stop() override;

private:
    class QGeoPositionInfoSource *m_source = nullptr;
};

// A position source for tests and the probe: fixes arrive through push.
class FakePositionSource : public PositionSource
{
    Q_OBJECT
public:
    using PositionSource::PositionSource;
    void start() override { m_running = true; }
    void stop() override { m_running = false; }
    bool isRunning() const { return m_running; }
    // Reports a fix while running.
    void push(const GeoCoordinate &coordinate)
    {
        if (m_running)
            emit positionUpdated(coordinate);
    }

private:
    bool m_running = false;
};
