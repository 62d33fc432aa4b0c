#pragma once

#include <QRectF>
#include <QSizeF>
#include <utility>

// The numbers of one card editor: the contact and company panels (preview
// and edit) and the two new-record windows (always editing).
struct CardProfile {
    enum class Title { ContactNames, CompanyName };

    qreal popupX = 15;
    qreal valueX = 125;
    // A value is measured within the section's width less this.
    qreal valueCut = 160;
    // Addresses are measured within the title row's width (panels) or the
    // address row's width (windows) less addressCut.
    bool addressWidthFromTitleRow = true;
    qreal addressCut = 150;
    // Added to an address field's measured width.
    qreal fieldPad = 8;
    // A typed item row's separator line and an address block's (the last
    // block's and, for the panels, every block in preview, is 0 high).
    qreal itemSeparatorHeight = 1;
    bool addressSeparatorOneHigh = true;
    bool separatorsShown = false;
    // Where those lines stop short of the section's right edge: the
    // windows' form margin, at which their rows' own lines stop.
    qreal separatorRightMargin = 0;
    // The country under the ZIP (windows) or under the lowest of city,
    // state and ZIP (panels).
    bool countryUnderZip = false;
    // The panels keep an empty city or state from having the next field
    // beside it; the windows test widths only.
    bool heightTests = true;
    bool alwaysEditing = false;
    Title title = Title::ContactNames;
    qreal wellX = 25;
    qreal nameX = 125;
    // Between the first and the last name, and the slack of the test that
    // stacks them.
    qreal nameGap = 0;
    qreal nameSlack = 2;

    static CardProfile contactPanel();
    static CardProfile contactWindow();
    static CardProfile companyPanel();
    static CardProfile companyWindow();
};

// Frames of the card sections and the title row as pure functions of the
// profile, the measured text sizes and the mode; the widgets only measure
// and place.
namespace CardLayout
{
constexpr qreal kRowHeight = 40;

qreal popupWidth(qreal titleWidth);
qreal valueMeasureWidth(const CardProfile &profile, qreal sectionWidth);
qreal addressMeasureWidth(const CardProfile &profile, qreal titleRowWidth, qreal addressRowWidth);

struct ItemFrames {
    QRectF popup;
    QRectF value;
    QRectF deleteButton;
    QRectF separator;
};
// Row `index` of a phone, e-mail or web section: the pop-up's selected
// title measured (one line) and the value measured (one line, within
// valueMeasureWidth).
ItemFrames itemRow(const CardProfile &profile, int index, const QSizeF &popupTitle, const QSizeF &value,
                   qreal sectionWidth);
qreal itemSectionHeight(int rows);

// Measured sizes of an address block's fields, text or placeholder
// (an empty one 0 x 0).
struct AddressSizes {
    QSizeF street, city, state, zip, country;
};
struct AddressFrames {
    QRectF street, city, state, zip, country;
    QRectF separator;
    QRectF popup;
    QRectF deleteButton;
    qreal bottom() const { return separator.bottom(); }
};
// One address block starting at blockTop (0, or the previous block's
// separator bottom); measureWidth from addressMeasureWidth.
AddressFrames addressRow(const CardProfile &profile, qreal blockTop, const AddressSizes &sizes,
                         const QSizeF &popupTitle, qreal measureWidth, qreal rowWidth, bool last,
                         bool editing);

struct TitleFrames {
    QRectF well;
    QRectF fullName;  // preview
    QRectF firstName; // editing
    QRectF lastName;  // editing
    qreal height = 88;
};
// The contact editors' title row of width rowWidth: the full name measured
// for the preview, the two names (text or placeholder) for editing, each
// within titleMeasureWidth(rowWidth). Names too wide to stand side by side
// are stacked, the last 5 below the first.
TitleFrames contactTitle(const CardProfile &profile, bool editing, const QSizeF &fullName,
                         const QSizeF &firstName, const QSizeF &lastName, qreal rowWidth);
// What the stored record holds, for the separator rows.
struct CardContent {
    bool jobTitle = false, company = false, details = false;
    bool phone = false, address = false, email = false, url = false, birthday = false;
    bool linked = false; // projects of a contact, contacts of a company
};
// The heights (0 or 20) of the separator above the typed items and of the
// one above the linked-record row: 20 while editing; in preview by what the
// stored record holds (never by unsaved edits).
std::pair<qreal, qreal> contactSeparators(const CardContent &content, bool editing);
std::pair<qreal, qreal> companySeparators(const CardContent &content, bool editing);

// The company editors' title row height for the measured name.
qreal companyTitleHeight(qreal measuredHeight);
qreal titleMeasureWidth(qreal rowWidth);
} // namespace CardLayout
