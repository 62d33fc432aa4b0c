/*
 * Keeps the map's state as a centre in world pixels at the current zoom and derives the rest from
 * it: the tiles that cover the widget, where the pin and dot are drawn and which coordinate lies
 * under the mouse. Moves and zoom changes end in setCenterPixel, which queues missing tiles,
 * repaints and reports the region. requestTiles rebuilds the queue and startNext works it off; a
 * finished reply fills the memory cache or the failed set and starts the next. World pixels hold
 * for one zoom only, so m_zoom and m_centerPixel must change together.
 */
#include "platform/geo/TileMapView.h"

#include "platform/geo/GeoSettings.h"

#include <QDir>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace
{
constexpr double kPi = 3.14159265358979323846;
// The latitude at which the Mercator world becomes a square; nearer the poles y would run towards
// infinity.
constexpr double kMaxLatitude = 85.05112878;

// The side of the square world in pixels: 256 at zoom 0, doubling with each level, so 1024 at zoom
// 2.
double worldSize(int zoom)
{
    return TileMapView::kTileSize * std::pow(2.0, zoom);
}
} // namespace

// Tiles are inserted at QCache's default cost of 1, so the 400 is a number of tiles; beyond it the
// least recently used are dropped.
TileMapView::TileMapView(QWidget *parent) : QWidget(parent), m_tiles(400)
{
    qRegisterMetaType<TileMapView::DragState>();
    qRegisterMetaType<GeoCoordinate>();
    setMouseTracking(false);
    // Qt then skips erasing the background, so paintEvent has to fill the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(50, 50);
    m_centerPixel = worldPixel({0, 0}, m_zoom);
}

TileMapView::~TileMapView()
{
    clear();
}

void TileMapView::setTileTemplate(const QString &urlTemplate)
{
    m_template = urlTemplate;
    // A failed tile is not asked for again while its key is in this set; a new address gives each
    // another try.
    m_failed.clear();
    requestTiles();
    update();
}

void TileMapView::setAttribution(const QString &text)
{
    m_attribution = text;
    update();
}

// ------------------------------------------------------------ projection

QPointF TileMapView::worldPixel(const GeoCoordinate &c, int zoom)
{
    const double lat = std::clamp(c.latitude, -kMaxLatitude, kMaxLatitude) * kPi / 180;
    const double size = worldSize(zoom);
    const double x = (c.longitude + 180) / 360 * size;
    // The Mercator formula with y growing southwards: the equator gives log(1) = 0 and so half the
    // size, the northern limit gives 0. At zoom 2 the coordinate 0, 0 lands on pixel 512, 512.
    const double y = (1 - std::log(std::tan(lat) + 1 / std::cos(lat)) / kPi) / 2 * size;
    return {x, y};
}

GeoCoordinate TileMapView::coordinateOfWorldPixel(const QPointF &p, int zoom)
{
    const double size = worldSize(zoom);
    double lon = p.x() / size * 360 - 180;
    // For example 190 becomes 730, leaves 10 after fmod and ends as -170.
    lon = std::fmod(lon + 540, 360) - 180; // wrap into -180..180
    // Undoes worldPixel's y: half the size gives n = 0 and the equator, y = 0 gives n = pi and
    // about 85.05 degrees.
    const double n = kPi - 2 * kPi * p.y() / size;
    const double lat = 180 / kPi * std::atan(0.5 * (std::exp(n) - std::exp(-n)));
    return {std::clamp(lat, -kMaxLatitude, kMaxLatitude), lon};
}

QPointF TileMapView::pointOf(const GeoCoordinate &c) const
{
    const QPointF w = worldPixel(c, m_zoom);
    // The widget's middle shows m_centerPixel, so a point is its offset from there; coordinateAt
    // does the reverse.
    return w - m_centerPixel + QPointF(width() / 2.0, height() / 2.0);
}

GeoCoordinate TileMapView::coordinateAt(const QPointF &point) const
{
    return coordinateOfWorldPixel(point - QPointF(width() / 2.0, height() / 2.0) + m_centerPixel, m_zoom);
}

int TileMapView::zoomForSpan(double spanDegrees, int widthPixels)
{
    if (spanDegrees <= 0 || widthPixels <= 0)
        return kMaxZoom;
    // Solves kTileSize * 2^z * span / 360 = width for z and rounds to the nearest level. A span of
    // 90 degrees in 512 pixels gives log2(8), zoom 3.
    const double z = std::log2(widthPixels * 360.0 / (kTileSize * spanDegrees));
    return std::clamp(int(std::lround(z)), 0, kMaxZoom);
}

GeoCoordinate TileMapView::center() const
{
    return coordinateOfWorldPixel(m_centerPixel, m_zoom);
}

void TileMapView::setCenterPixel(const QPointF &p)
{
    const double size = worldSize(m_zoom);
    // Only y is held inside the world. x may run past either edge, so a pan can cross the date
    // line; visibleTiles wraps the columns.
    m_centerPixel = QPointF(p.x(), std::clamp(p.y(), 0.0, size));
    requestTiles();
    update();
    emit regionChanged();
}

void TileMapView::setCenter(const GeoCoordinate &c, bool animated)
{
    // A running animation would go on setting its own centres over the new one. It deletes itself
    // once stopped, and the QPointer then turns null.
    if (m_animation)
        m_animation->stop();
    const QPointF target = worldPixel(c, m_zoom);
    if (!animated || !isVisible()) {
        setCenterPixel(target);
        return;
    }
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(m_centerPixel);
    animation->setEndValue(target);
    animation->setDuration(250);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { setCenterPixel(v.toPointF()); });
    m_animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void TileMapView::setZoom(int zoom)
{
    zoom = std::clamp(zoom, 0, kMaxZoom);
    if (zoom == m_zoom)
        return;
    // Read before m_zoom changes, as the centre pixel still belongs to the old zoom. Pixel 512,
    // 512 at zoom 2 becomes 1024, 1024 at zoom 3, the same place.
    const GeoCoordinate c = center();
    m_zoom = zoom;
    m_queue.clear();
    setCenterPixel(worldPixel(c, m_zoom));
}

void TileMapView::setRegion(const GeoCoordinate &c, double spanDegrees, bool animated)
{
    if (m_animation)
        m_animation->stop();
    const int zoom = zoomForSpan(spanDegrees, width());
    if (zoom != m_zoom) {
        // A new zoom jumps: tiles of two zooms are not blended.
        m_zoom = zoom;
        m_queue.clear();
        setCenterPixel(worldPixel(c, m_zoom));
        return;
    }
    setCenter(c, animated);
}

// ------------------------------------------------------------ tiles

QString TileMapView::keyOf(const Tile &t)
{
    // The shared key of the memory cache, the failed set and the loading set, such as "2/3/1" for
    // column 3, row 1 at zoom 2.
    return QStringLiteral("%1/%2/%3").arg(t.z).arg(t.x).arg(t.y);
}

QString TileMapView::tileUrl(const QString &urlTemplate, const Tile &t)
{
    QString url = urlTemplate;
    url.replace(QLatin1String("{z}"), QString::number(t.z));
    url.replace(QLatin1String("{x}"), QString::number(t.x));
    url.replace(QLatin1String("{y}"), QString::number(t.y));
    return url;
}

QList<TileMapView::Tile> TileMapView::visibleTiles() const
{
    QList<Tile> out;
    const int n = 1 << m_zoom;
    const QPointF topLeft = m_centerPixel - QPointF(width() / 2.0, height() / 2.0);
    // floor, not a plain cast: left of the world, pixel -10 belongs to column -1, while a cast
    // would round it to 0.
    const int x0 = int(std::floor(topLeft.x() / kTileSize));
    const int y0 = int(std::floor(topLeft.y() / kTileSize));
    // The last pixel inside the widget counts, so a view that ends exactly on a tile border does
    // not take in the next column.
    const int x1 = int(std::floor((topLeft.x() + width() - 1) / kTileSize));
    const int y1 = int(std::floor((topLeft.y() + height() - 1) / kTileSize));
    // Rows beyond the poles do not exist and are cut off; columns wrap round. At zoom 2, with n =
    // 4, column -1 becomes 3. A widget wider than the world gets the same tile more than once.
    for (int y = std::max(0, y0); y <= std::min(n - 1, y1); ++y)
        for (int x = x0; x <= x1; ++x)
            out.append({m_zoom, ((x % n) + n) % n, y});
    return out;
}

bool TileMapView::hasTile(const Tile &tile) const
{
    return m_tiles.contains(keyOf(tile));
}

void TileMapView::insertTile(const Tile &tile, const QPixmap &pixmap)
{
    // The cache takes ownership of the new pixmap and deletes it when it is dropped or replaced.
    m_tiles.insert(keyOf(tile), new QPixmap(pixmap));
    update();
}

bool TileMapView::tilesWanted() const
{
    return !m_template.isEmpty() && GeoSettings::enabled();
}

void TileMapView::requestTiles()
{
    // The queue is built afresh for the current view, so waiting tiles that have scrolled out are
    // never fetched. Requests already under way go on, and m_loading keeps them from being sent
    // twice.
    m_queue.clear();
    if (!tilesWanted())
        return;
    for (const Tile &t : visibleTiles()) {
        const QString key = keyOf(t);
        if (!m_tiles.contains(key) && !m_failed.contains(key) && !m_loading.contains(key) &&
            !m_queue.contains(t))
            m_queue.append(t);
    }
    startNext();
}

void TileMapView::startNext()
{
    if (!tilesWanted())
        return;
    // The network manager and its disk cache are made only when tiles are first wanted, so a map
    // that shows placeholders creates no cache folder.
    if (!m_network) {
        m_network = new QNetworkAccessManager(this);
        auto *cache = new QNetworkDiskCache(m_network);
        const QString folder = GeoSettings::cacheFolder() + QStringLiteral("/tiles");
        QDir().mkpath(folder);
        cache->setCacheDirectory(folder);
        cache->setMaximumCacheSize(100 * 1024 * 1024);
        m_network->setCache(cache);
    }
    // Fills the free request places. Each finished reply gives its place back and calls startNext
    // again, which keeps the queue moving without a timer.
    while (m_inFlight < kMaxRequests && !m_queue.isEmpty()) {
        const Tile t = m_queue.takeFirst();
        const QString key = keyOf(t);
        QNetworkRequest request{QUrl(tileUrl(m_template, t))};
        request.setRawHeader("User-Agent", GeoSettings::userAgent());
        // A tile on disk is used even when it is past its expiry, and the network is asked only
        // without one.
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
        request.setTransferTimeout(15000);
        QNetworkReply *reply = m_network->get(request);
        ++m_inFlight;
        m_loading.insert(key);
        m_replies.append(reply);
        connect(reply, &QNetworkReply::finished, this, [this, reply, key] {
            // Deleted later because the reply is still emitting the signal that runs this handler.
            reply->deleteLater();
            m_replies.removeAll(reply);
            m_loading.remove(key);
            --m_inFlight;
            QPixmap pixmap;
            // An answer that arrives without an error but is no readable image counts as failed
            // too.
            if (reply->error() == QNetworkReply::NoError && pixmap.loadFromData(reply->readAll()))
                m_tiles.insert(key, new QPixmap(pixmap));
            else
                m_failed.insert(key);
            update();
            startNext();
        });
    }
}

// ------------------------------------------------------------ pin and dot

void TileMapView::setPin(const GeoCoordinate &c, const QString &title, const QString &subtitle)
{
    m_pin = c;
    m_pinTitle = title;
    m_pinSubtitle = subtitle;
    update();
}

void TileMapView::setPinTexts(const QString &title, const QString &subtitle)
{
    m_pinTitle = title;
    m_pinSubtitle = subtitle;
    update();
}

void TileMapView::clearPin()
{
    m_pin.reset();
    m_pinTitle.clear();
    m_pinSubtitle.clear();
    m_callout = false;
    // A pin drag ends with its pin: mouseMoveEvent reads *m_pin on the strength of m_press being
    // Pin.
    if (m_press == Press::Pin)
        m_press = Press::None;
    update();
}

QRectF TileMapView::pinRect() const
{
    if (!m_pin)
        return QRectF();
    const QPointF tip = pointOf(*m_pin);
    // The head above the tip, plus a little room to grab it.
    return QRectF(tip.x() - 12, tip.y() - 34, 24, 36);
}

bool TileMapView::pinHitTest(const QPoint &point) const
{
    return m_pin && pinRect().contains(point);
}

void TileMapView::setUserLocation(std::optional<GeoCoordinate> c)
{
    m_user = c;
    update();
}

void TileMapView::clear()
{
    if (m_animation)
        m_animation->stop();
    m_pin.reset();
    m_user.reset();
    m_callout = false;
    m_press = Press::None;
    // Emptied before the aborts: an aborted reply finishes, and its handler calls startNext, which
    // would send the next waiting tile.
    m_queue.clear();
    for (const QPointer<QNetworkReply> &r : std::as_const(m_replies))
        if (r)
            r->abort();
    update();
}

// ------------------------------------------------------------ painting

void TileMapView::paintPlaceholder(QPainter &p, const QRect &r) const
{
    p.fillRect(r, QColor(236, 234, 228));
    p.setPen(QPen(QColor(214, 211, 203), 1));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    for (int i = 1; i < 4; ++i) {
        p.drawLine(r.left() + i * r.width() / 4, r.top(), r.left() + i * r.width() / 4, r.bottom());
        p.drawLine(r.left(), r.top() + i * r.height() / 4, r.right(), r.top() + i * r.height() / 4);
    }
}

// Needs a pin: m_pin is read unchecked, and paintEvent calls this only when there is one.
void TileMapView::paintPin(QPainter &p) const
{
    const QPointF tip = pointOf(*m_pin);
    const QPointF head(tip.x(), tip.y() - 24);
    p.setPen(QPen(QColor(120, 20, 20), 2));
    p.drawLine(tip, head);
    p.setPen(QPen(QColor(150, 20, 20), 1));
    p.setBrush(QColor(230, 40, 40));
    p.drawEllipse(head, 8, 8);
    p.setBrush(QColor(255, 255, 255, 160));
    p.setPen(Qt::NoPen);
    p.drawEllipse(head + QPointF(-2.5, -2.5), 2.5, 2.5);
    if (!m_callout || (m_pinTitle.isEmpty() && m_pinSubtitle.isEmpty()))
        return;
    QFont title = font();
    title.setBold(true);
    const QFontMetrics tm(title), sm(font());
    // The 20 extra pixels are the 10 of padding on either side of the texts below.
    const int w = std::max(tm.horizontalAdvance(m_pinTitle), sm.horizontalAdvance(m_pinSubtitle)) + 20;
    const int h = m_pinSubtitle.isEmpty() ? 28 : 44;
    // The box ends 14 pixels above the head's centre; with the head's radius of 8 that leaves a
    // gap of 6.
    const QRectF box(head.x() - w / 2.0, head.y() - 14 - h, w, h);
    p.setPen(QPen(QColor(0, 0, 0, 40), 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(box, 6, 6);
    p.setPen(Qt::black);
    p.setFont(title);
    p.drawText(box.adjusted(10, 5, -10, 0), Qt::AlignLeft | Qt::AlignTop, m_pinTitle);
    if (!m_pinSubtitle.isEmpty()) {
        p.setFont(font());
        p.setPen(QColor(110, 110, 110));
        p.drawText(box.adjusted(10, 22, -10, 0), Qt::AlignLeft | Qt::AlignTop, m_pinSubtitle);
    }
}

void TileMapView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Covers what no tile reaches, such as the space above and below the world at low zooms.
    p.fillRect(rect(), QColor(236, 234, 228));
    const QPointF topLeft = m_centerPixel - QPointF(width() / 2.0, height() / 2.0);
    const int n = 1 << m_zoom;
    const bool wanted = tilesWanted();
    const int left = int(std::floor(topLeft.x() / kTileSize));
    for (const Tile &t : visibleTiles()) {
        // The tile's column before wrapping decides where it is drawn.
        int column = left + (((t.x - left) % n) + n) % n;
        // Tile edges differ by whole multiples of 256, so floor shifts them all alike and leaves
        // no gaps: with topLeft.x at 100.5, columns 0 and 1 start at -101 and 155.
        const QRect r(int(std::floor(column * kTileSize - topLeft.x())),
                      int(std::floor(t.y * kTileSize - topLeft.y())), kTileSize, kTileSize);
        const QString key = keyOf(t);
        if (const QPixmap *tile = m_tiles.object(key))
            p.drawPixmap(r.topLeft(), *tile);
        else if (!wanted || m_failed.contains(key))
            paintPlaceholder(p, r);
        else
            p.fillRect(r, QColor(242, 240, 235)); // still loading
    }
    p.setRenderHint(QPainter::Antialiasing);
    if (m_user) {
        const QPointF u = pointOf(*m_user);
        p.setPen(QPen(Qt::white, 3));
        p.setBrush(QColor(0, 122, 255));
        p.drawEllipse(u, 7, 7);
    }
    // Painted after the tiles and the dot, so the pin and its callout stay on top of both.
    if (m_pin)
        paintPin(p);
    if (!m_attribution.isEmpty()) {
        QFont small = font();
        small.setPixelSize(10);
        p.setFont(small);
        const QFontMetrics fm(small);
        const int w = fm.horizontalAdvance(m_attribution) + 8;
        const QRect box(width() - w, height() - fm.height() - 4, w, fm.height() + 4);
        p.fillRect(box, QColor(255, 255, 255, 190));
        p.setPen(QColor(60, 60, 60));
        p.drawText(box, Qt::AlignCenter, m_attribution);
    }
}

// ------------------------------------------------------------ mouse

void TileMapView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressPoint = event->position().toPoint();
    m_dragged = false;
    if (m_animation)
        m_animation->stop();
    if (pinHitTest(m_pressPoint)) {
        m_press = Press::Pin;
        // Keeps the distance between the mouse and the tip, so the pin does not jump to the mouse
        // when the drag begins.
        m_pinGrab = event->position() - pointOf(*m_pin);
    } else {
        m_press = Press::Pan;
        m_pressCenter = m_centerPixel;
    }
    event->accept();
}

void TileMapView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (m_press == Press::None)
        return QWidget::mouseMoveEvent(event);
    // Moves under 3 pixels still count as a click: 1 across and 1 down is 2 and ignored, 2 and 1
    // starts a drag.
    if (!m_dragged && (at - m_pressPoint).manhattanLength() < 3)
        return;
    if (m_press == Press::Pan) {
        m_dragged = true;
        // Always counted from the centre at the press, so steps add up no rounding. The map
        // follows the mouse: 10 pixels to the right moves the centre 10 to the left.
        setCenterPixel(m_pressCenter - QPointF(at - m_pressPoint));
        return;
    }
    const bool starting = !m_dragged;
    if (starting) {
        m_dragged = true;
        m_callout = false;
        // Starting carries the place the pin had before the drag, Dragging the first new one.
        // Later moves change m_pin without a signal until Ending gives the final place.
        emit pinDragStateChanged(DragState::Starting, *m_pin);
    }
    // A slot connected to the signal above may have removed the pin.
    if (!m_pin)
        return;
    m_pin = coordinateAt(event->position() - m_pinGrab);
    update();
    // Told on each change of the drag state, as a drag goes on: once.
    if (starting)
        emit pinDragStateChanged(DragState::Dragging, *m_pin);
}

void TileMapView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_press == Press::None)
        return QWidget::mouseReleaseEvent(event);
    const Press press = m_press;
    // Reset before the signal goes out, so a slot that looks at or changes the map finds the press
    // already over.
    m_press = Press::None;
    if (press == Press::Pin && m_pin) {
        if (m_dragged) {
            emit pinDragStateChanged(DragState::Ending, *m_pin);
        } else {
            m_callout = !m_callout; // a click shows or hides the callout
            update();
        }
    }
}

void TileMapView::wheelEvent(QWheelEvent *event)
{
    // One notch of a common wheel is 120 units, so 240 zooms in by two levels. setZoom clamps the
    // result and keeps the map's centre, wherever the mouse is.
    const int steps = event->angleDelta().y() / 120;
    if (steps != 0)
        setZoom(m_zoom + steps);
    event->accept();
}

void TileMapView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The centre stays in the middle, so a larger widget uncovers tiles at its edges.
    requestTiles();
}
