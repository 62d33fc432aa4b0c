#pragma once

#include "calendar/DaysControllerButtonDelegate.h"
#include "uikit/fields/WeakDelegate.h"

#include <QPointer>
#include <QWidget>

class DaysControllerButtonCell;

// The previous/Today/next control of the calendar's title strip: three
// cells side by side, the outer ones 0.1776 of the width, reporting the
// clicked cell's number to the delegate.
class DaysControllerButton : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal kSideRatio = 0.1776;

    explicit DaysControllerButton(QWidget *parent = nullptr);

    // Weak: a QObject that implements the interface.
    DaysControllerButtonDelegate *delegate() const { return m_delegate.get(); }
    template <class T> void setDelegate(T *delegate) { m_delegate.set(delegate); }

    // The cells, laid out for the control's current size.
    DaysControllerButtonCell *buttonPreview() const;
    DaysControllerButtonCell *buttonToday() const;
    DaysControllerButtonCell *buttonNext() const;
    // The two separators' frames.
    QRectF seperatorFrame(int index) const;

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // With the keyboard focus: Left the previous, Right the next, Space or
    // Return today.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void layoutCells();
    // A hidden control gets no resize events: lay out on use.
    void ensureLayout() const;
    // Presses the first cell under the pointer, or releases all at a
    // mouse-up; the states stay when no cell is under the pointer.
    void seperatorStateFrom(const QPointF &point, bool mouseUp);

    WeakDelegate<DaysControllerButtonDelegate> m_delegate;
    DaysControllerButtonCell *m_buttonPreview;
    DaysControllerButtonCell *m_buttonToday;
    DaysControllerButtonCell *m_buttonNext;
    bool m_tracking = false;
    QSize m_laidOutSize;
};
