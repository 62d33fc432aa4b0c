#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include "support/ContrastRatio.h"
#include "uikit/controls/BadgeView.h"
#include "uikit/style/ApplicationFont.h"
#include "uikit/style/FocusRing.h"
#include "uikit/style/KitImages.h"
#include "uikit/style/OverlayScrollBars.h"
#include "uikit/style/ScrollBarStyle.h"
#include "uikit/views/TableViewExtended.h"
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>

#include <QFontInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringListModel>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace
{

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
    for (QMFont::Face face :
         {QMFont::Face::Regular, QMFont::Face::Medium, QMFont::Face::Light, QMFont::Face::Semibold})
        EXPECT_TRUE(QMFont::isAvailable(face));
}

TEST(Fonts, TheApplicationFaceIsInter)
{
    const QFont font = ApplicationFont::font();
    EXPECT_EQ(QFontInfo(font).family(), "Inter") << "installed from fonts-inter, never the fallback sans";
    EXPECT_EQ(font.pixelSize(), 13);
}

TEST(Fonts, InstallMakesInterTheApplicationFontWhileTheFontListIsReadBeside)
{
    // The font list is read on a thread of its own after install(): what
    // this thread looks up meanwhile waits for it and finds the real faces.
    const QFont before = QApplication::font();
    ApplicationFont::install();
    EXPECT_EQ(QFontInfo(QApplication::font()).family(), "Inter");
    EXPECT_EQ(QApplication::font().pixelSize(), 13);
    const QFontInfo display(QMFont::SFUIDisplayMedium13());
    EXPECT_EQ(display.family(), QStringLiteral("Inter Display"));
    EXPECT_EQ(display.styleName(), QStringLiteral("Medium"));
    // A second install starts nothing more and changes nothing.
    ApplicationFont::install();
    EXPECT_EQ(QFontInfo(QApplication::font()).family(), "Inter");
    QApplication::setFont(before);
}

TEST(SidebarBadges, DigitsAreReadableOnTheirPills)
{
    // White digits on the fill; fill-coloured digits on the light half.
    EXPECT_GE(contrastRatio(Qt::white, KitImages::sidebarBadgeFill()), 4.5);
    EXPECT_GE(contrastRatio(KitImages::sidebarBadgeFill(), KitImages::sidebarBadgeLightFill()), 4.5);
    const QFont digits = BadgeView::digitFont();
    EXPECT_GE(digits.pixelSize(), 11);
    EXPECT_LE(digits.pixelSize(), 12);
    EXPECT_EQ(digits.weight(), QFont::Medium);
}

TEST(ScrollBars, ThinWithAThumbAndNoArrowButtons)
{
    ScrollBarStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
    QScrollBar bar(Qt::Vertical);
    bar.setStyle(&style);
    bar.setRange(0, 900);
    bar.setPageStep(100);
    bar.resize(ScrollBarStyle::Thickness, 400);
    EXPECT_EQ(style.pixelMetric(QStyle::PM_ScrollBarExtent), ScrollBarStyle::Thickness);

    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = Qt::Vertical;
    option.minimum = 0;
    option.maximum = 900;
    option.pageStep = 100;
    const struct {
        int position;
        int thumbTop;
    } cases[] = {{0, 0}, {900, 400 - 40}, {450, 180}};
    for (const auto &c : cases) {
        option.sliderPosition = option.sliderValue = c.position;
        const QRect thumb = style.subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider);
        EXPECT_EQ(thumb.height(), 40) << "a tenth of the bar for a tenth of the content";
        EXPECT_EQ(thumb.top(), c.thumbTop) << c.position;
        EXPECT_TRUE(
            style.subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarAddLine).isEmpty());
        EXPECT_TRUE(
            style.subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSubLine).isEmpty());
        EXPECT_EQ(style.hitTestComplexControl(QStyle::CC_ScrollBar, &option, thumb.center()),
                  QStyle::SC_ScrollBarSlider);
    }
    // A long list still gets a thumb the pointer can take.
    option.maximum = 1000000;
    EXPECT_GE(style.subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider).height(), 28);
}

// The pane's content takes the whole width: the bar floats over the viewport's
// edge, follows the pane both ways and shows only while there is something to
// scroll. A bar the pane turned off gets no overlay.
TEST(ScrollBars, OverlayBarsFloatOverTheContentAndFollowThePane)
{
    ScrollBarStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
    QListWidget list;
    list.setStyle(&style);
    list.setFrameShape(QFrame::NoFrame);
    list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list.resize(200, 200);
    for (int i = 0; i < 3; ++i)
        list.addItem(QStringLiteral("row %1").arg(i));
    OverlayScrollBars::attach(&list);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));

    OverlayScrollBar *bar = OverlayScrollBars::overlay(&list, Qt::Vertical);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(OverlayScrollBars::overlay(&list, Qt::Horizontal), nullptr);
    EXPECT_FALSE(bar->isVisible()) << "three rows fit";

    for (int i = 3; i < 200; ++i)
        list.addItem(QStringLiteral("row %1").arg(i));
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->isVisible(); }));
    EXPECT_FALSE(list.verticalScrollBar()->isVisible());
    EXPECT_EQ(list.viewport()->width(), 200) << "the bar takes no strip beside the content";
    EXPECT_EQ(bar->geometry(), QRect(200 - ScrollBarStyle::Thickness, 0, ScrollBarStyle::Thickness, 200));

    bar->setValue(bar->maximum());
    EXPECT_EQ(list.verticalScrollBar()->value(), list.verticalScrollBar()->maximum());
    list.scrollToTop();
    EXPECT_EQ(bar->value(), 0);

    list.resize(300, 120);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->geometry().height() == 120; }));
    EXPECT_EQ(bar->geometry().right(), 299);
    EXPECT_EQ(bar->pageStep(), list.verticalScrollBar()->pageStep());

    list.clear();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bar->isVisible(); }));
}

// The ring is whole wherever the control sits: a field that fills its row
// gets it in a view with room (not cut to its corners), it moves when a view
// between them moves, and a control its views cut away or a scroll area
// (a whole panel) gets none.
TEST(FocusRingTest, IsWholeAroundAFieldFillingItsRowAndNeverFramesAPanel)
{
    FocusRing::install();
    QWidget window;
    window.resize(400, 300);
    auto *row = new QWidget(&window);
    row->setGeometry(20, 20, 200, 30);
    auto *field = new QLineEdit(row);
    field->setGeometry(row->rect());
    auto *collapsed = new QWidget(&window);
    collapsed->setGeometry(20, 80, 200, 1);
    auto *hidden = new QLineEdit(collapsed);
    hidden->setGeometry(0, 0, 200, 24);
    auto *scroll = new QScrollArea(&window);
    scroll->setGeometry(20, 100, 300, 180);
    scroll->setFocusPolicy(Qt::StrongFocus);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    field->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    FocusRing *ring = FocusRing::shown();
    ASSERT_NE(ring, nullptr);
    const auto around = [](FocusRing *r, QWidget *control) {
        const QRect at(control->mapTo(r->parentWidget(), QPoint(0, 0)), control->size());
        return r->geometry() ==
                   at.adjusted(-FocusRing::Width, -FocusRing::Width, FocusRing::Width, FocusRing::Width) &&
               r->parentWidget()->rect().contains(r->geometry());
    };
    EXPECT_EQ(ring->parentWidget(), &window);
    EXPECT_TRUE(around(ring, field));
    row->move(40, 30);
    EXPECT_TRUE(around(ring, field)) << "follows its row";

    struct Case {
        const char *what;
        QWidget *focus;
    };
    for (const Case &c : {Case{"cut away by its row", hidden}, Case{"a scroll area", scroll}}) {
        c.focus->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), c.focus) << c.what;
        EXPECT_EQ(FocusRing::shown(), nullptr) << c.what;
    }
    FocusRing::uninstall();
}

// Tab into a list shows it has the focus: the ring inside its edge, and its
// current row marked though not selected. A click gives the list the focus
// without the ring (its selection shows where it is); a list in a pop-up
// window never gets it.
TEST(FocusRingTest, AListReachedByTabShowsTheRingAndItsCurrentRow)
{
    FocusRing::install();
    QWidget window;
    window.resize(320, 260);
    QPalette white = window.palette();
    white.setColor(QPalette::Window, Qt::white);
    window.setPalette(white);
    auto *button = new QPushButton(QStringLiteral("Before"), &window);
    button->setGeometry(10, 10, 80, 28);
    button->setFocusPolicy(Qt::StrongFocus);
    QStringListModel model(
        QStringList{QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
    auto *list = new TableViewExtended(&window);
    list->setModel(&model);
    list->setGeometry(0, 50, 320, 210);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const auto ringPixels = [&] {
        // Blue along the list's inner edge, below its rows.
        const QImage image = window.grab().toImage();
        int blue = 0;
        for (int y = 150; y < 250; ++y) {
            const QColor px = image.pixelColor(1, y);
            blue += px.blue() > px.red() + 40 ? 1 : 0;
        }
        return blue;
    };
    const auto currentRowMarked = [&](int row) {
        const QImage image = window.grab().toImage();
        const QRect r =
            list->visualRect(model.index(row, 0)).translated(list->viewport()->mapTo(&window, QPoint()));
        // The mark's lower edge (its upper one may lie under the ring).
        const QColor px = image.pixelColor(r.left() + 40, r.bottom() - 1);
        return px.blue() > px.red() + 40;
    };

    button->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(ringPixels(), 0);
    QTest::keyClick(&window, Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->hasFocus(); }, 2000));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return FocusRing::shown() && FocusRing::shown()->control() == list; }, 2000));
    EXPECT_GT(ringPixels(), 90) << "the ring runs down the list's side";
    ASSERT_TRUE(list->currentIndex().isValid());
    EXPECT_TRUE(list->selectedRows().isEmpty());
    EXPECT_TRUE(currentRowMarked(list->currentIndex().row()));
    // Ctrl+Down moves the current row without selecting it: the mark moves.
    QTest::keyClick(list, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(list->currentIndex().row(), 1);
    EXPECT_TRUE(list->selectedRows().isEmpty());
    EXPECT_TRUE(currentRowMarked(1));
    EXPECT_FALSE(currentRowMarked(0));

    // Away and back by a click: the focus, no ring; the clicked row is
    // selected, and shows so.
    button->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_FALSE(currentRowMarked(1)) << "no mark without the focus";
    const QRect third = list->visualRect(model.index(2, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, third.center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->hasFocus(); }, 2000));
    QApplication::processEvents();
    EXPECT_EQ(FocusRing::shown(), nullptr);
    EXPECT_EQ(ringPixels(), 0);

    // In a pop-up window a list marks its row its own way.
    QWidget popup(nullptr, Qt::Popup);
    auto *popupList = new TableViewExtended(&popup);
    popupList->setModel(&model);
    popupList->setGeometry(0, 0, 120, 90);
    popup.resize(120, 90);
    popup.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    popupList->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_TRUE(!FocusRing::shown() || FocusRing::shown()->control() != popupList);
    popup.close();
    FocusRing::uninstall();
}

// The focused control gets the ring, which follows it; a list the keyboard
// reached gets it inside its edge; controls that show focus their own way
// get none.
TEST(FocusRingTest, FollowsTheFocusedControlExceptOwnLooks)
{
    FocusRing::install();
    QWidget window;
    window.resize(300, 200);
    auto *first = new QPushButton(QStringLiteral("One"), &window);
    first->setGeometry(10, 10, 80, 28);
    auto *second = new QPushButton(QStringLiteral("Two"), &window);
    second->setGeometry(100, 10, 80, 28);
    auto *list = new QListWidget(&window);
    list->setGeometry(10, 60, 120, 100);
    auto *own = new QPushButton(QStringLiteral("Own"), &window);
    own->setGeometry(150, 60, 80, 28);
    FocusRing::setOwnFocusLook(own);
    for (QPushButton *b : {first, second, own})
        b->setFocusPolicy(Qt::StrongFocus);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    struct Case {
        const char *what;
        QWidget *focus;
        bool ring;
    };
    const Case cases[] = {
        {"a button", first, true}, {"the next one", second, true},    {"a list", list, true},
        {"own look", own, false},  {"back to a button", first, true},
    };
    for (const Case &c : cases) {
        c.focus->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        FocusRing *ring = FocusRing::shown();
        EXPECT_EQ(ring != nullptr, c.ring) << c.what;
        if (ring && c.ring) {
            EXPECT_EQ(ring->control(), c.focus) << c.what;
            const QRect at(c.focus->mapTo(ring->parentWidget(), QPoint(0, 0)), c.focus->size());
            EXPECT_TRUE(ring->geometry().contains(at)) << c.what;
        }
    }
    first->move(20, 30);
    ASSERT_NE(FocusRing::shown(), nullptr);
    EXPECT_TRUE(FocusRing::shown()->geometry().contains(first->geometry()));
    first->hide();
    QApplication::processEvents();
    EXPECT_TRUE(!FocusRing::shown() || FocusRing::shown()->control() != first) << "no ring for a hidden control";
    FocusRing::uninstall();
    EXPECT_EQ(FocusRing::shown(), nullptr);
}
