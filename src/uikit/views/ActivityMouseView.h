#pragma once

#include <QPointer>
#include <QWidget>

class QWindow;

// The root view of a list screen or detail panel. While inactive it lets
// clicks to the right of its zone width + 14 (measured in its parent's
// coordinates) fall through to whatever lies behind it; while active it
// handles every click inside it. The wheel always goes to what is under the
// pointer.
class ActivityMouseView : public QWidget
{
    Q_OBJECT
public:
    explicit ActivityMouseView(QWidget *parent = nullptr);

    bool isActive() const { return m_isActive; }
    void setIsActive(bool active) { m_isActive = active; }
    // The width of the zone that keeps its clicks while inactive (named
    // `width` where the screens speak of it).
    double zoneWidth() const { return m_zoneWidth; }
    void setZoneWidth(double width) { m_zoneWidth = width; }

    // Whether a click at p (in the parent's coordinates) belongs to this view
    // or its subviews rather than to the views behind it.
    bool hitTest(const QPointF &pointInParent) const;

protected:
    ActivityMouseView(bool active, QWidget *parent);
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchWindow();

    bool m_isActive = false;
    double m_zoneWidth = 0;
    bool m_redirecting = false;
    QPointer<QWindow> m_window;
};
