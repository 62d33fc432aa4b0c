#pragma once

#include "platform/geo/Placemark.h"

#include <QObject>
#include <QString>

// One geocoding request: finished is emitted once, on the main thread, with
// the placemarks (best first) or an error text; never after cancel. The
// request deletes itself after finishing or being cancelled, so holders keep
// it in a QPointer.
class GeocodeRequest : public QObject
{
    Q_OBJECT
public:
    explicit GeocodeRequest(QObject *parent = nullptr) : QObject(parent) {}

    void cancel();
    bool isCancelled() const { return m_cancelled; }
    bool isFinished() const { return m_finished; }
    // Answers the request (ignored once cancelled or answered).
    void finish(const Placemarks &placemarks, const QString &error = QString());

signals:
    void finished(const Placemarks &placemarks, const QString &error);
    // Told when the request is cancelled (the geocoder drops its work).
    void cancelled();

private:
    bool m_cancelled = false;
    bool m_finished = false;
};

// Turns a text into places and a point into places.
class Geocoder
{
public:
    virtual ~Geocoder() = default;
    virtual GeocodeRequest *geocode(const QString &text) = 0;
    virtual GeocodeRequest *reverse(const GeoCoordinate &coordinate) = 0;
};
