#pragma once

#include <QPointer>
#include <QWidget>

class QAbstractItemView;

// The kit's focus indicator: a soft blue ring drawn around the control that
// has the keyboard focus, over its neighbours. One ring serves the whole
// app; it follows the focused control as it moves, resizes or hides.
// A list (an item view) that the keyboard moved the focus to gets the ring
// inside its edge, as it fills its pane; clicked, its selection shows where
// it is. Lists in pop-up windows, the views inside a list and controls
// marked with setOwnFocusLook show focus their own way and get no ring.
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
    static QColor color();
    // Marks a list's current row while the list has the focus (drawn over
    // the row, inside it), so the keyboard's place shows when the row is
    // not selected. Nothing when the view lacks the focus or the row is
    // selected.
    static void paintCurrentRow(QAbstractItemView *view);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit FocusRing(QWidget *control);
    static QWidget *hostFor(QWidget *control);
    // A list carries its ring inside its own edge.
    bool inside() const { return parentWidget() == m_control; }
    void follow();

    QPointer<QWidget> m_control;
    QList<QPointer<QWidget>> m_watched; // the control and the views up to the ring's host
};
