/*
 * Passes on valid fixes from Qt's default position source, which is made on the first start with
 * the geo services enabled and kept for later ones. Where none can be made, the next start tries
 * again.
 */
#include "platform/geo/PositionSource.h"

#include "platform/geo/GeoSettings.h"

#include <QGeoPositionInfoSource>

SystemPositionSource::SystemPositionSource(QObject *parent) : PositionSource(parent) {}

void SystemPositionSource::start()
{
    if (!GeoSettings::enabled())
        return;
    if (!m_source) {
        m_source = QGeoPositionInfoSource::createDefaultSource(this);
        if (!m_source)
            return;
        // Connected only on creation: connecting on every start would report each fix several
        // times after a restart.
        connect(m_source, &QGeoPositionInfoSource::positionUpdated, this,
                [this](const QGeoPositionInfo &info) {
                    const QGeoCoordinate c = info.coordinate();
                    if (c.isValid())
                        emit positionUpdated(GeoCoordinate{c.latitude(), c.longitude()});
                });
        // An error leaves the source silent; nothing is shown.
        connect(m_source, &QGeoPositionInfoSource::errorOccurred, this, [this] { m_source->stopUpdates(); });
    }
    m_source->startUpdates();
}

void SystemPositionSource::stop()
{
    if (m_source)
        m_source->stopUpdates();
}
