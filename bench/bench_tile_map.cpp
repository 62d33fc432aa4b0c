// The location picker's map: panning a 578 x 449 TileMapView over tiles in
// its memory cache, per painted frame (goal: 8 ms or less).
//   bench_tile_map

#include "BenchSupport.h"

#include "platform/UserDefaults.h"
#include "platform/geo/TileMapView.h"

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8() + "/config");
    qputenv("XDG_CACHE_HOME", dir.path().toUtf8() + "/cache");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmate"));
    // Nothing leaves the machine: every tile comes from the memory cache.
    UserDefaults::standard().setValue(QStringLiteral("GeoServicesEnabled"), false);

    TileMapView map;
    map.resize(578, 449);
    map.setAttribution(QStringLiteral("© OpenStreetMap contributors"));
    map.show();
    QApplication::processEvents();
    map.setRegion({52.52, 13.40}, 0.00725, false);
    // Cached tiles around the start, enough for the whole pan.
    QPixmap tile(256, 256);
    tile.fill(QColor(230, 228, 220));
    {
        QPainter p(&tile);
        p.setPen(QColor(200, 120, 80));
        for (int i = 0; i < 256; i += 16)
            p.drawLine(0, i, 256, 255 - i);
    }
    const TileMapView::Tile middle = map.visibleTiles().value(0);
    for (int dx = -4; dx <= 12; ++dx)
        for (int dy = -4; dy <= 8; ++dy)
            map.insertTile({middle.z, middle.x + dx, middle.y + dy}, tile);
    map.setPin({52.52, 13.40}, QStringLiteral("Berlin"), QStringLiteral("Germany"));
    map.setUserLocation(GeoCoordinate{52.521, 13.401});

    int step = 0;
    const double frame = bench::medianMs(200, [&] {
        const GeoCoordinate c =
            map.coordinateAt(QPointF(map.width() / 2.0 + 6, map.height() / 2.0 + (step++ % 2)));
        map.setCenter(c, false);
        map.repaint();
    });
    std::printf("TileMapView: one panned frame with cached tiles %9.3f ms\n", frame);
    return 0;
}
