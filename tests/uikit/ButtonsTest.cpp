/*
 * Drives the pop-up button, the Add Task button and the tool bar button with synthetic mouse and
 * key input, and checks their titles, marks, geometry, menus and callbacks. The fixtures share a
 * base that owns a plain window, with the button under test as its child. Callbacks, window makers
 * and a delegate append to lists that the tests compare, so an unwanted report shows up as well as
 * a lost one. send and press feed events straight to a widget, while titles and marks read a menu
 * or list back. Many case tables run on one button in sequence, so a row can start from the state
 * the row before it left.
 */
#include "platform/Compositor.h"
#include "uikit/chrome/OpaqueColor.h"
#include "uikit/controls/PopUpMenuList.h"
#include "uikit/controls/PopUpMenuModel.h"
#include "uikit/controls/QMPopUpAddTask.h"
#include "uikit/controls/QMPopUpButton.h"
#include "uikit/controls/ToolBarButton.h"
#include "uikit/controls/ToolBarButtonDelegate.h"
#include "uikit/controls/ToolBarWindows.h"
#include "uikit/style/QMColor.h"

#include <QApplication>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace
{

// Delivers the event synchronously, so its effects can be checked on the next line without running
// an event loop. The point is in the widget's own coordinates; the global one is derived from it.
void send(QWidget *w, QEvent::Type type, const QPointF &at)
{
    // Qt reports the buttons held after the event, so a release carries none, while a move carries
    // the left button and therefore counts as a drag.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, w->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// A press at from, an optional drag through via, a release at to.
void press(QWidget *w, const QPointF &from, const QList<QPointF> &via, const QPointF &to)
{
    send(w, QEvent::MouseButtonPress, from);
    for (const QPointF &p : via)
        send(w, QEvent::MouseMove, p);
    // The pointer is brought to the release point first, as a real one would be. With an empty via
    // and equal ends, a plain click still sends this one move.
    send(w, QEvent::MouseMove, to);
    send(w, QEvent::MouseButtonRelease, to);
}

// Texts come in menu order, so comparing the result with a list checks the order as well as the
// content.
QStringList titles(const QMenu *menu)
{
    QStringList list;
    for (const QAction *a : menu->actions())
        list << a->text();
    return list;
}

QList<bool> marks(const QMenu *menu)
{
    QList<bool> list;
    for (const QAction *a : menu->actions())
        list << a->isChecked();
    return list;
}

// A pop-up button's list as its rows show it.
QStringList titles(const PopUpMenuList *list)
{
    QStringList out;
    for (const PopUpItem &item : list->model()->items())
        out << item.title;
    return out;
}

// Reads the marks through the model's role, as a view would. Headings and separators are rows too
// and give false, so positions here match those of the items.
QList<bool> marks(const PopUpMenuList *list)
{
    QList<bool> out;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        out << list->model()->index(row).data(PopUpMenuModel::CheckedRole).toBool();
    return out;
}

// Owns the top-level window the buttons are placed in. A button made with this window as its
// parent is destroyed by window.reset(), so the fixtures keep it as a plain pointer.
class Window : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->setGeometry(0, 0, 600, 400);
    }
    // Menus and lists are windows of their own, and a test that ends early on a failed ASSERT can
    // leave one open. They are hidden before the window goes, so that no popup holds the input of
    // the next test.
    void TearDown() override
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *menu = qobject_cast<QMenu *>(w))
                menu->hide();
            if (auto *list = qobject_cast<PopUpMenuList *>(w))
                list->hide();
        }
        window.reset();
    }
    std::unique_ptr<QWidget> window;
};

} // namespace

// --- QMPopUpButton -----------------------------------------------------------

class PopUpButtonTest : public Window
{
protected:
    void SetUp() override
    {
        Window::SetUp();
        button = new QMPopUpButton(window.get());
        button->setGeometry(40, 60, 120, 24);
        // The tests read reported both ways: a choice by the user must add its position, and a
        // change made by code must add nothing.
        button->setActionSelectedIndex([this](int i) { reported << i; });
        window->show();
    }
    QMPopUpButton *button = nullptr;
    QList<int> reported;
};

// setItems puts the selection back to position 0 and rebuilds the marks without calling the
// callback, since no user chose anything.
TEST_F(PopUpButtonTest, NewItemsSelectTheFirst)
{
    button->setItems({QStringLiteral("Manual"), QStringLiteral("Title"), QStringLiteral("Due Date")});
    EXPECT_EQ(button->title(), QStringLiteral("Manual"));
    EXPECT_EQ(button->selectIndex(), 0);
    EXPECT_EQ(titles(button->buttonMenu()), button->items());
    EXPECT_EQ(marks(button->buttonMenu()), (QList<bool>{true, false, false}));

    // Position 2 does not exist in the two-item list that follows. The selection goes back to 0;
    // it is not clamped to the last item, 1.
    button->setSelectIndex(2);
    button->setItems({QStringLiteral("A"), QStringLiteral("B")});
    EXPECT_EQ(button->selectIndex(), 0);
    EXPECT_EQ(button->title(), QStringLiteral("A"));
    EXPECT_EQ(marks(button->buttonMenu()), (QList<bool>{true, false}));
    EXPECT_TRUE(reported.isEmpty());

    // Titles are plain text.
    button->setItems({QStringLiteral("R&D"), QStringLiteral("Q&&A")});
    // In a Qt action's text an ampersand marks a shortcut letter and a doubled one shows as one.
    // The button must do neither: both ampersands of the title stay.
    button->setSelectIndex(1);
    EXPECT_EQ(button->title(), QStringLiteral("Q&&A"));
    EXPECT_EQ(button->buttonMenu()->model()->index(0).data().toString(), QStringLiteral("R&D"));

    // An empty list is valid input: it clears the title and the rows.
    button->setItems({});
    EXPECT_TRUE(button->title().isEmpty());
    EXPECT_EQ(button->buttonMenu()->model()->rowCount(), 0);
    button->showMenu(); // nothing to open
    EXPECT_FALSE(button->buttonMenu()->isVisible());
}

// setSelectIndex ignores a position outside the items: selection, title and mark keep their last
// valid values, and nothing is reported.
TEST_F(PopUpButtonTest, IndexOutsideTheItemsChangesNothing)
{
    // Before any items there is no menu: nothing changes.
    button->setSelectIndex(1);
    EXPECT_EQ(button->selectIndex(), 0);
    EXPECT_TRUE(button->title().isEmpty());

    button->setItems({QStringLiteral("Manual"), QStringLiteral("Title"), QStringLiteral("Due Date")});
    struct Case {
        int index;
        int selected;
        const char *title;
    };
    // The rows depend on their order. The second passes -1 and expects 1 because the first chose
    // 1; 99 likewise keeps the 2 chosen just before it.
    const Case cases[] = {
        {1, 1, "Title"},    {-1, 1, "Title"},    {3, 1, "Title"},
        {2, 2, "Due Date"}, {99, 2, "Due Date"}, {0, 0, "Manual"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        button->setSelectIndex(c.index);
        EXPECT_EQ(button->selectIndex(), c.selected);
        EXPECT_EQ(button->title(), QString::fromUtf8(c.title));
        QList<bool> expected{false, false, false};
        expected[c.selected] = true;
        EXPECT_EQ(marks(button->buttonMenu()), expected);
    }
    EXPECT_TRUE(reported.isEmpty());
}

// A choice in the list selects, moves the mark and reports, in contrast to setSelectIndex, which
// does not report.
TEST_F(PopUpButtonTest, ChoosingAnItemSelectsAndReportsIt)
{
    button->setItems({QStringLiteral("Manual"), QStringLiteral("Title"), QStringLiteral("Due Date")});
    button->buttonMenu()->choose(2);
    EXPECT_EQ(button->selectIndex(), 2);
    EXPECT_EQ(button->title(), QStringLiteral("Due Date"));
    EXPECT_EQ(marks(button->buttonMenu()), (QList<bool>{false, false, true}));
    // The item already selected reports again and keeps its mark.
    button->buttonMenu()->choose(2);
    EXPECT_EQ(reported, (QList<int>{2, 2}));
    EXPECT_EQ(marks(button->buttonMenu()), (QList<bool>{false, false, true}));

    // A position outside the items does nothing, nor one of a list replaced.
    button->selectMenuItem(-1);
    // The new list has positions 0 and 1, so 2, valid a moment ago, is now outside. Both ways in,
    // selectMenuItem and the list's choose, must ignore such a position, or a late choice would
    // hit a replaced list.
    button->setItems({QStringLiteral("A"), QStringLiteral("B")});
    button->selectMenuItem(2);
    button->buttonMenu()->choose(5);
    EXPECT_EQ(reported, (QList<int>{2, 2}));
    EXPECT_EQ(button->selectIndex(), 0);
}

// The arrows end flush with the right edge, 113 + 7 = 120, and lie evenly about the middle of the
// height: the upper one ends at 10 and the lower one starts at 14, around 12. The title gets 120 -
// 17 = 103, and sizeToFit adds the same 17 to the text's width.
TEST_F(PopUpButtonTest, ArrowsAndTitleGeometry)
{
    button->resize(120, 24);
    EXPECT_EQ(button->popupArrowImageUpRect(), QRectF(113, 6, 7, 4));
    EXPECT_EQ(button->popupArrowImageDownRect(), QRectF(113, 14, 7, 4));
    EXPECT_EQ(button->titleRect().width(), 103);
    button->setItems({QStringLiteral("Due Date")});
    button->sizeToFit();
    // The advance is fractional and is rounded up, so that the fitted button does not cut the last
    // letter.
    const int title =
        int(std::ceil(QFontMetricsF(button->titleFont()).horizontalAdvance(QStringLiteral("Due Date"))));
    EXPECT_EQ(button->width(), title + 17);
    EXPECT_EQ(button->pos(), QPoint(40, 60));
}

// The press itself opens the list, without waiting for a release. Hiding it again is no choice, so
// nothing is reported.
TEST_F(PopUpButtonTest, APressOpensTheMenuOverTheButton)
{
    button->setItems({QStringLiteral("Manual"), QStringLiteral("Title")});
    send(button, QEvent::MouseButtonPress, QPointF(10, 10));
    PopUpMenuList *menu = button->buttonMenu();
    ASSERT_TRUE(menu->isVisible());
    EXPECT_TRUE(menu->geometry().intersects(QRect(button->mapToGlobal(QPoint(0, 0)), button->size())));
    EXPECT_GE(menu->width(), button->width());
    menu->hide();
    EXPECT_TRUE(reported.isEmpty());
}

// The list opens with the chosen row's title exactly over the button's
// text; where that would leave the screen, or nothing is chosen, wholly
// below the button (above it when below is too short): never cutting the
// button's text with its edge.
TEST_F(PopUpButtonTest, TheListOpensWithTheChosenRowOverTheButtonsText)
{
    const QRect screen = button->screen()->availableGeometry();
    enum Where { Over, Below, Above };
    const struct {
        const char *name;
        int selected;
        int buttonY; // in the window, at the screen's top
        bool withSeparator;
        Where where;
    } cases[] = {
        {"the first item", 0, 60, false, Over},
        {"the last item", 3, 120, false, Over},
        {"an item after a separator", 4, 120, true, Over},
        {"nothing chosen", -1, 120, false, Below},
        {"a late item near the screen's top", 3, 4, false, Below},
        {"at the screen's bottom", 0, screen.height() - 30, false, Above},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // With the window at the top of the available area and as tall as it, buttonY runs down
        // the screen. At height - 30 a 24-pixel button leaves 6 pixels below it, too few for a
        // list, so it opens above. At 4 there is no room above for the three rows before the
        // chosen one, so it opens below.
        window->setGeometry(screen.left() + 10, screen.top(), 600, screen.height());
        button->move(40, c.buttonY);
        PopUpContent content;
        for (const char *t : {"No Priority", "High", "Medium", "Low"})
            content.items.push_back(PopUpItem::item(QString::fromLatin1(t)));
        // The separator goes in at position 1 and moves "Low" from 3 to 4, so this case selects 4
        // for the same item. The height of the separator then has to be counted when the row is
        // lined up.
        if (c.withSeparator)
            content.items.insert(content.items.begin() + 1, PopUpItem::separator());
        content.selected = c.selected;
        button->setContent(content);
        button->showMenu();
        PopUpMenuList *list = button->buttonMenu();
        ASSERT_TRUE(list->isVisible());
        const QRect buttonRect(button->mapToGlobal(QPoint(0, 0)), button->size());
        // titleRect is in the button's coordinates. It is rounded outwards to whole pixels and
        // moved to the screen's, so that it can be compared with the rows of the list, which is a
        // separate window.
        const QRect text = button->titleRect().toAlignedRect().translated(buttonRect.topLeft());
        const QRect frame = list->frameGeometry();
        EXPECT_TRUE(screen.contains(frame));
        switch (c.where) {
        case Over: {
            const QListView *view = list->view();
            const QRect row = view->visualRect(list->model()->index(c.selected));
            const QRect rowGlobal(view->viewport()->mapToGlobal(row.topLeft()), row.size());
            // Centred on the button's text, within a pixel of rounding.
            EXPECT_LE(std::abs(rowGlobal.center().y() - buttonRect.center().y()), 1);
            EXPECT_EQ(rowGlobal.left() + PopUpMenuList::titleX() - 1, text.left());
            // The rectangle is one pixel wide, so this tests the vertical span alone: the row must
            // cover the full height of the button's text.
            EXPECT_TRUE(rowGlobal.contains(QRect(rowGlobal.left(), text.top(), 1, text.height())));
            break;
        }
        case Below:
            // QRect::bottom() is the last pixel row inside, top + height - 1. One more is the
            // first row outside: a 24-pixel button at 60 has its bottom at 83, and the list starts
            // at 84, touching without overlap.
            EXPECT_EQ(frame.top(), buttonRect.bottom() + 1);
            break;
        case Above:
            EXPECT_EQ(frame.bottom(), buttonRect.top() - 1);
            break;
        }
        list->hide();
    }
}

// The list opens under the click's pointer, its chosen row there. The click's
// release, the leave the pointer grab reports with the pointer still inside,
// and moves where the pointer rests leave the keys' mark alone; a pointer
// that really leaves unmarks, and the keys start again from the ends; a
// press dragged onto a row chooses it.
TEST_F(PopUpButtonTest, TheListOpenedUnderTheClickIsWorkedByKeysAndDrags)
{
    // The separator takes position 3, which puts "Custom…" at 4. That is the row End must reach
    // and the position the callback must report.
    PopUpContent content;
    for (const char *t : {"Never", "Every Day", "Every Week"})
        content.items.push_back(PopUpItem::item(QString::fromLatin1(t)));
    content.items.push_back(PopUpItem::separator());
    content.items.push_back(PopUpItem::item(QStringLiteral("Custom…")));
    content.selected = 0;
    button->setContent(content);
    PopUpMenuList *list = button->buttonMenu();
    QListView *view = list->view();
    QWidget *viewport = view->viewport();
    const QPointF clickAt(button->titleRect().center());
    const QPoint clickGlobal = button->mapToGlobal(clickAt.toPoint());
    // Takes a screen point and maps it into the list, so the spot clicked on the button can be
    // reused for the list that opened over it. The buttons argument tells a drag from a hover.
    const auto sendTo = [&](QEvent::Type type, const QPoint &global, Qt::MouseButtons buttons) {
        QMouseEvent event(type, viewport->mapFromGlobal(QPointF(global)), QPointF(global), Qt::LeftButton,
                          buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };
    // The event itself says nothing of where the pointer went. The list tells a real leave from
    // one caused by the grab by the cursor's position, so a test sets QCursor first to get the one
    // it wants.
    const auto leave = [&] {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(viewport, &event);
    };
    // Opens the list with row 0 under the pointer and lets go of the button. Setting the selection
    // back to 0 reports nothing, so reported keeps just the real choices. An ASSERT that fails in
    // here leaves the lambda, not the test.
    const auto clickOpen = [&] {
        button->setSelectIndex(0);
        // The real cursor is moved too, because the synthetic press does not move it and the list
        // looks at where it is.
        QCursor::setPos(clickGlobal);
        send(button, QEvent::MouseButtonPress, clickAt);
        ASSERT_TRUE(list->isVisible());
        ASSERT_EQ(view->indexAt(viewport->mapFromGlobal(clickGlobal)).row(), 0)
            << "the chosen row under the pointer";
        sendTo(QEvent::MouseButtonRelease, clickGlobal, Qt::NoButton);
        ASSERT_TRUE(list->isVisible()) << "the click's release leaves the list open";
    };

    clickOpen();
    leave();
    EXPECT_EQ(view->currentIndex().row(), 0);
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_EQ(view->currentIndex().row(), 4);
    // Row 0 lies under this point, but the pointer has not moved since the click. If the move
    // counted as a hover, the mark would jump from 4 back to 0 and Return would choose the wrong
    // item.
    sendTo(QEvent::MouseMove, clickGlobal, Qt::NoButton);
    EXPECT_EQ(view->currentIndex().row(), 4);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(reported, QList<int>{4});

    // Gone out of the list: nothing marked; Up starts at the last item,
    // Down at the first, Home and End go to the ends.
    const struct {
        Qt::Key key;
        int marked;
    } fromNothing[] = {{Qt::Key_Up, 4}, {Qt::Key_Down, 0}, {Qt::Key_Home, 0}, {Qt::Key_End, 4}};
    for (const auto &c : fromNothing) {
        SCOPED_TRACE(c.key);
        clickOpen();
        // The cursor is placed 40 pixels beyond the list's corner, so this leave is a real one and
        // must take the mark away, unlike the first leave above.
        QCursor::setPos(list->frameGeometry().bottomRight() + QPoint(40, 40));
        leave();
        EXPECT_FALSE(view->currentIndex().isValid());
        QTest::keyClick(list, c.key);
        EXPECT_EQ(view->currentIndex().row(), c.marked);
        list->hide();
    }

    // A press on the button dragged onto a row and released there chooses it.
    button->setSelectIndex(0);
    // Here the button is still held when the pointer reaches the row, so no release reaches the
    // list where it opened. The drag marks row 2 and the release there chooses it.
    QCursor::setPos(clickGlobal);
    send(button, QEvent::MouseButtonPress, clickAt);
    ASSERT_TRUE(list->isVisible());
    const QRect week = view->visualRect(list->model()->index(2));
    const QPoint onWeek = viewport->mapToGlobal(week.center());
    sendTo(QEvent::MouseMove, onWeek, Qt::LeftButton);
    EXPECT_EQ(view->currentIndex().row(), 2);
    sendTo(QEvent::MouseButtonRelease, onWeek, Qt::NoButton);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(reported, (QList<int>{4, 2}));
}

// The list is opaque either way; without a compositing manager (no shadow
// around it) a one-pixel border in the divider colour sets it apart.
TEST_F(PopUpButtonTest, WithoutACompositorTheListHasABorder)
{
    button->setItems({QStringLiteral("Manual"), QStringLiteral("Title")});
    for (bool compositor : {false, true}) {
        SCOPED_TRACE(compositor ? "composited" : "no compositor");
        // The stub replaces what the desktop would answer, so both looks are tested wherever the
        // test runs. It holds until it is set again.
        Compositor::setStubbed(compositor);
        send(button, QEvent::MouseButtonPress, QPointF(10, 10));
        PopUpMenuList *menu = button->buttonMenu();
        ASSERT_TRUE(menu->isVisible());
        const QImage image = menu->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        int seeThroughOrBlack = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb px = image.pixel(x, y);
                // A pixel counts if it is partly transparent or pure black; the channels joined
                // with OR give 0 only when all three are 0. Text in the list must therefore not be
                // drawn in pure black either.
                seeThroughOrBlack += qAlpha(px) < 255 || (qRed(px) | qGreen(px) | qBlue(px)) == 0 ? 1 : 0;
            }
        EXPECT_EQ(seeThroughOrBlack, 0);
        // The border has to be opaque too, so the divider colour is expected as it looks laid over
        // white. With a compositor there is no border and the edge is the plain white of the list.
        const QRgb edge = compositor ? qRgb(255, 255, 255) : blendedOver(QMColor::divider(), Qt::white).rgb();
        // The middle of each side is sampled, away from the corners. The limit of 3 below is the
        // sum over three channels, one step for each.
        for (const QPoint &at :
             {QPoint(0, image.height() / 2), QPoint(image.width() / 2, 0),
              QPoint(image.width() - 1, image.height() / 2), QPoint(image.width() / 2, image.height() - 1)}) {
            // Within one step of rounding.
            const QRgb px = image.pixel(at);
            EXPECT_LE(std::abs(qRed(px) - qRed(edge)) + std::abs(qGreen(px) - qGreen(edge)) +
                          std::abs(qBlue(px) - qBlue(edge)),
                      3)
                << at.x() << "," << at.y();
        }
        menu->hide();
    }
    // Drops the stub, so that tests run later see the real state again.
    Compositor::setStubbed(std::nullopt);
}

// Positions count headings and separators, so "Errands", the second item, is 4 in the selection,
// the marks and the report alike.
TEST_F(PopUpButtonTest, HeadingsSeparatorsAndCirclesKeepTheirPositions)
{
    PopUpContent content;
    content.items = {PopUpItem::heading(QStringLiteral("iCloud")),
                     PopUpItem::item(QStringLiteral("Home"), Qt::red), PopUpItem::separator(),
                     PopUpItem::heading(QStringLiteral("Local")),
                     PopUpItem::item(QStringLiteral("Errands"), Qt::green)};
    content.selected = -1;
    button->setContent(content);
    const PopUpMenuModel *model = button->buttonMenu()->model();
    ASSERT_EQ(model->rowCount(), 5);
    EXPECT_EQ(model->index(2).data(PopUpMenuModel::KindRole).toInt(), int(PopUpItem::Kind::Separator));
    EXPECT_FALSE(model->flags(model->index(0)).testFlag(Qt::ItemIsEnabled));
    EXPECT_FALSE(model->flags(model->index(3)).testFlag(Qt::ItemIsEnabled));
    EXPECT_TRUE(model->flags(model->index(1)).testFlag(Qt::ItemIsEnabled));
    EXPECT_EQ(model->index(1).data(PopUpMenuModel::CircleRole).value<QColor>(), QColor(Qt::red));
    // Nothing selected: no title, no mark.
    EXPECT_EQ(button->selectIndex(), -1);
    EXPECT_TRUE(button->title().isEmpty());
    EXPECT_EQ(marks(button->buttonMenu()), (QList<bool>{false, false, false, false, false}));
    // A heading or a separator cannot be chosen; an item reports its own position.
    button->buttonMenu()->choose(0);
    button->buttonMenu()->choose(2);
    button->buttonMenu()->choose(4);
    EXPECT_EQ(reported, QList<int>{4});
    EXPECT_EQ(button->title(), QStringLiteral("Errands"));

    // The same entries keep the menu; a new selection, state and tip apply.
    content.selected = 1;
    content.enabled = false;
    content.showArrow = false;
    content.toolTip = QStringLiteral("Why");
    PopUpMenuList *menu = button->buttonMenu();
    // The items are the same as before, so the list must stay the same object and take over just
    // the changed selection and state.
    button->setContent(content);
    EXPECT_EQ(button->buttonMenu(), menu);
    EXPECT_EQ(button->selectIndex(), 1);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(button->showArrow());
    EXPECT_EQ(button->toolTip(), QStringLiteral("Why"));
    // A "None" placeholder shows without a check mark.
    PopUpItem none = PopUpItem::item(QStringLiteral("None"));
    none.checkable = false;
    // The item is selected, as its title on the button shows, yet its mark is false: checkable
    // suppresses the check mark, not the selection.
    button->setContent({{none}, 0, false, false, QString()});
    EXPECT_EQ(button->title(), QStringLiteral("None"));
    EXPECT_EQ(marks(button->buttonMenu()), QList<bool>{false});
}

// The list a pop-up button opens, as the user works it: keys, the pointer,
// and a list far longer than the screen.
TEST_F(PopUpButtonTest, TheListIsWorkedLikeAMenu)
{
    PopUpContent content;
    content.items = {PopUpItem::item(QStringLiteral("Home")), PopUpItem::heading(QStringLiteral("Shared")),
                     PopUpItem::item(QStringLiteral("Work")), PopUpItem::item(QStringLiteral("Other"))};
    content.selected = 0;
    button->setContent(content);
    PopUpMenuList *list = button->buttonMenu();
    QListView *view = list->view();

    // Down skips the heading; Return chooses and closes.
    button->showMenu();
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(view->currentIndex().row(), 0);
    // The heading "Shared" sits at position 1, so one Down leads from 0 straight to 2.
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(view->currentIndex().row(), 2);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(reported, QList<int>{2});
    EXPECT_EQ(button->title(), QStringLiteral("Work"));

    // Escape closes without a choice; the list opens on the selected item.
    button->showMenu();
    EXPECT_EQ(view->currentIndex().row(), 2);
    // The mark moves on to row 3 before Escape, which shows that moving it is not yet a choice:
    // reported still ends with the 2 of the first round.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(reported, QList<int>{2});

    // The release of the press that opened the list chooses nothing; a
    // click on an item chooses it, one on the heading nothing.
    button->showMenu();
    // Row positions are read while the list is open, since they depend on its layout and
    // scrolling.
    const QPoint other = view->visualRect(list->model()->index(3)).center();
    // No drag onto the row came before this release, so it is taken as the end of the opening
    // press. After a move with the button held, as in the test of drags, a release on a row does
    // choose.
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, other);
    EXPECT_TRUE(list->isVisible());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(list->model()->index(1)).center());
    EXPECT_TRUE(list->isVisible());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, other);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(reported, (QList<int>{2, 3}));
}

// With 10001 rows the list cannot show itself whole. It must stay on the screen, scroll the
// selected row into view and keep the keys working from there.
TEST_F(PopUpButtonTest, ALongListFitsTheScreenAndOpensOnTheSelectedItem)
{
    QStringList names;
    // Numbers are padded with zeros to five digits, so row 9001 reads "Contact 09001", the title
    // expected at the end.
    for (int i = 0; i < 10001; ++i)
        names << QStringLiteral("Contact %1").arg(i, 5, 10, QLatin1Char('0'));
    button->setItems(names);
    button->setSelectIndex(9000);
    button->showMenu();
    PopUpMenuList *list = button->buttonMenu();
    ASSERT_TRUE(list->isVisible());
    const QRect screen = list->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(list->frameGeometry())) << "on the screen";
    const QModelIndex selected = list->model()->index(9000);
    EXPECT_EQ(list->view()->currentIndex(), selected);
    EXPECT_TRUE(list->view()->viewport()->rect().contains(list->view()->visualRect(selected)));
    // One step from 9000 must give 9001, which proves that the keys start at the selected row and
    // not at the top of the list.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(reported, QList<int>{9001});
    EXPECT_EQ(button->title(), QStringLiteral("Contact 09001"));
}

// Items are drawn as items: in their colour, with the kit's check mark
// beside the selected one, the marked row on the highlight; headings grey.
TEST_F(PopUpButtonTest, ItemsLookChoosableAndTheSelectedOneIsMarked)
{
    PopUpContent content;
    content.items = {PopUpItem::heading(QStringLiteral("Shared")), PopUpItem::item(QStringLiteral("Work")),
                     PopUpItem::item(QStringLiteral("Home"))};
    content.selected = 1;
    button->setItemTextColor(QColor(0, 0, 0));
    button->setContent(content);
    button->showMenu();
    PopUpMenuList *list = button->buttonMenu();
    QListView *view = list->view();
    // Clears the current row as well as the selection, so that no highlight lies behind the pixels
    // measured below. The check mark comes from the model and stays.
    view->selectionModel()->clear(); // no row under the pointer
    const QImage shot = view->viewport()->grab().toImage();
    // Gives the lowest grey value, 0 for black to 255 for white, in a row between two columns, the
    // second excluded. A single dark pixel is enough to show that something is drawn there. The
    // columns below 24 hold the check mark, those from 26 on the title.
    const auto darkest = [&](int row, int from, int to) {
        const QRect r = view->visualRect(list->model()->index(row));
        int dark = 255;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = from; x < to; ++x)
                dark = std::min(dark, qGray(shot.pixel(x, y)));
        return dark;
    };
    EXPECT_LT(darkest(1, 0, 24), 100) << "the check mark of the selected item";
    EXPECT_GT(darkest(2, 0, 24), 200) << "no mark on another item";
    EXPECT_LT(darkest(2, 26, shot.width()), 100) << "an item in its own colour";
    EXPECT_GT(darkest(0, 26, shot.width()), 100) << "a heading in grey";

    // The row under the pointer is on the highlight colour.
    QTest::mouseMove(view->viewport(), view->visualRect(list->model()->index(2)).center());
    const QImage hovered = view->viewport()->grab().toImage();
    const QRect home = view->visualRect(list->model()->index(2));
    // Two pixels in from the row's corner lies clear of the text, so the plain background is
    // compared.
    EXPECT_EQ(QColor(hovered.pixel(home.left() + 2, home.top() + 2)),
              view->palette().color(QPalette::Active, QPalette::Highlight));
    list->hide();
}

// --- QMPopUpAddTask ----------------------------------------------------------

class AddTaskTest : public Window
{
protected:
    void SetUp() override
    {
        Window::SetUp();
        button = new QMPopUpAddTask(window.get());
        button->move(30, 40);
        // The width is left as the button made it, because it follows the title; only the height
        // is set.
        button->resize(button->width(), 26);
        button->setActionSelectedIndex([this](int i) { reported << i; });
        window->show();
    }
    QMPopUpAddTask *button = nullptr;
    QList<int> reported;
};

// The width is the title plus a fixed part, rounded up. The arrow section takes 28 of the 65, so
// without it 65 - 28 = 37 remain. Setting a title fits the button again without a call to
// sizeToFit, and eighty wide letters run into the limit of 250.
TEST_F(AddTaskTest, FitsItsTitle)
{
    EXPECT_EQ(button->title(), QStringLiteral("Add Task"));
    const auto titleWidth = [&](const QString &t) {
        return QFontMetricsF(button->font()).horizontalAdvance(t);
    };
    EXPECT_EQ(button->width(), int(std::ceil(65 + titleWidth(button->title()))));
    EXPECT_EQ(button->popupCellRect().x(), button->width() - 28);
    button->setTitle(QString(80, QLatin1Char('W')));
    EXPECT_EQ(button->width(), 250);
    button->setDrawingPopupSection(false);
    button->setTitle(QStringLiteral("Add"));
    EXPECT_EQ(button->width(), int(std::ceil(37 + titleWidth(QStringLiteral("Add")))));
}

// The place of the release decides, not the path to it: leaving the button and coming back still
// counts. The section's edge itself belongs to the main part, and one pixel further right opens
// the menu.
TEST_F(AddTaskTest, ReleasesReportByWhereTheyEnd)
{
    const qreal edge = button->popupCellRect().x();
    const qreal h = button->height();
    struct Case {
        const char *what;
        QList<QPointF> via;
        QPointF release;
        QList<int> reported;
        bool menu;
    };
    const Case cases[] = {
        {"main part", {}, {10, 10}, {0}, false},
        {"on the section's edge", {}, {edge, 10}, {0}, false},
        {"over the arrow section", {}, {edge + 1, 10}, {}, true},
        {"dragged out, released outside", {{10, h + 20}}, {10, h + 20}, {}, false},
        {"dragged out and back in", {{-30, 10}, {button->width() + 5.0, 10}}, {10, 10}, {0}, false},
        {"back in over the arrow", {{10, -15}}, {edge + 5, 5}, {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reported.clear();
        // The press starts on the main part in each case, so the cases over the arrow also show
        // that the section works when just the release is there.
        press(button, {10, 10}, c.via, c.release);
        EXPECT_FALSE(button->isHighlighted());
        EXPECT_EQ(reported, c.reported);
        EXPECT_EQ(button->buttonMenu()->isVisible(), c.menu);
        // Closed after each case, or the next one would find the menu open and misread it as its
        // own.
        button->buttonMenu()->hide();
    }
}

TEST_F(AddTaskTest, MenuReportsOneAndOpensBelowTheButton)
{
    button->showMenu();
    QMenu *menu = button->buttonMenu();
    ASSERT_TRUE(menu->isVisible());
    // The menu starts at the button's left edge, three pixels below it: at height 26 that is y 29
    // in the button.
    EXPECT_EQ(menu->pos(), button->mapToGlobal(QPoint(0, button->height() + 3)));
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Add current Task"));
    // The menu's item reports 1, where the main part reports 0, so one callback can tell them
    // apart.
    menu->actions().first()->trigger();
    menu->hide();
    EXPECT_EQ(reported, QList<int>{1});
}

TEST_F(AddTaskTest, WithoutSectionOrWhileInactiveEveryClickIsTheMainPart)
{
    button->setActive(false);
    button->setDrawingPopupSection(false);
    // The release falls where the arrow section would be, in the last 28 pixels, and must still
    // report 0.
    press(button, {5, 5}, {}, {button->width() - 1.0, 5});
    EXPECT_EQ(reported, QList<int>{0});
    EXPECT_FALSE(button->buttonMenu()->isVisible());
}

// --- ToolBarButton -----------------------------------------------------------

namespace
{

// Keeps the types handed over, in order, so a test can tell a command that went to the delegate
// from one that opened a window.
class RecordingToolBarDelegate : public ToolBarButtonDelegate
{
public:
    void buttonAdd(ToolBarButton *, qint64 type) override { types << type; }
    QList<qint64> types;
};

} // namespace

// Replaces the real windows with plain widgets through ToolBarWindows, which is shared state:
// SetUp fills it and TearDown has to clear it.
class ToolBarButtonTest : public Window
{
protected:
    void SetUp() override
    {
        Window::SetUp();
        for (ToolBarCommand c :
             {ToolBarCommand::NewTask, ToolBarCommand::NewProject, ToolBarCommand::NewContact,
              ToolBarCommand::NewCompany, ToolBarCommand::NewNote, ToolBarCommand::ImportContact,
              ToolBarCommand::Calendars}) {
            // The maker notes its command in made and names the widget with a common prefix, by
            // which TearDown finds windows left over. It captures this, so it must not outlive the
            // fixture.
            ToolBarWindows::setMaker(c, [this, c] {
                auto *w = new QWidget;
                w->setObjectName(QStringLiteral("window%1").arg(int(c)));
                made << c;
                return w;
            });
        }
        // The window on which the calendars open as a sheet.
        ToolBarWindows::setMainWindow([this] { return window.get(); });
        button = new ToolBarButton(window.get());
        button->setGeometry(200, 100, 10, 26);
        window->show();
    }
    void TearDown() override
    {
        // The button goes first, while the window and the makers still exist. A test that has
        // deleted it sets the pointer to null, which makes this delete do nothing.
        delete button;
        ToolBarWindows::clear();
        // Windows the button let go of go once closed.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            // The fixture's own window has no such name, so it is passed over here and left to the
            // base TearDown.
            if (w->objectName().startsWith(QLatin1String("window")))
                delete w;
        }
        Window::TearDown();
    }
    // The width depends on the title and the section, so the button is fitted here before a test
    // reads the section's edge or clicks.
    void setType(qint64 type)
    {
        button->setActionType(type);
        button->sizeToFit();
    }
    // A release on the main part.
    void clickMain() { press(button, {5, 5}, {}, {5, 5}); }

    ToolBarButton *button = nullptr;
    // Handed to the button by address, so it must outlive the button; TearDown deletes the button
    // before the fixture's members go.
    RecordingToolBarDelegate delegate;
    QList<ToolBarCommand> made;
};

// The menu offers the four "New" commands without the button's own: type 2 leaves out "New
// Project". Types 5 to 8 are not among the four, so their menus list them all.
TEST_F(ToolBarButtonTest, TypesSetTitleSectionAndMenu)
{
    EXPECT_EQ(button->title(), QStringLiteral("Button"));
    const QStringList four{QStringLiteral("New Task"), QStringLiteral("New Project"),
                           QStringLiteral("New Contact"), QStringLiteral("New Company")};
    struct Case {
        qint64 type;
        const char *title;
        bool section;
        QStringList menu;
    };
    // The order matters at the end: 9 and -1 are unknown types and must keep the title and section
    // that type 8 set just before.
    const Case cases[] = {
        {0, "New Task", true, {four[1], four[2], four[3]}},
        {1, "New Task", true, {four[1], four[2], four[3]}},
        {2, "New Project", true, {four[0], four[2], four[3]}},
        {3, "New Contact", true, {four[0], four[1], four[3]}},
        {4, "New Company", true, {four[0], four[1], four[2]}},
        {5, "New Note", true, four},
        {6, "Import contacts", false, four},
        {7, "New Category", false, four},
        {8, "Calendars", false, four},
        // Outside 0..8: title and section stay as they were.
        {9, "Calendars", false, four},
        {-1, "Calendars", false, four},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        setType(c.type);
        EXPECT_EQ(button->title(), QString::fromUtf8(c.title));
        EXPECT_EQ(button->drawingPopupSection(), c.section);
        EXPECT_EQ(titles(button->buttonMenu()), c.menu);
    }
}

// The fixed part is 65 with image and section, but 20 for the calendars: their image is empty, and
// the section starts at the button's right edge, so it takes no room.
TEST_F(ToolBarButtonTest, WidthsAndTheCalendarsLook)
{
    const auto titleWidth = [&] { return QFontMetricsF(button->font()).horizontalAdvance(button->title()); };
    setType(1);
    EXPECT_EQ(button->width(), int(std::ceil(65 + titleWidth())));
    setType(8);
    EXPECT_EQ(button->width(), int(std::ceil(20 + titleWidth())));
    EXPECT_EQ(button->imageRect().size(), QSizeF(0, 0));
    EXPECT_EQ(button->titleRect().x(), 9);
    EXPECT_EQ(button->popupCellRect().x(), button->width());
    setType(2);
    button->setTitle(QString(60, QLatin1Char('W')));
    button->sizeToFit();
    EXPECT_EQ(button->width(), 250);
}

// A delegate, if set, gets the type in place of a window being opened. Type 7 has no window of its
// own, so without a delegate nothing happens, and 12 is unknown and does nothing even with one.
TEST_F(ToolBarButtonTest, OwnCommandGoesToTheDelegateOrOpensItsWindow)
{
    struct Case {
        qint64 type;
        bool withDelegate;
        QList<qint64> delegated;
        QList<ToolBarCommand> opened;
    };
    const Case cases[] = {
        {0, true, {0}, {}},
        {1, true, {1}, {}},
        {0, false, {}, {ToolBarCommand::NewTask}},
        {1, false, {}, {ToolBarCommand::NewTask}},
        {2, true, {2}, {}},
        {3, false, {}, {ToolBarCommand::NewContact}},
        {4, false, {}, {ToolBarCommand::NewCompany}},
        {5, false, {}, {ToolBarCommand::NewNote}},
        {6, true, {6}, {}},
        {6, false, {}, {ToolBarCommand::ImportContact}},
        {7, true, {7}, {}},
        {7, false, {}, {}},
        {8, false, {}, {ToolBarCommand::Calendars}},
        {12, true, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        delegate.types.clear();
        made.clear();
        setType(c.type);
        button->setDelegate(c.withDelegate ? &delegate : nullptr);
        clickMain();
        EXPECT_EQ(delegate.types, c.delegated);
        EXPECT_EQ(made, c.opened);
        // A window still visible would be reused and not made again. Types 0 and 1 both open
        // NewTask one after the other, so the second case would find made empty.
        for (ToolBarCommand opened : c.opened)
            button->keptWindow(opened)->hide();
    }
}

TEST_F(ToolBarButtonTest, MenuItemsOpenTheirWindowsEvenWithADelegate)
{
    setType(2);
    button->setDelegate(&delegate);
    // Looked up by object name, since the item's place in the menu changes with the button's type.
    QAction *newTask = button->buttonMenu()->findChild<QAction *>(QStringLiteral("menuItem1"));
    ASSERT_TRUE(newTask);
    EXPECT_EQ(newTask->text(), QStringLiteral("New Task"));
    newTask->trigger();
    EXPECT_EQ(made, QList<ToolBarCommand>{ToolBarCommand::NewTask});
    // The delegate is set, yet hears nothing: it stands in for the button's own command, not for
    // the menu's items.
    EXPECT_TRUE(delegate.types.isEmpty());
    QWidget *task = button->keptWindow(ToolBarCommand::NewTask);
    ASSERT_TRUE(task);
    EXPECT_TRUE(task->isVisible());
}

TEST_F(ToolBarButtonTest, AVisibleWindowIsReusedAClosedOneReplaced)
{
    setType(1);
    clickMain();
    // A QPointer becomes null when the window is deleted, which is how the end of the test sees
    // that the closed one is gone.
    QPointer<QWidget> first = button->keptWindow(ToolBarCommand::NewTask);
    ASSERT_TRUE(first);
    clickMain();
    EXPECT_EQ(made.size(), 1);
    EXPECT_EQ(button->keptWindow(ToolBarCommand::NewTask), first);

    // Closing makes the window invisible, so the next click makes a new one instead of showing
    // this one again.
    first->close();
    clickMain();
    EXPECT_EQ(made.size(), 2);
    QWidget *second = button->keptWindow(ToolBarCommand::NewTask);
    EXPECT_NE(second, first.data());
    EXPECT_TRUE(second->isVisible());
    // Qt deletes such a window later, from the event loop. No loop runs here, so the pending
    // deletions are delivered by hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
}

// Unlike the other windows, the chooser is made a child of the main window and blocks that window
// alone while it is open.
TEST_F(ToolBarButtonTest, CalendarsOpenAsASheetOnTheMainWindow)
{
    setType(8);
    clickMain();
    QWidget *chooser = button->keptWindow(ToolBarCommand::Calendars);
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->parentWidget(), window.get());
    EXPECT_EQ(chooser->windowType(), Qt::Sheet);
    EXPECT_EQ(chooser->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(chooser->isVisible());
    chooser->hide();
}

TEST_F(ToolBarButtonTest, ACommandWithoutAMakerOpensNothing)
{
    // An empty maker takes back the one SetUp installed. The click must then open nothing and
    // leave no kept window.
    ToolBarWindows::setMaker(ToolBarCommand::NewNote, nullptr);
    setType(5);
    clickMain();
    EXPECT_TRUE(made.isEmpty());
    EXPECT_FALSE(button->keptWindow(ToolBarCommand::NewNote));
}

TEST_F(ToolBarButtonTest, ReleaseRightOfTheSectionEdgeOpensTheMenu)
{
    setType(1);
    const qreal edge = button->popupCellRect().x();
    // A release exactly on the edge still belongs to the main part, as on the Add Task button.
    press(button, {edge, 10}, {}, {edge, 10});
    EXPECT_EQ(made, QList<ToolBarCommand>{ToolBarCommand::NewTask});
    EXPECT_FALSE(button->buttonMenu()->isVisible());
    button->keptWindow(ToolBarCommand::NewTask)->hide();

    made.clear();
    // The drag leaves the 26-pixel button at y 60 and comes back over the section, where the
    // release opens the menu and not the window.
    press(button, {5, 5}, {{5, 60}}, {edge + 1, 10});
    EXPECT_TRUE(made.isEmpty());
    EXPECT_TRUE(button->buttonMenu()->isVisible());
    button->buttonMenu()->hide();

    // Released outside: nothing.
    press(button, {5, 5}, {}, {5, 60});
    EXPECT_TRUE(made.isEmpty());
    EXPECT_FALSE(button->buttonMenu()->isVisible());
}

// Blocking the command stops the main part alone; the section and the menu's items keep working.
TEST_F(ToolBarButtonTest, ABlockedCommandStillOpensTheMenu)
{
    setType(1);
    button->setCommandEnabled(false);
    clickMain();
    EXPECT_TRUE(made.isEmpty());
    const qreal edge = button->popupCellRect().x();
    press(button, {edge + 5, 5}, {}, {edge + 5, 5});
    EXPECT_TRUE(button->buttonMenu()->isVisible());
    // A menu item is no own command: it still opens its window.
    button->buttonMenu()->actions().at(0)->trigger();
    button->buttonMenu()->hide();
    EXPECT_EQ(made, QList<ToolBarCommand>{ToolBarCommand::NewProject});
}

// The menu hangs from the left edge of the arrow section, three pixels below the button, not from
// the button's own left edge as on the Add Task button.
TEST_F(ToolBarButtonTest, MenuOpensUnderTheSectionWhereverTheButtonSits)
{
    setType(1);
    for (const QPoint at : {QPoint(0, 0), QPoint(200, 100), QPoint(350, 300)}) {
        SCOPED_TRACE(at.x());
        button->move(at);
        button->showMenu();
        QMenu *menu = button->buttonMenu();
        ASSERT_TRUE(menu->isVisible());
        const QPoint expected =
            button->mapToGlobal(QPoint(int(button->popupCellRect().x()), button->height() + 3));
        EXPECT_EQ(menu->pos(), expected);
        menu->hide();
    }
}

// Deleting the button must not take an open window with it, because the user may still be typing
// there. The window is deleted once it is closed.
TEST_F(ToolBarButtonTest, AnOpenWindowOutlivesTheButtonUntilClosed)
{
    setType(3);
    clickMain();
    QPointer<QWidget> contact = button->keptWindow(ToolBarCommand::NewContact);
    ASSERT_TRUE(contact);
    delete button;
    // Set to null so that TearDown does not delete the button a second time.
    button = nullptr;
    // Delivers deletions that may be pending, so the check below would also catch a button that
    // had merely scheduled its window for deletion.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(contact);
    EXPECT_TRUE(contact->isVisible());
    contact->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(contact);
}

// The callback replaces the items while the list is still handling the key that chose one. The
// list must survive this, close, and take the new rows.
TEST_F(PopUpButtonTest, NewItemsFromTheCallbackOfAChoice)
{
    button->setItems({QStringLiteral("Manual"), QStringLiteral("Title")});
    // Replaces the callback from SetUp, so it has to fill reported itself.
    button->setActionSelectedIndex([this](int i) {
        reported << i;
        button->setItems({QStringLiteral("Manual"), QStringLiteral("Title"), QStringLiteral("Priority")});
    });
    button->showMenu();
    PopUpMenuList *list = button->buttonMenu();
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(reported, QList<int>{1});
    EXPECT_EQ(button->items().size(), 3);
    // The choice was 1, as reported shows, but the new items put the selection back to 0
    // afterwards, so the callback's change has the last word.
    EXPECT_EQ(button->selectIndex(), 0);
    EXPECT_FALSE(list->isVisible());
    // The list is the same object as before the choice; had it been replaced, the pointer used
    // here would dangle.
    EXPECT_EQ(button->buttonMenu(), list);
    EXPECT_EQ(list->model()->rowCount(), 3);
    EXPECT_EQ(list->model()->checked(), 0);
}
