#pragma once

#include "uikit/popover/PopoverPlacement.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <optional>

// The drawn body of a popover: a rounded panel with a soft shadow and,
// when anchored, an arrow pointing at the anchor. The content widget fills
// the body. Used inside the popover window and, embedded, by the gallery.
// Opaque (for a window system that shows no translucency) it has no shadow:
// a square body with a one-pixel border in the divider colour, the arrow
// kept, every pixel of its shape opaque; the window cuts itself to shape().
class PopoverFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int kShadow = 10;  // room around the body for the shadow
    static constexpr int kArrowHeight = 9;
    static constexpr int kArrowWidth = 20;
    static constexpr qreal kRadius = 6;
    static constexpr int kBorder = 1; // the opaque body's border

    explicit PopoverFrame(QWidget *parent = nullptr);

    void setContentWidget(QWidget *content);
    QWidget *contentWidget() const { return m_content; }

    // The body's size (the content's size).
    void setBodySize(const QSize &size);
    QSize bodySize() const { return m_bodySize; }

    // The arrow sits on the body's side that faces the anchor, its tip at
    // offset along that side (from the body's left or top). No edge: no arrow.
    void setArrow(std::optional<PopoverEdge> popoverEdge, int offset = 0);
    std::optional<PopoverEdge> arrowEdge() const { return m_arrowEdge; }

    // Body colour; the popovers' usual background when none was set.
    void setBackgroundColor(const std::optional<QColor> &color);
    std::optional<QColor> backgroundColor() const { return m_background; }
    static QColor defaultBackground();

    void setOpaque(bool opaque);
    bool isOpaque() const { return m_opaque; }
    // The room around the body on a side without the arrow: the shadow, or
    // the opaque body's border.
    int outerMargin() const { return m_opaque ? kBorder : kShadow; }
    // The opaque body's outline with its border and arrow, in this widget's
    // coordinates; empty while translucent.
    QRegion shape() const;
    QColor borderColor() const;

    // Margins around the body inside this widget (shadow and arrow).
    QMargins bodyMargins() const;
    QRect bodyRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPainterPath outline(const QRect &bodyRect) const;
    // The translucent look (shadow, body, border) drawn into an image of
    // bodyHeight, in device pixels.
    QImage drawnLook(int bodyHeight, qreal dpr) const;
    // The translucent look, kept: its soft shadow costs far more to draw
    // than a copy. A taller or shorter body (the results growing under a
    // search field) is made from one kept image, its straight middle row
    // repeated, as long as the arrow is on the top or bottom.
    const QImage &look(qreal dpr);
    // The rows of the kept look above and below its repeated middle.
    static int lookBandAbove(const QMargins &m);
    static int lookBandBelow(const QMargins &m);
    static constexpr int kLookMiddle = 64;
    // Where the arrow's tip lies along the body's side, clear of the corners.
    qreal arrowAlong(qreal span) const;
    void relayout();

    QPointer<QWidget> m_content;
    QSize m_bodySize{200, 120};
    std::optional<PopoverEdge> m_arrowEdge;
    int m_arrowOffset = 0;
    std::optional<QColor> m_background;
    bool m_opaque = false;
    QImage m_look;
    // What the kept look was drawn for; a change of any draws it again.
    struct LookKey {
        int width = -1;
        int height = -1; // the body's, or -1 for one drawn to be stretched
        std::optional<PopoverEdge> arrowEdge;
        int arrowOffset = 0;
        QRgb background = 0;
        qreal dpr = 0;
        bool operator==(const LookKey &) const = default;
    } m_lookKey;
};
