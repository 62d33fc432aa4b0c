#pragma once

#include "platform/geo/GeoCoordinate.h"
#include <QNetworkReply>
#include <QVariantAnimation>

#include <QCache>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <optional>

class QNetworkAccessManager;

// A slippy map of 256-px web-mercator tiles from a {z}/{x}/{y} address
// template, cached on disk, at most two tile requests at a time. Panned by
// dragging, zoomed by the wheel. It shows one draggable pin with a callout,
// the user's position as a dot, and the tiles' attribution. Without a
// template, with the geo services switched off or for a tile that failed it
// draws placeholder tiles (a grid labelled z/x/y).
class TileMapView : public QWidget
{
    Q_OBJECT
public:
    enum class DragState { None, Starting, Dragging, Ending };
    struct Tile {
        int z = 0, x = 0, y = 0;
        bool operator==(const Tile &) const = default;
    };
    static constexpr int kTileSize = 256;
    static constexpr int kMaxZoom = 19;
    static constexpr int kMaxRequests = 2;

    explicit TileMapView(QWidget *parent = nullptr);
    ~TileMapView() override;

    // The address template of the tiles ("" for placeholders) and the text
    // shown at the bottom right.
    void setTileTemplate(const QString &urlTemplate);
    QString tileTemplate() const { return m_template; }
    void setAttribution(const QString &text);
    QString attribution() const { return m_attribution; }

    // Centres the map and picks the zoom at which spanDegrees of longitude
    // fill about the map's width.
    void setRegion(const GeoCoordinate &center, double spanDegrees, bool animated);
    void setCenter(const GeoCoordinate &center, bool animated);
    GeoCoordinate center() const;
    int zoom() const { return m_zoom; }
    void setZoom(int zoom);
    static int zoomForSpan(double spanDegrees, int widthPixels);

    // Projection: world pixels at a zoom, and points in the widget.
    static QPointF worldPixel(const GeoCoordinate &c, int zoom);
    static GeoCoordinate coordinateOfWorldPixel(const QPointF &p, int zoom);
    QPointF pointOf(const GeoCoordinate &c) const;
    GeoCoordinate coordinateAt(const QPointF &point) const;
    // The tiles that cover the widget now.
    QList<Tile> visibleTiles() const;
    static QString tileUrl(const QString &urlTemplate, const Tile &tile);
    int requestsInFlight() const { return m_inFlight; }
    bool hasTile(const Tile &tile) const;
    // Puts a tile into the memory cache (benchmarks and tests).
    void insertTile(const Tile &tile, const QPixmap &pixmap);

    // The one pin.
    void setPin(const GeoCoordinate &c, const QString &title, const QString &subtitle);
    void setPinTexts(const QString &title, const QString &subtitle);
    void clearPin();
    std::optional<GeoCoordinate> pin() const { return m_pin; }
    QString pinTitle() const { return m_pinTitle; }
    QString pinSubtitle() const { return m_pinSubtitle; }
    bool pinHitTest(const QPoint &point) const;
    bool calloutShown() const { return m_callout; }

    // The user's position (none: no dot).
    void setUserLocation(std::optional<GeoCoordinate> c);
    std::optional<GeoCoordinate> userLocation() const { return m_user; }

    // Removes the pin and the dot, stops animations and tile requests.
    void clear();

signals:
    void pinDragStateChanged(TileMapView::DragState state, const GeoCoordinate &coordinate);
    void regionChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static QString keyOf(const Tile &t);
    void setCenterPixel(const QPointF &p);
    void requestTiles();
    void startNext();
    bool tilesWanted() const;
    // A tile not (yet) drawn: a plain grid, no text.
    void paintPlaceholder(QPainter &p, const QRect &r) const;
    void paintPin(QPainter &p) const;
    QRectF pinRect() const;

    QString m_template;
    QString m_attribution;
    int m_zoom = 2;
    QPointF m_centerPixel; // at m_zoom
    QPointer<QVariantAnimation> m_animation;

    QNetworkAccessManager *m_network = nullptr;
    QCache<QString, QPixmap> m_tiles;
    QSet<QString> m_failed;
    QSet<QString> m_loading;
    QList<Tile> m_queue;
    QList<QPointer<QNetworkReply>> m_replies;
    int m_inFlight = 0;

    std::optional<GeoCoordinate> m_pin;
    QString m_pinTitle, m_pinSubtitle;
    bool m_callout = false;
    std::optional<GeoCoordinate> m_user;

    enum class Press { None, Pan, Pin } m_press = Press::None;
    QPoint m_pressPoint;
    QPointF m_pressCenter;
    QPointF m_pinGrab; // the press point's offset from the pin's point
    bool m_dragged = false;
};
Q_DECLARE_METATYPE(TileMapView::DragState)
