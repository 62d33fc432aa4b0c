#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <gtest/gtest.h>

namespace {

struct PaletteCase {
    const char *name;
    QColor (*accessor)();
    int r, g, b;
    double alpha;
};

const PaletteCase kPalette[] = {
    {"selectedRow", QMColor::selectedRow, 251, 251, 251, 1},
    {"colorNone", QMColor::colorNone, 165, 165, 167, 1},
    {"colorNoneContact", QMColor::colorNoneContact, 165, 165, 167, 1},
    {"colorNoneCalendar", QMColor::colorNoneCalendar, 78, 107, 145, 1},
    {"divider", QMColor::divider, 57, 57, 57, 0.16},
    {"controlUpper", QMColor::controlUpper, 255, 255, 255, 0.8},
    {"controlUpperSelect", QMColor::controlUpperSelect, 255, 255, 255, 0.35},
    {"controlBorderColor", QMColor::controlBorderColor, 194, 195, 194, 1},
    {"scrollBorderColor", QMColor::scrollBorderColor, 195, 194, 195, 1},
    {"controlButtonText", QMColor::controlButtonText, 130, 133, 140, 1},
    {"controlButtonSelectText", QMColor::controlButtonSelectText, 14, 126, 249, 1},
    {"standartTextColor", QMColor::standartTextColor, 79, 85, 96, 1},
    {"standartDarkTextColor", QMColor::standartDarkTextColor, 41, 42, 46, 1},
    {"standartTextGrayColor", QMColor::standartTextGrayColor, 175, 181, 192, 1},
    {"headerRowCalendarsColor", QMColor::headerRowCalendarsColor, 249, 249, 249, 1},
};

void expectColor(const QColor &c, int r, int g, int b, double alpha, const char *what)
{
    SCOPED_TRACE(what);
    EXPECT_EQ(c.red(), r);
    EXPECT_EQ(c.green(), g);
    EXPECT_EQ(c.blue(), b);
    EXPECT_NEAR(c.alphaF(), alpha, 0.002);
    EXPECT_EQ(c.spec(), QColor::Rgb);
}

} // namespace

TEST(Palette, EveryAccessorHasItsValue)
{
    for (const PaletteCase &pc : kPalette)
        expectColor(pc.accessor(), pc.r, pc.g, pc.b, pc.alpha, pc.name);
}

TEST(Palette, RecordColours)
{
    expectColor(QMColor::colorWithCategory(std::nullopt), 165, 165, 167, 1, "no category");
    expectColor(QMColor::colorWithContactCategory(std::nullopt), 165, 165, 167, 1, "no contact category");
    expectColor(QMColor::colorWithCalendar(std::nullopt), 78, 107, 145, 1, "no calendar");

    expectColor(QMColor::colorWithCategory(RecordColor{1.f, 0.5f, 0.f, 1.f}), 255, 128, 0, 1, "orange");
    // Empty fields read as 0: transparent black.
    expectColor(QMColor::colorWithCategory(RecordColor{}), 0, 0, 0, 0, "empty fields");
    // Fractions out of range stay plain RGB.
    expectColor(QMColor::colorWithContactCategory(RecordColor{2.f, -1.f, 0.f, 1.f}), 255, 0, 0, 1, "clamped");
    // A calendar's colour is made opaque.
    expectColor(QMColor::colorWithCalendar(QColor(10, 20, 30, 40)), 10, 20, 30, 1, "calendar");
}

TEST(Fonts, FacesResolveToInterDisplayAtPixelSizes)
{
    ASSERT_TRUE(QMFont::registerFonts());
    struct Case {
        QFont font;
        int weight;
        int pixelSize;
        const char *style;
    };
    const Case cases[] = {
        {QMFont::SFUIDisplayRegular14(), QFont::Normal, 14, "Regular"},
        {QMFont::SFUIDisplayRegular8(), QFont::Normal, 8, "Regular"},
        {QMFont::SFUIDisplayMedium20(), QFont::Medium, 20, "Medium"},
        {QMFont::SFUIDisplayMedium13(), QFont::Medium, 13, "Medium"},
        {QMFont::SFUIDisplayLight36(), QFont::Light, 36, "Light"},
        {QMFont::SFUIDisplayLight10(), QFont::Light, 10, "Light"},
        {QMFont::SFUIDisplaySemibold14(), QFont::DemiBold, 14, "Semi Bold"},
        {QMFont::SFUIDisplaySemibold12(), QFont::DemiBold, 12, "Semi Bold"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.style);
        const QFontInfo info(c.font);
        EXPECT_EQ(info.family(), QStringLiteral("Inter Display"));
        EXPECT_EQ(info.styleName(), QLatin1String(c.style));
        EXPECT_EQ(info.weight(), c.weight);
        EXPECT_EQ(info.pixelSize(), c.pixelSize);
    }
}

TEST(Fonts, WeightsMeasureDifferently)
{
    // Each face is a real face, not a synthesised one: the same text has
    // a different width in each.
    const QString text = QStringLiteral("Edit Start Date");
    const int regular = QFontMetrics(QMFont::SFUIDisplayRegular14()).horizontalAdvance(text);
    const int light = QFontMetrics(QMFont::SFUIDisplayLight14()).horizontalAdvance(text);
    const int semibold = QFontMetrics(QMFont::SFUIDisplaySemibold14()).horizontalAdvance(text);
    EXPECT_GT(regular, 0);
    EXPECT_NE(regular, light);
    EXPECT_NE(regular, semibold);
    for (QMFont::Face face : {QMFont::Face::Regular, QMFont::Face::Medium, QMFont::Face::Light,
                              QMFont::Face::Semibold})
        EXPECT_TRUE(QMFont::isAvailable(face));
}
