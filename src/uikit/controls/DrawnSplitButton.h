#pragma once

#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QMenu>

// The drawn split button under the add-task button and the toolbar add
// button: a bordered rounded body with an icon and a title on its main part
// and a drop-down arrow in a section of its own at the right. It tracks the
// press itself: a press, a drag out and back in, and a release inside acts;
// a release over the drop-down section opens the menu, anywhere else on the
// button runs the main command. A release outside does nothing.
class DrawnSplitButton : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal kTextIndent = 9;
    static constexpr qreal kPopupImageIndent = 9;
    static constexpr QSizeF kPopupArrowImageSize{9, 5};
    static constexpr int kMaxWidth = 250;

    explicit DrawnSplitButton(QWidget *parent = nullptr);
    ~DrawnSplitButton() override;

    QString title() const { return m_title; }
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color) { m_textColor = color; }
    QPixmap image() const { return m_image; }
    void setImage(const QPixmap &image) { m_image = image; }
    QPixmap popupArrowImage() const { return m_popupArrowImage; }
    void setPopupArrowImage(const QPixmap &image) { m_popupArrowImage = image; }
    // The drop-down section's width less one point.
    qreal popupWidth() const { return m_popupWidth; }
    void setPopupWidth(qreal width) { m_popupWidth = width; }
    bool drawingPopupSection() const { return m_drawingPopupSection; }
    // Redraws.
    void setDrawingPopupSection(bool draws);
    // Inactive buttons are veiled but still act.
    bool active() const { return m_active; }
    void setActive(bool active) { m_active = active; }

    // Pressed from press to release; whether the pointer was inside at the
    // latest move of the press (kept until the next press).
    bool isHighlighted() const { return m_highlighted; }
    bool enteredItem() const { return m_enteredItem; }
    // The drop-down menu.
    QMenu *buttonMenu() const { return m_menu; }

    // Geometry in the button's coordinates.
    virtual qreal leftIndent() const { return 7; }
    virtual QSizeF imageSize() const { return {10, 10}; }
    QRectF imageRect() const;
    QRectF popupArrowImageRect() const;
    QRectF popupCellRect() const;
    QRectF seperatorRect() const;
    QRectF textCellRect() const;
    QRectF titleRect() const;
    // Where the drop-down menu's top-left corner goes.
    virtual QPoint menuPosition() const = 0;

    // Icon, indents, separator, arrow and title, at most 250 points.
    int fittedWidth() const;
    // Takes the fitted width (layouts see it through the size hint).
    void sizeToFit();
    QSize sizeHint() const override;

    // The main part's command and the drop-down menu, as a release there
    // runs them.
    virtual void click() = 0;
    void showMenu();

protected:
    // Stores only; subclasses decide whether a new title fits or redraws.
    void storeTitle(const QString &title) { m_title = title; }
    // Replaces the drop-down menu (the button owns it).
    void setButtonMenu(QMenu *menu);
    // Shift of the title below the vertical middle.
    virtual qreal titleShift() const { return 0; }

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool isInside(const QPointF &pos) const;

    QString m_title;
    QColor m_textColor;
    QPixmap m_image;
    QPixmap m_popupArrowImage;
    qreal m_popupWidth = 27;
    bool m_drawingPopupSection = true;
    bool m_active = true;
    bool m_highlighted = false;
    bool m_enteredItem = false;
    QPointF m_pointer;
    int m_fittedWidth = -1;
    QPointer<QMenu> m_menu;
};
