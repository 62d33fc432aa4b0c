#include "calendar/EventTitleGlyphs.h"

#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRawFont>
#include <QRegion>
#include <QTextLayout>
#include <QtMath>
#include <array>
#include <bitset>
#include <vector>

namespace
{

bool g_enabled = true;

// Titles kept at once (a few busy weeks' or months'); emptied when full.
constexpr qsizetype kKeptTitles = 2048;
// Gaps of fewer uncovered pixels stay inside a row's span (blending them
// keeps them as they are).
constexpr int kSpanGap = 4;
// Pixels a glyph's coverage may reach beyond its outline's box.
constexpr int kGlyphMargin = 2;
// Learning draws a title over this many bands of colour; a band's red,
// green and blue run through 0-85, 85-170 and 170-255.
constexpr int kLearnBands = 86;

struct Key {
    QString text;
    qreal fx;
    qreal fy;
    bool operator==(const Key &o) const { return fx == o.fx && fy == o.fy && text == o.text; }
};
size_t qHash(const Key &key, size_t seed = 0)
{
    return qHashMulti(seed, key.text, key.fx, key.fy);
}

// A later glyph's coverage of a pixel an earlier glyph covers too.
struct Later {
    int x;
    int y;
    uchar coverage;
};

// Pixels of one row that glyphs cover, with small gaps between them.
struct Span {
    int x;
    int y;
    int n;
    size_t at; // its first pixel's coverage in Kept::first
};

// A title's glyph coverage around the device pixel its line's top left
// falls in.
struct Kept {
    enum State { Seen, Ready, Refused };
    State state = Seen;
    QRect rect;               // covered pixels, from that device pixel
    std::vector<Span> spans;  // rect's covered pixels, row by row
    std::vector<uchar> first; // the spans' pixels: the first glyph to cover each
    std::vector<Later> later; // where glyphs overlap, in drawing order
    std::bitset<256> used;    // coverage values drawn
    QGlyphRun run;            // the glyphs, placed from the line's top left
    QPointF fraction;         // where the line's top left sits in its pixel
};

// What Qt's blend of the pen over an opaque pixel gives, by coverage and
// channel value, for one image format.
struct Table {
    Table()
    {
        for (int v = 0; v < 256; ++v)
            out[0][size_t(v)] = uchar(v);
    }
    std::array<std::array<uchar, 256>, 256> out{};
    std::array<std::bitset<256>, 256> filled{};
    std::bitset<256> known;
    bool refused = false;
    bool primed = false; // learned from the sample text
};

int formatIndex(QImage::Format format)
{
    switch (format) {
    case QImage::Format_RGB32:
        return 0;
    case QImage::Format_ARGB32_Premultiplied:
        return 1;
    default:
        return -1;
    }
}

QImage::Format formatOf(int index)
{
    return index == 0 ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
}

inline void blendPixel(quint32 &pixel, const uchar *table)
{
    const quint32 v = pixel;
    pixel = (v & 0xff000000u) | (quint32(table[(v >> 16) & 0xff]) << 16) |
            (quint32(table[(v >> 8) & 0xff]) << 8) | table[v & 0xff];
}

// One row of a title: `n` pixels from `pixels` under `coverage`.
void blendRow(quint32 *pixels, const uchar *coverage, int n, const uchar *table)
{
    for (int i = 0; i < n; ++i) {
        blendPixel(pixels[i], table + coverage[i] * 256);
    }
}

} // namespace

struct EventTitleGlyphs::Private {
    QFont font;
    QRawFont rawFont;
    QHash<Key, Kept> kept;
    std::array<std::unique_ptr<Table>, 2> tables;

    bool build(Kept &k, const QString &text, const QPointF &fraction) const;
    bool learn(Table &table, Kept &k, QImage::Format format) const;
    bool knows(Table &table, Kept &k, QImage::Format format) const;
};

EventTitleGlyphs::EventTitleGlyphs(const QFont &font) : d(std::make_unique<Private>())
{
    d->font = font;
    d->rawFont = QRawFont::fromFont(font);
}

EventTitleGlyphs::~EventTitleGlyphs() = default;

void EventTitleGlyphs::setEnabled(bool on)
{
    g_enabled = on;
}

void EventTitleGlyphs::clear()
{
    d->kept.clear();
    for (auto &table : d->tables)
        table.reset();
}

// Lays the title out as QStaticText does and draws each glyph alone, moved
// by whole pixels into a band of its own (the pixels do not change), on a
// transparent image: there its pixels hold its coverage.
bool EventTitleGlyphs::Private::build(Kept &k, const QString &text, const QPointF &fraction) const
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid())
        return false;
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.size() != 1)
        return false;
    const QGlyphRun run = runs.first();
    const QRawFont raw = run.rawFont();
    if (run.overline() || run.underline() || run.strikeOut() || run.isRightToLeft() ||
        raw.familyName() != rawFont.familyName() || raw.styleName() != rawFont.styleName() ||
        raw.pixelSize() != rawFont.pixelSize())
        return false;
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    const qsizetype n = glyphs.size();
    if (n == 0 || positions.size() != n)
        return false;

    // Each glyph's box in pixels from the device pixel of the line's top left.
    std::vector<QRect> boxes(static_cast<size_t>(n));
    int width = 0;
    int height = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QRectF outline = raw.boundingRect(glyphs[i]).translated(positions[i] + fraction);
        const QRect box(
            QPoint(qFloor(outline.left()) - kGlyphMargin, qFloor(outline.top()) - kGlyphMargin),
            QPoint(qCeil(outline.right()) + kGlyphMargin - 1, qCeil(outline.bottom()) + kGlyphMargin - 1));
        boxes[size_t(i)] = box;
        width = std::max(width, box.width());
        height += box.height();
    }
    QImage bands(width, height, QImage::Format_ARGB32_Premultiplied);
    if (bands.isNull())
        return false;
    bands.fill(Qt::transparent);
    QList<QPointF> moved(n);
    std::vector<int> bandTop(static_cast<size_t>(n));
    int top = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QRect &box = boxes[size_t(i)];
        bandTop[size_t(i)] = top;
        moved[i] = positions[i] + fraction + QPointF(-box.left(), top - box.top());
        top += box.height();
    }
    QGlyphRun apart = run;
    apart.setPositions(moved);
    {
        QPainter p(&bands);
        p.setPen(Qt::white);
        p.drawGlyphRun(QPointF(0, 0), apart);
    }

    // The coverage of each glyph, in drawing order; a glyph reaching its
    // box's edge may reach beyond it: not kept.
    struct Covered {
        int x;
        int y;
        uchar coverage;
    };
    std::vector<Covered> covered;
    QRect rect;
    for (qsizetype i = 0; i < n; ++i) {
        const QRect &box = boxes[size_t(i)];
        for (int y = 0; y < box.height(); ++y) {
            const auto *row = reinterpret_cast<const quint32 *>(bands.constScanLine(bandTop[size_t(i)] + y));
            for (int x = 0; x < box.width(); ++x) {
                const quint32 v = row[x];
                const int c = qAlpha(v);
                if (!c)
                    continue;
                if (qRed(v) != c || qGreen(v) != c || qBlue(v) != c)
                    return false; // not a coverage mask (per-channel glyphs)
                if (x == 0 || y == 0 || x == box.width() - 1 || y == box.height() - 1)
                    return false;
                const QPoint at(box.left() + x, box.top() + y);
                covered.push_back({at.x(), at.y(), uchar(c)});
                rect |= QRect(at, QSize(1, 1));
            }
        }
    }
    if (covered.empty())
        return false;
    std::vector<uchar> dense(size_t(rect.width()) * size_t(rect.height()), 0);
    k.rect = rect;
    k.later.clear();
    k.used.reset();
    for (const Covered &c : covered) {
        uchar &first = dense[size_t(c.y - rect.top()) * size_t(rect.width()) + size_t(c.x - rect.left())];
        if (first)
            k.later.push_back({c.x, c.y, c.coverage});
        else
            first = c.coverage;
        k.used.set(c.coverage);
    }
    k.spans.clear();
    k.first.clear();
    for (int y = 0; y < rect.height(); ++y) {
        const uchar *row = dense.data() + size_t(y) * size_t(rect.width());
        int x = 0;
        while (x < rect.width()) {
            if (!row[x]) {
                ++x;
                continue;
            }
            int end = x + 1; // past the last covered pixel
            for (int next = end; next < rect.width() && next - end < kSpanGap; ++next)
                if (row[next])
                    end = next + 1;
            k.spans.push_back({rect.left() + x, rect.top() + y, end - x, k.first.size()});
            k.first.insert(k.first.end(), row + x, row + end);
            x = end;
        }
    }
    k.run = run;
    k.fraction = fraction;
    return true;
}

// The table learns first from a long sample text, which brings nearly every
// coverage value at once (one learning instead of a dozen); a title with a
// value still unknown teaches it.
bool EventTitleGlyphs::Private::knows(Table &table, Kept &k, QImage::Format format) const
{
    if (!table.primed) {
        table.primed = true;
        const QString sample = QStringLiteral(
            "Quarterly planning review: résumé, offer & launch — Berlin 0123456789 AVAWAy fi ffl gjpqy");
        Kept kept;
        if (build(kept, sample, QPointF(0.25, 0.5)))
            learn(table, kept, format);
        if (table.refused)
            return false;
    }
    return (k.used & ~table.known).none() || learn(table, k, format);
}

// Draws the kept title with Qt over bands of known opaque colours and reads
// what each coverage made of each channel value. The same coverage and value
// giving two results means Qt's blend is not a table: the table is refused.
bool EventTitleGlyphs::Private::learn(Table &table, Kept &k, QImage::Format format) const
{
    const int w = k.rect.width();
    const int h = k.rect.height();
    QImage image(w, h * kLearnBands, format);
    if (image.isNull())
        return false;
    for (int band = 0; band < kLearnBands; ++band) {
        const quint32 colour = qRgb(band, band + 85, band + 170);
        for (int y = 0; y < h; ++y) {
            auto *row = reinterpret_cast<quint32 *>(image.scanLine(band * h + y));
            std::fill(row, row + w, colour);
        }
    }
    {
        QPainter p(&image);
        p.setPen(Qt::white);
        for (int band = 0; band < kLearnBands; ++band)
            p.drawGlyphRun(k.fraction - QPointF(k.rect.topLeft()) + QPointF(0, band * h), k.run);
    }
    const auto overlapped = [&k](int x, int y) {
        for (const Later &l : k.later)
            if (l.x == x && l.y == y)
                return true;
        return false;
    };
    std::bitset<256> seen;
    for (int band = 0; band < kLearnBands; ++band) {
        const int in[3] = {band, band + 85, band + 170};
        for (const Span &span : k.spans) {
            const auto *row =
                reinterpret_cast<const quint32 *>(image.constScanLine(band * h + span.y - k.rect.top()));
            for (int i = 0; i < span.n; ++i) {
                const uint c = k.first[span.at + size_t(i)];
                const int x = span.x + i;
                if (!c || overlapped(x, span.y))
                    continue;
                const quint32 v = row[x - k.rect.left()];
                if (qAlpha(v) != 255) {
                    table.refused = true;
                    return false;
                }
                const int out[3] = {qRed(v), qGreen(v), qBlue(v)};
                for (int ch = 0; ch < 3; ++ch) {
                    uchar &slot = table.out[c][size_t(in[ch])];
                    if (table.filled[c].test(size_t(in[ch]))) {
                        if (slot != out[ch]) {
                            table.refused = true;
                            return false;
                        }
                    } else {
                        slot = uchar(out[ch]);
                        table.filled[c].set(size_t(in[ch]));
                    }
                }
                seen.set(c);
            }
        }
    }
    for (size_t c = 1; c < 256; ++c)
        if (seen.test(c) && table.filled[c].all())
            table.known.set(c);
    return (k.used & ~table.known).none();
}

bool EventTitleGlyphs::draw(QPainter &painter, const QPointF &at, const QString &text, const QRectF &clip)
{
    if (!g_enabled || text.isEmpty())
        return false;
    QPaintEngine *engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster)
        return false;
    QPaintDevice *device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return false;
    auto *image = static_cast<QImage *>(device);
    const int format = formatIndex(image->format());
    const QTransform transform = painter.deviceTransform();
    if (format < 0 || transform.type() > QTransform::TxTranslate || painter.opacity() != 1.0 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
        !painter.testRenderHint(QPainter::TextAntialiasing))
        return false;
    const QPen &pen = painter.pen();
    if (pen.style() == Qt::NoPen || pen.brush().style() != Qt::SolidPattern ||
        pen.color() != QColor(Qt::white))
        return false;

    const QPointF onDevice = transform.map(at);
    const QPoint pixel(qFloor(onDevice.x()), qFloor(onDevice.y()));
    const QPointF fraction = onDevice - QPointF(pixel);
    const Key key{text, fraction.x(), fraction.y()};
    auto it = d->kept.find(key);
    if (it == d->kept.end()) {
        // Kept from the second time it is drawn: a title drawn once costs
        // no more than before.
        if (d->kept.size() >= kKeptTitles)
            d->kept.clear();
        d->kept.insert(key, Kept{});
        return false;
    }
    Kept &k = *it;
    if (k.state == Kept::Seen)
        k.state = d->build(k, text, fraction) ? Kept::Ready : Kept::Refused;
    if (k.state != Kept::Ready)
        return false;

    // Within the pixels the clip holds whichever way its edges round.
    const QRectF clipped = transform.mapRect(clip);
    const QRect inner(QPoint(qCeil(clipped.left()), qCeil(clipped.top())),
                      QPoint(qFloor(clipped.right()) - 1, qFloor(clipped.bottom()) - 1));
    const QRect target = k.rect.translated(pixel);
    if (!inner.contains(target))
        return false;

    std::unique_ptr<Table> &table = d->tables[size_t(format)];
    if (!table)
        table = std::make_unique<Table>();
    if (table->refused)
        return false;
    if (!d->knows(*table, k, formatOf(format))) {
        if (!table->refused)
            k.state = Kept::Refused;
        return false;
    }

    // The pieces of the title inside the device's system clip.
    const QRegion system = engine->systemClip();
    const QRect deviceRect = image->rect() & target;
    std::vector<QRect> pieces;
    if (system.isEmpty()) {
        pieces.push_back(deviceRect);
    } else {
        for (const QRect &r : system)
            if (const QRect piece = r & deviceRect; !piece.isEmpty())
                pieces.push_back(piece);
    }
    uchar *bits = const_cast<uchar *>(image->constBits()); // the painter's own pixels: no copy
    const qsizetype bpl = image->bytesPerLine();
    if (format == 1) {
        // Qt blends over a pixel that is not opaque in another way.
        for (const QRect &piece : pieces)
            for (int y = piece.top(); y <= piece.bottom(); ++y) {
                const auto *row = reinterpret_cast<const quint32 *>(bits + y * bpl);
                for (int x = piece.left(); x <= piece.right(); ++x)
                    if (row[x] < 0xff000000u)
                        return false;
            }
    }
    const uchar *out = table->out[0].data();
    for (const QRect &piece : pieces) {
        for (const Span &span : k.spans) {
            const int y = pixel.y() + span.y;
            const int from = std::max(pixel.x() + span.x, piece.left());
            const int to = std::min(pixel.x() + span.x + span.n, piece.right() + 1);
            if (y < piece.top() || y > piece.bottom() || from >= to)
                continue;
            auto *row = reinterpret_cast<quint32 *>(bits + y * bpl);
            blendRow(row + from, k.first.data() + span.at + size_t(from - pixel.x() - span.x), to - from,
                     out);
        }
        for (const Later &l : k.later) {
            const QPoint p = pixel + QPoint(l.x, l.y);
            if (piece.contains(p))
                blendPixel(reinterpret_cast<quint32 *>(bits + p.y() * bpl)[p.x()],
                           table->out[l.coverage].data());
        }
    }
    return true;
}
