#pragma once

#include <QWidget>

// The plain views that paint the main window's panes.

// The sidebar pane: a dark blue-grey, blended over the window's background.
class LeftSplitView : public QWidget
{
    Q_OBJECT
public:
    // Fills all of itself with an opaque colour: what lies under it is not
    // painted first.
    explicit LeftSplitView(QWidget *parent = nullptr) : QWidget(parent)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    static QColor fill();

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The list pane: white.
class RightSplitView : public QWidget
{
    Q_OBJECT
public:
    explicit RightSplitView(QWidget *parent = nullptr) : QWidget(parent)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The sidebar's content: paints nothing of its own.
class LeftContentView : public QWidget
{
    Q_OBJECT
public:
    explicit LeftContentView(QWidget *parent = nullptr) : QWidget(parent) {}
};

// The list area: the light row colour.
class RightContentView : public QWidget
{
    Q_OBJECT
public:
    explicit RightContentView(QWidget *parent = nullptr) : QWidget(parent)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *event) override;
};
