#include "uikit/style/QMColor.h"
#include "uikit/views/InfoView.h"
#include "uikit/views/QMDetailInfoBlock.h"
#include "uikit/views/TaskInfoBlock.h"
#include "uikit/views/TaskInfoScrollView.h"

#include <QImage>
#include <QPainter>
#include <functional>
#include <gtest/gtest.h>

namespace
{
// The view drawn on a transparent image.
QImage render(QWidget &view, const QColor &under = Qt::transparent)
{
    view.resize(200, 100);
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(under);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

bool white(const QImage &image, int x, int y)
{
    const QColor c = image.pixelColor(x, y);
    return c.alpha() == 255 && c.red() > 250 && c.green() > 250 && c.blue() > 250;
}
bool clear(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y).alpha() < 30;
}
} // namespace

TEST(InfoCards, CornersByKind)
{
    struct Case {
        const char *name;
        QWidget *view;
        bool topRounded, bottomRounded;
    };
    TaskInfoBlock block;
    QMDetailInfoBlock detail;
    InfoView info;
    const Case cases[] = {
        {"TaskInfoBlock", &block, false, true},
        {"QMDetailInfoBlock", &detail, false, true},
        {"InfoView", &info, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = render(*c.view);
        // A rounded corner leaves its very corner clear; a square one is card.
        EXPECT_EQ(clear(image, 0, 0), c.topRounded);
        EXPECT_EQ(clear(image, 0, 97), c.bottomRounded);
        EXPECT_TRUE(white(image, 100, 50));
        // The border line inside the left edge, in the border colour.
        const QColor edge = image.pixelColor(0, 50);
        EXPECT_LT(edge.red(), 250);
        EXPECT_GT(edge.alpha(), 0);
        // The outer shadow falls right and down of the card.
        EXPECT_GT(image.pixelColor(198, 50).alpha(), 0);
        EXPECT_LT(image.pixelColor(198, 50).alpha(), 255);
    }
}

TEST(InfoCards, DetailBlockClearsWhatLiesUnderIt)
{
    QMDetailInfoBlock detail;
    const QImage image = render(detail, Qt::red);
    // Outside its rounded bottom corner nothing of the red is left.
    EXPECT_TRUE(clear(image, 0, 99));
    TaskInfoBlock block;
    const QImage kept = render(block, Qt::red);
    EXPECT_EQ(kept.pixelColor(0, 99), QColor(Qt::red));
}

TEST(InfoCards, DetailBlockOnAnOpaqueSurfaceShowsItsParentNotBlack)
{
    // As in a window's backing store without alpha: the clear must not
    // leave black at the shadow's edges and outside the rounded corner.
    QWidget parent;
    parent.resize(200, 100);
    parent.setAutoFillBackground(true);
    QPalette palette = parent.palette();
    palette.setColor(QPalette::Window, QColor(240, 240, 240));
    parent.setPalette(palette);
    auto *detail = new QMDetailInfoBlock(&parent);
    detail->setGeometry(parent.rect());
    QImage image(parent.size(), QImage::Format_RGB32);
    image.fill(Qt::red);
    parent.render(&image);
    EXPECT_EQ(image.pixelColor(0, 99), QColor(240, 240, 240));
    for (const QPoint at : {QPoint(199, 50), QPoint(100, 99), QPoint(199, 99)}) {
        SCOPED_TRACE(at.x() * 1000 + at.y());
        EXPECT_GT(qGray(image.pixel(at)), 150);
    }
    EXPECT_TRUE(white(image, 100, 50));
}

TEST(InfoCards, CardsInAnOpaqueWindowLeaveNoPixelDarkerThanTheirShadow)
{
    // A window shown opaque may still paint into an image with an alpha
    // channel (the X11 backing store does): what a card cleared there is
    // black on the screen. Flattened over black as the screen shows it,
    // the band right of and under each card is the panel's grey under the
    // shadow, never darker than the shadow at twice its strength.
    const QColor panel(240, 240, 240);
    const int darkest = qGray(qRgb(panel.red() * 7 / 10, panel.green() * 7 / 10, panel.blue() * 7 / 10));
    struct Case {
        const char *name;
        std::function<QWidget *(QWidget *)> make;
    };
    const Case cases[] = {
        {"QMDetailInfoBlock", [](QWidget *p) { return new QMDetailInfoBlock(p); }},
        {"TaskInfoBlock", [](QWidget *p) { return new TaskInfoBlock(p); }},
        {"InfoView", [](QWidget *p) { return new InfoView(p); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(240, 120);
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, panel);
        window.setPalette(palette);
        QWidget *card = c.make(&window);
        card->setGeometry(20, 10, 200, 100);
        QImage surface(window.size(), QImage::Format_ARGB32_Premultiplied);
        surface.fill(Qt::transparent);
        window.render(&surface);
        QImage screen(window.size(), QImage::Format_RGB32);
        screen.fill(Qt::black);
        QPainter(&screen).drawImage(0, 0, surface);
        EXPECT_TRUE(white(screen, 120, 60));
        for (int y = 10; y < 110; ++y)
            for (int x = 20; x < 220; ++x) {
                if (x < 218 && y < 108)
                    continue; // the card itself
                ASSERT_GE(qGray(screen.pixel(x, y)), darkest) << "at " << x << "," << y;
            }
    }
}

TEST(InfoCards, ScrollViewRoundsItsTopWithoutShadow)
{
    TaskInfoScrollView scroll;
    scroll.resize(200, 100);
    QImage image(scroll.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Only what the view draws itself, as inside the panel.
    scroll.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_TRUE(clear(image, 0, 0));
    EXPECT_FALSE(clear(image, 1, 99));
    EXPECT_TRUE(white(image, 100, 50));
    // No shadow: the right edge is the border, not a soft shadow beyond it.
    EXPECT_GT(image.pixelColor(199, 50).alpha(), 200);
}
