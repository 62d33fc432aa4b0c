// Gallery scenes of the kit's menu buttons: the text pop-up button, the
// add-task split button and the toolbar add button in their states, with
// their menus.

#include "GalleryPage.h"
#include "GalleryScenes.h"

#include "uikit/controls/PopUpMenuList.h"
#include "uikit/controls/QMPopUpAddTask.h"
#include "uikit/controls/QMPopUpButton.h"
#include "uikit/controls/ToolBarButton.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

namespace
{

// A press held over a point of the button, so the scene shows the pressed
// look of that part.
void holdPressed(QWidget *button, const QPointF &at)
{
    // sendEvent() delivers at once and does not take ownership, so the event can live on the
    // stack. No release follows, which leaves the button held down until its picture is taken or
    // the page is shown.
    QMouseEvent press(QEvent::MouseButtonPress, at, button->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(button, &press);
}

// A picture of a menu as it opens (menus are windows of their own).
QLabel *menuPicture(QMenu *menu)
{
    // A menu that has not been shown may not have its final size yet, so it is sized before grab()
    // renders it without opening it.
    menu->adjustSize();
    auto *label = new QLabel;
    label->setPixmap(menu->grab());
    return label;
}

// The same for a pop-up button's list, as it opens over the button.
QLabel *menuPicture(QMPopUpButton *button)
{
    // The list is fetched and grabbed after showMenu(), while it is open, then hidden so that no
    // stray pop-up stays over the gallery.
    button->showMenu();
    PopUpMenuList *list = button->buttonMenu();
    auto *label = new QLabel;
    label->setPixmap(list->grab());
    list->hide();
    return label;
}

// Freezes the size the widget has now, so that the page's layout cannot stretch it. Callers must
// therefore have sized it first, by resize() or sizeToFit().
QWidget *fixed(QWidget *w)
{
    w->setFixedSize(w->size());
    return w;
}

QWidget *buildPopUpButtons()
{
    auto *page = new GalleryPage(QStringLiteral("Pop-up button and add-task button"));
    auto *sort = new QMPopUpButton;
    sort->setItems({QStringLiteral("Manual"), QStringLiteral("Title"), QStringLiteral("Due Date")});
    // The width of 10 is just a starting value for sizeToFit(); the height is the one wanted.
    sort->resize(10, 24);
    sort->sizeToFit();
    auto *chosen = new QMPopUpButton;
    chosen->setItems({QStringLiteral("Manual"), QStringLiteral("Title"), QStringLiteral("Due Date")});
    chosen->setSelectIndex(2);
    chosen->resize(10, 24);
    chosen->sizeToFit();
    auto *narrow = new QMPopUpButton;
    narrow->setItems({QStringLiteral("A title far too long for its place")});
    // No sizeToFit() here: the button stays 110 wide however long its title is, to show a title
    // that does not fit.
    narrow->resize(110, 24);
    page->addRow(QStringLiteral("Pop-up button"), {fixed(sort), fixed(chosen), fixed(narrow)});
    page->addRow(QStringLiteral("Its menu"), {menuPicture(chosen)});

    auto addTask = [](bool section) {
        auto *b = new QMPopUpAddTask;
        b->resize(10, 26);
        // Set before sizeToFit(), so that the fitted width can take the arrow section into
        // account.
        b->setDrawingPopupSection(section);
        b->sizeToFit();
        return b;
    };
    auto *pressedMain = addTask(true);
    holdPressed(pressedMain, {12, 12});
    auto *pressedArrow = addTask(true);
    // The press is placed by distance from the right edge, as the fitted width varies: a button
    // 100 wide is pressed at x = 92, in the arrow part, while x = 12 above hits the main part.
    holdPressed(pressedArrow, {pressedArrow->width() - 8.0, 12});
    page->addRow(QStringLiteral("Add-task button"),
                 {fixed(addTask(true)), fixed(pressedMain), fixed(pressedArrow)});
    auto *inactive = addTask(true);
    inactive->setActive(false);
    auto *longTitle = addTask(true);
    // The title is changed after the button was fitted to its first one; fixed() below then
    // freezes the width that results.
    longTitle->setTitle(QStringLiteral("Add a task with a title that is much too long for any toolbar"));
    page->addRow(QStringLiteral("Plain, inactive, long"),
                 {fixed(addTask(false)), fixed(inactive), fixed(longTitle)});
    page->addRow(QStringLiteral("Its menu"), {menuPicture(addTask(true)->buttonMenu())});
    return page;
}

QWidget *buildToolBarButtons()
{
    auto *page = new GalleryPage(QStringLiteral("Toolbar add button"));
    auto button = [](qint64 type) {
        auto *b = new ToolBarButton;
        b->resize(10, 26);
        // The type is set before sizeToFit(), since the button is to be fitted to what that type
        // shows.
        b->setActionType(type);
        b->sizeToFit();
        return b;
    };
    page->addRow(QStringLiteral("New records"), {fixed(button(1)), fixed(button(2)), fixed(button(3))});
    page->addRow(QStringLiteral(""), {fixed(button(4)), fixed(button(5)), fixed(button(7))});
    page->addRow(QStringLiteral("Import, calendars"), {fixed(button(6)), fixed(button(8))});
    auto *pressedMain = button(1);
    holdPressed(pressedMain, {14, 12});
    auto *pressedArrow = button(1);
    holdPressed(pressedArrow, {pressedArrow->width() - 8.0, 12});
    auto *inactive = button(2);
    inactive->setActive(false);
    page->addRow(QStringLiteral("Pressed, inactive"),
                 {fixed(pressedMain), fixed(pressedArrow), fixed(inactive)});
    // This one skips setActionType() on purpose of the scene: it shows the state the constructor
    // leaves.
    auto *fresh = new ToolBarButton;
    fresh->resize(10, 26);
    fresh->sizeToFit();
    page->addRow(QStringLiteral("Before a type is set"), {fixed(fresh)});
    page->addRow(QStringLiteral("Menu of a \"New Note\""), {menuPicture(button(5)->buttonMenu())});
    return page;
}

// Namespace-scope objects like these are normally constructed before main(), when no QApplication
// exists and widgets cannot be made. So the builder function is passed, not a finished page.
GalleryRegistration popUpButtonScene({QStringLiteral("popup-button"),
                                      QStringLiteral("Pop-up button and add-task button"),
                                      buildPopUpButtons});
GalleryRegistration toolBarScene({QStringLiteral("toolbar-button"), QStringLiteral("Toolbar add button"),
                                  buildToolBarButtons});

} // namespace
