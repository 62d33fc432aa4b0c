#pragma once

#include <QWidget>

// The close, minimise and zoom buttons of a frameless window, drawn in its
// own title area. Their symbols show while the pointer is over the group.
class WindowButtons : public QWidget
{
    Q_OBJECT
public:
    explicit WindowButtons(QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(60, 14); }

    // The button under a point, -1 for none: 0 close, 1 minimise, 2 zoom.
    int buttonAt(const QPoint &point) const;

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_hover = false;
    int m_pressed = -1;
};
