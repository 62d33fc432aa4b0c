#pragma once

#include "calendar/CalendarSegmentDelegate.h"
#include "uikit/fields/WeakDelegate.h"

#include <QColor>
#include <QFont>
#include <QStringList>
#include <QWidget>

// The Day/Week/Month switch of the calendar's title strip: equal segments,
// the selected one's title in the selection colour; a completed click on
// another segment selects it and tells the delegate; with the keyboard
// focus, Left and Right select the segment beside the selected one.
class CalendarSegment : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal kTextIndent = 9;
    static constexpr qreal kMaxWidth = 300;

    explicit CalendarSegment(QWidget *parent = nullptr);

    QStringList items() const { return m_items; }
    // The segments share the control's width.
    void setItems(const QStringList &items);
    int selectItemIndex() const { return m_selectItemIndex; }
    // Selects and tells the delegate; nothing for the selected index or one
    // past the items.
    void setSelectSegment(int index);

    CalendarSegmentDelegate *delegate() const { return m_delegate.get(); }
    template <class T> void setDelegate(T *delegate) { m_delegate.set(delegate); }

    QFont fontText() const { return m_fontText; }
    void setFontText(const QFont &font);
    QColor colorText() const { return m_colorText; }
    void setColorText(const QColor &color);
    QColor colorSelectText() const { return m_colorSelectText; }
    void setColorSelectText(const QColor &color);

    // Segments as wide as the widest title plus 18, at most 300 in all; the
    // control takes their width.
    void sizeToFit();
    qreal segmentWidth() const { return m_segmentWidth; }
    // The segment under the pressed pointer, -1 when none.
    int pressedSegment() const { return m_pressedSegment; }
    bool isPressed() const { return m_pressed; }

    QRectF segmentRect(int index) const;
    QRectF titleRect(int index) const;
    QRectF seperatorRect(int index) const;
    QSize sizeHint() const override;

    // The platform's background style: this control has none.
    void setBackgroundStyle(int) {}

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QStringList m_items;
    int m_selectItemIndex = -1;
    WeakDelegate<CalendarSegmentDelegate> m_delegate;
    QFont m_fontText;
    QColor m_colorText;
    QColor m_colorSelectText;
    qreal m_segmentWidth = 0;
    int m_pressedSegment = -1;
    bool m_pressed = false;
};
