#pragma once

#include <QObject>
#include <QPointer>

class MenuEdit;
class MenuFile;
class MenuHelp;
class MenuQuillmate;
class MenuView;
class QAction;
class QMenuBar;
class QPalette;
class QFont;
class QWidget;

// The menu bar: one set of menus for the whole run, shown in a menu bar of
// each window that attaches it (the main window and the welcome window).
// Where the desktop offers a global menu bar the menus go there; otherwise
// the window shows them along its top edge.
class MainMenu : public QObject
{
    Q_OBJECT
public:
    explicit MainMenu(QObject *parent = nullptr);
    ~MainMenu() override;

    // Gives window a menu bar with these menus, once; their key
    // equivalents then work in it. Returns the window's menu bar.
    QMenuBar *attach(QWidget *window);
    // The height the window must leave free at its top for its menu bar:
    // 0 without one or when the menus are in a global menu bar.
    static int topInset(const QWidget *window);

    // The light look of the bar and its menus on every window, whatever the
    // window's own background: dark text on a light ground, in Inter.
    static QPalette menuPalette();
    static QFont menuFont();

    // Every item of every menu, submenus included.
    QList<QAction *> allItems() const;
    QAction *item(const QString &objectName) const;

    MenuQuillmate *menuQuillmate = nullptr;
    MenuFile *menuFile = nullptr;
    MenuEdit *menuEdit = nullptr;
    MenuView *menuView = nullptr;
    MenuHelp *menuHelp = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QMenuBar *> m_bars;
};
