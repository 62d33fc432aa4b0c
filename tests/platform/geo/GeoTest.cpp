/*
 * Tests the address text of a place, the geocoder that speaks HTTP, its fake, and the tile map
 * view. Network tests talk to a small loopback server that plays back scripted answers and records
 * the requests, so both sides of an exchange can be checked. Geocoder results arrive by signal:
 * watch stores them in a Result, and a test runs the event loop until done is set. The fixtures
 * clear the shared UserDefaults before and after each test, because the server address and the
 * on/off switch are read from there.
 */
#include "platform/UserDefaults.h"
#include "platform/geo/FakeGeocoder.h"
#include "platform/geo/GeoSettings.h"
#include "platform/geo/HttpGeocoder.h"
#include "platform/geo/Placemark.h"
#include "platform/geo/TileMapView.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>
#include <gtest/gtest.h>

TEST(Placemark, AddressText)
{
    // The fields stand in the order name, country, ocean, administrative area, city, street, house
    // number and coordinate. The text runs from the country down to the house number, skips empty
    // parts and leaves out the name. With neither a country nor an ocean there is no text at all,
    // even if a city is known.
    struct Case {
        Placemark place;
        std::optional<QString> text;
    } cases[] = {
        {{"Unter den Linden 77", "Germany", "", "Berlin", "Berlin", "Unter den Linden", "77", {}},
         "Germany, Berlin, Berlin, Unter den Linden, 77"},
        {{"", "Germany", "", "", "Hamburg", "", "", {}}, "Germany, Hamburg"},
        // Over the sea: the ocean replaces country and administrative area.
        {{"", "", "Atlantic Ocean", "Nowhere", "", "", "", {}}, "Atlantic Ocean"},
        {{"", "", "North Sea", "", "", "Route", "", {}}, "North Sea, Route"},
        {{"Somewhere", "", "", "Bavaria", "Munich", "", "", {}}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Placemark::addressText(c.place), c.text) << c.place.name.toStdString();
}

namespace
{
// A loopback HTTP server with scripted answers: each connection's request
// is recorded and answered with the next answer (or left hanging).
class CannedServer : public QObject
{
public:
    // With hang set the request is still recorded, but nothing is sent back and the connection
    // stays open, so the client's own timeout has to end it.
    struct Answer {
        int status = 200;
        QByteArray body;
        bool hang = false;
    };
    CannedServer()
    {
        // No port is given, so the system picks a free one and base() reads it back; tests running
        // side by side do not collide.
        server.listen(QHostAddress::LocalHost);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket *s = server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, this, [this, s] {
                    // A request can arrive in parts. The bytes are gathered for each socket until
                    // the blank line that ends the headers; GET requests have no body to wait for.
                    buffer[s] += s->readAll();
                    if (!buffer[s].contains("\r\n\r\n"))
                        return;
                    // Requests and times grow together, so the same index belongs to the same
                    // request in both lists.
                    requests.append(buffer[s]);
                    times.append(clock.elapsed());
                    // Answers are used up from the front. When the script has run out, a 404 is
                    // sent, so an unexpected request gets a reply and is still seen in requests.
                    const Answer a = answers.isEmpty() ? Answer{404, "[]"} : answers.takeFirst();
                    if (a.hang)
                        return;
                    s->write("HTTP/1.1 " + QByteArray::number(a.status) +
                             " X\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                             QByteArray::number(a.body.size()) + "\r\n\r\n" + a.body);
                    // The socket closes only after the pending bytes are written, so the answer is
                    // not cut off.
                    s->disconnectFromHost();
                });
            }
        });
        clock.start();
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()); }
    // The decoded query of request n.
    QUrlQuery query(int n) const
    {
        // The request line reads "GET /path?query HTTP/1.1"; its second word is the target, from
        // which QUrl takes the query.
        const QByteArray line = requests[n].left(requests[n].indexOf("\r\n"));
        const QUrl url(QString::fromLatin1(line.split(' ').value(1)));
        return QUrlQuery(url);
    }
    // Matches the name without regard to case, as HTTP header names require, and returns the value
    // with its own case. Splitting at LF leaves a CR on each line, which trimmed removes. A
    // missing header gives an empty array.
    QByteArray header(int n, const QByteArray &name) const
    {
        for (const QByteArray &l : requests[n].split('\n'))
            if (l.toLower().startsWith(name.toLower() + ":"))
                return l.mid(name.size() + 1).trimmed();
        return {};
    }

    QTcpServer server;
    QList<Answer> answers;
    QList<QByteArray> requests;
    // Milliseconds since the server object was built, not since the previous request.
    QList<qint64> times;
    QHash<QTcpSocket *, QByteArray> buffer;
    QElapsedTimer clock;
};

// Latitude and longitude are JSON strings here, not numbers, so the geocoder has to convert them.
const QByteArray kBerlin = R"([{"lat":"52.5170365","lon":"13.3888599","name":"Berlin","type":"city",
  "address":{"city":"Berlin","state":"Berlin","country":"Germany","road":"Unter den Linden","house_number":"77"}}])";

// The done flag tells a request that has not answered yet from one that finished with no places.
struct Result {
    bool done = false;
    Placemarks places;
    QString error;
};

// Connects after the request has been made, so it relies on finished being emitted later and not
// from inside geocode() or reverse(). The caller owns the Result, and it has to outlive any signal
// the request may still send, since the lambda writes through a plain pointer.
Result *watch(GeocodeRequest *r)
{
    auto *result = new Result;
    QObject::connect(r, &GeocodeRequest::finished, [result](const Placemarks &p, const QString &e) {
        result->done = true;
        result->places = p;
        result->error = e;
    });
    return result;
}
} // namespace

// The server is declared before the geocoder and so is destroyed after it. The base address is
// stored with a trailing slash, and the tests expect paths such as /search with a single one. The
// timeout of 500 ms is well below the 3000 ms the tests wait, so even a hanging request finishes
// in time.
class HttpGeocoderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UserDefaults::standard().clear();
        UserDefaults::standard().setValue("GeocoderURL", server.base() + "/");
        geocoder.setMinimumInterval(300);
        geocoder.setTimeout(500);
    }
    void TearDown() override { UserDefaults::standard().clear(); }
    CannedServer server;
    HttpGeocoder geocoder;
};

TEST_F(HttpGeocoderTest, SearchEncodesTheTextAndMapsThePlace)
{
    server.answers = {{200, kBerlin}};
    // The text is chosen for characters with a meaning in a URL: a bare & would start a new
    // parameter, # would begin the fragment, and + may be read as a space. The server must get all
    // of them back after decoding.
    std::unique_ptr<Result> r(watch(geocoder.geocode("Tom & Jerry #1 + more")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return r->done; }, 3000));
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_TRUE(server.requests[0].startsWith("GET /search?"));
    const QUrlQuery q = server.query(0);
    EXPECT_EQ(q.queryItemValue("q", QUrl::FullyDecoded), "Tom & Jerry #1 + more");
    EXPECT_EQ(q.queryItemValue("format"), "jsonv2");
    EXPECT_EQ(q.queryItemValue("addressdetails"), "1");
    EXPECT_EQ(q.queryItemValue("limit"), "1");
    EXPECT_EQ(server.header(0, "User-Agent"), GeoSettings::userAgent());
    EXPECT_TRUE(GeoSettings::userAgent().startsWith("Quillmate/"));
    EXPECT_TRUE(r->error.isEmpty());
    ASSERT_EQ(r->places.size(), 1);
    const Placemark &p = r->places[0];
    EXPECT_EQ(p.name, "Berlin");
    EXPECT_EQ(Placemark::addressText(p), "Germany, Berlin, Berlin, Unter den Linden, 77");
    ASSERT_TRUE(p.coordinate);
    EXPECT_NEAR(p.coordinate->latitude, 52.5170365, 1e-9);

    // The same text again comes from the cache, without a connection.
    std::unique_ptr<Result> again(watch(geocoder.geocode("Tom & Jerry #1 + more")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return again->done; }, 3000));
    EXPECT_EQ(again->places, r->places);
    // The count is still 1, which shows that no second request was sent.
    EXPECT_EQ(server.requests.size(), 1);
}

TEST_F(HttpGeocoderTest, ReverseAndOceans)
{
    // A reverse lookup answers with a single object, where a search answers with a list. The
    // address is empty, so the type "ocean" is what makes the name usable as the address text.
    server.answers = {
        {200, R"({"lat":"40","lon":"-30","name":"North Atlantic Ocean","type":"ocean","address":{}})"}};
    std::unique_ptr<Result> r(watch(geocoder.reverse({40, -30})));
    ASSERT_TRUE(QTest::qWaitFor([&] { return r->done; }, 3000));
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_TRUE(server.requests[0].startsWith("GET /reverse?"));
    // Compared as numbers, so the number of decimals in the request does not matter.
    EXPECT_EQ(server.query(0).queryItemValue("lat").toDouble(), 40);
    EXPECT_EQ(server.query(0).queryItemValue("lon").toDouble(), -30);
    ASSERT_EQ(r->places.size(), 1);
    EXPECT_EQ(Placemark::addressText(r->places[0]), "North Atlantic Ocean");
}

TEST_F(HttpGeocoderTest, OneRequestPerIntervalTheNewestWaitingOneWins)
{
    // Two answers for three searches: "one" leaves at once, "two" has to wait for the interval,
    // and "three" takes its place before it is sent.
    server.answers = {{200, kBerlin}, {200, kBerlin}};
    std::unique_ptr<Result> first(watch(geocoder.geocode("one")));
    std::unique_ptr<Result> replaced(watch(geocoder.geocode("two")));
    std::unique_ptr<Result> last(watch(geocoder.geocode("three")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return last->done && first->done; }, 5000));
    EXPECT_FALSE(replaced->done); // cancelled while it waited
    ASSERT_EQ(server.requests.size(), 2);
    EXPECT_EQ(server.query(1).queryItemValue("q"), "three");
    // The clock started before the first request left, so the second one
    // arrives no sooner than one interval in.
    EXPECT_GE(server.times[1], 300);
}

TEST_F(HttpGeocoderTest, FailuresEndInErrors)
{
    struct Case {
        const char *name;
        CannedServer::Answer answer;
    } cases[] = {
        {"http error", {500, "oops"}}, {"bad json", {200, "{not json"}},
        {"no place", {200, "[]"}},     {"error answer", {200, R"({"error":"Unable to geocode"})"}},
        {"timeout", {200, "", true}},
    };
    // Without an interval each case is sent at once. The search text differs in each round, so
    // that no round can be answered from an earlier one.
    geocoder.setMinimumInterval(0);
    int n = 0;
    for (const Case &c : cases) {
        server.answers = {c.answer};
        std::unique_ptr<Result> r(watch(geocoder.geocode(QStringLiteral("place %1").arg(n++))));
        ASSERT_TRUE(QTest::qWaitFor([&] { return r->done; }, 3000)) << c.name;
        // A failure still finishes the request, with an error and no places. That includes answers
        // with status 200 whose body is broken, empty or an error object.
        EXPECT_FALSE(r->error.isEmpty()) << c.name;
        EXPECT_TRUE(r->places.isEmpty()) << c.name;
    }
}

TEST_F(HttpGeocoderTest, SwitchedOffNothingLeaves)
{
    UserDefaults::standard().setValue("GeoServicesEnabled", false);
    std::unique_ptr<Result> r(watch(geocoder.geocode("Berlin")));
    std::unique_ptr<Result> back(watch(geocoder.reverse({1, 2})));
    ASSERT_TRUE(QTest::qWaitFor([&] { return r->done && back->done; }, 3000));
    // Being switched off is reported as an error through the usual signal, so callers need no
    // separate path for it.
    EXPECT_FALSE(r->error.isEmpty());
    // Gives a stray connection time to reach the server before the lists are checked.
    QTest::qWait(50);
    EXPECT_TRUE(server.requests.isEmpty());
    EXPECT_FALSE(server.server.hasPendingConnections());
}

TEST(FakeGeocoderTest, AnswersInAnyOrderAndCancelledOnesStaySilent)
{
    FakeGeocoder fake;
    fake.setAnswer("Berlin", {{"Berlin", "Germany", "", "", "", "", "", GeoCoordinate{52.5, 13.4}}});
    std::unique_ptr<Result> a(watch(fake.geocode("Berlin")));
    std::unique_ptr<Result> b(watch(fake.geocode("Atlantis")));
    GeocodeRequest *c = fake.reverse({1, 2});
    std::unique_ptr<Result> cr(watch(c));
    c->cancel();
    // Requests are listed in the order they were made, with coordinates at five decimals. The
    // cancelled one keeps its place in the list, so the positions used by release do not shift.
    EXPECT_EQ(fake.pending(), (QStringList{"geocode:Berlin", "geocode:Atlantis", "reverse:1.00000,2.00000"}));
    // Position 1 is the second request, answered before the first. Atlantis has no answer set and
    // therefore ends in an error.
    ASSERT_TRUE(fake.release(1));
    EXPECT_TRUE(b->done);
    EXPECT_FALSE(b->error.isEmpty());
    EXPECT_FALSE(a->done);
    fake.releaseAll();
    EXPECT_TRUE(a->done);
    EXPECT_EQ(a->places.size(), 1);
    EXPECT_FALSE(cr->done);
}

// The fixed size of 578 x 448 is what the tile counts and the pixel positions in the tests are
// worked out from.
class TileMapViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UserDefaults::standard().clear();
        map.resize(578, 448);
        map.show();
    }
    void TearDown() override { UserDefaults::standard().clear(); }
    TileMapView map;
};

TEST_F(TileMapViewTest, RegionPicksTheZoomAndTheTiles)
{
    // At zoom 0 the world is 256 px wide, and each level doubles it. For 0.00725 degrees on 580
    // px, 580 * 360 / (256 * 0.00725) = 112500, or about 2 to the power 16.78, which gives 17. The
    // second row comes to about 17.31 and gives 17 too. A tiny span stops at kMaxZoom.
    struct Case {
        double span;
        int width;
        int zoom;
    } cases[] = {{0.00725, 580, 17}, {0.005, 578, 17}, {360, 256, 0}, {1e-9, 500, TileMapView::kMaxZoom}};
    for (const Case &c : cases)
        EXPECT_EQ(TileMapView::zoomForSpan(c.span, c.width), c.zoom) << c.span;

    map.setRegion({52.5170365, 13.3888599}, 0.00725, false);
    EXPECT_EQ(map.zoom(), 17);
    EXPECT_NEAR(map.center().latitude, 52.5170365, 1e-6);
    EXPECT_NEAR(map.center().longitude, 13.3888599, 1e-6);
    const QList<TileMapView::Tile> tiles = map.visibleTiles();
    // 578 x 448 px needs 3 or 4 columns and 2 or 3 rows of 256-px tiles.
    EXPECT_GE(tiles.size(), 6);
    // The bounds are 3 x 2 = 6 and 4 x 3 = 12 tiles; which applies depends on how the view lies
    // across the tile edges.
    EXPECT_LE(tiles.size(), 12);
    // The tile under the centre holds it.
    const QPointF w = TileMapView::worldPixel(map.center(), 17);
    // A world pixel divided by the tile size and cut to a whole number is the tile index. For x,
    // (13.3888599 + 180) / 360 * 2^17 is about 70410.7, so the column is 70410.
    const TileMapView::Tile middle{17, int(w.x() / 256), int(w.y() / 256)};
    EXPECT_TRUE(tiles.contains(middle));
    EXPECT_EQ(middle.x, 70410);
    EXPECT_EQ(middle.y, 42987);
    EXPECT_EQ(TileMapView::tileUrl("https://t/{z}/{x}/{y}.png", middle), "https://t/17/70410/42987.png");

    // Near the date line the columns wrap.
    map.setRegion({0, 179.99}, 40, false);
    // With the centre at 179.99 degrees, about half of the view lies past 180, where columns would
    // run on beyond the last one. They have to start again at 0, since a tile server has no such
    // columns.
    for (const TileMapView::Tile &t : map.visibleTiles()) {
        EXPECT_GE(t.x, 0);
        EXPECT_LT(t.x, 1 << map.zoom());
    }
}

TEST_F(TileMapViewTest, NoTemplateOrSwitchedOffAsksForNoTile)
{
    map.setRegion({52.5, 13.4}, 0.01, false);
    // No template has been set yet, so there is no address to ask.
    EXPECT_EQ(map.requestsInFlight(), 0);
    UserDefaults::standard().setValue("GeoServicesEnabled", false);
    map.setTileTemplate("http://127.0.0.1:9/{z}/{x}/{y}.png");
    map.setCenter({52.6, 13.5}, false);
    // The next test sees requests in flight straight after setTileTemplate, so a 0 here does not
    // come from looking too early.
    EXPECT_EQ(map.requestsInFlight(), 0);
}

TEST_F(TileMapViewTest, TileRequestsAreAtMostTwo)
{
    CannedServer server;
    // More answers than the 12 tiles this view can need at most, each of them a 404, so that every
    // tile fails.
    for (int i = 0; i < 20; ++i)
        server.answers.append({404, ""});
    map.setRegion({52.5, 13.4}, 0.01, false);
    map.setTileTemplate(server.base() + "/{z}/{x}/{y}.png");
    // Read before the event loop runs: two requests are out and the other tiles wait for one of
    // them to end.
    EXPECT_EQ(map.requestsInFlight(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return map.requestsInFlight() == 0; }, 5000));
    EXPECT_EQ(server.requests.size(), map.visibleTiles().size()); // each failed tile once
    EXPECT_EQ(server.header(0, "User-Agent"), GeoSettings::userAgent());
}

TEST_F(TileMapViewTest, PinHitTestAndDragSignals)
{
    map.setRegion({52.5, 13.4}, 0.01, false);
    map.setPin({52.5, 13.4}, "Berlin", "Germany");
    // The pin stands at the centre of the region, so its tip is at half the view size: 578 / 2 =
    // 289 and 448 / 2 = 224. The part that can be grabbed lies above the tip.
    const QPoint tip = map.pointOf({52.5, 13.4}).toPoint();
    EXPECT_EQ(tip, QPoint(289, 224));
    EXPECT_TRUE(map.pinHitTest(tip + QPoint(0, -24)));
    EXPECT_FALSE(map.pinHitTest(tip + QPoint(40, 0)));

    QSignalSpy spy(&map, &TileMapView::pinDragStateChanged);
    const QPoint head = tip + QPoint(0, -24);
    QTest::mousePress(&map, Qt::LeftButton, {}, head);
    QTest::mouseMove(&map, head + QPoint(30, 0));
    QTest::mouseMove(&map, head + QPoint(60, 0));
    QTest::mouseRelease(&map, Qt::LeftButton, {}, head + QPoint(60, 0));
    // Four mouse events give three signals: one start, one drag and one end.
    ASSERT_EQ(spy.size(), 3);
    EXPECT_EQ(spy[0][0].value<TileMapView::DragState>(), TileMapView::DragState::Starting);
    EXPECT_EQ(spy[1][0].value<TileMapView::DragState>(), TileMapView::DragState::Dragging);
    EXPECT_EQ(spy[2][0].value<TileMapView::DragState>(), TileMapView::DragState::Ending);
    const GeoCoordinate dropped = spy[2][1].value<GeoCoordinate>();
    // The last signal carries the coordinate where the pin was dropped, and the map has already
    // taken it over.
    EXPECT_EQ(map.pin(), dropped);
    EXPECT_GT(dropped.longitude, 13.4);
    EXPECT_NEAR(dropped.latitude, 52.5, 1e-6);
    // The pin was grabbed 24 px above its tip, yet the tip moves by exactly the 60 px of the
    // mouse. If the tip jumped to the cursor instead, the latitude checked above would change as
    // well.
    EXPECT_EQ(map.pointOf(dropped).toPoint(), tip + QPoint(60, 0));

    // Dragging the map elsewhere pans it and leaves the pin where it is.
    const GeoCoordinate before = map.center();
    // This point is far from the pin, whose tip now stands at 349, 224, so the press takes hold of
    // the map.
    QTest::mousePress(&map, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseMove(&map, QPoint(150, 50));
    QTest::mouseRelease(&map, Qt::LeftButton, {}, QPoint(150, 50));
    EXPECT_EQ(spy.size(), 3);
    // Pulling the map to the right brings land further west into the centre, so the longitude gets
    // smaller.
    EXPECT_LT(map.center().longitude, before.longitude);
    EXPECT_EQ(map.pin(), dropped);
}
