#pragma once

#include <QPointer>
#include <QWidget>

// The kit's focus indicator: a soft blue ring drawn around the control that
// has the keyboard focus, over its neighbours. One ring serves the whole
// app; it follows the focused control as it moves, resizes or hides.
// Controls that show focus their own way (lists and tables by their
// selection, or a control marked with setOwnFocusLook) get no ring.
class FocusRing : public QWidget
{
    Q_OBJECT
public:
    // Starts the ring for the application; run once at start.
    static void install();
    // Stops it again (tests that look at other controls).
    static void uninstall();
    // The ring while it is shown around a control, else nullptr.
    static FocusRing *shown();
    // Whether a control wants the ring when it has the focus.
    static bool wantsRing(const QWidget *control);
    // Marks a control that shows its focus itself (no ring).
    static void setOwnFocusLook(QWidget *control, bool own = true);

    QWidget *control() const { return m_control; }
    static constexpr int Width = 3;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit FocusRing(QWidget *control);
    static QWidget *hostFor(QWidget *control);
    void follow();

    QPointer<QWidget> m_control;
    QList<QPointer<QWidget>> m_watched; // the control and the views up to the ring's host
};
