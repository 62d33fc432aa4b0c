#include "shell/menus/ValidatedMenu.h"

ValidatedMenu::ValidatedMenu(QWidget *parent) : QMenu(parent)
{
    connect(this, &QMenu::aboutToShow, this, &ValidatedMenu::validateItems);
    connect(this, &QMenu::aboutToHide, this, [this] {
        for (QAction *a : actions())
            a->setEnabled(true);
    });
}

bool ValidatedMenu::validateMenuItem(QAction *) const
{
    return true;
}

void ValidatedMenu::validateItems()
{
    for (QAction *a : actions())
        if (!a->isSeparator())
            a->setEnabled(validateMenuItem(a));
}

QAction *ValidatedMenu::addItem(const QString &name, const QKeySequence &shortcut,
                                std::function<void()> handler)
{
    QAction *item = addAction(QString());
    item->setObjectName(name);
    item->setShortcut(shortcut);
    // Key equivalents act in every window of the app, as a menu bar's do,
    // the welcome window and the secondary windows included.
    item->setShortcutContext(Qt::ApplicationShortcut);
    connect(item, &QAction::triggered, this, [this, item, handler] {
        if (validateMenuItem(item) && handler)
            handler();
    });
    return item;
}
