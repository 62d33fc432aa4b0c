#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <optional>

class QPainter;

class WindowButton;
class QWindow;

// The base of the kit's windows. The window has no system frame: it draws
// its own title area, owns its close, minimise and zoom buttons (which a
// StandartWindowButtonsView takes into its top bar), moves when the user
// drags one of its drag areas (the title and toolbar strips) where no control
// takes the press, and resizes from its edges when it is resizable, both
// through the system's own move and resize. A press anywhere else that no
// control takes does nothing. Closing hides it. Its background is opaque.
class FramelessWindow : public QWidget
{
    Q_OBJECT
public:
    explicit FramelessWindow(QWidget *parent = nullptr);
    ~FramelessWindow() override;

    // Whether the user may resize the window from its edges.
    virtual bool isResizable() const { return true; }
    // The zoom button: maximise or restore.
    virtual void zoom();
    // The minimise button.
    void miniaturize();

    // The window's own button of that kind (0 close, 1 minimise, 2 zoom).
    WindowButton *standardWindowButton(int kind);

    // The fill behind the content. A colour with alpha is blended over white.
    QColor backgroundColor() const { return m_background; }
    void setBackgroundColor(const QColor &color);

    // The edges of bounds within margin of p; none when p lies further in.
    static Qt::Edges edgesAt(const QRect &bounds, const QPoint &p, int margin);
    static constexpr int resizeMargin = 5;

    // Marks a view as a drag area of its window: a press on it, or on one
    // of its subviews that does not take the press, moves the window.
    // A one-pixel line just inside r, as a pen of width 1 draws it around
    // the rectangle.
    static void paintEdgeLine(QPainter &p, const QRect &r, const QColor &color);
    static void setDragArea(QWidget *view, bool on = true);
    static bool isDragArea(const QWidget *view);
    // Whether a press at p (the window's coordinates) lies on a drag area.
    bool isInDragArea(const QPoint &p) const;

signals:
    // The window hands a press to the system to move the window.
    void systemMoveStarted();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Tab and Shift+Tab go through the controls in reading order (see
    // ReadingOrder), whatever order the views were made in.
    bool focusNextPrevChild(bool next) override;

private:
    void watchHandle();
    bool canResizeNow() const;

    QColor m_background;
    WindowButton *makeButton(int kind);

    // A buttons view that is destroyed takes the buttons with it; the
    // window then makes new ones when they are asked for.
    std::array<QPointer<WindowButton>, 3> m_buttons;
    // Where a press on a drag area was: the move starts once the pointer
    // moved from there with the button held.
    std::optional<QPoint> m_movePress;
    QWidget *m_edge = nullptr;
    QPointer<QWindow> m_handle;
    Qt::Edges m_cursorEdges;
};
