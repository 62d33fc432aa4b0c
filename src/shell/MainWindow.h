#pragma once

#include <QMainWindow>

// The main window. Closing it only hides it; the app keeps running.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
};
