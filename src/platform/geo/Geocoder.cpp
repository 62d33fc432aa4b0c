/*
 * Ends a request exactly once: whichever of cancel and finish comes first makes later calls do
 * nothing.
 */
#include "platform/geo/Geocoder.h"

void GeocodeRequest::cancel()
{
    if (m_cancelled || m_finished)
        return;
    m_cancelled = true;
    emit cancelled();
    deleteLater();
}

void GeocodeRequest::finish(const Placemarks &placemarks, const QString &error)
{
    if (m_cancelled || m_finished)
        return;
    m_finished = true;
    emit finished(placemarks, error);
    deleteLater();
}
