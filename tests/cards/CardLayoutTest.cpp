/*
 * Checks the pure geometry behind contact and company cards: text sizes, a profile and a total
 * width go in, and exact frames, heights or measuring widths come out. No widget is created, so
 * the expected numbers can be recomputed by hand. The tests share no state and can run in any
 * order. They cover item rows, address blocks, title rows and the gaps between sections, comparing
 * panel with window profiles and editing with preview where the two differ.
 */
#include "cards/CardLayout.h"

#include <gtest/gtest.h>

using namespace CardLayout;

TEST(CardLayoutTest, ItemRowsPerProfile)
{
    struct Case {
        const char *name;
        CardProfile profile;
        int index;
        QSizeF title, value;
        QRectF popup, valueFrame, deleteButton, separator;
    };
    // Rows are 40 high, so index 2 moves everything down by 80: the popup from 11.5 to 91.5. A
    // popup is its title plus 25 wide, but the 120 wide title gets 90 instead of 145, which ends
    // it at 105, 20 before the values at 125. A value frame is its text plus 6, and the delete
    // button follows 10 later: 125 + 106 + 10 = 241. The separator lies on the last pixel of the
    // row above, hence y = -1 for index 0.
    const Case cases[] = {
        {"contact panel",
         CardProfile::contactPanel(),
         0,
         {40, 17},
         {100, 17},
         {15, 11.5, 65, 17},
         {125, 11.5, 106, 17},
         {241, 13, 14, 14},
         {125, -1, 375, 1}},
        {"contact panel, long type",
         CardProfile::contactPanel(),
         2,
         {120, 17},
         {0, 17},
         {15, 91.5, 90, 17},
         {125, 91.5, 6, 17},
         {141, 93, 14, 14},
         {125, 79, 375, 1}},
        {"company panel",
         CardProfile::companyPanel(),
         1,
         {40, 17},
         {100, 17},
         {15, 51.5, 65, 17},
         {125, 51.5, 106, 17},
         {241, 53, 14, 14},
         {125, 39, 375, 0}},
        {"contact window",
         CardProfile::contactWindow(),
         1,
         {40, 18},
         {100, 20},
         {40, 51, 65, 18},
         {150, 50, 106, 20},
         {266, 53, 14, 14},
         {150, 39, 330, 1}},
    };
    for (const Case &c : cases) {
        // All cases share the assertions below, so a failure could not be matched to its case
        // without the name.
        SCOPED_TRACE(c.name);
        const ItemFrames f = itemRow(c.profile, c.index, c.title, c.value, 500);
        EXPECT_EQ(f.popup, c.popup);
        EXPECT_EQ(f.value, c.valueFrame);
        EXPECT_EQ(f.deleteButton, c.deleteButton);
        // The line ends at the section's right edge, the card's; in a
        // window at its form margin, where its rows' lines end.
        EXPECT_EQ(f.separator, c.separator);
        // QRectF::right() is x plus width, without the off-by-one of QRect, so 150 + 330 gives
        // 480, which is 500 less the window's margin of 20.
        EXPECT_EQ(f.separator.right(), 500 - c.profile.separatorRightMargin);
    }
    EXPECT_EQ(valueMeasureWidth(CardProfile::contactPanel(), 500), 340);
    EXPECT_EQ(valueMeasureWidth(CardProfile::companyWindow(), 500), 290);
    EXPECT_EQ(addressMeasureWidth(CardProfile::contactPanel(), 600, 500), 450);
    EXPECT_EQ(addressMeasureWidth(CardProfile::contactWindow(), 600, 500), 325);
    EXPECT_EQ(itemSectionHeight(0), 0);
    EXPECT_EQ(itemSectionHeight(3), 120);
}

TEST(CardLayoutTest, AddressBlocksFlowLikeText)
{
    const CardProfile panel = CardProfile::contactPanel();
    const QSizeF line(60, 17);
    // The order is street, city, state, ZIP, country. Each frame comes out 8 wider than its text,
    // so the city's 60 becomes 68.
    const AddressSizes full{{100, 17}, {60, 17}, {50, 17}, {40, 17}, {70, 17}};

    // Everything fits: state and ZIP beside the city, the country under them.
    AddressFrames f = addressRow(panel, 0, full, {40, 17}, 400, 500, false, true);
    EXPECT_EQ(f.street, QRectF(125, 12, 108, 17));
    EXPECT_EQ(f.city, QRectF(125, 29, 68, 17));
    EXPECT_EQ(f.state, QRectF(196, 29, 58, 17));
    EXPECT_EQ(f.zip, QRectF(257, 29, 48, 17));
    EXPECT_EQ(f.country, QRectF(125, 46, 78, 17));
    EXPECT_EQ(f.separator, QRectF(125, 74, 375, 1)) << "ends at the row's right edge";
    // Popup and delete button are centred in the 74 above the separator, not on the first line:
    // (74 - 17) / 2 = 28.5 and (74 - 14) / 2 = 30.
    EXPECT_EQ(f.popup, QRectF(15, 28.5, 65, 17));
    EXPECT_EQ(f.deleteButton, QRectF(315, 30, 14, 14));

    // Too narrow for city, state and ZIP: the state wraps; then the ZIP
    // beside it, or below it at its x when that is too narrow as well.
    f = addressRow(panel, 0, full, {40, 17}, 179, 500, true, true);
    EXPECT_EQ(f.state.topLeft(), QPointF(125, 46));
    EXPECT_EQ(f.zip.topLeft(), QPointF(186, 46));
    EXPECT_EQ(f.separator.height(), 0); // the last block
    f = addressRow(panel, 0, full, {40, 17}, 100, 500, false, true);
    EXPECT_EQ(f.zip.topLeft(), QPointF(125, 63));
    EXPECT_EQ(f.country.y(), 80);

    // Preview with an empty city and state: the ZIP starts the city's line.
    const AddressSizes noCity{{100, 17}, {0, 0}, {0, 0}, {40, 17}, {70, 17}};
    // The start offset of 40 is added to every y: 40 + 12 + 17 = 69.
    f = addressRow(panel, 40, noCity, {40, 17}, 400, 500, false, false);
    EXPECT_EQ(f.zip.topLeft(), QPointF(125, 69));
    EXPECT_EQ(f.separator.height(), 0); // preview
    // The windows test widths only, and put the country under the ZIP.
    f = addressRow(CardProfile::contactWindow(), 0, noCity, {40, 17}, 400, 500, false, true);
    EXPECT_EQ(f.state.topLeft(), QPointF(159, 29));
    EXPECT_EQ(f.zip.topLeft(), QPointF(168, 29));
    EXPECT_EQ(f.country.topLeft(), QPointF(150, 46));
    EXPECT_EQ(f.separator, QRectF(150, 74, 330, 1));
    // This block is neither last nor in preview, yet the company panel gives its separator no
    // height, as in its item rows.
    EXPECT_EQ(
        addressRow(CardProfile::companyPanel(), 0, full, line, 400, 500, false, true).separator.height(), 0);
}

TEST(CardLayoutTest, TitleRows)
{
    const CardProfile panel = CardProfile::contactPanel();
    // Preview: the full name, the row at least 88 high.
    TitleFrames f = contactTitle(panel, false, {120, 22}, {}, {}, 600);
    EXPECT_EQ(f.well, QRectF(25, 14, 60, 60));
    EXPECT_EQ(f.fullName, QRectF(125, 32, 126, 22));
    EXPECT_EQ(f.height, 88);
    // A tall name outgrows the minimum: 66 + 46 = 112, whereas 22 + 46 = 68 stays at 88.
    f = contactTitle(panel, false, {380, 66}, {}, {}, 600);
    EXPECT_EQ(f.height, 112);

    // Editing: side by side while (w1 + 6) + (w2 + 6) + 2 fits in width - 200.
    f = contactTitle(panel, true, {}, {100, 22}, {280, 22}, 600);
    EXPECT_EQ(f.lastName, QRectF(231, 32, 286, 22));
    f = contactTitle(panel, true, {}, {100, 22}, {286, 22}, 600);
    EXPECT_EQ(f.lastName.topLeft(), QPointF(231, 32)); // exactly 400
    // One more than the exact fit, 106 + 293 + 2 = 401, moves the last name to its own line, 5
    // below the first: 32 + 22 + 5 = 59. The row grows with it to 59 + 22 + 14 = 95.
    f = contactTitle(panel, true, {}, {100, 22}, {287, 22}, 600);
    EXPECT_EQ(f.lastName, QRectF(125, 59, 293, 22));
    EXPECT_EQ(f.height, 95);

    const CardProfile window = CardProfile::contactWindow();
    // In preview the window still places two separate names, 10 apart: 150 + 106 + 10 = 266. The
    // panel shows one full name there.
    f = contactTitle(window, false, {}, {100, 22}, {100, 22}, 600);
    EXPECT_EQ(f.well, QRectF(50, 14, 60, 60));
    EXPECT_EQ(f.firstName, QRectF(150, 32, 106, 22));
    EXPECT_EQ(f.lastName, QRectF(266, 32, 106, 22));
    f = contactTitle(window, true, {}, {200, 22}, {190, 22}, 600);
    EXPECT_EQ(f.lastName.topLeft(), QPointF(150, 59));

    EXPECT_EQ(companyTitleHeight(20), 88);
    EXPECT_EQ(companyTitleHeight(40), 94);
}

TEST(CardLayoutTest, SeparatorsFollowTheStoredContentInPreview)
{
    // The two numbers are the heights expected in preview, 0 where the separator collapses.
    struct Case {
        const char *name;
        CardContent content;
        bool company;
        qreal first, second;
    };
    // The cases set only the flags that are true and rely on the others defaulting to false. This
    // one differs from the next by the company flag alone, which shows that a job title by itself
    // does not open the first separator.
    CardContent jobNoCompany;
    jobNoCompany.jobTitle = jobNoCompany.phone = jobNoCompany.linked = true;
    CardContent jobAndCompany = jobNoCompany;
    jobAndCompany.company = true;
    CardContent linkedOnly;
    linkedOnly.linked = true;
    CardContent detailsAndPhone;
    detailsAndPhone.details = detailsAndPhone.phone = true;
    CardContent contactAndEmail;
    contactAndEmail.linked = contactAndEmail.email = true;
    CardContent detailsAndContact;
    detailsAndContact.details = detailsAndContact.linked = true;
    // A separator needs content on both sides. Details with a contact but no phone or e-mail get
    // one gap of 20 rather than two, so the first opens and the second stays closed.
    const Case cases[] = {
        {"job title without company", jobNoCompany, false, 0, 20},
        {"job title and company", jobAndCompany, false, 20, 20},
        {"projects only", linkedOnly, false, 0, 0},
        {"company: details and a phone", detailsAndPhone, true, 20, 0},
        {"company: a contact and an e-mail", contactAndEmail, true, 0, 20},
        {"company: details and a contact", detailsAndContact, true, 20, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto heights =
            c.company ? companySeparators(c.content, false) : contactSeparators(c.content, false);
        EXPECT_EQ(heights.first, c.first);
        EXPECT_EQ(heights.second, c.second);
        // While editing, both separators keep their full 20 whatever is stored. The qreal casts
        // matter because plain 20s would deduce a pair of int.
        EXPECT_EQ(c.company ? companySeparators(c.content, true) : contactSeparators(c.content, true),
                  std::make_pair(qreal(20), qreal(20)));
    }
}
