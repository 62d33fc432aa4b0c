#include "shell/menus/MainMenu.h"

#include "shell/help/MenuHelp.h"
#include "shell/menus/MenuEdit.h"
#include "shell/menus/MenuFile.h"
#include "shell/menus/MenuQuillmate.h"
#include "shell/menus/MenuView.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QMenuBar>
#include <QResizeEvent>

namespace
{

QMenuBar *barOf(const QWidget *window)
{
    return window ? window->findChild<QMenuBar *>(QStringLiteral("mainMenu"), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

void collect(const QMenu *menu, QList<QAction *> &out)
{
    for (QAction *a : menu->actions()) {
        if (a->isSeparator())
            continue;
        out << a;
        if (a->menu())
            collect(a->menu(), out);
    }
}

} // namespace

MainMenu::MainMenu(QObject *parent) : QObject(parent)
{
    // The menus have no parent widget: they outlive every window.
    menuQuillmate = new MenuQuillmate;
    menuFile = new MenuFile;
    menuEdit = new MenuEdit;
    menuView = new MenuView;
    menuHelp = new MenuHelp;
}

MainMenu::~MainMenu()
{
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
    if (QMenuBar *bar = barOf(window))
        return bar;
    auto *bar = new QMenuBar(window);
    bar->setObjectName(QStringLiteral("mainMenu"));
    for (QMenu *menu :
         {static_cast<QMenu *>(menuQuillmate), static_cast<QMenu *>(menuFile), static_cast<QMenu *>(menuEdit),
          static_cast<QMenu *>(menuView), static_cast<QMenu *>(menuHelp)})
        bar->addMenu(menu);
    m_bars << bar;
    connect(bar, &QObject::destroyed, this, [this, bar] { m_bars.removeAll(bar); });
    window->installEventFilter(this);
    if (QLayout *layout = window->layout()) {
        layout->setMenuBar(bar);
    } else if (!bar->isNativeMenuBar()) {
        bar->setGeometry(0, 0, window->width(), bar->sizeHint().height());
        bar->show();
        bar->raise();
    }
    // The window lays its content out again below the bar.
    QResizeEvent relayout(window->size(), window->size());
    QApplication::sendEvent(window, &relayout);
    return bar;
}

int MainMenu::topInset(const QWidget *window)
{
    const QMenuBar *bar = barOf(window);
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
    for (QAction *a : allItems())
        if (a->objectName() == objectName)
            return a;
    return nullptr;
}
