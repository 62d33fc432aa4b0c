/*
 * Answers geocoding requests from tables filled by code or from JSON. A lookup settles the answer
 * at the moment of asking, and enqueue stores it beside a new request in the pending list. Nothing
 * is told to the asker until release takes that entry out and finishes the request, either by
 * index or, in immediate mode, from a zero timer. Later changes to the tables therefore don't
 * touch requests already waiting.
 */
#include "platform/geo/FakeGeocoder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <cmath>

namespace
{
bool near(const GeoCoordinate &a, const GeoCoordinate &b)
{
    return std::abs(a.latitude - b.latitude) < 1e-5 && std::abs(a.longitude - b.longitude) < 1e-5;
}

Placemarks placemarksOf(const QJsonValue &v)
{
    Placemarks out;
    for (const QJsonValue &item : v.toArray()) {
        const QJsonObject o = item.toObject();
        Placemark p;
        p.name = o.value(QLatin1String("name")).toString();
        p.country = o.value(QLatin1String("country")).toString();
        p.ocean = o.value(QLatin1String("ocean")).toString();
        p.administrativeArea = o.value(QLatin1String("administrativeArea")).toString();
        p.locality = o.value(QLatin1String("locality")).toString();
        p.thoroughfare = o.value(QLatin1String("thoroughfare")).toString();
        p.subThoroughfare = o.value(QLatin1String("subThoroughfare")).toString();
        // Half a coordinate is none: with only one of the two keys the placemark keeps its initial
        // coordinate.
        if (o.contains(QLatin1String("lat")) && o.contains(QLatin1String("lon")))
            p.coordinate = GeoCoordinate{o.value(QLatin1String("lat")).toDouble(),
                                         o.value(QLatin1String("lon")).toDouble()};
        out.append(p);
    }
    return out;
}
} // namespace

void FakeGeocoder::setReverseAnswer(const GeoCoordinate &coordinate, const Placemarks &placemarks)
{
    m_points.append({coordinate, placemarks});
}

// Adds to what the tables hold already. The root is checked before anything is stored, so a false
// return leaves the tables as they were. Below the root the reading is lenient: a missing "lat" or
// "lon" of a reverse entry counts as 0.
bool FakeGeocoder::loadJson(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject root = doc.object();
    const QJsonObject texts = root.value(QLatin1String("geocode")).toObject();
    for (auto it = texts.begin(); it != texts.end(); ++it)
        setAnswer(it.key(), placemarksOf(it.value()));
    for (const QJsonValue &v : root.value(QLatin1String("reverse")).toArray()) {
        const QJsonObject o = v.toObject();
        setReverseAnswer({o.value(QLatin1String("lat")).toDouble(), o.value(QLatin1String("lon")).toDouble()},
                         placemarksOf(o.value(QLatin1String("placemarks"))));
    }
    if (root.contains(QLatin1String("defaultReverse")))
        setDefaultReverseAnswer(placemarksOf(root.value(QLatin1String("defaultReverse"))));
    return true;
}

GeocodeRequest *FakeGeocoder::geocode(const QString &text)
{
    const auto it = m_texts.constFind(text);
    return enqueue(QStringLiteral("geocode:") + text, it != m_texts.constEnd() ? *it : Placemarks(),
                   it != m_texts.constEnd());
}

GeocodeRequest *FakeGeocoder::reverse(const GeoCoordinate &c)
{
    const QString what =
        QStringLiteral("reverse:%1,%2").arg(c.latitude, 0, 'f', 5).arg(c.longitude, 0, 'f', 5);
    // The first match in order of adding wins, so a second answer for the same point is never
    // reached.
    for (const auto &[point, answer] : std::as_const(m_points))
        if (near(point, c))
            return enqueue(what, answer, true);
    return enqueue(what, m_defaultReverse.value_or(Placemarks()), m_defaultReverse.has_value());
}

GeocodeRequest *FakeGeocoder::enqueue(const QString &what, const Placemarks &answer, bool found)
{
    auto *request = new GeocodeRequest(this);
    m_asked.append(what);
    m_pending.append({request, what, answer, found});
    if (m_immediate)
        QTimer::singleShot(0, this, [this, r = QPointer<GeocodeRequest>(request)] {
            // Looked up by request, not by a remembered index, because releases in between shift
            // the entries.
            for (int i = 0; i < m_pending.size(); ++i)
                if (m_pending[i].request == r) {
                    release(i);
                    return;
                }
        });
    return request;
}

QStringList FakeGeocoder::pending() const
{
    QStringList out;
    for (const Pending &p : m_pending)
        out.append(p.what);
    return out;
}

bool FakeGeocoder::release(int index)
{
    if (index < 0 || index >= m_pending.size())
        return false;
    // Taken out before finishing, since finish emits at once and a slot may ask again or release
    // others, changing the list. A request already deleted just loses its entry.
    const Pending p = m_pending.takeAt(index);
    if (p.request) {
        if (p.found && !p.answer.isEmpty())
            p.request->finish(p.answer);
        else
            p.request->finish({}, QStringLiteral("No place found"));
    }
    return true;
}

void FakeGeocoder::releaseAll()
{
    // Requests that slots add while this runs are answered in the same loop.
    while (!m_pending.isEmpty())
        release(0);
}
