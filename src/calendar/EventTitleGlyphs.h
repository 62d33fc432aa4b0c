#pragma once

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <memory>

class QPainter;

// Calendar item titles blended from kept glyph coverage. For the title font
// Qt blends every glyph pixel with gamma-corrected coverage, one pixel at a
// time through colour tables, and a grid paints the same few hundred titles
// again and again. A title drawn a second time at the same fraction of a
// device pixel is kept as the coverage of its glyphs, in drawing order, and
// blended through a table of what Qt's own blend gives for each coverage and
// channel value. The table is learned from Qt drawing the kept titles
// themselves over known colours, so the pixels are Qt's; where anything
// differs from that (another pen, a transform, a device that is not an
// image, a clip that cuts a title, a glyph from another font) Qt draws.
class EventTitleGlyphs
{
public:
    explicit EventTitleGlyphs(const QFont &font);
    ~EventTitleGlyphs();
    EventTitleGlyphs(const EventTitleGlyphs &) = delete;
    EventTitleGlyphs &operator=(const EventTitleGlyphs &) = delete;

    // Draws `text` in the font, in white, with the top left of its line at
    // `at`, as QPainter::drawStaticText does. `clip` is the painter's clip in
    // the same coordinates (it clips to nothing else but the device's system
    // clip). False, with nothing drawn, where it does not: the caller draws.
    bool draw(QPainter &painter, const QPointF &at, const QString &text, const QRectF &clip);

    // Whether titles are blended here at all (tests compare with Qt).
    static void setEnabled(bool on);
    // Kept titles and learned tables dropped (tests).
    void clear();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
