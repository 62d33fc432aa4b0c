#pragma once

#include <QMetaType>

// A point on the earth in degrees (WGS 84).
struct GeoCoordinate {
    double latitude = 0;
    double longitude = 0;

    bool operator==(const GeoCoordinate &other) const = default;
    bool isValid() const
    {
        return latitude >= -90 && latitude <= 90 && longitude >= -180 && longitude <= 180;
    }
};
Q_DECLARE_METATYPE(GeoCoordinate)
