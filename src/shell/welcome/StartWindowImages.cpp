/*
 * Draws the welcome window's pictures with QPainter and registers each drawing function under a
 * name and a size. The icons scale with the size they are given, while the window picture mixes
 * proportions with fixed pixel distances. Registering also initialises the resource first, since
 * the application icon is read from an SVG there; the other pictures need no files.
 */
#include "shell/welcome/StartWindowImages.h"

#include "uikit/style/ImageRegistry.h"

#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace
{

// The same tone as the text in the window's left column.
const QColor Ink(177, 193, 206);

// The application's own icon, the one the desktop shows.
void appIcon(QPainter &p, const QSizeF &size)
{
    QSvgRenderer svg(QStringLiteral(":/welcome/app-icon.svg"));
    svg.render(&p, QRectF(QPointF(0, 0), size));
}

void getStarted(QPainter &p, const QSizeF &size)
{
    const qreal s = size.width();
    // The pen straddles the circle's edge, so half its width lies outside. At size 30 the pen is
    // 2.1 wide and the circle starts at 2.4, which leaves about 1.35 clear at the border.
    p.setPen(QPen(Ink, s * 0.07));
    p.drawEllipse(QRectF(s * 0.08, s * 0.08, s * 0.84, s * 0.84));
    QPolygonF play{{s * 0.4, s * 0.3}, {s * 0.72, s * 0.5}, {s * 0.4, s * 0.7}};
    // Without a pen the triangle keeps its exact size; an outline would thicken it.
    p.setPen(Qt::NoPen);
    p.setBrush(Ink);
    p.drawPolygon(play);
}

void sample(QPainter &p, const QSizeF &size)
{
    const qreal s = size.width();
    p.setPen(QPen(Ink, s * 0.07, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(s * 0.12, s * 0.1, s * 0.76, s * 0.8), s * 0.1, s * 0.1);
    for (int i = 0; i < 3; ++i) {
        // Three rows at 0.32, 0.52 and 0.72 of the size, each a tick made of two strokes and a
        // line to its right. At size 30 they stand at 9.6, 15.6 and 21.6.
        const qreal y = s * (0.32 + 0.2 * i);
        p.drawLine(QPointF(s * 0.26, y), QPointF(s * 0.32, y + s * 0.05));
        p.drawLine(QPointF(s * 0.32, y + s * 0.05), QPointF(s * 0.4, y - s * 0.05));
        p.drawLine(QPointF(s * 0.5, y), QPointF(s * 0.74, y));
    }
}

void userGuide(QPainter &p, const QSizeF &size)
{
    const qreal s = size.width();
    p.setPen(QPen(Ink, s * 0.07, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath book;
    // One continuous path: from the top of the spine round the left page to the bottom, round the
    // right page back to the top, then down the spine. The outline has to end where it began for
    // the last line to be the spine.
    book.moveTo(s * 0.5, s * 0.24);
    book.cubicTo(s * 0.38, s * 0.14, s * 0.2, s * 0.14, s * 0.08, s * 0.2);
    book.lineTo(s * 0.08, s * 0.82);
    book.cubicTo(s * 0.2, s * 0.76, s * 0.38, s * 0.76, s * 0.5, s * 0.86);
    book.cubicTo(s * 0.62, s * 0.76, s * 0.8, s * 0.76, s * 0.92, s * 0.82);
    book.lineTo(s * 0.92, s * 0.2);
    book.cubicTo(s * 0.8, s * 0.14, s * 0.62, s * 0.14, s * 0.5, s * 0.24);
    book.lineTo(s * 0.5, s * 0.86);
    p.drawPath(book);
}

// A small picture of the main window: sidebar, toolbar and a few task rows.
void screenshot(QPainter &p, const QSizeF &size)
{
    const qreal w = size.width(), h = size.height();
    QPainterPath frame;
    // The half-pixel inset centres the one-pixel border drawn at the end on whole pixels, so it
    // stays inside the picture.
    frame.addRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 8, 8);
    p.fillPath(frame, Qt::white);
    p.save();
    // The clip keeps the square-cornered fills below inside the rounded frame.
    p.setClipPath(frame);
    const qreal side = w * 0.26;
    p.fillRect(QRectF(0, 0, side, h), QColor(39, 49, 68));
    const QColor dots[] = {QColor(237, 106, 94), QColor(245, 191, 79), QColor(98, 197, 84)};
    for (int i = 0; i < 3; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(dots[i]);
        p.drawEllipse(QPointF(12 + i * 12, 12), 4, 4);
    }
    const QColor rowColors[] = {QColor(74, 137, 220), QColor(140, 193, 82), QColor(243, 156, 18),
                                QColor(233, 87, 63), QColor(64, 92, 196)};
    for (int i = 0; i < 8; ++i) {
        const qreal y = 34 + i * 20;
        // The second row looks selected: its y is 54, so the band runs from 48 to 68, one full row
        // step.
        if (i == 1)
            p.fillRect(QRectF(0, y - 6, side, 20), QColor(74, 137, 220, 150));
        p.setBrush(QColor(177, 193, 206));
        p.drawEllipse(QPointF(16, y + 4), 4, 4);
        p.fillRect(QRectF(26, y + 1, side * (0.45 + 0.06 * (i % 3)), 6), QColor(177, 193, 206, 170));
    }
    p.fillRect(QRectF(side, 0, w - side, 30), QColor(244, 246, 249));
    p.fillRect(QRectF(side, 30, w - side, 1), QColor(220, 225, 232));
    p.setBrush(Qt::white);
    p.setPen(QColor(210, 216, 224));
    p.drawRoundedRect(QRectF(w - 120, 8, 100, 15), 7, 7);
    // The search field needed an outline; without this reset the task squares below would get one
    // too.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 7; ++i) {
        const qreal y = 42 + i * 26;
        // Stops before a row that would not fit. At height 250 the seventh row starts at 198 and
        // fits; at height 200 it would be left out.
        if (y + 20 > h)
            break;
        p.setBrush(rowColors[i % 5]);
        p.drawRoundedRect(QRectF(side + 12, y + 4, 10, 10), 2, 2);
        p.fillRect(QRectF(side + 30, y + 4, (w - side) * (0.35 + 0.07 * (i % 4)), 5),
                   QColor(75, 82, 96, 150));
        p.fillRect(QRectF(side + 30, y + 12, (w - side) * 0.22, 4), QColor(75, 82, 96, 70));
        p.fillRect(QRectF(side + 8, y + 22, w - side - 16, 1), QColor(232, 235, 240));
    }
    // The clip has to go before the border is drawn, or it would cut off the outer half of the
    // line.
    p.restore();
    p.setPen(QColor(200, 206, 214));
    p.setBrush(Qt::NoBrush);
    p.drawPath(frame);
}

} // namespace

// The resource is compiled into a static library: pull it in (outside any
// namespace, as its initialiser is a global function).
static void initWelcomeResource()
{
    Q_INIT_RESOURCE(welcome);
}

void StartWindowImages::registerAll()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    initWelcomeResource();
    // The sizes match the areas the window gives these images, so they are shown whole and
    // unscaled.
    ImageRegistry::registerImage(QStringLiteral("start-app-icon"), {72, 72}, appIcon);
    ImageRegistry::registerImage(QStringLiteral("start-get-started"), {30, 30}, getStarted);
    ImageRegistry::registerImage(QStringLiteral("start-sample"), {30, 30}, sample);
    ImageRegistry::registerImage(QStringLiteral("start-user-guide"), {30, 30}, userGuide);
    // The three names share one drawing, so the picture is the same for every language, and each
    // name screenshotName can return is registered.
    for (const char *name : {"start_screenshot", "start_screenshot(trad)", "start_screenshot(simple)"})
        ImageRegistry::registerImage(QString::fromLatin1(name), {400, 250}, screenshot);
}
