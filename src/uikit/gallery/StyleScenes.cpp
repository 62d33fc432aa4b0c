// Gallery scenes of the style vocabulary: palette, fonts, shadows, gradients
// and path helpers.

#include "GalleryPage.h"
#include "GalleryScenes.h"

#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

struct NamedColor {
    const char *name;
    QColor (*color)();
};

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
    PaletteView() { setMinimumSize(sizeHint()); }
    QSize sizeHint() const override { return {kColumns * kCellW, rows() * kCellH}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        int i = 0;
        for (const NamedColor &entry : kPalette) {
            const QRectF cell(i % kColumns * kCellW, i / kColumns * kCellH, kCellW, kCellH);
            const QRectF chip(cell.left() + 0.5, cell.top() + 0.5, kCellW - 16, 36);
            // A checkerboard under the chip shows the colours with alpha.
            p.save();
            p.setClipRect(chip);
            for (int y = 0; y < chip.height(); y += 6) {
                for (int x = 0; x < chip.width(); x += 6) {
                    if ((x / 6 + y / 6) % 2)
                        p.fillRect(QRectF(chip.left() + x, chip.top() + y, 6, 6), QColor(210, 210, 214));
                    else
                        p.fillRect(QRectF(chip.left() + x, chip.top() + y, 6, 6), Qt::white);
                }
            }
            p.restore();
            QPainterPath path;
            path.addRoundedRect(chip, 5, 5);
            p.fillPath(path, entry.color());
            p.setPen(QPen(QMColor::controlBorderColor(), 1));
            p.drawPath(path);

            const QColor c = entry.color();
            p.setFont(QMFont::SFUIDisplayMedium11());
            p.setPen(QMColor::standartTextColor());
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
    static int rows() { return (int(std::size(kPalette)) + kColumns - 1) / kColumns; }
};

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
        layout->addWidget(sample(row.font, QStringLiteral("%1 — Plan the week's tasks, 0123456789")
                                               .arg(QLatin1String(row.name))));
    }
    return box;
}

QWidget *buildStyle()
{
    auto *page = new GalleryPage(QStringLiteral("Style"));
    page->addWideRow(QStringLiteral("Palette"), new PaletteView);
    page->addWideRow(QStringLiteral("Fonts"), fontsColumn());
    return page;
}

GalleryRegistration styleScene({QStringLiteral("style"), QStringLiteral("Style: palette and fonts"), buildStyle});

} // namespace
