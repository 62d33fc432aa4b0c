#pragma once

#include "uikit/popover/PopoverPlacement.h"

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <optional>

class PopoverFrame;

// A borderless floating popover: a rounded panel in its own window, placed
// next to a view on the side with most room, closing when it loses key
// status (a click elsewhere, another window or application taking focus).
// Anchored with an arrow (showRelativeToRect) or at a point without one
// (showAtPoint). A press on the anchor view while the popover is open only
// closes it; the anchor hears of it through anchorPressed and must not
// reopen. Each showing follows the compositing manager's presence: without
// one the popover is opaque, with no shadow.
class Popover : public QWidget {
    Q_OBJECT
public:
    explicit Popover(QWidget *owner = nullptr);
    ~Popover() override;

    // The content; the popover takes ownership.
    void setContentWidget(QWidget *content);
    QWidget *contentWidget() const;
    void setContentSize(const QSize &size);
    QSize contentSize() const;
    // The content width whose drawn edges span `width`, for a popover as
    // wide as the field it hangs under: opaque, the border lies outside the
    // content; translucent, the outline lies on its edge.
    static int contentWidthSpanning(int width);

    // Shows the popover at rect (in view's coordinates) with an arrow,
    // preferring the given edge.
    void showRelativeToRect(const QRect &rect, QWidget *view, PopoverEdge preferred);
    // Shows it at point (in view's coordinates) without an arrow, on the side
    // with most room.
    void showAtPoint(const QPoint &point, QWidget *view);
    void closePopover();
    // Readies the popover to show for view before it is asked to: its
    // window made beside view's and its widgets polished, so that its first
    // showing only places and maps it.
    void prepare(QWidget *view);
    bool isShown() const { return m_shown; }
    std::optional<PopoverEdge> shownEdge() const { return m_edge; }
    QWidget *anchorView() const { return m_anchor; }

    // Body colour: nothing until one is set.
    void setBackgroundColor(const QColor &color);
    std::optional<QColor> backgroundColor() const;

    PopoverFrame *frame() const { return m_frame; }

    // A popover that never takes the keyboard (the results under a search
    // field): it shows above its anchor's window without becoming active, so
    // typing stays in the anchor. It closes on a press outside itself and its
    // anchor, and when the anchor's window hides, moves, resizes or stops
    // being active (the semi-transient behaviour). Set before showing.
    void setTakesKeyboard(bool takes);
    bool takesKeyboard() const { return m_takesKeyboard; }

signals:
    void willShow();
    void didClose();
    // A press on the anchor view closed the popover.
    void anchorPressed();

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // anchorRect is in view's coordinates.
    void present(const QRect &anchorRect, QWidget *view, std::optional<PopoverEdge> preferred, bool arrow);
    // Sizes and moves the window for the body's size next to the anchor.
    void place();
    // Translucent with a shadow while a compositing manager runs, else
    // opaque and cut to the body's shape (see PopoverFrame).
    void followCompositor();

    PopoverFrame *m_frame;
    QPointer<QWidget> m_anchor;
    QRect m_anchorRect; // in the anchor view's coordinates
    std::optional<PopoverEdge> m_preferred;
    bool m_arrow = false;
    std::optional<PopoverEdge> m_edge;
    bool m_shown = false;
    bool m_takesKeyboard = true;
    QPointer<QWidget> m_watchedWindow; // the anchor's window, while shown without the keyboard
};
