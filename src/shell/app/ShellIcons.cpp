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

void outline(QPainter &p, const QColor &c, qreal w = 1.5)
{
    p.setPen(line(c, w));
    p.setBrush(Qt::NoBrush);
}

void house(QPainter &p, const QColor &c)
{
    outline(p, c);
    QPainterPath path;
    path.moveTo(3, 9.5);
    path.lineTo(10, 3.5);
    path.lineTo(17, 9.5);
    path.moveTo(5, 8);
    path.lineTo(5, 16.5);
    path.lineTo(15, 16.5);
    path.lineTo(15, 8);
    path.moveTo(8.5, 16.5);
    path.lineTo(8.5, 12);
    path.lineTo(11.5, 12);
    path.lineTo(11.5, 16.5);
    p.drawPath(path);
}

void inbox(QPainter &p, const QColor &c)
{
    outline(p, c);
    QPainterPath path;
    path.moveTo(3, 11);
    path.lineTo(5.5, 4);
    path.lineTo(14.5, 4);
    path.lineTo(17, 11);
    path.lineTo(17, 16);
    path.lineTo(3, 16);
    path.closeSubpath();
    path.moveTo(3, 11);
    path.lineTo(7, 11);
    path.lineTo(8, 13);
    path.lineTo(12, 13);
    path.lineTo(13, 11);
    path.lineTo(17, 11);
    p.drawPath(path);
}

void calendarBox(QPainter &p, const QColor &c)
{
    outline(p, c);
    p.drawRoundedRect(QRectF(3, 4.5, 14, 12), 2, 2);
    p.drawLine(QPointF(3, 8), QPointF(17, 8));
    p.drawLine(QPointF(7, 3), QPointF(7, 5.5));
    p.drawLine(QPointF(13, 3), QPointF(13, 5.5));
}

void today(QPainter &p, const QColor &c)
{
    calendarBox(p, c);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(8, 10, 4, 4), 1, 1);
}

void calendarGrid(QPainter &p, const QColor &c)
{
    calendarBox(p, c);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
            p.drawEllipse(QPointF(6.5 + col * 3.5, 11 + row * 3), 0.9, 0.9);
}

void clockFace(QPainter &p, const QColor &c)
{
    outline(p, c);
    p.drawEllipse(QPointF(10, 10), 7, 7);
    p.drawLine(QPointF(10, 10), QPointF(10, 6));
    p.drawLine(QPointF(10, 10), QPointF(13, 12));
}

void scheduled(QPainter &p, const QColor &c)
{
    outline(p, c);
    p.drawRoundedRect(QRectF(3, 4.5, 11, 10), 2, 2);
    p.drawLine(QPointF(3, 8), QPointF(14, 8));
    p.drawLine(QPointF(6, 3), QPointF(6, 5.5));
    p.drawLine(QPointF(11, 3), QPointF(11, 5.5));
    p.setBrush(Qt::NoBrush);
    QPainter::CompositionMode mode = p.compositionMode();
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(14, 14), 5, 5);
    p.setCompositionMode(mode);
    outline(p, c, 1.3);
    p.drawEllipse(QPointF(14, 14), 3.6, 3.6);
    p.drawLine(QPointF(14, 14), QPointF(14, 12));
    p.drawLine(QPointF(14, 14), QPointF(15.5, 14.8));
}

void hourglass(QPainter &p, const QColor &c)
{
    outline(p, c);
    QPainterPath path;
    path.moveTo(5, 3.5);
    path.lineTo(15, 3.5);
    path.moveTo(5, 16.5);
    path.lineTo(15, 16.5);
    path.moveTo(6, 3.5);
    path.cubicTo(6, 8, 10, 8, 10, 10);
    path.cubicTo(10, 12, 6, 12, 6, 16.5);
    path.moveTo(14, 3.5);
    path.cubicTo(14, 8, 10, 8, 10, 10);
    path.cubicTo(10, 12, 14, 12, 14, 16.5);
    p.drawPath(path);
}

void checklist(QPainter &p, const QColor &c)
{
    outline(p, c);
    p.drawRoundedRect(QRectF(3.5, 3.5, 13, 13), 3, 3);
    QPainterPath tick;
    tick.moveTo(6.8, 10.2);
    tick.lineTo(9, 12.4);
    tick.lineTo(13.4, 7.6);
    p.drawPath(tick);
}

void tag(QPainter &p, const QColor &c)
{
    outline(p, c);
    QPainterPath path;
    path.moveTo(3.5, 4.5);
    path.lineTo(3.5, 10);
    path.lineTo(10.5, 17);
    path.lineTo(17, 10.5);
    path.lineTo(10, 3.5);
    path.lineTo(4.5, 3.5);
    path.closeSubpath();
    p.drawPath(path);
    p.drawEllipse(QPointF(7.3, 7.3), 1.2, 1.2);
}

void categories(QPainter &p, const QColor &c)
{
    outline(p, c);
    p.drawEllipse(QPointF(6.5, 6.5), 3, 3);
    p.drawEllipse(QPointF(13.5, 6.5), 3, 3);
    p.drawEllipse(QPointF(6.5, 13.5), 3, 3);
    p.drawEllipse(QPointF(13.5, 13.5), 3, 3);
}

void person(QPainter &p, const QColor &c, QPointF at = {10, 10}, qreal s = 1.0)
{
    outline(p, c);
    p.drawEllipse(at + QPointF(0, -3.2 * s), 3 * s, 3 * s);
    QPainterPath body;
    body.moveTo(at + QPointF(-5.5 * s, 6.5 * s));
    body.cubicTo(at + QPointF(-5.5 * s, 2 * s), at + QPointF(-3 * s, 1 * s), at + QPointF(0, 1 * s));
    body.cubicTo(at + QPointF(3 * s, 1 * s), at + QPointF(5.5 * s, 2 * s), at + QPointF(5.5 * s, 6.5 * s));
    p.drawPath(body);
}

void delegated(QPainter &p, const QColor &c)
{
    person(p, c, {8.5, 10});
    outline(p, c);
    p.drawLine(QPointF(13, 7), QPointF(18, 7));
    p.drawLine(QPointF(16, 5), QPointF(18, 7));
    p.drawLine(QPointF(16, 9), QPointF(18, 7));
}

void doneCircle(QPainter &p, const QColor &c)
{
    outline(p, c);
    p.drawEllipse(QPointF(10, 10), 7, 7);
    QPainterPath tick;
    tick.moveTo(6.8, 10.2);
    tick.lineTo(9, 12.4);
    tick.lineTo(13.4, 7.6);
    p.drawPath(tick);
}

void notDone(QPainter &p, const QColor &c)
{
    outline(p, c);
    p.drawEllipse(QPointF(10, 10), 7, 7);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    for (int i = -1; i <= 1; ++i)
        p.drawEllipse(QPointF(10 + i * 3, 10), 1, 1);
}

void folder(QPainter &p, const QColor &c)
{
    outline(p, c);
    QPainterPath path;
    path.moveTo(3, 15.5);
    path.lineTo(3, 5);
    path.lineTo(8, 5);
    path.lineTo(9.5, 6.8);
    path.lineTo(17, 6.8);
    path.lineTo(17, 15.5);
    path.closeSubpath();
    p.drawPath(path);
}

void addressBook(QPainter &p, const QColor &c)
{
    outline(p, c);
    p.drawRoundedRect(QRectF(4, 3, 12.5, 14), 2, 2);
    p.drawLine(QPointF(2.5, 6.5), QPointF(5, 6.5));
    p.drawLine(QPointF(2.5, 10), QPointF(5, 10));
    p.drawLine(QPointF(2.5, 13.5), QPointF(5, 13.5));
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
    p.drawLine(QPointF(12, 8), QPointF(16.5, 8));
    p.drawLine(QPointF(16.5, 8), QPointF(16.5, 16.5));
    p.drawLine(QPointF(2.5, 16.5), QPointF(17.5, 16.5));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 2; ++col)
            p.drawRect(QRectF(6 + col * 2.8, 6 + row * 3, 1.3, 1.4));
}

void group(QPainter &p, const QColor &c)
{
    person(p, c, {7, 10.5}, 0.8);
    person(p, c, {13, 10.5}, 0.8);
}

void funnel(QPainter &p, const QColor &c)
{
    outline(p, c);
    QPainterPath path;
    path.moveTo(3.5, 4);
    path.lineTo(16.5, 4);
    path.lineTo(11.5, 10.5);
    path.lineTo(11.5, 16);
    path.lineTo(8.5, 14.5);
    path.lineTo(8.5, 10.5);
    path.closeSubpath();
    p.drawPath(path);
}

void chevron(QPainter &p, const QColor &c, qreal angle)
{
    p.save();
    p.translate(10, 10);
    p.rotate(angle);
    outline(p, c, 1.6);
    QPainterPath path;
    path.moveTo(-4, -2);
    path.lineTo(0, 2);
    path.lineTo(4, -2);
    p.drawPath(path);
    p.restore();
}

void gear(QPainter &p, const QColor &c)
{
    outline(p, c);
    p.drawEllipse(QPointF(10, 10), 2.5, 2.5);
    QPainterPath path;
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
    QPainterPath flap;
    flap.moveTo(3.5, 5.8);
    flap.lineTo(10, 11);
    flap.lineTo(16.5, 5.8);
    p.drawPath(flap);
}

void pin(QPainter &p, const QColor &c)
{
    outline(p, c);
    QPainterPath path;
    path.moveTo(10, 17);
    path.cubicTo(6, 12.5, 4.5, 10, 4.5, 8);
    path.arcTo(QRectF(4.5, 2.5, 11, 11), 180, -180);
    path.cubicTo(15.5, 10, 14, 12.5, 10, 17);
    p.drawPath(path);
    p.drawEllipse(QPointF(10, 8), 2, 2);
}

void plus(QPainter &p, const QColor &c)
{
    outline(p, c, 1.8);
    p.drawLine(QPointF(10, 4), QPointF(10, 16));
    p.drawLine(QPointF(4, 10), QPointF(16, 10));
}

void cross(QPainter &p, const QColor &c)
{
    outline(p, c, 1.6);
    p.drawLine(QPointF(6, 6), QPointF(14, 14));
    p.drawLine(QPointF(14, 6), QPointF(6, 14));
}

void clearCircle(QPainter &p, const QColor &c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(10, 10), 7, 7);
    outline(p, Qt::white, 1.5);
    p.drawLine(QPointF(7.5, 7.5), QPointF(12.5, 12.5));
    p.drawLine(QPointF(12.5, 7.5), QPointF(7.5, 12.5));
}

void trash(QPainter &p, const QColor &c)
{
    outline(p, c);
    p.drawLine(QPointF(3.5, 5.5), QPointF(16.5, 5.5));
    p.drawLine(QPointF(8, 5.5), QPointF(8.5, 3.5));
    p.drawLine(QPointF(8.5, 3.5), QPointF(11.5, 3.5));
    p.drawLine(QPointF(11.5, 3.5), QPointF(12, 5.5));
    QPainterPath can;
    can.moveTo(5, 5.5);
    can.lineTo(6, 16.5);
    can.lineTo(14, 16.5);
    can.lineTo(15, 5.5);
    p.drawPath(can);
    p.drawLine(QPointF(8.5, 8.5), QPointF(8.7, 13.5));
    p.drawLine(QPointF(11.5, 8.5), QPointF(11.3, 13.5));
}

void tick(QPainter &p, const QColor &c)
{
    outline(p, c, 1.8);
    QPainterPath path;
    path.moveTo(4.5, 10.5);
    path.lineTo(8.2, 14);
    path.lineTo(15.5, 6);
    p.drawPath(path);
}

void pencil(QPainter &p, const QColor &c)
{
    outline(p, c);
    QPainterPath path;
    path.moveTo(4, 16);
    path.lineTo(4.8, 12.6);
    path.lineTo(13, 4.4);
    path.lineTo(15.6, 7);
    path.lineTo(7.4, 15.2);
    path.closeSubpath();
    path.moveTo(11.4, 6);
    path.lineTo(14, 8.6);
    p.drawPath(path);
}

void magnifier(QPainter &p, const QColor &c)
{
    outline(p, c, 1.6);
    p.drawEllipse(QPointF(8.5, 8.5), 4.8, 4.8);
    p.drawLine(QPointF(12, 12), QPointF(16, 16));
}

void camera(QPainter &p, const QColor &c)
{
    outline(p, c);
    QPainterPath path;
    path.addRoundedRect(QRectF(2.5, 6, 15, 10.5), 2, 2);
    p.drawPath(path);
    p.drawLine(QPointF(7, 6), QPointF(8, 4));
    p.drawLine(QPointF(8, 4), QPointF(12, 4));
    p.drawLine(QPointF(12, 4), QPointF(13, 6));
    p.drawEllipse(QPointF(10, 11), 3, 3);
}

void chain(QPainter &p, const QColor &c)
{
    outline(p, c);
    p.save();
    p.translate(10, 10);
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
    path.moveTo(13, 3);
    path.lineTo(15, 5);
    path.lineTo(13, 7);
    path.moveTo(16, 11);
    path.cubicTo(16, 13.5, 14.5, 15, 12, 15);
    path.lineTo(5, 15);
    path.moveTo(7, 13);
    path.lineTo(5, 15);
    path.lineTo(7, 17);
    p.drawPath(path);
}

void overdue(QPainter &p, const QColor &c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(10, 10), 7.5, 7.5);
    outline(p, Qt::white, 2);
    p.drawLine(QPointF(10, 6), QPointF(10, 10.8));
    p.drawPoint(QPointF(10, 14));
}

void todoCircle(QPainter &p, const QColor &c)
{
    outline(p, c, 1.4);
    p.drawEllipse(QPointF(10, 10), 6.5, 6.5);
}

void arrow(QPainter &p, const QColor &c, qreal angle)
{
    p.save();
    p.translate(10, 10);
    p.rotate(angle);
    outline(p, c, 1.6);
    p.drawLine(QPointF(0, -6), QPointF(0, 6));
    p.drawLine(QPointF(-4, 2), QPointF(0, 6));
    p.drawLine(QPointF(4, 2), QPointF(0, 6));
    p.restore();
}

void selectArrows(QPainter &p, const QColor &c)
{
    outline(p, c, 1.4);
    QPainterPath path;
    path.moveTo(6.5, 8);
    path.lineTo(10, 4.5);
    path.lineTo(13.5, 8);
    path.moveTo(6.5, 12);
    path.lineTo(10, 15.5);
    path.lineTo(13.5, 12);
    p.drawPath(path);
}

void noPhoto(QPainter &p, const QColor &c, bool companyShape)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(228, 232, 238));
    p.drawEllipse(QRectF(0.5, 0.5, 19, 19));
    p.save();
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
    const qreal k = s.width() / 20.0;
    p.scale(k, s.height() / 20.0);
    QLinearGradient g(0, 0, 0, 20);
    g.setColorAt(0, QColor(86, 150, 232));
    g.setColorAt(1, QColor(52, 104, 196));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(1, 1, 18, 18), 4.2, 4.2);
    outline(p, Qt::white, 1.7);
    QPainterPath tickPath;
    tickPath.moveTo(5.5, 10.5);
    tickPath.lineTo(8.8, 13.6);
    tickPath.lineTo(14.8, 6.4);
    p.drawPath(tickPath);
}

void noteSheet(QPainter &p, const QColor &c)
{
    outline(p, c);
    QPainterPath path;
    path.moveTo(4.5, 3.5);
    path.lineTo(12, 3.5);
    path.lineTo(15.5, 7);
    path.lineTo(15.5, 16.5);
    path.lineTo(4.5, 16.5);
    path.closeSubpath();
    path.moveTo(12, 3.5);
    path.lineTo(12, 7);
    path.lineTo(15.5, 7);
    p.drawPath(path);
    p.drawLine(QPointF(7, 10), QPointF(13, 10));
    p.drawLine(QPointF(7, 13), QPointF(11.5, 13));
}

void registerShape(const QString &name, qreal size, const QColor &color, Shape shape)
{
    ImageRegistry::registerImage(name, {size, size}, [color, shape](QPainter &p, const QSizeF &s) {
        p.scale(s.width() / 20.0, s.height() / 20.0);
        shape(p, color);
    });
}

} // namespace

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
    done = true;

    const QColor normal = sidebarNormal();
    const QColor selected = sidebarSelected();
    const QColor ink(92, 104, 120);    // icons on the light panes
    const QColor accent(52, 130, 228); // active states
    const QColor red(232, 76, 61);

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
        {"people", [](QPainter &p, const QColor &c) { person(p, c); }},
        {"company", company},
        {"group", group},
        {"filter", funnel},
        {"notes", noteSheet},
        {"up", [](QPainter &p, const QColor &c) { chevron(p, c, 180); }},
        {"down", [](QPainter &p, const QColor &c) { chevron(p, c, 0); }},
    };
    for (const auto &[word, shape] : sidebar) {
        const QString name = QStringLiteral("sidebar-") + QLatin1String(word);
        registerShape(name, 20, normal, shape);
        registerShape(name + QStringLiteral("-selected"), 20, selected, shape);
    }
    registerShape(QStringLiteral("sidebar-back"), 20, normal,
                  [](QPainter &p, const QColor &c) { chevron(p, c, 90); });
    registerShape(QStringLiteral("sidebar-settings"), 20, normal, gear);

    // Task kinds and states.
    registerShape(QStringLiteral("icon-todo"), 16, ink, todoCircle);
    registerShape(QStringLiteral("icon-todo-allday"), 16, accent, todoCircle);
    registerShape(QStringLiteral("icon-appointment"), 16, ink, clockFace);
    registerShape(QStringLiteral("icon-email"), 16, ink, envelope);
    registerShape(QStringLiteral("icon-project"), 16, ink, folder);
    registerShape(QStringLiteral("icon-project-allday"), 16, accent, folder);
    registerShape(QStringLiteral("icon-repeat"), 14, ink, repeatArrows);
    registerShape(QStringLiteral("icon-overdue"), 16, red, overdue);
    registerShape(QStringLiteral("icon-overdue-done"), 16, QColor(170, 178, 189), overdue);
    registerShape(QStringLiteral("tasks-open"), 20, ink, todoCircle);
    registerShape(QStringLiteral("tasks-done"), 20, accent, doneCircle);
    registerShape(QStringLiteral("icon-start"), 20, normal, house);

    // Filters.
    registerShape(QStringLiteral("filter"), 16, ink, funnel);
    registerShape(QStringLiteral("filtered"), 16, accent, funnel);
    registerShape(QStringLiteral("filter_add"), 16, ink, plus);
    registerShape(QStringLiteral("filter_remove"), 16, ink, [](QPainter &p, const QColor &c) {
        outline(p, c, 1.8);
        p.drawLine(QPointF(4, 10), QPointF(16, 10));
    });
    registerShape(QStringLiteral("filter_clear"), 16, QColor(170, 178, 189), clearCircle);

    // Controls and panels.
    registerShape(QStringLiteral("arrow-up"), 12, ink,
                  [](QPainter &p, const QColor &c) { chevron(p, c, 180); });
    registerShape(QStringLiteral("arrow-left"), 12, ink,
                  [](QPainter &p, const QColor &c) { chevron(p, c, 90); });
    registerShape(QStringLiteral("arrow-right"), 12, ink,
                  [](QPainter &p, const QColor &c) { chevron(p, c, -90); });
    registerShape(QStringLiteral("back"), 20, ink, [](QPainter &p, const QColor &c) { arrow(p, c, 90); });
    registerShape(QStringLiteral("next"), 20, ink, [](QPainter &p, const QColor &c) { arrow(p, c, -90); });
    registerShape(QStringLiteral("clear"), 14, QColor(170, 178, 189), clearCircle);
    registerShape(QStringLiteral("delete"), 16, ink, trash);
    registerShape(QStringLiteral("done"), 16, accent, tick);
    registerShape(QStringLiteral("edit"), 16, ink, pencil);
    registerShape(QStringLiteral("select"), 12, ink, selectArrows);
    registerShape(QStringLiteral("navbar_edit"), 16, ink, pencil);
    registerShape(QStringLiteral("navbar_search"), 14, QColor(150, 158, 170), magnifier);
    registerShape(QStringLiteral("mail"), 16, ink, envelope);
    registerShape(QStringLiteral("location"), 16, ink, pin);
    registerShape(QStringLiteral("location_select"), 16, accent, pin);
    registerShape(QStringLiteral("link_contact"), 16, ink, chain);

    // People and photos.
    registerShape(QStringLiteral("contact-add"), 16, ink, [](QPainter &p, const QColor &c) {
        person(p, c, {8, 10}, 0.85);
        outline(p, c, 1.5);
        p.drawLine(QPointF(15, 5), QPointF(15, 10));
        p.drawLine(QPointF(12.5, 7.5), QPointF(17.5, 7.5));
    });
    registerShape(QStringLiteral("add_photo"), 20, ink, camera);
    registerShape(QStringLiteral("add_project"), 16, ink, [](QPainter &p, const QColor &c) {
        folder(p, c);
        outline(p, c, 1.3);
        p.drawLine(QPointF(10, 9), QPointF(10, 14));
        p.drawLine(QPointF(7.5, 11.5), QPointF(12.5, 11.5));
    });
    registerShape(QStringLiteral("delegate_notselected"), 16, ink,
                  [](QPainter &p, const QColor &c) { person(p, c); });
    registerShape(QStringLiteral("delegate_selected"), 16, accent,
                  [](QPainter &p, const QColor &c) { person(p, c); });
    registerShape(QStringLiteral("nophoto"), 40, QColor(160, 170, 184),
                  [](QPainter &p, const QColor &c) { noPhoto(p, c, false); });
    registerShape(QStringLiteral("nophoto-contact_info"), 80, QColor(160, 170, 184),
                  [](QPainter &p, const QColor &c) { noPhoto(p, c, false); });
    registerShape(QStringLiteral("nophoto-company"), 40, QColor(160, 170, 184),
                  [](QPainter &p, const QColor &c) { noPhoto(p, c, true); });
    registerShape(QStringLiteral("nophoto-company_info"), 80, QColor(160, 170, 184),
                  [](QPainter &p, const QColor &c) { noPhoto(p, c, true); });
    registerShape(QStringLiteral("group"), 16, ink, group);
    registerShape(QStringLiteral("group_active"), 16, accent, group);

    // Welcome window.
    registerShape(QStringLiteral("start_start"), 48, accent, checklist);
    registerShape(QStringLiteral("start_guide"), 48, accent, [](QPainter &p, const QColor &c) {
        outline(p, c);
        p.drawRoundedRect(QRectF(4, 3, 12, 14), 1.5, 1.5);
        p.drawLine(QPointF(7, 7), QPointF(13, 7));
        p.drawLine(QPointF(7, 10), QPointF(13, 10));
        p.drawLine(QPointF(7, 13), QPointF(11, 13));
    });
    registerShape(QStringLiteral("start_sample"), 48, accent, folder);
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
