#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRectF>
#include <QWidget>
#include <optional>

// One part of the previous/Today/next control. Its control paints it (so the
// border goes over every cell) and handles the mouse for it.
class DaysControllerButtonCell : public QWidget
{
    Q_OBJECT
public:
    enum Alignment { Left = 0, Right = 1, Center = 2 };

    explicit DaysControllerButtonCell(QWidget *parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    // -1 previous, 0 Today, +1 next.
    int number() const { return m_number; }
    void setNumber(int number) { m_number = number; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    QPixmap backgraunImage() const { return m_backgraunImage; }
    void setBackgraunImage(const QPixmap &image);
    QFont font() const;
    void setFont(const QFont &font);
    QColor fontColor() const;
    void setFontColor(const QColor &color);
    int alignment() const { return m_alignment; }
    void setAlignment(int alignment);

    // The cell's exact frame in its control (the widget's own geometry is
    // the nearest whole pixels).
    QRectF cellFrame() const { return m_frame; }
    void setCellFrame(const QRectF &frame);
    // Whether a point of the control lies in the cell (right and bottom
    // edges outside).
    bool containsPoint(const QPointF &point) const;

    // Where the title and the arrow go, in the cell's own coordinates.
    QRectF titleRect() const;
    QRectF imageRect() const;
    // Paints the cell with the painter at the cell's origin.
    void paintCell(QPainter &painter) const;

private:
    void redraw();

    QString m_title;
    int m_number = 0;
    bool m_selected = false;
    QPixmap m_backgraunImage;
    std::optional<QFont> m_font;
    std::optional<QColor> m_fontColor;
    int m_alignment = Left;
    QRectF m_frame;
};
