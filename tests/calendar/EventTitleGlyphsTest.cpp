#include "calendar/EventTitleGlyphs.h"
#include "uikit/style/QMFont.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStaticText>
#include <functional>
#include <gtest/gtest.h>

namespace
{

QFont titleFont()
{
    QFont font = QMFont::SFUIDisplayMedium12();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    return font;
}

// Opaque stripes of calendar colours over a gradient: every channel value
// under the titles differs from its neighbours.
QImage background(QImage::Format format)
{
    QImage image(400, 60, format);
    QPainter p(&image);
    for (int x = 0; x < image.width(); ++x)
        p.fillRect(x, 0, 1, image.height(), QColor::fromHsv((x * 7) % 360, 60 + x % 190, 40 + (x * 3) % 215));
    const QColor boxes[] = {QColor(78, 107, 145, 191), QColor(238, 80, 31, 191), QColor(20, 20, 20, 255)};
    for (int i = 0; i < 3; ++i)
        p.fillRect(QRectF(20 + i * 70, 5 + i * 9, 60, 40), boxes[i]);
    return image;
}

QImage drawnByQt(const QImage &under, const QFont &font, const QPointF &at, const QString &text)
{
    QImage image = under.copy();
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::white);
    QStaticText laidOut(text);
    laidOut.setTextFormat(Qt::PlainText);
    p.drawStaticText(at, laidOut);
    return image;
}

// Draws the title twice (it is kept from the second time) into fresh copies.
bool drawnKept(EventTitleGlyphs &glyphs, QImage &image, const QPointF &at, const QString &text,
               const QRectF &clip, const std::function<void(QPainter &)> &setUp = {})
{
    for (int time = 0; time < 2; ++time) {
        QImage copy = image.copy();
        QPainter p(&copy);
        p.setPen(Qt::white);
        if (setUp)
            setUp(p);
        const bool drawn = glyphs.draw(p, at, text, clip);
        p.end();
        if (time == 1) {
            image = copy;
            return drawn;
        }
        if (drawn)
            ADD_FAILURE() << "kept on first sight";
        if (copy != image)
            ADD_FAILURE() << "refused, but pixels changed";
    }
    return false;
}

} // namespace

// The kept glyphs give Qt's pixels, bit for bit: titles with accents,
// kerning, overlapping glyphs and an ellipsis, at whole and fractional
// pixel positions, in both image formats a window paints into.
TEST(EventTitleGlyphs, BlendsAsQtDraws)
{
    const QFont font = titleFont();
    const char *titles[] = {"Team stand-up", "résumé offer Berlin", "Office fifty ffl AVAWAy",
                            "Quarterly planning review with the whole te…", "  x"};
    const QPointF fractions[] = {{0, 0}, {0.5, 0}, {0.25, 0.5}, {0.857, 0.3}, {0.999, 0.75}};
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        EventTitleGlyphs glyphs(font);
        const QImage under = background(format);
        int row = 0;
        for (const char *title : titles) {
            for (const QPointF &fraction : fractions) {
                const QPointF at = QPointF(7 + 3 * row % 11, 4 + row % 30) + fraction;
                ++row;
                const QString text = QString::fromUtf8(title);
                QImage fast = under;
                ASSERT_TRUE(drawnKept(glyphs, fast, at, text, QRectF(0, 0, 400, 60)))
                    << title << " at " << at.x() << "," << at.y();
                EXPECT_TRUE(fast == drawnByQt(under, font, at, text))
                    << title << " at " << at.x() << "," << at.y() << " format " << int(format);
            }
        }
    }
}

// Where the kept glyphs would not give Qt's pixels nothing is drawn and the
// caller draws with Qt.
TEST(EventTitleGlyphs, LeavesToQtWhatItCannotDrawTheSame)
{
    const QFont font = titleFont();
    EventTitleGlyphs glyphs(font);
    const QString title = QStringLiteral("Budget review");
    const QPointF at(10.5, 12);
    const QRectF whole(0, 0, 400, 60);
    struct Case {
        const char *what;
        QRectF clip;
        std::function<void(QPainter &)> setUp;
    };
    const Case cases[] = {
        {"a clip that cuts the title", QRectF(0, 0, 40, 60), {}},
        {"a clip whose edge may round into the title", QRectF(0, 0, 400, 17.5), {}},
        {"a scaling painter", whole, [](QPainter &p) { p.scale(1.5, 1.5); }},
        {"another pen", whole, [](QPainter &p) { p.setPen(QColor(250, 250, 250)); }},
        {"half opacity", whole, [](QPainter &p) { p.setOpacity(0.5); }},
        {"another composition", whole,
         [](QPainter &p) { p.setCompositionMode(QPainter::CompositionMode_Plus); }},
    };
    for (const Case &c : cases) {
        QImage image = background(QImage::Format_RGB32);
        const QImage before = image;
        EXPECT_FALSE(drawnKept(glyphs, image, at, title, c.clip, c.setUp)) << c.what;
        EXPECT_TRUE(image == before) << c.what;
    }

    // Characters the title font lacks (drawn from another font where one
    // has them), and an empty title.
    {
        const QString text = QStringLiteral("Lunch 会议 🍜");
        const QImage under = background(QImage::Format_RGB32);
        QImage image = under;
        if (drawnKept(glyphs, image, at, text, whole)) {
            EXPECT_TRUE(image == drawnByQt(under, font, at, text));
        }
        QImage empty = under;
        EXPECT_FALSE(drawnKept(glyphs, empty, at, QString(), whole));
    }

    // Over pixels that are not opaque Qt blends another way.
    QImage translucent(400, 60, QImage::Format_ARGB32_Premultiplied);
    translucent.fill(QColor(78, 107, 145, 120));
    const QImage before = translucent;
    EXPECT_FALSE(drawnKept(glyphs, translucent, at, title, whole));
    EXPECT_TRUE(translucent == before);

    // A pixmap paints into an image of its own: drawn there as Qt draws.
    {
        QPixmap pixmap(400, 60);
        pixmap.fill(QColor(78, 107, 145));
        const QImage under = pixmap.toImage();
        bool drawn = false;
        for (int time = 0; time < 2; ++time) {
            QPixmap copy = pixmap.copy();
            QPainter p(&copy);
            p.setPen(Qt::white);
            drawn = glyphs.draw(p, at, title, whole);
            p.end();
            if (time == 1)
                pixmap = copy;
        }
        EXPECT_TRUE(drawn);
        EXPECT_TRUE(pixmap.toImage() == drawnByQt(under, font, at, title));
    }

    // Switched off, nothing is kept.
    EventTitleGlyphs::setEnabled(false);
    QImage off = background(QImage::Format_RGB32);
    EXPECT_FALSE(drawnKept(glyphs, off, QPointF(3, 3), QStringLiteral("Plan"), whole));
    EventTitleGlyphs::setEnabled(true);
}
