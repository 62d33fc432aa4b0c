#pragma once

#include <QColor>
#include <QRectF>
#include <QWidget>
#include <vector>

// The thin bars at the top and bottom of a time grid's visible part that
// tell of items scrolled out of sight, in the colour of the nearest one. An
// overlay of the scroll view's viewport; clicks pass through.
class HiddenItemBars : public QWidget
{
    Q_OBJECT
public:
    struct Bar {
        QRectF frame;
        QColor color; // invalid: clear
    };

    explicit HiddenItemBars(QWidget *viewport);

    void setBars(std::vector<Bar> bars);
    const std::vector<Bar> &bars() const { return m_bars; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<Bar> m_bars;
};
