#pragma once

#include <QKeySequence>
#include <QMenu>
#include <functional>

// A menu whose items ask it whether they are enabled each time it is shown.
// Between showings every item is left enabled, so that a key equivalent
// always reaches its item, which asks again before it acts.
class ValidatedMenu : public QMenu
{
    Q_OBJECT
public:
    explicit ValidatedMenu(QWidget *parent = nullptr);

    // Whether item may act now; items not aimed at this menu are enabled.
    virtual bool validateMenuItem(QAction *item) const;
    // Sets every item's enabled state from validateMenuItem.
    void validateItems();

protected:
    // An item named name that runs handler when triggered while valid.
    QAction *addItem(const QString &name, const QKeySequence &shortcut, std::function<void()> handler);
};
