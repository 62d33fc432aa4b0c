#pragma once

#include "platform/geo/Geocoder.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

// A geocoder answering from a table, for tests and the probe. Requests wait
// until released (in any order) unless answers are immediate; a text or
// point without an entry gets an error.
class FakeGeocoder : public QObject, public Geocoder
{
    Q_OBJECT
public:
    explicit FakeGeocoder(QObject *parent = nullptr) : QObject(parent) {}

    void setAnswer(const QString &text, const Placemarks &placemarks) { m_texts.insert(text, placemarks); }
    // Points match to about 1 m.
    void setReverseAnswer(const GeoCoordinate &coordinate, const Placemarks &placemarks);
    // The reverse answer for every point without its own.
    void setDefaultReverseAnswer(const Placemarks &placemarks) { m_defaultReverse = placemarks; }
    // Answer every request on the next turn of the event loop.
    void setImmediate(bool immediate) { m_immediate = immediate; }
    // Reads {"geocode": {TEXT: [placemark...]}, "reverse": [{"lat", "lon",
    // "placemarks": [...]}], "defaultReverse": [...]} with placemarks as
    // {"name", "country", "ocean", "administrativeArea", "locality",
    // "thoroughfare", "subThoroughfare", "lat", "lon"}; false on bad JSON.
    bool loadJson(const QByteArray &json);

    GeocodeRequest *geocode(const QString &text) override;
    GeocodeRequest *reverse(const GeoCoordinate &coordinate) override;

    // The requests not yet answered, oldest first, as "geocode:TEXT" or
    // "reverse:LAT,LON".
    QStringList pending() const;
    // Every request asked for, in order.
    const QStringList &asked() const { return m_asked; }
    // Answers the pending request at this index; false when there is none.
    bool release(int index);
    void releaseAll();

private:
    struct Pending {
        QPointer<GeocodeRequest> request;
        QString what;
        Placemarks answer;
        bool found;
    };
    GeocodeRequest *enqueue(const QString &what, const Placemarks &answer, bool found);

    QHash<QString, Placemarks> m_texts;
    QList<QPair<GeoCoordinate, Placemarks>> m_points;
    std::optional<Placemarks> m_defaultReverse;
    QList<Pending> m_pending;
    QStringList m_asked;
    bool m_immediate = false;
};
