// Gallery scenes of the style vocabulary: palette, fonts, shadows, gradients
// and path helpers.

#include "GalleryPage.h"
#include "GalleryScenes.h"

#include "uikit/style/ImageAdditions.h"
#include "uikit/style/ImageRegistry.h"
#include "uikit/style/KitImages.h"
#include "uikit/style/MYBezierPath.h"
#include "uikit/style/PFImage.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"
#include "uikit/style/QMGradient.h"
#include "uikit/style/QMShadow.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// Holds the accessor, not a colour, so building the table calls nothing in QMColor and the colour
// is fetched at each paint.
struct NamedColor {
    const char *name;
    QColor (*color)();
};

// The order here is the order on screen, left to right and then down. An added entry needs no
// other change, since rows() counts the table.
const NamedColor kPalette[] = {
    {"selectedRow", QMColor::selectedRow},
    {"colorNone", QMColor::colorNone},
    {"colorNoneContact", QMColor::colorNoneContact},
    {"colorNoneCalendar", QMColor::colorNoneCalendar},
    {"divider", QMColor::divider},
    {"controlUpper", QMColor::controlUpper},
    {"controlUpperSelect", QMColor::controlUpperSelect},
    {"controlBorderColor", QMColor::controlBorderColor},
    {"scrollBorderColor", QMColor::scrollBorderColor},
    {"controlButtonText", QMColor::controlButtonText},
    {"controlButtonSelectText", QMColor::controlButtonSelectText},
    {"standartTextColor", QMColor::standartTextColor},
    {"standartDarkTextColor", QMColor::standartDarkTextColor},
    {"standartTextGrayColor", QMColor::standartTextGrayColor},
    {"headerRowCalendarsColor", QMColor::headerRowCalendarsColor},
};

// A grid of colour chips, each with its accessor name and its components.
class PaletteView : public QWidget {
public:
    // The minimum keeps the page's layout from squeezing the grid and cutting off chips. With 15
    // entries it is 5 * 168 = 840 wide and 3 * 82 = 246 high.
    PaletteView() { setMinimumSize(sizeHint()); }
    QSize sizeHint() const override { return {kColumns * kCellW, rows() * kCellH}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        int i = 0;
        for (const NamedColor &entry : kPalette) {
            // Integer division has to come before the multiplication. Entry 7 gives 7 % 5 = 2 and
            // 7 / 5 = 1, so its cell starts at x 336, y 82.
            const QRectF cell(i % kColumns * kCellW, i / kColumns * kCellH, kCellW, kCellH);
            // The half-point offset centres the 1-point border on a pixel row at scale 1, which
            // keeps it sharp. The 16 taken off the width is the gap to the next chip.
            const QRectF chip(cell.left() + 0.5, cell.top() + 0.5, kCellW - 16, 36);
            // A checkerboard under the chip shows the colours with alpha.
            p.save();
            // The squares don't divide the width evenly: the chip is 152 wide and the last column
            // starts at 150, so it would run 4 points past the edge without the clip.
            p.setClipRect(chip);
            for (int y = 0; y < chip.height(); y += 6) {
                for (int x = 0; x < chip.width(); x += 6) {
                    // Neighbouring squares differ by one in this sum, so they alternate: the
                    // square at (0, 0) is white, the ones at (6, 0) and (0, 6) are grey.
                    if ((x / 6 + y / 6) % 2)
                        p.fillRect(QRectF(chip.left() + x, chip.top() + y, 6, 6), QColor(210, 210, 214));
                    else
                        p.fillRect(QRectF(chip.left() + x, chip.top() + y, 6, 6), Qt::white);
                }
            }
            // The clip has to go before the outline and the labels are drawn, as half of the
            // border and all of the text lie outside the chip.
            p.restore();
            QPainterPath path;
            path.addRoundedRect(chip, 5, 5);
            p.fillPath(path, entry.color());
            p.setPen(QPen(QMColor::controlBorderColor(), 1));
            p.drawPath(path);

            const QColor c = entry.color();
            p.setFont(QMFont::SFUIDisplayMedium11());
            p.setPen(QMColor::standartTextColor());
            // The name takes 14 points from 6 below the chip and the components start at 21, so
            // the two lines stay 1 point apart and end inside the 82-point cell.
            p.drawText(QRectF(cell.left(), chip.bottom() + 6, kCellW - 16, 14), Qt::AlignLeft,
                       QLatin1String(entry.name));
            p.setFont(QMFont::SFUIDisplayRegular10());
            p.setPen(QMColor::controlButtonText());
            p.drawText(QRectF(cell.left(), chip.bottom() + 21, kCellW - 16, 14), Qt::AlignLeft,
                       QStringLiteral("%1, %2, %3  α %4")
                           .arg(c.red())
                           .arg(c.green())
                           .arg(c.blue())
                           .arg(c.alphaF(), 0, 'g', 2));
            ++i;
        }
    }

private:
    static constexpr int kColumns = 5;
    static constexpr int kCellW = 168;
    static constexpr int kCellH = 82;
    // Rounds up so that a part-filled last row still gets its height: 15 entries give 19 / 5 = 3
    // rows, and 16 would give 4.
    static int rows() { return (int(std::size(kPalette)) + kColumns - 1) / kColumns; }
};

// The label has no parent yet; the layout it is added to gives it one.
QLabel *sample(const QFont &font, const QString &text)
{
    auto *label = new QLabel(text);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, QMColor::standartTextColor());
    label->setPalette(pal);
    return label;
}

QWidget *fontsColumn()
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // Unlike the palette table, this one holds finished fonts. It is filled when the scene is
    // built, which is after main has registered the kit's fonts.
    struct Row {
        QFont font;
        const char *name;
    };
    const Row rows[] = {
        {QMFont::SFUIDisplayLight36(), "Light 36"},     {QMFont::SFUIDisplayRegular24(), "Regular 24"},
        {QMFont::SFUIDisplayMedium20(), "Medium 20"},   {QMFont::SFUIDisplayLight18(), "Light 18"},
        {QMFont::SFUIDisplayMedium16(), "Medium 16"},   {QMFont::SFUIDisplaySemibold14(), "Semibold 14"},
        {QMFont::SFUIDisplayRegular14(), "Regular 14"}, {QMFont::SFUIDisplayRegular13(), "Regular 13"},
        {QMFont::SFUIDisplayMedium12(), "Medium 12"},   {QMFont::SFUIDisplayRegular11(), "Regular 11"},
        {QMFont::SFUIDisplayRegular10(), "Regular 10"}, {QMFont::SFUIDisplayMedium9(), "Medium 9"},
    };
    for (const Row &row : rows) {
        // Every row shows the same sentence and digits, so that only size and weight differ
        // between them.
        layout->addWidget(sample(row.font, QStringLiteral("%1 — Plan the week's tasks, 0123456789")
                                               .arg(QLatin1String(row.name))));
    }
    return box;
}

// A widget that paints with a function, at a fixed size.
class Canvas : public QWidget {
public:
    // The function cannot report how much room it needs, so the caller states the size and must
    // keep the drawing inside it.
    Canvas(QSize size, std::function<void(QPainter &)> paint) : m_paint(std::move(paint))
    {
        setFixedSize(size);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Each paint starts with a new painter, so the function may leave pen and font changed. It
        // must not be empty, since calling an empty std::function throws.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        m_paint(p);
    }

private:
    std::function<void(QPainter &)> m_paint;
};

// Draws three boxes of 160 by 32 side by side, 30 points apart: they start at 0.5, 190.5 and
// 380.5, and the last ends at 540.5 within the 560 of the canvas.
QWidget *gradientsAndShadows()
{
    return new Canvas(QSize(560, 44), [](QPainter &p) {
        const QRectF a(0.5, 4.5, 160, 32);
        p.fillRect(a, QMGradient::toolBar().at(a, 90));
        p.setFont(QMFont::SFUIDisplayRegular11());
        p.setPen(QMColor::standartTextColor());
        p.drawText(a, Qt::AlignCenter, QStringLiteral("toolBar gradient"));

        const QRectF b(190.5, 4.5, 160, 32);
        const QPainterPath body = MYBezierPath::bezierPathWithRoundedRect(b, MYBezierPath::AllCorners, {5, 5});
        // The shadow goes first so that the body covers the part of it that lies beneath.
        QMShadow::controlView().paintUnder(p, body);
        p.fillPath(body, QMGradient::controlView().at(b, 90));
        // A second layer over the gradient, not a replacement for it, so the order of the two
        // fills decides the result.
        p.fillPath(body, QMColor::controlUpper());
        p.setPen(QMColor::controlBorderColor());
        p.drawPath(body);
        p.setPen(QMColor::standartTextColor());
        p.drawText(b, Qt::AlignCenter, QStringLiteral("controlView body"));

        const QRectF c(380.5, 4.5, 160, 32);
        const QPainterPath pressed = MYBezierPath::bezierPathWithRoundedRect(c, MYBezierPath::AllCorners, {5, 5});
        // The same layers as the normal body, but without the shadow and with the select colour on
        // top.
        p.fillPath(pressed, QMGradient::controlView().at(c, 90));
        p.fillPath(pressed, QMColor::controlUpperSelect());
        p.setPen(QMColor::controlBorderColor());
        p.drawPath(pressed);
        p.setPen(QMColor::standartTextColor());
        p.drawText(c, Qt::AlignCenter, QStringLiteral("pressed"));
    });
}

QWidget *rowOutlines()
{
    return new Canvas(QSize(300, 100), [](QPainter &p) {
        const QStringList titles = {QStringLiteral("First row"), QStringLiteral("Middle row"),
                                    QStringLiteral("Last row")};
        for (int i = 0; i < 3; ++i) {
            // The rows are as high as their step, so row 1 starts at 32.5, just where row 0 ends,
            // and their borders share one line. The last ends at 96.5, inside the canvas.
            const QRectF row(0.5, 0.5 + i * 32, 280, 32);
            QPainterPath path;
            // First and last row pass the same radii and differ only in the flag; the middle row
            // has a zero radius and so keeps square corners.
            if (i == 0)
                path = MYBezierPath::bezierPathWithRoundedRect(row, true, {0, 0}, {6, 6});
            else if (i == 1)
                path = MYBezierPath::bezierPathWithRoundedRect(row, QSizeF(0, 0));
            else
                path = MYBezierPath::bezierPathWithRoundedRect(row, false, {0, 0}, {6, 6});
            p.fillPath(path, Qt::white);
            p.setPen(QPen(QMColor::scrollBorderColor(), 1));
            p.drawPath(path);
            p.setFont(QMFont::SFUIDisplayRegular13());
            p.setPen(QMColor::standartTextColor());
            p.drawText(row.adjusted(12, 0, 0, 0), Qt::AlignVCenter, titles[i]);
        }
    });
}

// Sums the widths first because a Canvas needs its size when it is made. An empty list gives a
// canvas of zero size.
QWidget *pixmapRow(const QList<QPixmap> &pixmaps)
{
    qreal width = 0;
    qreal height = 0;
    for (const QPixmap &px : pixmaps) {
        // Device-independent sizes count points, not pixels: a pixmap 20 pixels wide at ratio 2
        // adds 10, plus the 14 of the gap.
        width += px.deviceIndependentSize().width() + 14;
        height = std::max(height, px.deviceIndependentSize().height());
    }
    // The pixmaps and height are captured by value because the function runs at each paint, long
    // after this call has returned.
    return new Canvas(QSize(int(width), int(height)), [pixmaps, height](QPainter &p) {
        qreal x = 0;
        for (const QPixmap &px : pixmaps) {
            const QSizeF s = px.deviceIndependentSize();
            // Centres each pixmap on the tallest one: with a row height of 20, one that is 10 high
            // is drawn at y 5.
            p.drawPixmap(QPointF(x, (height - s.height()) / 2), px);
            x += s.width() + 14;
        }
    });
}

QWidget *pills()
{
    return new Canvas(QSize(520, 24), [](QPainter &p) {
        // The ratio is read from the device being painted, so the images suit the target even if
        // it differs from the application's ratio.
        const qreal dpr = p.device()->devicePixelRatioF();
        auto image = [dpr](const char *name) {
            return ImageRegistry::pixmap(QLatin1String(name), dpr).toImage();
        };
        // The caps grow with the image's pixels: 11 points become 22 at ratio 2. Left unscaled,
        // they would cover only half of the rounded end.
        const PFImage open = PFImage::resizableImageWithLeftCap(image(KitImages::TasksOpenBundle), 11 * dpr, 11 * dpr);
        const PFImage done = PFImage::resizableImageWithLeftCap(image(KitImages::TasksDoneBundle), 11 * dpr, 11 * dpr);
        const PFImage single =
            PFImage::resizableImageWithLeftCap(image(KitImages::SidebarBundleSingle), 10 * dpr, 12 * dpr);
        // One x runs on through all three loops. The open pills start at 0, 40 and 110, the done
        // ones at 240 and 280, the single ones at 370 and 406, and the last ends at 466.
        qreal x = 0;
        for (int w : {30, 60, 120}) {
            open.drawInRect(p, QRectF(x, 2, w, 20));
            x += w + 10;
        }
        for (int w : {30, 80}) {
            done.drawInRect(p, QRectF(x, 2, w, 20));
            x += w + 10;
        }
        for (int w : {26, 60}) {
            single.drawInRect(p, QRectF(x, 4, w, 17));
            x += w + 10;
        }
    });
}

// The palette and the font samples use wide rows, which put their captions at the top; the small
// canvases use ordinary rows.
QWidget *buildStyle()
{
    auto *page = new GalleryPage(QStringLiteral("Style"));
    page->addWideRow(QStringLiteral("Palette"), new PaletteView);
    page->addWideRow(QStringLiteral("Fonts"), fontsColumn());
    page->addRow(QStringLiteral("Gradients, shadow"), {gradientsAndShadows()});
    page->addRow(QStringLiteral("Row outlines"), {rowOutlines()});
    return page;
}

QWidget *buildImages()
{
    auto *page = new GalleryPage(QStringLiteral("Drawn images"));
    // These pixmaps are made once, while the page is built, so the application's ratio is used;
    // pills() asks its device at each paint instead.
    const qreal dpr = qApp->devicePixelRatio();
    page->addRow(QStringLiteral("Colour dots 10 pt"),
                 {pixmapRow({ImageAdditions::drawImageCircle({10, 10}, QMColor::rgb255(255, 93, 85), dpr),
                             ImageAdditions::drawImageCircle({10, 10}, QMColor::rgb255(14, 126, 249), dpr),
                             ImageAdditions::drawImageCircle({10, 10}, QMColor::rgb255(38, 206, 63), dpr),
                             ImageAdditions::drawImageCircle({10, 10}, QMColor::colorNone(), dpr)})});
    page->addRow(QStringLiteral("Category rings 20 pt"),
                 {pixmapRow({ImageAdditions::drawImageCategory({20, 20}, QMColor::rgb255(255, 93, 85), dpr),
                             ImageAdditions::drawImageCategory({20, 20}, QMColor::rgb255(14, 126, 249), dpr),
                             ImageAdditions::drawImageCategory({20, 20}, QMColor::rgb255(175, 82, 222), dpr),
                             ImageAdditions::drawImageCategory({20, 20}, QMColor::colorNone(), dpr)})});
    page->addRow(QStringLiteral("Priorities"),
                 {pixmapRow({ImageAdditions::drawPriorityImage(0, dpr), ImageAdditions::drawPriorityImage(1, dpr),
                             ImageAdditions::drawPriorityImage(2, dpr), ImageAdditions::drawPriorityImage(3, dpr)})});
    QList<QPixmap> kit;
    for (const char *name : {KitImages::ArrowDown, KitImages::ToolbarArrow, KitImages::NavbarAdd,
                             KitImages::CurrentNotselected, KitImages::CurrentSelected, KitImages::PriorityHigh,
                             KitImages::PriorityMedium, KitImages::PriorityLow})
        kit << ImageRegistry::pixmap(QLatin1String(name), dpr);
    page->addRow(QStringLiteral("Kit images"), {pixmapRow(kit)});
    page->addRow(QStringLiteral("Stretched pills"), {pills()});
    return page;
}

// The scenes can be declared in any order here, since the gallery's list sorts them by name.
GalleryRegistration styleScene({QStringLiteral("style"), QStringLiteral("Style: palette and fonts"), buildStyle});
GalleryRegistration imagesScene({QStringLiteral("images"), QStringLiteral("Drawn images"), buildImages});

} // namespace
