#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>

class QPainter;

// Named images drawn in code: a name, a size in points and a paint
// function. Each image is rendered once per pixel ratio and then shared.
// The kit registers the images it draws with itself; the application's icon
// set adds the rest at start-up. Registering a name again replaces it.
class ImageRegistry {
public:
    using Paint = std::function<void(QPainter &painter, const QSizeF &size)>;

    static void registerImage(const QString &name, const QSizeF &size, Paint paint);
    static bool contains(const QString &name);
    static QSizeF size(const QString &name);
    static QStringList names();
    // The image at the pixel ratio (0: the primary screen's); a null pixmap
    // for an unknown name.
    static QPixmap pixmap(const QString &name, qreal dpr = 0);
    // The image drawn in a colour of the caller's (templates: the paint
    // function draws black and the colour replaces it).
    static QPixmap tinted(const QString &name, const QColor &color, qreal dpr = 0);
    static QIcon icon(const QString &name);
};
