/*
 * Hands out the geocoder and position sources, with installed replacements taking precedence over
 * the real ones. The replacements are plain process-wide pointers that are not owned here, so an
 * installed geocoder must outlive its use.
 */
#include "platform/geo/GeoServices.h"

#include "platform/geo/GeoSettings.h"
#include "platform/geo/HttpGeocoder.h"
#include "platform/geo/PositionSource.h"

#include <QCoreApplication>
#include <QPointer>

namespace
{
Geocoder *g_installed = nullptr;
PositionSource *(*g_makePosition)(QObject *) = nullptr;
} // namespace

Geocoder *GeoServices::geocoder()
{
    if (g_installed)
        return g_installed;
    // The application object owns the geocoder; the QPointer turns null when that is destroyed, so
    // no dangling pointer is returned.
    static QPointer<HttpGeocoder> http;
    if (!http)
        http = new HttpGeocoder(QCoreApplication::instance());
    return http;
}

bool GeoServices::placeSearchAvailable()
{
    return g_installed || GeoSettings::enabled();
}

PositionSource *GeoServices::createPositionSource(QObject *parent)
{
    if (g_makePosition)
        return g_makePosition(parent);
    return new SystemPositionSource(parent);
}

void GeoServices::setGeocoder(Geocoder *geocoder)
{
    g_installed = geocoder;
}

void GeoServices::setPositionSourceMaker(PositionSource *(*make)(QObject *parent))
{
    g_makePosition = make;
}
