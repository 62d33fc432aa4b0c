#pragma once

#include "uikit/views/FlippedView.h"

#include <QColor>
#include <QRectF>

// The top bar of the detail panels: an outline with rounded top corners
// (radius 8) and the panel shadow, optionally filled and with a separator
// along its bottom. It keeps the room of a card's shadow on its right, so a
// bar and the card under it line up at the same width.
class TopMenuView : public FlippedView
{
    Q_OBJECT
public:
    explicit TopMenuView(QWidget *parent = nullptr);

    bool drawBackground() const { return m_drawBackground; }
    void setDrawBackground(bool draw);
    bool drawBottomSeperator() const { return m_drawBottomSeperator; }
    void setDrawBottomSeperator(bool draw);
    // An invalid colour fills white.
    QColor backroundColor() const { return m_backroundColor; }
    void setBackroundColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void startValue();
    QRectF barRect() const;

    bool m_drawBackground = false;
    bool m_drawBottomSeperator = false;
    QColor m_backroundColor;
};
