/*
 * Turns measured text sizes into frames and heights for the card editors, keeping no state between
 * calls. A caller picks a profile, asks for a measuring width, measures its texts within it and
 * passes the sizes back to get the frames. Item rows sit on a fixed grid, so the index alone
 * places them, while address blocks chain, each starting where the one before ends.
 */
#include "cards/CardLayout.h"

#include <algorithm>

CardProfile CardProfile::contactPanel()
{
    return CardProfile();
}

CardProfile CardProfile::companyPanel()
{
    CardProfile p;
    p.fieldPad = 6;
    p.itemSeparatorHeight = 0;
    p.addressSeparatorOneHigh = false;
    p.separatorsShown = true;
    p.title = Title::CompanyName;
    return p;
}

CardProfile CardProfile::contactWindow()
{
    CardProfile p;
    p.popupX = 40;
    p.valueX = 150;
    p.valueCut = 210;
    p.addressWidthFromTitleRow = false;
    p.addressCut = 175;
    p.fieldPad = 6;
    p.itemSeparatorHeight = 1;
    p.addressSeparatorOneHigh = true;
    p.separatorsShown = true;
    p.separatorRightMargin = 20;
    p.countryUnderZip = true;
    p.heightTests = false;
    p.alwaysEditing = true;
    p.wellX = 50;
    p.nameX = 150;
    p.nameGap = 10;
    p.nameSlack = 10;
    return p;
}

CardProfile CardProfile::companyWindow()
{
    // Built on the contact window's numbers, so a change there moves this window too.
    CardProfile p = contactWindow();
    p.title = Title::CompanyName;
    return p;
}

namespace CardLayout
{

qreal popupWidth(qreal titleWidth)
{
    // A title 50 wide gives 75; from 65 up the cap of 90 holds.
    return std::min(titleWidth + 25, qreal(90));
}

qreal valueMeasureWidth(const CardProfile &profile, qreal sectionWidth)
{
    return sectionWidth - profile.valueCut;
}

qreal addressMeasureWidth(const CardProfile &profile, qreal titleRowWidth, qreal addressRowWidth)
{
    return (profile.addressWidthFromTitleRow ? titleRowWidth : addressRowWidth) - profile.addressCut;
}

ItemFrames itemRow(const CardProfile &profile, int index, const QSizeF &popupTitle, const QSizeF &value,
                   qreal sectionWidth)
{
    // Row 0 starts at 0, so its separator at top - 1 lies above the section; row 1's lies at 39,
    // the end of row 0.
    const qreal top = index * kRowHeight;
    ItemFrames f;
    f.popup = QRectF(profile.popupX, top + (kRowHeight - popupTitle.height()) / 2,
                     popupWidth(popupTitle.width()), popupTitle.height());
    f.value =
        QRectF(profile.valueX, top + (kRowHeight - value.height()) / 2, value.width() + 6, value.height());
    // 13 above and 13 below the 14-high button make up the row height of 40.
    f.deleteButton = QRectF(f.value.right() + 10, top + 13, 14, 14);
    // The line runs from the value to the section's right edge (less the
    // form margin of the windows), never past it.
    f.separator = QRectF(profile.valueX, top - 1,
                         std::max(qreal(0), sectionWidth - profile.separatorRightMargin - profile.valueX),
                         profile.itemSeparatorHeight);
    return f;
}

qreal itemSectionHeight(int rows)
{
    // A negative count gives 0, not a negative height.
    return std::max(rows, 0) * kRowHeight;
}

AddressFrames addressRow(const CardProfile &profile, qreal blockTop, const AddressSizes &sizes,
                         const QSizeF &popupTitle, qreal measureWidth, qreal rowWidth, bool last,
                         bool editing)
{
    const qreal x0 = profile.valueX;
    const qreal pad = profile.fieldPad;
    // The pad widens a field but adds no height, so an empty text gives a box fieldPad wide and 0
    // high.
    const auto field = [pad](const QPointF &at, const QSizeF &measured) {
        return QRectF(at, QSizeF(measured.width() + pad, measured.height()));
    };
    AddressFrames f;
    const qreal top = blockTop + 12;
    f.street = field({x0, top}, sizes.street);
    f.city = field({x0, f.street.bottom()}, sizes.city);

    const qreal stateWidth = sizes.state.width() + pad;
    const qreal zipWidth = sizes.zip.width() + pad;
    // The state goes beside the city only if the ZIP fits on that line too; the 6 is two gaps of
    // 3. With a pad of 8, measured widths of 60, 20 and 40 need 68 + 28 + 48 + 6 = 150.
    const bool stateBeside = f.city.width() + stateWidth + zipWidth + 6 <= measureWidth &&
                             (!profile.heightTests || f.city.height() != 0);
    f.state = stateBeside ? field({f.city.right() + 3, f.city.y()}, sizes.state)
                          : field({x0, f.city.bottom()}, sizes.state);
    // Counted from the left edge of the state's own line, so a state that wrapped below the city
    // can still have the ZIP beside it.
    const bool zipBeside = (f.state.x() - x0) + f.state.width() + 3 + zipWidth <= measureWidth &&
                           (!profile.heightTests || f.state.height() != 0);
    // With heightTests, an empty state beside the city sends the ZIP to the state's bottom, which
    // is the city's top, so the ZIP takes the state's place.
    f.zip = zipBeside ? field({f.state.right() + 3, f.state.y()}, sizes.zip)
                      : field({f.state.x(), f.state.bottom()}, sizes.zip);
    const qreal countryTop = profile.countryUnderZip
                                 ? f.zip.bottom()
                                 : std::max({f.city.bottom(), f.state.bottom(), f.zip.bottom()});
    f.country = field({x0, countryTop}, sizes.country);

    const bool oneHigh = profile.addressSeparatorOneHigh && !last && (editing || profile.alwaysEditing);
    // Even at height 0 this rectangle matters: its bottom is the next block's blockTop.
    f.separator = QRectF(x0, f.country.bottom() + 11,
                         std::max(qreal(0), rowWidth - profile.separatorRightMargin - x0), oneHigh ? 1 : 0);
    // The band includes the 12 above and the 11 below the fields. Three lines of 16 make 71, which
    // puts the delete button at 28.5.
    const qreal band = f.separator.y() - blockTop;
    f.popup = QRectF(profile.popupX, blockTop + (band - popupTitle.height()) / 2,
                     popupWidth(popupTitle.width()), popupTitle.height());
    const qreal right =
        std::max({f.street.right(), f.city.right(), f.state.right(), f.zip.right(), f.country.right()});
    f.deleteButton = QRectF(right + 10, blockTop + (band - 14) / 2, 14, 14);
    return f;
}

TitleFrames contactTitle(const CardProfile &profile, bool editing, const QSizeF &fullName,
                         const QSizeF &firstName, const QSizeF &lastName, qreal rowWidth)
{
    TitleFrames f;
    f.well = QRectF(profile.wellX, 14, 60, 60);
    // Preview leaves both name frames null, and editing leaves fullName null.
    if (!editing && !profile.alwaysEditing) {
        f.fullName = QRectF(profile.nameX, 32, fullName.width() + 6, fullName.height());
        f.height = std::max(32 + fullName.height() + 14, qreal(88));
        return f;
    }
    f.firstName = QRectF(profile.nameX, 32, firstName.width() + 6, firstName.height());
    const qreal lastWidth = lastName.width() + 6;
    // In the contact panel a row of 500 allows 300; names measuring 150 and 140 need 156 + 146 + 2
    // = 304 and are stacked.
    const bool stacked = f.firstName.width() + lastWidth + profile.nameSlack > titleMeasureWidth(rowWidth);
    f.lastName = stacked ? QRectF(profile.nameX, 32 + firstName.height() + 5, lastWidth, lastName.height())
                         : QRectF(f.firstName.right() + profile.nameGap, 32, lastWidth, lastName.height());
    // Both names count because either may be taller or lower; the minimum of 88 leaves 14 below
    // the 60-high well.
    f.height = std::max({32 + firstName.height() + 14, f.lastName.y() + lastName.height() + 14, qreal(88)});
    return f;
}

std::pair<qreal, qreal> contactSeparators(const CardContent &c, bool editing)
{
    if (editing)
        return {20, 20};
    const bool items = c.phone || c.address || c.email || c.url || c.birthday;
    // The first gap needs both job title and company: with a phone and a linked record but no
    // company the result is 0 and 20.
    return {c.jobTitle && c.company && (items || c.linked) ? 20 : 0, c.linked && items ? 20 : 0};
}

std::pair<qreal, qreal> companySeparators(const CardContent &c, bool editing)
{
    if (editing)
        return {20, 20};
    const bool items = c.phone || c.address || c.email || c.url;
    // Details alone open no gap; something must follow them.
    return {c.details && (items || c.linked) ? 20 : 0, c.linked && items ? 20 : 0};
}

qreal companyTitleHeight(qreal measuredHeight)
{
    // The text sets the height once it measures more than 34.
    return std::max(measuredHeight + 54, qreal(88));
}

qreal titleMeasureWidth(qreal rowWidth)
{
    return rowWidth - 200;
}

} // namespace CardLayout
