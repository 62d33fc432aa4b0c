#pragma once

#include <QObject>
#include <QPointer>
#include <QScrollBar>

class QAbstractScrollArea;

// Scroll bars that float over a pane's content instead of taking a strip
// beside it. The pane's own bars stay (hidden) and keep doing the scrolling
// logic; a thin kit bar over the viewport's edge mirrors each of them and is
// shown only while there is something to scroll.
class OverlayScrollBar : public QScrollBar
{
    Q_OBJECT
public:
    OverlayScrollBar(QAbstractScrollArea *area, Qt::Orientation orientation);

    // The pane's own (hidden) bar this one mirrors.
    QScrollBar *source() const { return m_source; }
    // Places the bar over the viewport's edge and shows it when there is a range.
    void follow();

private:
    QAbstractScrollArea *m_area;
    QPointer<QScrollBar> m_source;
};

// Gives every scrolling pane overlay bars when it is first polished. Panes
// that turned a bar off keep it off.
class OverlayScrollBars : public QObject
{
    Q_OBJECT
public:
    // Watches the application's widgets; run once at start, after the style.
    static void install();
    // Gives one pane its overlay bars (install() does this for every pane).
    static void attach(QAbstractScrollArea *area);
    static OverlayScrollBar *overlay(const QAbstractScrollArea *area, Qt::Orientation orientation);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
