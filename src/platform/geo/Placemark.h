#pragma once

#include "platform/geo/GeoCoordinate.h"

#include <QList>
#include <QString>
#include <optional>

// What a geocoder answers for a place. Absent parts are null texts.
struct Placemark {
    QString name;
    QString country;
    QString ocean;
    QString administrativeArea;
    QString locality;
    QString thoroughfare;
    QString subThoroughfare;
    std::optional<GeoCoordinate> coordinate;

    bool operator==(const Placemark &other) const = default;

    // The place as one line: country (with its administrative area) or else
    // the ocean, then locality, street and number, joined by ", ". None
    // without a country or an ocean.
    static std::optional<QString> addressText(const Placemark &placemark);
};
using Placemarks = QList<Placemark>;
Q_DECLARE_METATYPE(Placemark)
