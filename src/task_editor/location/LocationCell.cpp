/*
 * Lays out and paints one list row from a title and two flags. Painting asks layout for rectangles
 * measured from the cell's own corner, shifts them to the row's place in the view, then draws the
 * icons that exist and the elided title. For the right image the add-row flag is tested before the
 * mark.
 */
#include "task_editor/location/LocationCell.h"

#include "uikit/style/ImageRegistry.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"
#include "uikit/views/ShownText.h"

#include <QFontMetrics>
#include <QPainter>

LocationCell::Geometry LocationCell::layout(int W, int H) const
{
    Geometry g;
    g.imageRight = QRect(W - 36, (H - 11) / 2, 11, 11);
    g.imageAdd = isAddRow ? QRect(25, (H - 11) / 2, 11, 11) : QRect();
    // The text ends 10 pixels before the right image: at W = 350 it is 279 wide, or 259 in the add
    // row, where it starts 20 further in.
    const int x = isAddRow ? 45 : 25;
    g.label = QRect(x, (H - 20) / 2, W - 36 - x - 10, 20);
    return g;
}

QPixmap LocationCell::imageRight() const
{
    if (isAddRow)
        return ImageRegistry::pixmap(QStringLiteral("next"));
    if (selected)
        return ImageRegistry::pixmap(QStringLiteral("location_select"));
    return QPixmap();
}

QPixmap LocationCell::imageAdd() const
{
    return isAddRow ? ImageRegistry::pixmap(QStringLiteral("navbar_add")) : QPixmap();
}

QColor LocationCell::textColor() const
{
    return selected ? QMColor::controlButtonSelectText() : QMColor::standartTextColor();
}

void LocationCell::paint(QPainter &p, const QRect &rect) const
{
    const Geometry g = layout(rect.width(), rect.height());
    const QPoint o = rect.topLeft();
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (const QPixmap add = imageAdd(); !add.isNull())
        p.drawPixmap(g.imageAdd.translated(o), add);
    if (const QPixmap right = imageRight(); !right.isNull())
        p.drawPixmap(g.imageRight.translated(o), right);
    const QFont font = QMFont::SFUIDisplayMedium14();
    p.setFont(font);
    p.setPen(textColor());
    const QRect label = g.label.translated(o);
    p.drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
               ShownText::elided(title, font, Qt::ElideRight, label.width()));
    p.restore();
}
