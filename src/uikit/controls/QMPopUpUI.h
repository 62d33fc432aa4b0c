#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <optional>

// The drawn one-line pop-up field: an optional image at the left, a title,
// and a drop-down arrow section at the right; border, separator, pressed
// look and inactive veil on request. It tracks only whether it is pressed;
// subclasses decide what a click does.
class QMPopUpUI : public QWidget {
    Q_OBJECT
public:
    explicit QMPopUpUI(QWidget *parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color) { m_textColor = color; }
    // No background: the body gets the gradient look and shows presses.
    std::optional<QColor> backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const std::optional<QColor> &color) { m_backgroundColor = color; }
    QPixmap image() const { return m_image; }
    void setImage(const QPixmap &image) { m_image = image; }
    bool imageSizing() const { return m_imageSizing; }
    void setImageSizing(bool keepsSize) { m_imageSizing = keepsSize; }
    QPixmap popupArrowImage() const { return m_popupArrowImage; }
    void setPopupArrowImage(const QPixmap &image) { m_popupArrowImage = image; }
    qreal popupWidth() const { return m_popupWidth; }
    void setPopupWidth(qreal width) { m_popupWidth = width; }
    QFont titleFont() const { return m_font; }
    void setTitleFont(const QFont &font) { m_font = font; }
    bool drawingPopupSection() const { return m_drawingPopupSection; }
    void setDrawingPopupSection(bool draws) { m_drawingPopupSection = draws; }
    bool drawingPopupSeperator() const { return m_drawingPopupSeperator; }
    void setDrawingPopupSeperator(bool draws) { m_drawingPopupSeperator = draws; }
    // Among the kit's pop-up buttons (a filter's rows): the title centred
    // like theirs and their pair of small arrows right after it, in place
    // of the drop-down arrow at the right edge.
    bool arrowsAfterTitle() const { return m_arrowsAfterTitle; }
    void setArrowsAfterTitle(bool after);
    bool drawingBorder() const { return m_drawingBorder; }
    void setDrawingBorder(bool draws);
    // Inactive controls are veiled but still get clicks.
    bool active() const { return m_active; }
    void setActive(bool active) { m_active = active; }
    bool isHighlighted() const { return m_highlighted; }

    // Geometry, in the control's coordinates.
    static constexpr qreal kPopupImageIndent = 7;
    static constexpr qreal kTextIndent = 2;
    static constexpr QSizeF kPopupArrowImageSize{9, 5};
    QRectF popupCellRect() const;
    QRectF seperatorRect() const;
    QRectF popupArrowImageRect() const;
    QRectF imageRect() const;
    QRectF titleRect() const;
    // The up arrow of the pair after the title (arrowsAfterTitle); the down
    // arrow lies 8 below it.
    QRectF arrowsAfterTitleUpRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_title;
    QColor m_textColor;
    std::optional<QColor> m_backgroundColor;
    QPixmap m_image;
    bool m_imageSizing = false;
    QPixmap m_popupArrowImage;
    qreal m_popupWidth = 23;
    QFont m_font;
    bool m_drawingPopupSection = true;
    bool m_drawingPopupSeperator = false;
    bool m_drawingBorder = false;
    bool m_arrowsAfterTitle = false;
    bool m_active = true;
    bool m_highlighted = false;
};
