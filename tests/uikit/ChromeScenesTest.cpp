/*
 * Takes each name that ChromeScenes::names() lists, looks the scene up through
 * GalleryScenes::find, builds its widget and renders it to an image that must hold more than one
 * colour.
 */
#include "uikit/gallery/ChromeScenes.h"
#include "uikit/gallery/GalleryScenes.h"

#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace
{

// Every scene builds and draws something: not one colour all over.
TEST(ChromeScenes, EverySceneDraws)
{
    for (const QString &name : ChromeScenes::names()) {
        SCOPED_TRACE(name.toStdString());
        const GalleryScene *scene = GalleryScenes::find(name);
        ASSERT_NE(scene, nullptr);
        std::unique_ptr<QWidget> widget(scene->build());
        widget->adjustSize();
        const QImage image = widget->grab().toImage();
        ASSERT_FALSE(image.isNull());
        const QRgb corner = image.pixel(0, 0);
        bool varied = false;
        // Looks at each third pixel in both directions and stops at the first difference, so a
        // blank scene costs the full scan.
        for (int y = 0; y < image.height() && !varied; y += 3) {
            for (int x = 0; x < image.width() && !varied; x += 3)
                varied = image.pixel(x, y) != corner;
        }
        EXPECT_TRUE(varied);
    }
}

} // namespace
