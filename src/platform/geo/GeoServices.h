#pragma once

class Geocoder;
class PositionSource;
class QObject;

// The geocoder and position source the app uses: one HttpGeocoder for the
// whole process (so its pace holds for every caller) and a new system
// position source per user. Tests and the probe install fakes instead.
class GeoServices
{
public:
    static Geocoder *geocoder();
    // Whether a place search can be answered: the services are on, or a
    // geocoder of our own (a fake) is installed.
    static bool placeSearchAvailable();
    // A new position source owned by `parent`.
    static PositionSource *createPositionSource(QObject *parent);

    // Installs a geocoder (none: back to the HTTP one); the caller keeps it.
    static void setGeocoder(Geocoder *geocoder);
    // Installs a maker of position sources (none: the system's).
    static void setPositionSourceMaker(PositionSource *(*make)(QObject *parent));
};
