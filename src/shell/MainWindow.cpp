/*
 * Builds the window in its constructor: a minimum of 960 x 600, an opening size of 1280 x 800, and
 * a menu whose one action calls the application's quit.
 */
#include "shell/MainWindow.h"

#include <QApplication>
#include <QMenuBar>

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Quillmate"));
    setMinimumSize(960, 600);
    resize(1280, 800);

    QMenu *appMenu = menuBar()->addMenu(QStringLiteral("Quillmate"));
    QAction *quit = appMenu->addAction(tr("Quit Quillmate"));
    quit->setObjectName(QStringLiteral("actionQuit"));
    quit->setShortcut(QKeySequence::Quit);
    connect(quit, &QAction::triggered, qApp, &QApplication::quit);
}
