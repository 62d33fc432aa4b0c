/*
 * Draws the application's icons as vector shapes and hands them to ImageRegistry as painting
 * callbacks. registerAll() pairs names, sizes and colours with shapes; registerShape() wraps each
 * pair in a callback that scales the painter from the 20-unit grid to the image and then runs the
 * shape. The shapes share the painter's pen and brush as running state: outline() sets stroke
 * without fill, filled() sets fill without stroke, and either stays in force until the next call.
 * A shape therefore sets its state before drawing, and again after a helper that changed it. The
 * application mark and the welcome screenshot skip registerShape() and work from the image size
 * themselves.
 */
#include "shell/app/ShellIcons.h"

#include "uikit/style/ImageRegistry.h"

#include <QPainter>
#include <QPainterPath>
#include <functional>

namespace
{

using Shape = std::function<void(QPainter &, const QColor &)>;

// Every shape is drawn on a 20 x 20 grid; registration scales it to the
// image's size.
QPen line(const QColor &c, qreal w = 1.5)
{
    QPen pen(c, w);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Clearing the brush matters where a shape fills first and strokes later: without it the small
// clock in scheduled() would come out as a solid disc.
void outline(QPainter &p, const QColor &c, qreal w = 1.5)
{
    p.setPen(line(c, w));
    p.setBrush(Qt::NoBrush);
}

// A subpath from the first point straight through the rest.
void addLines(QPainterPath &path, std::initializer_list<QPointF> points)
{
    // The first point is read without a check, so the list must not be empty. Starting with moveTo
    // leaves earlier subpaths of the same path unconnected, which lets callers collect several
    // strokes in one path.
    auto it = points.begin();
    path.moveTo(*it);
    while (++it != points.end())
        path.lineTo(*it);
}

// The same, closed back to the first point.
void addPolygon(QPainterPath &path, std::initializer_list<QPointF> points)
{
    addLines(path, points);
    // Closing gives the first corner a round join like the others. Further subpaths may follow,
    // since addLines() begins with its own moveTo.
    path.closeSubpath();
}

// One stroke through the points: drawn as a path so that its corners join.
void drawLines(QPainter &p, std::initializer_list<QPointF> points)
{
    QPainterPath path;
    addLines(path, points);
    p.drawPath(path);
}

void drawPolygon(QPainter &p, std::initializer_list<QPointF> points)
{
    QPainterPath path;
    addPolygon(path, points);
    p.drawPath(path);
}

// Separate strokes, each with its own caps.
void drawSegments(QPainter &p, std::initializer_list<QLineF> segments)
{
    for (const QLineF &segment : segments)
        p.drawLine(segment);
}

// With no pen, the filled area ends exactly at the given geometry; a stroke would add half its
// width on every side.
void filled(QPainter &p, const QColor &c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
}

void house(QPainter &p, const QColor &c)
{
    outline(p, c);
    QPainterPath path;
    // Roof, walls and door are separate open subpaths. The walls start at y 8 because the roof
    // line passes x 5 at about y 7.8, so the 1.5 wide strokes touch while the roof still overhangs
    // by 2 on each side.
    addLines(path, {{3, 9.5}, {10, 3.5}, {17, 9.5}});
    addLines(path, {{5, 8}, {5, 16.5}, {15, 16.5}, {15, 8}});
    addLines(path, {{8.5, 16.5}, {8.5, 12}, {11.5, 12}, {11.5, 16.5}});
    p.drawPath(path);
}

void inbox(QPainter &p, const QColor &c)
{
    outline(p, c);
    QPainterPath path;
    addPolygon(path, {{3, 11}, {5.5, 4}, {14.5, 4}, {17, 11}, {17, 16}, {3, 16}});
    // The lip of the tray starts and ends on the polygon's own corners (3, 11) and (17, 11), so no
    // gap shows at the sides.
    addLines(path, {{3, 11}, {7, 11}, {8, 13}, {12, 13}, {13, 11}, {17, 11}});
    p.drawPath(path);
}

// Base for today() and calendarGrid(). It leaves the painter in outline state, so both switch to
// filled() before adding their marks below the header line at y 8.
void calendarBox(QPainter &p, const QColor &c)
{
    outline(p, c);
    p.drawRoundedRect(QRectF(3, 4.5, 14, 12), 2, 2);
    drawSegments(p, {{3, 8, 17, 8}, {7, 3, 7, 5.5}, {13, 3, 13, 5.5}});
}

void today(QPainter &p, const QColor &c)
{
    calendarBox(p, c);
    filled(p, c);
    p.drawRoundedRect(QRectF(8, 10, 4, 4), 1, 1);
}

void calendarGrid(QPainter &p, const QColor &c)
{
    calendarBox(p, c);
    filled(p, c);
    // Dots fall at x 6.5, 10 and 13.5 and at y 11 and 14, which keeps the columns centred on the
    // grid's middle.
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
            p.drawEllipse(QPointF(6.5 + col * 3.5, 11 + row * 3), 0.9, 0.9);
}

void clockFace(QPainter &p, const QColor &c)
{
    outline(p, c);
    p.drawEllipse(QPointF(10, 10), 7, 7);
    drawSegments(p, {{10, 10, 10, 6}, {10, 10, 13, 12}});
}

void scheduled(QPainter &p, const QColor &c)
{
    outline(p, c);
    p.drawRoundedRect(QRectF(3, 4.5, 11, 10), 2, 2);
    drawSegments(p, {{3, 8, 14, 8}, {6, 3, 6, 5.5}, {11, 3, 11, 5.5}});
    // Cut a round gap into the box for the clock.
    p.setBrush(Qt::NoBrush);
    QPainter::CompositionMode mode = p.compositionMode();
    // Clear mode makes the covered pixels transparent whatever the brush colour; black only
    // supplies a solid brush. It erases everything under the circle, so it has to run after the
    // calendar and before the clock. The gap's radius of 5 exceeds the clock's outer edge, 3.6
    // plus half of the 1.3 pen = 4.25, and leaves a clear ring 0.75 wide.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    filled(p, Qt::black);
    p.drawEllipse(QPointF(14, 14), 5, 5);
    // The former mode must be back before the clock is drawn, or its strokes would erase as well.
    p.setCompositionMode(mode);
    outline(p, c, 1.3);
    p.drawEllipse(QPointF(14, 14), 3.6, 3.6);
    drawSegments(p, {{14, 14, 14, 12}, {14, 14, 15.5, 14.8}});
}

void hourglass(QPainter &p, const QColor &c)
{
    outline(p, c);
    QPainterPath path;
    addLines(path, {{5, 3.5}, {15, 3.5}});
    addLines(path, {{5, 16.5}, {15, 16.5}});
    // Each side of the glass is two curves meeting at (10, 10), which forms the waist. The right
    // side mirrors the left at x = 20 - x, so a change to one needs the same change to the other.
    path.moveTo(6, 3.5);
    path.cubicTo(6, 8, 10, 8, 10, 10);
    path.cubicTo(10, 12, 6, 12, 6, 16.5);
    path.moveTo(14, 3.5);
    path.cubicTo(14, 8, 10, 8, 10, 10);
    path.cubicTo(10, 12, 14, 12, 14, 16.5);
    p.drawPath(path);
}

// Sets no pen of its own: it strokes with whatever is current, so callers run outline() first.
void smallTick(QPainter &p)
{
    drawLines(p, {{6.8, 10.2}, {9, 12.4}, {13.4, 7.6}});
}

void checklist(QPainter &p, const QColor &c)
{
    outline(p, c);
    p.drawRoundedRect(QRectF(3.5, 3.5, 13, 13), 3, 3);
    smallTick(p);
}

void tag(QPainter &p, const QColor &c)
{
    outline(p, c);
    // The short edge from (4.5, 3.5) back to (3.5, 4.5) cuts the corner beside the hole.
    drawPolygon(p, {{3.5, 4.5}, {3.5, 10}, {10.5, 17}, {17, 10.5}, {10, 3.5}, {4.5, 3.5}});
    p.drawEllipse(QPointF(7.3, 7.3), 1.2, 1.2);
}

void categories(QPainter &p, const QColor &c)
{
    outline(p, c);
    for (const QPointF centre :
         {QPointF(6.5, 6.5), QPointF(13.5, 6.5), QPointF(6.5, 13.5), QPointF(13.5, 13.5)})
        p.drawEllipse(centre, 3, 3);
}

// The figure is laid out around the point at, and s scales its geometry but not the pen, so small
// figures keep the 1.5 stroke. With at (7, 10.5) and s 0.8, the head is centred at y 10.5 - 2.56 =
// 7.94 with radius 2.4, and the shoulders span x 2.6 to 11.4.
void person(QPainter &p, const QColor &c, QPointF at = {10, 10}, qreal s = 1.0)
{
    outline(p, c);
    p.drawEllipse(at + QPointF(0, -3.2 * s), 3 * s, 3 * s);
    QPainterPath body;
    body.moveTo(at + QPointF(-5.5 * s, 6.5 * s));
    // The control points on both sides of the neck lie at the same height as the meeting point, so
    // the two curves join without a kink. The body stays open at the bottom.
    body.cubicTo(at + QPointF(-5.5 * s, 2 * s), at + QPointF(-3 * s, 1 * s), at + QPointF(0, 1 * s));
    body.cubicTo(at + QPointF(3 * s, 1 * s), at + QPointF(5.5 * s, 2 * s), at + QPointF(5.5 * s, 6.5 * s));
    p.drawPath(body);
}

void delegated(QPainter &p, const QColor &c)
{
    // Moved 1.5 to the left of centre: the head then ends at x 11.5 and leaves room for the arrow
    // from 13 to 18.
    person(p, c, {8.5, 10});
    outline(p, c);
    drawSegments(p, {{13, 7, 18, 7}, {16, 5, 18, 7}, {16, 9, 18, 7}});
}

void doneCircle(QPainter &p, const QColor &c)
{
    outline(p, c);
    p.drawEllipse(QPointF(10, 10), 7, 7);
    smallTick(p);
}

void notDone(QPainter &p, const QColor &c)
{
    outline(p, c);
    p.drawEllipse(QPointF(10, 10), 7, 7);
    filled(p, c);
    // Three dots at x 7, 10 and 13.
    for (int i = -1; i <= 1; ++i)
        p.drawEllipse(QPointF(10 + i * 3, 10), 1, 1);
}

void folder(QPainter &p, const QColor &c)
{
    outline(p, c);
    drawPolygon(p, {{3, 15.5}, {3, 5}, {8, 5}, {9.5, 6.8}, {17, 6.8}, {17, 15.5}});
}

void addressBook(QPainter &p, const QColor &c)
{
    outline(p, c);
    p.drawRoundedRect(QRectF(4, 3, 12.5, 14), 2, 2);
    // The tabs run from x 2.5 to 5, across the cover's left edge at x 4, so that they read as
    // binding.
    drawSegments(p, {{2.5, 6.5, 5, 6.5}, {2.5, 10, 5, 10}, {2.5, 13.5, 5, 13.5}});
    p.drawEllipse(QPointF(10.5, 8.3), 2.1, 2.1);
    QPainterPath body;
    body.moveTo(6.8, 14.2);
    body.cubicTo(7.2, 11.6, 13.8, 11.6, 14.2, 14.2);
    p.drawPath(body);
}

void company(QPainter &p, const QColor &c)
{
    outline(p, c);
    p.drawRect(QRectF(4, 3.5, 8, 13));
    // The wing has only a top and a right side; the main block's wall at x 12 and the ground line
    // close it.
    drawSegments(p, {{12, 8, 16.5, 8}, {16.5, 8, 16.5, 16.5}, {2.5, 16.5, 17.5, 16.5}});
    filled(p, c);
    // Windows start at x 6 and 8.8 and at y 6, 9 and 12; the last ones end at 10.1 and 13.4,
    // inside the block.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 2; ++col)
            p.drawRect(QRectF(6 + col * 2.8, 6 + row * 3, 1.3, 1.4));
}

void group(QPainter &p, const QColor &c)
{
    // At this scale the figures span x 2.6 to 11.4 and 8.6 to 17.4. Their shoulders overlap, and
    // since neither is filled both outlines stay visible.
    person(p, c, {7, 10.5}, 0.8);
    person(p, c, {13, 10.5}, 0.8);
}

void funnel(QPainter &p, const QColor &c)
{
    outline(p, c);
    drawPolygon(p, {{3.5, 4}, {16.5, 4}, {11.5, 10.5}, {11.5, 16}, {8.5, 14.5}, {8.5, 10.5}});
}

// The angle is in degrees, clockwise on screen, from a chevron pointing down: 90 points left, 180
// up, -90 right. Saving and restoring also keeps the pen and the moved origin from reaching the
// caller.
void chevron(QPainter &p, const QColor &c, qreal angle)
{
    p.save();
    p.translate(10, 10);
    p.rotate(angle);
    outline(p, c, 1.6);
    drawLines(p, {{-4, -2}, {0, 2}, {4, -2}});
    p.restore();
}

void gear(QPainter &p, const QColor &c)
{
    outline(p, c);
    p.drawEllipse(QPointF(10, 10), 2.5, 2.5);
    // Each tooth is a line from radius 5.2 to 7. The save and restore inside the loop make every
    // angle count from zero; without them the rotations and translations would add up from tooth
    // to tooth.
    for (int i = 0; i < 8; ++i) {
        p.save();
        p.translate(10, 10);
        p.rotate(i * 45);
        p.drawLine(QPointF(0, -5.2), QPointF(0, -7));
        p.restore();
    }
    p.drawEllipse(QPointF(10, 10), 5.2, 5.2);
}

void envelope(QPainter &p, const QColor &c)
{
    outline(p, c);
    p.drawRoundedRect(QRectF(3, 5, 14, 10), 1.5, 1.5);
    drawLines(p, {{3.5, 5.8}, {10, 11}, {16.5, 5.8}});
}

void pin(QPainter &p, const QColor &c)
{
    outline(p, c);
    QPainterPath path;
    path.moveTo(10, 17);
    path.cubicTo(6, 12.5, 4.5, 10, 4.5, 8);
    // The arc begins at 180 degrees, which is (4.5, 8), exactly where the curve before it ended,
    // so no connecting line appears. The negative sweep runs clockwise over the top to (15.5, 8);
    // a positive one would pass underneath.
    path.arcTo(QRectF(4.5, 2.5, 11, 11), 180, -180);
    path.cubicTo(15.5, 10, 14, 12.5, 10, 17);
    p.drawPath(path);
    p.drawEllipse(QPointF(10, 8), 2, 2);
}

void plus(QPainter &p, const QColor &c)
{
    outline(p, c, 1.8);
    drawSegments(p, {{10, 4, 10, 16}, {4, 10, 16, 10}});
}

void clearCircle(QPainter &p, const QColor &c)
{
    filled(p, c);
    p.drawEllipse(QPointF(10, 10), 7, 7);
    // The cross is white whatever colour is passed; c tints only the disc, which has to be painted
    // first.
    outline(p, Qt::white, 1.5);
    drawSegments(p, {{7.5, 7.5, 12.5, 12.5}, {12.5, 7.5, 7.5, 12.5}});
}

void trash(QPainter &p, const QColor &c)
{
    outline(p, c);
    drawSegments(p, {{3.5, 5.5, 16.5, 5.5}, {8, 5.5, 8.5, 3.5}, {8.5, 3.5, 11.5, 3.5}, {11.5, 3.5, 12, 5.5}});
    drawLines(p, {{5, 5.5}, {6, 16.5}, {14, 16.5}, {15, 5.5}});
    drawSegments(p, {{8.5, 8.5, 8.7, 13.5}, {11.5, 8.5, 11.3, 13.5}});
}

void tick(QPainter &p, const QColor &c)
{
    outline(p, c, 1.8);
    drawLines(p, {{4.5, 10.5}, {8.2, 14}, {15.5, 6}});
}

void pencil(QPainter &p, const QColor &c)
{
    outline(p, c);
    QPainterPath path;
    addPolygon(path, {{4, 16}, {4.8, 12.6}, {13, 4.4}, {15.6, 7}, {7.4, 15.2}});
    // The band runs parallel to the pencil's blunt end: both go 2.6 right and 2.6 down.
    addLines(path, {{11.4, 6}, {14, 8.6}});
    p.drawPath(path);
}

void magnifier(QPainter &p, const QColor &c)
{
    outline(p, c, 1.6);
    p.drawEllipse(QPointF(8.5, 8.5), 4.8, 4.8);
    // The handle starts at the rim, which the diagonal crosses at 8.5 + 4.8 x 0.707, about 11.9.
    p.drawLine(QPointF(12, 12), QPointF(16, 16));
}

void camera(QPainter &p, const QColor &c)
{
    outline(p, c);
    QPainterPath path;
    path.addRoundedRect(QRectF(2.5, 6, 15, 10.5), 2, 2);
    p.drawPath(path);
    drawSegments(p, {{7, 6, 8, 4}, {8, 4, 12, 4}, {12, 4, 13, 6}});
    p.drawEllipse(QPointF(10, 11), 3, 3);
}

void chain(QPainter &p, const QColor &c)
{
    outline(p, c);
    p.save();
    p.translate(10, 10);
    // The links are laid out along the x axis and turned together, running from lower left to
    // upper right. They overlap by 1 unit at the centre, and the corner radius of 2.6, half their
    // height, makes the ends fully round.
    p.rotate(-45);
    p.drawRoundedRect(QRectF(-8, -2.6, 8.5, 5.2), 2.6, 2.6);
    p.drawRoundedRect(QRectF(-0.5, -2.6, 8.5, 5.2), 2.6, 2.6);
    p.restore();
}

void repeatArrows(QPainter &p, const QColor &c)
{
    outline(p, c);
    QPainterPath path;
    path.moveTo(4, 9);
    path.cubicTo(4, 6.5, 5.5, 5, 8, 5);
    path.lineTo(15, 5);
    addLines(path, {{13, 3}, {15, 5}, {13, 7}});
    // The lower arrow is the upper one turned by 180 degrees about (10, 10): (4, 9) becomes (16,
    // 11). Keep both in step when changing either.
    path.moveTo(16, 11);
    path.cubicTo(16, 13.5, 14.5, 15, 12, 15);
    path.lineTo(5, 15);
    addLines(path, {{7, 13}, {5, 15}, {7, 17}});
    p.drawPath(path);
}

void overdue(QPainter &p, const QColor &c)
{
    filled(p, c);
    p.drawEllipse(QPointF(10, 10), 7.5, 7.5);
    outline(p, Qt::white, 2);
    p.drawLine(QPointF(10, 6), QPointF(10, 10.8));
    // A point takes the pen's shape, so the round cap and width 2 from outline() turn this into a
    // dot 2 across.
    p.drawPoint(QPointF(10, 14));
}

void todoCircle(QPainter &p, const QColor &c)
{
    outline(p, c, 1.4);
    p.drawEllipse(QPointF(10, 10), 6.5, 6.5);
}

// Uses the same angles as chevron(): 0 points down, 90 left and -90 right. All three strokes end
// at the tip (0, 6) before rotation.
void arrow(QPainter &p, const QColor &c, qreal angle)
{
    p.save();
    p.translate(10, 10);
    p.rotate(angle);
    outline(p, c, 1.6);
    drawSegments(p, {{0, -6, 0, 6}, {-4, 2, 0, 6}, {4, 2, 0, 6}});
    p.restore();
}

void selectArrows(QPainter &p, const QColor &c)
{
    outline(p, c, 1.4);
    QPainterPath path;
    addLines(path, {{6.5, 8}, {10, 4.5}, {13.5, 8}});
    addLines(path, {{6.5, 12}, {10, 15.5}, {13.5, 12}});
    p.drawPath(path);
}

void noPhoto(QPainter &p, const QColor &c, bool companyShape)
{
    filled(p, QColor(228, 232, 238));
    p.drawEllipse(QRectF(0.5, 0.5, 19, 19));
    p.save();
    // Shrinks the figure about the grid's centre instead of its corner: (10, 10) stays put, while
    // x 17 moves to 10 + 7 x 0.62 = 14.34. The stroke shrinks too, from 1.5 to 0.93.
    p.translate(10, 10);
    p.scale(0.62, 0.62);
    p.translate(-10, -10);
    if (companyShape)
        company(p, c);
    else
        person(p, c);
    p.restore();
}

void appMark(QPainter &p, const QSizeF &s)
{
    // Registered without registerShape(), so it scales to the grid itself; at 128 pixels the
    // factor is 6.4. The gradient below is therefore given in grid units, from 0 to 20.
    const qreal k = s.width() / 20.0;
    p.scale(k, s.height() / 20.0);
    QLinearGradient g(0, 0, 0, 20);
    g.setColorAt(0, QColor(86, 150, 232));
    g.setColorAt(1, QColor(52, 104, 196));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(1, 1, 18, 18), 4.2, 4.2);
    outline(p, Qt::white, 1.7);
    drawLines(p, {{5.5, 10.5}, {8.8, 13.6}, {14.8, 6.4}});
}

void noteSheet(QPainter &p, const QColor &c)
{
    outline(p, c);
    QPainterPath path;
    addPolygon(path, {{4.5, 3.5}, {12, 3.5}, {15.5, 7}, {15.5, 16.5}, {4.5, 16.5}});
    // The fold joins both ends of the cut corner through (12, 7), so the three points have to move
    // together with the polygon's.
    addLines(path, {{12, 3.5}, {12, 7}, {15.5, 7}});
    p.drawPath(path);
    drawSegments(p, {{7, 10, 13, 10}, {7, 13, 11.5, 13}});
}

void registerShape(const QString &name, qreal size, const QColor &color, Shape shape)
{
    // Colour and shape are captured by copy, so the callback does not depend on registerAll()'s
    // local tables. The scale comes from the size passed at drawing time: at 16 it is 0.8, which
    // makes a 1.5 stroke 1.2 wide.
    ImageRegistry::registerImage(name, {size, size}, [color, shape](QPainter &p, const QSizeF &s) {
        p.scale(s.width() / 20.0, s.height() / 20.0);
        shape(p, color);
    });
}

// Binds the angle so that the result fits Shape's two parameters; arrowAt() and noPhotoOf() do the
// same for their extra argument.
Shape chevronAt(qreal angle)
{
    return [angle](QPainter &p, const QColor &c) { chevron(p, c, angle); };
}

Shape arrowAt(qreal angle)
{
    return [angle](QPainter &p, const QColor &c) { arrow(p, c, angle); };
}

// Default arguments are lost when a function is stored in a std::function, so person() needs this
// two-parameter wrapper to serve as a Shape.
void personAlone(QPainter &p, const QColor &c)
{
    person(p, c);
}

Shape noPhotoOf(bool companyShape)
{
    return [companyShape](QPainter &p, const QColor &c) { noPhoto(p, c, companyShape); };
}

} // namespace

// registerAll() also uses this colour for the back, settings and start icons, so a change reaches
// beyond the sidebar rows.
QColor ShellIcons::sidebarNormal()
{
    return QColor(177, 193, 206);
}
QColor ShellIcons::sidebarSelected()
{
    return Qt::white;
}

void ShellIcons::registerAll()
{
    static bool done = false;
    if (done)
        return;
    // Later calls return at once, so colours and sizes are fixed by the first call.
    done = true;

    const QColor normal = sidebarNormal();
    const QColor selected = sidebarSelected();
    const QColor ink(92, 104, 120);    // icons on the light panes
    const QColor accent(52, 130, 228); // active states
    const QColor red(232, 76, 61);

    const QColor grey(170, 178, 189);
    const QColor photoInk(160, 170, 184);

    // Sidebar rows: a normal and a "-selected" form of each.
    const std::pair<const char *, Shape> sidebar[] = {
        {"home", house},
        {"inbox", inbox},
        {"today", today},
        {"scheduled", scheduled},
        {"someday", hourglass},
        {"tasks", checklist},
        {"tags", tag},
        {"categories", categories},
        {"delegated", delegated},
        {"done", doneCircle},
        {"notdone", notDone},
        {"calendar", calendarGrid},
        {"project", folder},
        {"contacts", addressBook},
        {"people", personAlone},
        {"company", company},
        {"group", group},
        {"filter", funnel},
        {"notes", noteSheet},
        {"up", chevronAt(180)},
        {"down", chevronAt(0)},
    };
    // One table row yields two images from the same shape: "home" becomes "sidebar-home" and
    // "sidebar-home-selected", differing only in colour.
    for (const auto &[word, shape] : sidebar) {
        const QString name = QStringLiteral("sidebar-") + QLatin1String(word);
        registerShape(name, 20, normal, shape);
        registerShape(name + QStringLiteral("-selected"), 20, selected, shape);
    }

    // One image per entry; size is the side of a square. Shapes may repeat under several names, as
    // the open task circle does in ink and in accent for all-day tasks.
    struct Icon {
        const char *name;
        qreal size;
        QColor color;
        Shape shape;
    };
    const Icon icons[] = {
        {"sidebar-back", 20, normal, chevronAt(90)},
        {"sidebar-settings", 20, normal, gear},

        // Task kinds and states.
        {"icon-todo", 16, ink, todoCircle},
        {"icon-todo-allday", 16, accent, todoCircle},
        {"icon-appointment", 16, ink, clockFace},
        {"icon-email", 16, ink, envelope},
        {"icon-project", 16, ink, folder},
        {"icon-project-allday", 16, accent, folder},
        {"icon-repeat", 14, ink, repeatArrows},
        {"icon-overdue", 16, red, overdue},
        {"icon-overdue-done", 16, grey, overdue},
        {"tasks-open", 20, ink, todoCircle},
        {"tasks-done", 20, accent, doneCircle},
        {"icon-start", 20, normal, house},

        // Filters.
        {"filter", 16, ink, funnel},
        {"filtered", 16, accent, funnel},
        {"filter_add", 16, ink, plus},
        {"filter_remove", 16, ink,
         [](QPainter &p, const QColor &c) {
             // Same pen and same horizontal stroke as plus(), so that the add and remove icons
             // match.
             outline(p, c, 1.8);
             p.drawLine(QPointF(4, 10), QPointF(16, 10));
         }},
        {"filter_clear", 16, grey, clearCircle},

        // Controls and panels.
        {"arrow-up", 12, ink, chevronAt(180)},
        {"arrow-left", 12, ink, chevronAt(90)},
        {"arrow-right", 12, ink, chevronAt(-90)},
        {"back", 20, ink, arrowAt(90)},
        {"next", 20, ink, arrowAt(-90)},
        {"clear", 14, grey, clearCircle},
        {"delete", 16, ink, trash},
        {"done", 16, accent, tick},
        {"edit", 16, ink, pencil},
        {"select", 12, ink, selectArrows},
        {"navbar_edit", 16, ink, pencil},
        {"navbar_search", 14, QColor(150, 158, 170), magnifier},
        {"mail", 16, ink, envelope},
        {"location", 16, ink, pin},
        {"location_select", 16, accent, pin},
        {"link_contact", 16, ink, chain},

        // People and photos.
        {"contact-add", 16, ink,
         [](QPainter &p, const QColor &c) {
             // Shifted left and reduced so that the head ends at x 8 + 3 x 0.85 = 10.55, clear of
             // the plus that starts at 12.5.
             person(p, c, {8, 10}, 0.85);
             outline(p, c, 1.5);
             drawSegments(p, {{15, 5, 15, 10}, {12.5, 7.5, 17.5, 7.5}});
         }},
        {"add_photo", 20, ink, camera},
        {"add_project", 16, ink,
         [](QPainter &p, const QColor &c) {
             folder(p, c);
             // The thinner pen keeps the plus, y 9 to 14, distinct inside the folder body, which
             // runs from about 6.8 to 15.5.
             outline(p, c, 1.3);
             drawSegments(p, {{10, 9, 10, 14}, {7.5, 11.5, 12.5, 11.5}});
         }},
        {"delegate_notselected", 16, ink, personAlone},
        {"delegate_selected", 16, accent, personAlone},
        {"nophoto", 40, photoInk, noPhotoOf(false)},
        {"nophoto-contact_info", 80, photoInk, noPhotoOf(false)},
        {"nophoto-company", 40, photoInk, noPhotoOf(true)},
        {"nophoto-company_info", 80, photoInk, noPhotoOf(true)},
        {"group", 16, ink, group},
        {"group_active", 16, accent, group},

        // Welcome window.
        {"start_start", 48, accent, checklist},
        {"start_guide", 48, accent,
         [](QPainter &p, const QColor &c) {
             outline(p, c);
             p.drawRoundedRect(QRectF(4, 3, 12, 14), 1.5, 1.5);
             drawSegments(p, {{7, 7, 13, 7}, {7, 10, 13, 10}, {7, 13, 11, 13}});
         }},
        {"start_sample", 48, accent, folder},
    };
    for (const Icon &icon : icons)
        registerShape(QLatin1String(icon.name), icon.size, icon.color, icon.shape);
    // Registered directly because registerShape() makes only square images. The parts are
    // fractions of the given size: at 320 x 200 the dark strip is 80 wide and the light area 240.
    ImageRegistry::registerImage(QStringLiteral("start_screenshot"), {320, 200},
                                 [](QPainter &p, const QSizeF &s) {
                                     p.setPen(Qt::NoPen);
                                     p.setBrush(QColor(41, 49, 65));
                                     p.drawRoundedRect(QRectF(0, 0, s.width() * 0.25, s.height()), 6, 6);
                                     p.setBrush(QColor(251, 251, 251));
                                     p.drawRect(QRectF(s.width() * 0.25, 0, s.width() * 0.75, s.height()));
                                 });
    ImageRegistry::registerImage(QStringLiteral("icon"), {128, 128}, appMark);
}
