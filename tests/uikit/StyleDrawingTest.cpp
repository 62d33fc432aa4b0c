/*
 * Checks the drawing kit by its results: path elements, shadow and gradient values, letter tests,
 * alert texts, and pixels of drawn images. Paths are flattened into element types and points, so
 * both the shape and the direction of drawing are pinned. Images are drawn at a known size and
 * probed at single pixels chosen to lie inside one colour area, away from blended edges. Alerts
 * run through a scripted answerer that must be given each answer before the alert it is for. The
 * registry test registers its own image under a test name and replaces it.
 */
#include "support/ScriptedAlerts.h"
#include "uikit/style/ImageAdditions.h"
#include "uikit/style/ImageRegistry.h"
#include "uikit/style/KitImages.h"
#include "uikit/style/MYBezierPath.h"
#include "uikit/style/PFImage.h"
#include "uikit/style/QMAlert.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMGradient.h"
#include "uikit/style/QMShadow.h"
#include "uikit/style/QMString.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

using E = QPainterPath::ElementType;

std::vector<E> types(const QPainterPath &p)
{
    std::vector<E> t;
    for (int i = 0; i < p.elementCount(); ++i)
        t.push_back(p.elementAt(i).type);
    return t;
}

QPointF at(const QPainterPath &p, int i) { return {p.elementAt(i).x, p.elementAt(i).y}; }

constexpr E M = QPainterPath::MoveToElement;
constexpr E L = QPainterPath::LineToElement;
constexpr E C = QPainterPath::CurveToElement;
// QPainterPath stores one cubic curve as three elements: C holds the first control point, and two
// D elements hold the second control point and the end point. Each rounded corner therefore reads
// C, D, D.
constexpr E D = QPainterPath::CurveToDataElement;

} // namespace

TEST(Paths, RoundedRectWithNoCornerIsAPlainClosedRectangle)
{
    // A corner mask of 0 makes the radii irrelevant. The rectangle's far corner is (10 + 100, 20 +
    // 40) = (110, 60), and the fourth line returns to the start.
    const QPainterPath p = MYBezierPath::bezierPathWithRoundedRect(QRectF(10, 20, 100, 40), 0, QSizeF(5, 5));
    EXPECT_EQ(types(p), (std::vector<E>{M, L, L, L, L}));
    EXPECT_EQ(at(p, 0), QPointF(10, 20));
    EXPECT_EQ(at(p, 1), QPointF(110, 20));
    EXPECT_EQ(at(p, 2), QPointF(110, 60));
    EXPECT_EQ(at(p, 3), QPointF(10, 60));
    EXPECT_EQ(at(p, 4), QPointF(10, 20));
}

TEST(Paths, RoundedRectWithAllCorners)
{
    // Mask 15 sets all four corner bits. The radii differ, 5 across and 4 down, so a swap of the
    // two would show: the top edge ends at 100 - 5 = 95 and the first curve at y 4. The count is 1
    // move + 4 corners * (1 line + 3 curve elements) = 17.
    const QPainterPath p = MYBezierPath::bezierPathWithRoundedRect(QRectF(0, 0, 100, 40), 15, QSizeF(5, 4));
    EXPECT_EQ(types(p), (std::vector<E>{M, L, C, D, D, L, C, D, D, L, C, D, D, L, C, D, D}));
    EXPECT_EQ(at(p, 0), QPointF(5, 0));
    // Top-right corner: control points are the corner and the end point.
    EXPECT_EQ(at(p, 1), QPointF(95, 0));
    EXPECT_EQ(at(p, 2), QPointF(100, 0));
    EXPECT_EQ(at(p, 3), QPointF(100, 4));
    EXPECT_EQ(at(p, 4), QPointF(100, 4));
    // Back where it started.
    EXPECT_EQ(at(p, p.elementCount() - 1), QPointF(5, 0));
}

TEST(Paths, OnlyMaskedCornersAreRounded)
{
    // Top-left only: starts after the corner and ends with its curve.
    const QPainterPath p = MYBezierPath::bezierPathWithRoundedRect(QRectF(0, 0, 50, 30), 1, QSizeF(6, 6));
    // The lines go to (50, 0), (50, 30), (0, 30) and (0, 6); only then does the curve lead back to
    // (6, 0).
    EXPECT_EQ(types(p), (std::vector<E>{M, L, L, L, L, C, D, D}));
    EXPECT_EQ(at(p, 0), QPointF(6, 0));
    EXPECT_EQ(at(p, 4), QPointF(0, 6));
}

TEST(Paths, RowOutlines)
{
    // The size (10, 20) insets the left and right sides, so they stand at x 10 and 200 - 20 = 180
    // in all three outlines.
    const QRectF row(0, 0, 200, 30);
    // First row: open along the bottom, straight sides from the bottom up.
    const QPainterPath top = MYBezierPath::bezierPathWithRoundedRect(row, true, QSizeF(10, 20), QSizeF(5, 5));
    EXPECT_EQ(types(top), (std::vector<E>{M, L, C, D, D, L, C, D, D, L}));
    EXPECT_EQ(at(top, 0), QPointF(10, 30));
    EXPECT_EQ(at(top, top.elementCount() - 1), QPointF(180, 30));

    // Last row: closed on all four sides, the top edge straight.
    const QPainterPath last = MYBezierPath::bezierPathWithRoundedRect(row, false, QSizeF(10, 20), QSizeF(5, 5));
    // The second last element is the top of the left side and the last one the top edge, drawn as
    // a line back to the start. Without that line the outline would stay open at the top.
    EXPECT_EQ(types(last), (std::vector<E>{M, L, C, D, D, L, C, D, D, L, L}));
    EXPECT_EQ(at(last, 0), QPointF(180, 0));
    EXPECT_EQ(at(last, last.elementCount() - 2), QPointF(10, 0));
    EXPECT_EQ(at(last, last.elementCount() - 1), QPointF(180, 0));

    // Middle row: left, top, right; no bottom.
    const QPainterPath middle = MYBezierPath::bezierPathWithRoundedRect(row, QSizeF(10, 20));
    EXPECT_EQ(types(middle), (std::vector<E>{M, L, L, L}));
    EXPECT_EQ(at(middle, 0), QPointF(10, 30));
    EXPECT_EQ(at(middle, 3), QPointF(180, 30));
}

TEST(Shadows, CannedValues)
{
    const QMShadow control = QMShadow::controlView();
    EXPECT_EQ(control.offset, QSizeF(0, 1));
    EXPECT_DOUBLE_EQ(control.blurRadius, 0.5);
    EXPECT_EQ(control.color.alpha(), 38);
    // The same shift with y negated: the stored offset counts y upwards, while a widget's y grows
    // downwards.
    EXPECT_EQ(control.widgetOffset(), QPointF(0, -1));
    const QMShadow scroll = QMShadow::scrollView();
    EXPECT_EQ(scroll.offset, QSizeF(1, -1));
    EXPECT_DOUBLE_EQ(scroll.blurRadius, 1);
    const QMShadow inner = QMShadow::scrollViewInner();
    EXPECT_EQ(inner.color, QColor(Qt::white));
    // Height comes first, then x.
    EXPECT_EQ(QMShadow::shadowWith(3, 2, 1, Qt::red).offset, QSizeF(2, 3));
}

TEST(Gradients, CannedValuesAndDirection)
{
    EXPECT_EQ(QMGradient::toolBar().start, QColor(238, 236, 238));
    EXPECT_EQ(QMGradient::toolBar().end, QColor(214, 212, 214));
    EXPECT_EQ(QMGradient::controlView().start, QColor(254, 254, 254));
    EXPECT_EQ(QMGradient::controlView().end, QColor(241, 241, 241));
    // At 90 degrees the start colour is at the top.
    QImage image(10, 40, QImage::Format_ARGB32);
    QPainter p(&image);
    // The fill covers the whole image, which matters because a new QImage has undefined pixels.
    p.fillRect(image.rect(), QMGradient::toolBar().at(image.rect(), 90));
    p.end();
    EXPECT_GT(qRed(image.pixel(5, 0)), qRed(image.pixel(5, 39)));
    // The red value falls by 24 (238 to 214) over 40 rows, about 0.6 a row, so the outermost rows
    // may miss the end colours slightly; hence the tolerance of 2.
    EXPECT_NEAR(qRed(image.pixel(5, 0)), 238, 2);
    EXPECT_NEAR(qRed(image.pixel(5, 39)), 214, 2);
}

TEST(Strings, Letters)
{
    // Only unaccented Latin letters survive in these samples: the accented letter, the Chinese
    // characters, the emoji, signs and spaces all go, and what is left is joined without gaps.
    EXPECT_EQ(QMString::getAllLetter(QStringLiteral("_$!<Mobile>!$_")), QStringLiteral("Mobile"));
    EXPECT_EQ(QMString::getAllLetter(QString()), QString());
    EXPECT_EQ(QMString::getAllLetter(QStringLiteral("Café 北京 😀 ok")), QStringLiteral("Cafok"));
    EXPECT_TRUE(QMString::symbolIsLetter(QStringLiteral("a")));
    EXPECT_FALSE(QMString::symbolIsLetter(QStringLiteral("é")));
    EXPECT_FALSE(QMString::symbolIsLetter(QStringLiteral("1")));

    // This test is wider than symbolIsLetter: accented and Cyrillic letters count too. The last
    // sample begins with a letter held in two UTF-16 units, so looking at the first QChar alone
    // would not find it.
    EXPECT_FALSE(QMString::isStartFromLetter(QString()));
    EXPECT_FALSE(QMString::isStartFromLetter(QStringLiteral("1abc")));
    EXPECT_FALSE(QMString::isStartFromLetter(QStringLiteral(" abc")));
    EXPECT_TRUE(QMString::isStartFromLetter(QStringLiteral("Émile")));
    EXPECT_TRUE(QMString::isStartFromLetter(QStringLiteral("Жанна")));
    EXPECT_TRUE(QMString::isStartFromLetter(QStringLiteral("𝐀bc"))); // outside the basic plane

    EXPECT_EQ(QMString::localizedPicker(QStringLiteral("No such key here")), QStringLiteral("No such key here"));
}

TEST(Alerts, CannedTextsAndButtons)
{
    struct Case {
        AlertRequest request;
        const char *title;
        const char *message;
        // Null and empty strings compare equal in Qt, so comparing the message cannot tell "no
        // message" from "an empty message"; this flag checks isNull separately.
        bool messageSet;
        QStringList buttons;
    };
    const Case cases[] = {
        {QMAlert::alertSelectOneTask(), "Select one task", "", false, {"OK"}},
        {QMAlert::alertSelectOneProject(), "Select one project", "", false, {"OK"}},
        {QMAlert::alertRemoveItem(), "Are you sure you want to delete the selected item?", "", true,
         {"Delete", "Cancel"}},
        {QMAlert::alertRemoveItems(), "Are you sure you want to delete the selected items?", "", true,
         {"Delete", "Cancel"}},
        {QMAlert::alertDontSave(), "Do you want to save the changes you have made?",
         "Your changes will be lost if you don't save them", true, {"Save", "Cancel", "Don't Save"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(c.request.title, QLatin1String(c.title));
        EXPECT_EQ(c.request.message, QLatin1String(c.message));
        EXPECT_EQ(!c.request.message.isNull(), c.messageSet);
        EXPECT_EQ(c.request.buttons, c.buttons);
    }

    // Run through the scripted answerer: the answers follow the button order.
    ScriptedAlerts alerts;
    alerts.answer(QStringLiteral("Don't Save"));
    // A result is 1000 plus the button's index: Save 1000, Cancel 1001, Don't Save 1002. Delete
    // comes first in its alert and so gives 1000.
    EXPECT_EQ(Alert::run(QMAlert::alertDontSave()), 1002);
    alerts.answer(QStringLiteral("Delete"));
    EXPECT_EQ(Alert::run(QMAlert::alertRemoveItems()), 1000);

    // The calendar alert runs itself; a percent sign in the title stays.
    alerts.answer(1000);
    // The title has to be inserted as plain text: read as a format, its "%@" would be taken for a
    // placeholder.
    QMAlert::alertEditingEventWithCalendarTitle(QStringLiteral("Work 100% %@"));
    // Two alerts were run above and this is the third. The assertion stops the test before last()
    // is called on an empty list.
    ASSERT_EQ(alerts.shown().size(), 3);
    EXPECT_EQ(alerts.shown().last().title, QStringLiteral("You can't change events in the Work 100% %@ calendar"));
    EXPECT_EQ(alerts.shown().last().message,
              QStringLiteral("Only the calendar administrator can make changes to read-only calendar"));
}

namespace {

QImage capSource()
{
    // 30 x 20: red left cap (11), green centre (8), blue right cap (11).
    QImage image(30, 20, QImage::Format_ARGB32);
    image.fill(Qt::green);
    QPainter p(&image);
    p.fillRect(0, 0, 11, 20, Qt::red);
    p.fillRect(19, 0, 11, 20, Qt::blue);
    return image;
}

QImage drawn(const PFImage &image, int width)
{
    QImage out(width, 20, QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    QPainter p(&out);
    image.drawInRect(p, QRectF(0, 0, width, 20));
    return out;
}

} // namespace

TEST(CapImages, PartsAndUndistortedCaps)
{
    const PFImage image = PFImage::resizableImageWithLeftCap(capSource(), 11, 11);
    ASSERT_TRUE(image.threeParts());
    ASSERT_EQ(image.images().size(), 3);
    EXPECT_EQ(image.images()[0].size(), QSize(11, 20));
    EXPECT_EQ(image.images()[1].size(), QSize(8, 20));
    EXPECT_EQ(image.images()[2].size(), QSize(11, 20));
    EXPECT_EQ(image.size(), QSizeF(30, 20));

    // The caps keep their 11 columns at each width and the centre takes the rest: 8, 38 and 178.
    // Column 10 is the last red one, width - 12 the last green one and width - 11 the first blue
    // one, so a cap stretched or shifted by one column fails.
    for (int width : {30, 60, 200}) {
        SCOPED_TRACE(width);
        const QImage out = drawn(image, width);
        EXPECT_EQ(out.pixelColor(10, 10), QColor(Qt::red));
        EXPECT_EQ(out.pixelColor(12, 10), QColor(Qt::green));
        EXPECT_EQ(out.pixelColor(width - 12, 10), QColor(Qt::green));
        EXPECT_EQ(out.pixelColor(width - 11, 10), QColor(Qt::blue));
        EXPECT_EQ(out.pixelColor(width - 1, 10), QColor(Qt::blue));
    }
}

TEST(CapImages, CapsThatDoNotFitKeepTheWholeImage)
{
    struct Case {
        qreal start, end;
    };
    // The cases are no start cap, a negative end cap, caps that use up the 30 columns (15 + 15)
    // and caps that overlap (20 + 20). In each the source is kept whole; with caps of 11 kept,
    // column 20 of 60 would be green instead of red.
    for (const Case c : {Case{0, 11}, Case{11, -1}, Case{15, 15}, Case{20, 20}}) {
        SCOPED_TRACE(c.start);
        const PFImage image(capSource(), c.start, c.end);
        EXPECT_FALSE(image.threeParts());
        ASSERT_EQ(image.images().size(), 1);
        // Drawn as one stretched image: at twice the width the red part is 22 wide.
        const QImage out = drawn(image, 60);
        EXPECT_EQ(out.pixelColor(20, 10), QColor(Qt::red));
        EXPECT_EQ(out.pixelColor(59, 10), QColor(Qt::blue));
    }
}

TEST(CapImages, ArchiveRoundTripDrawsTheSame)
{
    const PFImage image = PFImage::resizableImageWithLeftCap(capSource(), 11, 11);
    const PFImage back = PFImage::fromArchive(image.archive());
    EXPECT_TRUE(back.threeParts());
    EXPECT_EQ(back.isFlipped(), image.isFlipped());
    // Drawn wider than the source, so the restored caps and the stretched centre are both
    // compared.
    EXPECT_EQ(drawn(back, 120), drawn(image, 120));
    EXPECT_TRUE(PFImage::fromArchive(QByteArray("junk")).isNull());
}

TEST(DrawnImages, CircleLeavesAMargin)
{
    const QImage dot = ImageAdditions::drawImageCircle(QSizeF(10, 10), Qt::red, 1).toImage();
    ASSERT_EQ(dot.size(), QSize(10, 10));
    EXPECT_EQ(dot.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(dot.pixelColor(0, 5).alpha(), 0);
    EXPECT_EQ(dot.pixelColor(5, 0).alpha(), 0);
    EXPECT_EQ(dot.pixelColor(0, 0).alpha(), 0);
    // At twice the pixel ratio the image keeps its size in points.
    const QPixmap sharp = ImageAdditions::drawImageCircle(QSizeF(10, 10), Qt::red, 2);
    // The pixel size is the size in points times the ratio, 10 * 2 = 20; the device independent
    // size divides it out again.
    EXPECT_EQ(sharp.size(), QSize(20, 20));
    EXPECT_EQ(sharp.deviceIndependentSize(), QSizeF(10, 10));
}

TEST(DrawnImages, CategoryRings)
{
    const QImage ring = ImageAdditions::drawImageCategory(QSizeF(20, 20), Qt::blue, 4).toImage();
    // Probe along the middle row (in pixels at ratio 4): grey ring at radius
    // 7.6, light ring at 6, the colour at the centre.
    auto probe = [&](qreal x) { return ring.pixelColor(int(x * 4), 40); };
    // The image is 80 pixels wide with its centre at 40. Column 10 (from 2.6 points) is about 7.4
    // points from the centre, on the grey ring; column 18 is 5.5 points out, on the light one;
    // column 4 is 9 points out, where nothing is drawn.
    EXPECT_EQ(probe(2.6), QColor(129, 133, 141));
    EXPECT_EQ(probe(4.5), QColor(248, 248, 248));
    EXPECT_EQ(probe(10), QColor(Qt::blue));
    EXPECT_EQ(probe(1).alpha(), 0);
}

TEST(DrawnImages, PriorityBadges)
{
    struct Case {
        int priority;
        QColor centre;
    };
    // Priorities 0, 1 and 2 have a colour of their own; 3, 4 and the negative value share one
    // centre, the same colour as the light ring.
    const Case cases[] = {{0, QColor(255, 93, 85)},    {1, QColor(255, 191, 41)},  {2, QColor(38, 206, 63)},
                          {3, QColor(251, 251, 251)}, {4, QColor(251, 251, 251)}, {-1, QColor(251, 251, 251)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.priority);
        const QImage badge = ImageAdditions::drawPriorityImage(c.priority, 4).toImage();
        // A badge is 21 points wide, 84 pixels at ratio 4, so 42 is its middle row and column.
        ASSERT_EQ(badge.size(), QSize(84, 84));
        EXPECT_EQ(badge.pixelColor(42, 42), c.centre);
        // The grey ring runs from 2.1 to 2.9 points, the light one inside it.
        EXPECT_EQ(badge.pixelColor(10, 42), QColor(209, 209, 209));
        // Column 14 starts at 3.5 points, just inside the grey ring; column 4 starts at 1 point,
        // outside it.
        EXPECT_EQ(badge.pixelColor(14, 42), QColor(251, 251, 251));
        EXPECT_EQ(badge.pixelColor(4, 42).alpha(), 0);
    }
}

TEST(ImageRegistryTest, KitNamesAndCaching)
{
    for (const char *name : {KitImages::PriorityHigh, KitImages::ArrowDown, KitImages::CurrentSelected,
                             KitImages::TasksOpenBundle, KitImages::SidebarBundleSingle})
        EXPECT_TRUE(ImageRegistry::contains(QLatin1String(name))) << name;
    EXPECT_EQ(ImageRegistry::size(QLatin1String(KitImages::ArrowDown)), QSizeF(9, 5));
    const QPixmap a = ImageRegistry::pixmap(QLatin1String(KitImages::ArrowDown), 2);
    EXPECT_EQ(a.size(), QSize(18, 10));
    // Copies of one QPixmap share a cache key and a newly drawn one gets its own, so equal keys
    // show that the second request returned the stored pixmap.
    EXPECT_EQ(a.cacheKey(), ImageRegistry::pixmap(QLatin1String(KitImages::ArrowDown), 2).cacheKey());
    EXPECT_TRUE(ImageRegistry::pixmap(QStringLiteral("no-such-image")).isNull());

    // A later registration replaces the image.
    ImageRegistry::registerImage(QStringLiteral("test-square"), {4, 4},
                                 [](QPainter &p, const QSizeF &s) { p.fillRect(QRectF(QPointF(), s), Qt::red); });
    // Asking for the red pixmap before registering again matters: it may now be cached for this
    // name and ratio, so the blue check below also proves that a new registration discards the old
    // pixmap.
    EXPECT_EQ(ImageRegistry::pixmap(QStringLiteral("test-square"), 1).toImage().pixelColor(1, 1), QColor(Qt::red));
    ImageRegistry::registerImage(QStringLiteral("test-square"), {4, 4},
                                 [](QPainter &p, const QSizeF &s) { p.fillRect(QRectF(QPointF(), s), Qt::blue); });
    EXPECT_EQ(ImageRegistry::pixmap(QStringLiteral("test-square"), 1).toImage().pixelColor(1, 1), QColor(Qt::blue));
}
