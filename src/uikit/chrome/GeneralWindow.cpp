/*
 * Gives a secondary window its frame, places it at its first showing and turns a plain Escape into
 * a cancel. setUpTitleBar makes the bar and the buttons view and hands both to the setters, which
 * keep them for later title changes and button layouts. The title is also kept in the window, so
 * it can be set before or after the bar exists. The owner should set the size before showing the
 * window, because showEvent centres it by the size it has then.
 */
#include "uikit/chrome/GeneralWindow.h"

#include "platform/NotificationCenter.h"
#include "uikit/chrome/StandartWindowButtonsView.h"
#include "uikit/chrome/WindowNotifications.h"
#include "uikit/chrome/WindowsToolBarView.h"

#include "uikit/chrome/MainWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

GeneralWindow::GeneralWindow(QWidget *parent) : FramelessWindow(parent)
{
    // A dialog, so that the window system heeds its transient parent (set
    // at the first showing): an X window manager keeps a plain top-level
    // window apart from the main window, below it after a click on it and
    // with a taskbar entry of its own.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // The alpha is 250 (0.98 * 255 = 249.9, rounded). White blended over white stays plain white.
    setBackgroundColor(QColor(255, 255, 255, qRound(0.98 * 255)));
    // Any window's resize lays out this window's buttons again.
    NotificationCenter::defaultCenter().observe(WindowNotifications::didResize, this,
                                                [this](const Notification &) {
                                                    // Null until setUpTitleBar or the setter has run,
                                                    // and again once the view is destroyed.
                                                    if (m_buttonsView)
                                                        m_buttonsView->moveStandartButtons();
                                                });
}

void GeneralWindow::setStandartWindowButtonsView(StandartWindowButtonsView *view)
{
    m_buttonsView = view;
    if (view)
        view->moveStandartButtons();
}

void GeneralWindow::setGeneralToolBar(WindowsToolBarView *bar)
{
    // A bar that arrives after the title was set is given that title here.
    m_generalToolBar = bar;
    if (bar)
        bar->setTitle(m_titleToolBar);
}

void GeneralWindow::setTitleToolBar(const QString &title)
{
    m_titleToolBar = title;
    setWindowTitle(title);
    if (m_generalToolBar)
        m_generalToolBar->setTitle(title);
}

QWidget *GeneralWindow::setUpTitleBar(int height)
{
    // The layout is installed on the window itself, and a widget takes only one, so call this once
    // per window.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new WindowsToolBarView(this);
    bar->setFixedHeight(height);
    auto *buttons = new StandartWindowButtonsView(bar);
    // The buttons view is placed by hand at the bar's left, outside any layout.
    buttons->setGeometry(0, 0, 70, height);
    layout->addWidget(bar);
    m_contentView = new QWidget(this);
    layout->addWidget(m_contentView, 1);
    setGeneralToolBar(bar);
    setStandartWindowButtonsView(buttons);
    return m_contentView;
}

QWidget *GeneralWindow::shownMainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<MainWindow *>(w) && w->isVisible() && !w->isMinimized())
            return w;
    return nullptr;
}

QRect GeneralWindow::centredOnMainWindow(const QSize &size, const QWidget *mainWindow, const QRect &available)
{
    const QRect over = mainWindow ? mainWindow->frameGeometry() : available;
    QRect r(QPoint(0, 0), size);
    r.moveCenter(over.center());
    if (available.isValid()) {
        // For an available width of 1920 from x 0 and a window 600 wide, left may run from 0 to
        // 1919 - 600 + 1 = 1320. When the window is wider than the area the upper bound would fall
        // below the lower one, which std::clamp does not allow; std::max then pins the window to
        // the left edge.
        r.moveLeft(std::clamp(r.left(), available.left(), std::max(available.left(), available.right() - size.width() + 1)));
        r.moveTop(std::clamp(r.top(), available.top(), std::max(available.top(), available.bottom() - size.height() + 1)));
    }
    return r;
}

void GeneralWindow::showEvent(QShowEvent *event)
{
    FramelessWindow::showEvent(event);
    // Later showings, and those the window system causes, keep the place the user left the window
    // in.
    if (m_placed || event->spontaneous())
        return;
    m_placed = true;
    QWidget *main = shownMainWindow();
    // Done before the WA_Moved test, so a window that its owner placed still stays above the main
    // window. One with a parent widget is left to Qt.
    if (main && !parentWidget() && windowHandle() && main->windowHandle())
        windowHandle()->setTransientParent(main->windowHandle());
    if (testAttribute(Qt::WA_Moved))
        return;
    QScreen *screen = main ? main->screen() : this->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    move(centredOnMainWindow(size(), main, available).topLeft());
}

void GeneralWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape with a modifier goes on to the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        cancelOperation();
        return;
    }
    FramelessWindow::keyPressEvent(event);
}
