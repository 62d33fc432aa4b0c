/*
 * Builds one set of five menus and shares it among the menu bars of several windows. Attaching a
 * window gives it a bar holding these same menus and makes this object filter the window's events,
 * so that a bar placed by hand follows the window's width. Bars are found again by object name
 * among the window's children, which is how the static inset query works without an instance. The
 * item lookups walk the menus recursively, not the bars.
 */
#include "shell/menus/MainMenu.h"

#include "shell/help/MenuHelp.h"
#include "shell/menus/MenuEdit.h"
#include "shell/menus/MenuFile.h"
#include "shell/menus/MenuQuillmate.h"
#include "shell/menus/MenuView.h"

#include "uikit/style/ApplicationFont.h"
#include "uikit/style/QMColor.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QMenuBar>
#include <QResizeEvent>

namespace
{

QMenuBar *barOf(const QWidget *window)
{
    // Searching direct children only keeps a bar of the same name inside a nested widget from
    // being taken for the window's own.
    return window ? window->findChild<QMenuBar *>(QStringLiteral("mainMenu"), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

void collect(const QMenu *menu, QList<QAction *> &out)
{
    for (QAction *a : menu->actions()) {
        if (a->isSeparator())
            continue;
        // The action that opens a submenu is listed too, just ahead of the submenu's own items.
        out << a;
        if (a->menu())
            collect(a->menu(), out);
    }
}

void applyLook(QMenu *menu)
{
    menu->setPalette(MainMenu::menuPalette());
    menu->setFont(MainMenu::menuFont());
    for (QAction *a : menu->actions())
        if (a->menu())
            applyLook(a->menu());
}

} // namespace

QPalette MainMenu::menuPalette()
{
    QPalette p;
    const QColor ground = QMColor::rgb255(246, 246, 247);
    const QColor text = QMColor::standartDarkTextColor();
    const QColor disabled = QMColor::rgb255(128, 132, 140);
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // Disabled differs from the other two groups only in its text colours; the grounds and the
        // highlight stay the same.
        const bool off = g == QPalette::Disabled;
        for (QPalette::ColorRole r :
             {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::AlternateBase})
            p.setColor(g, r, ground);
        for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            p.setColor(g, r, off ? disabled : text);
        p.setColor(g, QPalette::Highlight, QMColor::rgb255(47, 111, 186));
        p.setColor(g, QPalette::HighlightedText, Qt::white);
        p.setColor(g, QPalette::Light, Qt::white);
        p.setColor(g, QPalette::Mid, QMColor::rgb255(214, 216, 220));
        p.setColor(g, QPalette::Dark, QMColor::rgb255(190, 193, 198));
        p.setColor(g, QPalette::Shadow, QMColor::rgb255(160, 163, 170));
    }
    return p;
}

QFont MainMenu::menuFont()
{
    return ApplicationFont::font();
}

MainMenu::MainMenu(QObject *parent) : QObject(parent)
{
    // The menus have no parent widget: they outlive every window.
    menuQuillmate = new MenuQuillmate;
    menuFile = new MenuFile;
    menuEdit = new MenuEdit;
    menuView = new MenuView;
    menuHelp = new MenuHelp;
    for (QMenu *menu :
         {static_cast<QMenu *>(menuQuillmate), static_cast<QMenu *>(menuFile), static_cast<QMenu *>(menuEdit),
          static_cast<QMenu *>(menuView), static_cast<QMenu *>(menuHelp)})
        applyLook(menu);
}

MainMenu::~MainMenu()
{
    // The bars are children of their windows and may still exist here, so they are emptied before
    // the menus they show are deleted.
    for (QMenuBar *bar : std::as_const(m_bars))
        if (bar)
            bar->clear();
    delete menuQuillmate;
    delete menuFile;
    delete menuEdit;
    delete menuView;
    delete menuHelp;
}

QMenuBar *MainMenu::attach(QWidget *window)
{
    if (!window)
        return nullptr;
    // A second call for the same window ends here, so its bar is not filled or connected twice.
    if (QMenuBar *bar = barOf(window))
        return bar;
    auto *bar = new QMenuBar(window);
    bar->setObjectName(QStringLiteral("mainMenu"));
    // The bar would take the window's dark ground: it has its own.
    bar->setPalette(menuPalette());
    bar->setFont(menuFont());
    bar->setAutoFillBackground(true);
    for (QMenu *menu :
         {static_cast<QMenu *>(menuQuillmate), static_cast<QMenu *>(menuFile), static_cast<QMenu *>(menuEdit),
          static_cast<QMenu *>(menuView), static_cast<QMenu *>(menuHelp)})
        bar->addMenu(menu);
    m_bars << bar;
    // m_bars holds plain pointers. A bar deleted with its window must leave the list, or the
    // destructor would call clear() on a dead object.
    connect(bar, &QObject::destroyed, this, [this, bar] { m_bars.removeAll(bar); });
    window->installEventFilter(this);
    // A layout places the bar and reserves its height itself. Without one the bar is put along the
    // top edge here, and eventFilter keeps its width right afterwards.
    if (QLayout *layout = window->layout()) {
        layout->setMenuBar(bar);
    } else if (!bar->isNativeMenuBar()) {
        bar->setGeometry(0, 0, window->width(), bar->sizeHint().height());
        bar->show();
        bar->raise();
    }
    // The window lays its content out again below the bar.
    QResizeEvent relayout(window->size(), window->size());
    // sendEvent delivers at once, so the window has handled the event before attach returns. Old
    // and new size are equal because only the free area has changed.
    QApplication::sendEvent(window, &relayout);
    return bar;
}

int MainMenu::topInset(const QWidget *window)
{
    const QMenuBar *bar = barOf(window);
    // A window with a layout also gets 0: the layout already keeps room for the bar, and an inset
    // would count it twice.
    if (!bar || bar->isNativeMenuBar() || window->layout())
        return 0;
    return bar->sizeHint().height();
}

bool MainMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize)
        if (auto *window = qobject_cast<QWidget *>(watched))
            if (QMenuBar *bar = barOf(window); bar && !window->layout() && !bar->isNativeMenuBar())
                bar->setGeometry(0, 0, window->width(), bar->sizeHint().height());
    // The base class returns false, so the window still receives its own resize after the bar has
    // been adjusted.
    return QObject::eventFilter(watched, event);
}

QList<QAction *> MainMenu::allItems() const
{
    QList<QAction *> out;
    for (const QMenu *menu :
         {static_cast<QMenu *>(menuQuillmate), static_cast<QMenu *>(menuFile), static_cast<QMenu *>(menuEdit),
          static_cast<QMenu *>(menuView), static_cast<QMenu *>(menuHelp)})
        collect(menu, out);
    return out;
}

QAction *MainMenu::item(const QString &objectName) const
{
    // The search is depth first in menu order, and the first match wins if a name occurs twice.
    for (QAction *a : allItems())
        if (a->objectName() == objectName)
            return a;
    return nullptr;
}
