/*
 * Geocodes over HTTP, turning each question into a URL that serves both as the request and as the
 * key of the answer cache. submit picks the path: a deferred answer when the services are off or
 * the URL is cached, sending at once when the interval has passed, or else the single waiting
 * slot. The timer empties that slot through sendWaiting. send starts the transfer, and its reply
 * goes through parse into the cache and the request.
 */
#include "platform/geo/HttpGeocoder.h"

#include "platform/geo/GeoSettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

namespace
{
QString baseWithoutSlash(QString base)
{
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

// Nominatim gives coordinates as texts, sometimes as numbers.
std::optional<double> number(const QJsonValue &v)
{
    // A value that is neither a number nor a text that reads as one gives no number, rather than a
    // 0 that would pass for a real coordinate.
    bool ok = false;
    const double d = v.isDouble() ? v.toDouble() : v.toString().toDouble(&ok);
    if (v.isDouble() || ok)
        return d;
    return std::nullopt;
}

// The order of the keys is the order of preference: an address with both "town" and "village"
// gives the town.
QString firstOf(const QJsonObject &o, std::initializer_list<const char *> keys)
{
    for (const char *k : keys) {
        const QString s = o.value(QLatin1String(k)).toString();
        if (!s.isEmpty())
            return s;
    }
    return QString();
}

Placemark placemarkOf(const QJsonObject &o)
{
    Placemark p;
    const QJsonObject address = o.value(QLatin1String("address")).toObject();
    p.country = address.value(QLatin1String("country")).toString();
    p.administrativeArea = firstOf(address, {"state", "region", "province"});
    p.locality = firstOf(address, {"city", "town", "village", "hamlet", "municipality"});
    p.thoroughfare = firstOf(address, {"road", "pedestrian", "footway"});
    p.subThoroughfare = address.value(QLatin1String("house_number")).toString();
    p.name = o.value(QLatin1String("name")).toString();
    // Without a name of its own the place takes the first part of the full one: "Berlin, Germany"
    // gives "Berlin".
    if (p.name.isEmpty())
        p.name = o.value(QLatin1String("display_name")).toString().section(QLatin1Char(','), 0, 0).trimmed();
    // Water bodies: an ocean or sea named in the address, or the place itself.
    p.ocean = firstOf(address, {"ocean", "sea"});
    const QString type = o.value(QLatin1String("type")).toString();
    if (p.ocean.isEmpty() && (type == QLatin1String("ocean") || type == QLatin1String("sea")))
        p.ocean = p.name;
    const std::optional<double> lat = number(o.value(QLatin1String("lat")));
    const std::optional<double> lon = number(o.value(QLatin1String("lon")));
    if (lat && lon && GeoCoordinate{*lat, *lon}.isValid())
        p.coordinate = GeoCoordinate{*lat, *lon};
    return p;
}
} // namespace

HttpGeocoder::HttpGeocoder(QObject *parent) : QObject(parent)
{
    m_waitTimer.setSingleShot(true);
    connect(&m_waitTimer, &QTimer::timeout, this, &HttpGeocoder::sendWaiting);
    // Nothing is redirected to another host behind the user's back.
    m_network.setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

QUrl HttpGeocoder::searchUrl(const QString &base, const QString &text)
{
    QUrl url(baseWithoutSlash(base) + QStringLiteral("/search"));
    QUrlQuery query;
    // Encoded beforehand so that the text can't break up the query: "A&B" goes out as "A%26B", and
    // a plus as "%2B" instead of a sign that servers may read as a space.
    query.addQueryItem(QStringLiteral("q"), QString::fromLatin1(QUrl::toPercentEncoding(text)));
    query.addQueryItem(QStringLiteral("format"), QStringLiteral("jsonv2"));
    query.addQueryItem(QStringLiteral("addressdetails"), QStringLiteral("1"));
    query.addQueryItem(QStringLiteral("limit"), QStringLiteral("1"));
    url.setQuery(query);
    return url;
}

QUrl HttpGeocoder::reverseUrl(const QString &base, const GeoCoordinate &c)
{
    QUrl url(baseWithoutSlash(base) + QStringLiteral("/reverse"));
    QUrlQuery query;
    // Seven decimals are about a centimetre. Points that round to the same digits give the same
    // URL and so share a cached answer.
    query.addQueryItem(QStringLiteral("lat"), QString::number(c.latitude, 'f', 7));
    query.addQueryItem(QStringLiteral("lon"), QString::number(c.longitude, 'f', 7));
    query.addQueryItem(QStringLiteral("format"), QStringLiteral("jsonv2"));
    query.addQueryItem(QStringLiteral("addressdetails"), QStringLiteral("1"));
    url.setQuery(query);
    return url;
}

// Gives either places or an error text, not both. An "error" value that has no text form, such as
// an object, leaves the problem empty and ends as "No place found".
Placemarks HttpGeocoder::parse(const QByteArray &json, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    Placemarks out;
    QString problem;
    if (parseError.error != QJsonParseError::NoError) {
        problem = QStringLiteral("Bad answer: ") + parseError.errorString();
    } else if (doc.isArray()) {
        for (const QJsonValue &v : doc.array())
            if (v.isObject())
                out.append(placemarkOf(v.toObject()));
    } else if (doc.isObject()) {
        const QJsonObject o = doc.object();
        if (o.contains(QLatin1String("error")))
            problem = o.value(QLatin1String("error")).toVariant().toString();
        else
            out.append(placemarkOf(o));
    } else {
        problem = QStringLiteral("Bad answer");
    }
    if (problem.isEmpty() && out.isEmpty())
        problem = QStringLiteral("No place found");
    if (error)
        *error = problem;
    return problem.isEmpty() ? out : Placemarks();
}

GeocodeRequest *HttpGeocoder::geocode(const QString &text)
{
    return submit(searchUrl(GeoSettings::geocoderURL(), text));
}

GeocodeRequest *HttpGeocoder::reverse(const GeoCoordinate &coordinate)
{
    return submit(reverseUrl(GeoSettings::geocoderURL(), coordinate));
}

GeocodeRequest *HttpGeocoder::submit(const QUrl &url)
{
    auto *request = new GeocodeRequest(this);
    QPointer<GeocodeRequest> r(request);
    // Answers that need no connection still arrive later, as every answer.
    if (!GeoSettings::enabled()) {
        // Deferred so that the caller can connect to finished before it is emitted.
        QTimer::singleShot(0, request, [r] {
            if (r)
                r->finish({}, QStringLiteral("Geo services are switched off"));
        });
        return request;
    }
    if (const auto cached = m_cache.constFind(url); cached != m_cache.constEnd()) {
        // Copied, because the cache may change before the timer fires.
        const Placemarks answer = *cached;
        QTimer::singleShot(0, request, [r, answer] {
            if (r)
                r->finish(answer);
        });
        return request;
    }
    // Before the first request nothing was sent, so the whole interval counts as passed.
    const qint64 since = m_lastSent.isValid() ? m_lastSent.elapsed() : m_interval;
    if (since >= m_interval && !m_waiting) {
        send(request, url);
        return request;
    }
    // One waits; a newer request replaces the waiting one.
    if (m_waiting && m_waiting->request)
        m_waiting->request->cancel();
    m_waiting = Waiting{r, url};
    // Waits only for the rest of the interval: 300 ms after the last sending with an interval of
    // 1000, the timer runs 700 ms. A timer already running is left alone, so a stream of newer
    // requests replaces the waiting one without pushing the sending back.
    if (!m_waitTimer.isActive())
        m_waitTimer.start(int(std::max<qint64>(0, m_interval - since)));
    return request;
}

void HttpGeocoder::sendWaiting()
{
    if (!m_waiting)
        return;
    // The slot is emptied before sending, so that submit no longer finds a waiting request. One
    // cancelled meanwhile is dropped without using up the interval.
    Waiting w = *m_waiting;
    m_waiting.reset();
    if (w.request && !w.request->isCancelled())
        send(w.request, w.url);
}

void HttpGeocoder::send(GeocodeRequest *request, const QUrl &url)
{
    // Asked again because the services may have been switched off while the request waited.
    if (!GeoSettings::enabled()) {
        request->finish({}, QStringLiteral("Geo services are switched off"));
        return;
    }
    // The pause counts from the sending, however long the answer takes.
    m_lastSent.start();
    QNetworkRequest http(url);
    http.setRawHeader("User-Agent", GeoSettings::userAgent());
    http.setRawHeader("Accept", "application/json");
    http.setTransferTimeout(m_timeout);
    QNetworkReply *reply = m_network.get(http);
    QPointer<GeocodeRequest> r(request);
    // Aborting makes the reply emit finished too; the handler below then runs with an error, and
    // finish ignores it as the request is already cancelled.
    connect(request, &GeocodeRequest::cancelled, reply, &QNetworkReply::abort);
    connect(reply, &QNetworkReply::finished, this, [this, reply, r, url] {
        // Comes first so that the reply is freed on every way out, also when the request is gone.
        reply->deleteLater();
        if (!r)
            return;
        if (reply->error() != QNetworkReply::NoError) {
            r->finish({}, reply->errorString());
            return;
        }
        QString error;
        const Placemarks places = parse(reply->readAll(), &error);
        // Failures, "No place found" among them, are not kept, so asking again sends a new
        // request.
        if (error.isEmpty())
            m_cache.insert(url, places);
        r->finish(places, error);
    });
}
