/*
 * Turns component values, stored records and calendar colours into QColor. The named accessors go
 * through rgb255 with fixed numbers; the colorWith functions use the given colour when there is
 * one and otherwise fall back to one of those accessors. No state is kept between calls, so their
 * order does not matter.
 */
#include "uikit/style/QMColor.h"

#include <algorithm>

QColor QMColor::rgb255(int r, int g, int b, qreal alpha)
{
    QColor c;
    // Components are scaled but not clamped, so callers must keep them within 0 to 255; 57 becomes
    // about 0.22.
    c.setRgbF(r / 255.0f, g / 255.0f, b / 255.0f, float(alpha));
    return c;
}

QColor QMColor::selectedRow() { return rgb255(251, 251, 251); }
QColor QMColor::colorNone() { return rgb255(165, 165, 167); }
QColor QMColor::colorNoneContact() { return rgb255(165, 165, 167); }
QColor QMColor::colorNoneCalendar() { return rgb255(78, 107, 145); }
QColor QMColor::divider() { return rgb255(57, 57, 57, 0.16); }
QColor QMColor::controlUpper() { return rgb255(255, 255, 255, 0.8); }
QColor QMColor::controlUpperSelect() { return rgb255(255, 255, 255, 0.35); }
QColor QMColor::controlBorderColor() { return rgb255(194, 195, 194); }
QColor QMColor::scrollBorderColor() { return rgb255(195, 194, 195); }
QColor QMColor::controlButtonText() { return rgb255(130, 133, 140); }
QColor QMColor::controlButtonSelectText() { return rgb255(14, 126, 249); }
QColor QMColor::standartTextColor() { return rgb255(79, 85, 96); }
QColor QMColor::standartDarkTextColor() { return rgb255(41, 42, 46); }
QColor QMColor::standartTextGrayColor() { return rgb255(175, 181, 192); }
QColor QMColor::headerRowCalendarsColor() { return rgb255(249, 249, 249); }

static QColor fromRecord(const RecordColor &c)
{
    // Stored fractions outside 0..1 would turn the colour into extended RGB.
    auto part = [](const std::optional<float> &v) { return std::clamp(v.value_or(0.f), 0.f, 1.f); };
    QColor color;
    // An unset alpha also counts as 0, which makes the colour fully transparent. Parts of 1.2,
    // unset, 0.5 and 1 become 1, 0, 0.5 and 1.
    color.setRgbF(part(c.r), part(c.g), part(c.b), part(c.a));
    return color;
}

QColor QMColor::colorWithCategory(const std::optional<RecordColor> &category)
{
    return category ? fromRecord(*category) : colorNone();
}

QColor QMColor::colorWithContactCategory(const std::optional<RecordColor> &contactCategory)
{
    return contactCategory ? fromRecord(*contactCategory) : colorNone();
}

QColor QMColor::colorWithCalendar(const std::optional<QColor> &calendarColor)
{
    // An invalid colour is treated like a missing calendar.
    if (!calendarColor || !calendarColor->isValid())
        return colorNoneCalendar();
    QColor c = *calendarColor;
    // Changes the copy, so the caller's colour keeps its alpha: 0.5 there comes back as 1 here.
    c.setAlphaF(1.0f);
    return c;
}
