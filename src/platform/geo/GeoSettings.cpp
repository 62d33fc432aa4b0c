/*
 * Reads the geo settings from the user defaults at every call, with built-in values for what is
 * not set, so callers see a change the next time they ask.
 */
#include "platform/geo/GeoSettings.h"

#include "platform/MakerInfo.h"
#include "platform/UserDefaults.h"

#include <QStandardPaths>

namespace
{
// An empty stored text counts as unset. The fallback is read as UTF-8 because the attribution
// holds a © sign.
QString stringOr(const char *key, const char *fallback)
{
    const QVariant v = UserDefaults::standard().value(QString::fromLatin1(key));
    return v.isValid() && !v.toString().isEmpty() ? v.toString() : QString::fromUtf8(fallback);
}
} // namespace

bool GeoSettings::enabled()
{
    // Only a stored value that reads as false switches the services off.
    const QVariant v = UserDefaults::standard().value(QStringLiteral("GeoServicesEnabled"));
    return !v.isValid() || v.toBool();
}

QString GeoSettings::geocoderURL()
{
    return stringOr("GeocoderURL", "https://nominatim.openstreetmap.org");
}

QString GeoSettings::tileURL()
{
    return stringOr("MapTileURL", "https://tile.openstreetmap.org/{z}/{x}/{y}.png");
}

QString GeoSettings::attribution()
{
    return stringOr("MapAttribution", "© OpenStreetMap contributors");
}

QByteArray GeoSettings::userAgent()
{
    return QByteArray("Quillmate/") + MakerInfo::shortVersion + " (" + MakerInfo::webSite + "; " +
           MakerInfo::supportEmail + ")";
}

QString GeoSettings::cacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/geo");
}
