#pragma once

#include "platform/geo/Geocoder.h"

#include <QElapsedTimer>
#include <QHash>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <optional>

// A geocoder of the Nominatim kind at GeoSettings::geocoderURL():
// GET <base>/search?q=…&format=jsonv2&addressdetails=1&limit=1 and
// <base>/reverse?lat=…&lon=…&format=jsonv2&addressdetails=1. Every request
// carries the identifying User-Agent; at most one leaves per second (a
// request that must wait is queued, a newer one replaces a waiting one);
// answers are cached for the session. With the geo services switched off no
// connection is made and every request ends in an error.
class HttpGeocoder : public QObject, public Geocoder
{
    Q_OBJECT
public:
    explicit HttpGeocoder(QObject *parent = nullptr);

    GeocodeRequest *geocode(const QString &text) override;
    GeocodeRequest *reverse(const GeoCoordinate &coordinate) override;

    // Tests shorten the pause between requests and the time-out.
    void setMinimumInterval(int milliseconds) { m_interval = milliseconds; }
    void setTimeout(int milliseconds) { m_timeout = milliseconds; }

    static QUrl searchUrl(const QString &base, const QString &text);
    static QUrl reverseUrl(const QString &base, const GeoCoordinate &coordinate);
    // The places of a jsonv2 answer (an array from search, one object from
    // reverse); an error text for bad JSON, an "error" answer or no place.
    static Placemarks parse(const QByteArray &json, QString *error);

private:
    GeocodeRequest *submit(const QUrl &url);
    void send(GeocodeRequest *request, const QUrl &url);
    void sendWaiting();

    QNetworkAccessManager m_network;
    QElapsedTimer m_lastSent;
    struct Waiting {
        QPointer<GeocodeRequest> request;
        QUrl url;
    };
    std::optional<Waiting> m_waiting;
    QTimer m_waitTimer;
    QHash<QUrl, Placemarks> m_cache;
    int m_interval = 1000;
    int m_timeout = 15000;
};
