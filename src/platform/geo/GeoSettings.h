#pragma once

#include <QByteArray>
#include <QString>

// Where the geo services are and whether they may be used, from the user
// defaults: "GeoServicesEnabled" (default on; off: no request leaves the
// machine and no position is asked for), "GeocoderURL", "MapTileURL" (a
// {z}/{x}/{y} template) and "MapAttribution".
class GeoSettings
{
public:
    static bool enabled();
    static QString geocoderURL();
    static QString tileURL();
    static QString attribution();
    // The identifying User-Agent sent with every request.
    static QByteArray userAgent();
    // The folder of the tile and answer caches.
    static QString cacheFolder();
};
