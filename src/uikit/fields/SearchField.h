#pragma once

#include <QLineEdit>
#include <QPixmap>

// A search field: a one-line field with a magnifier at its left and, while it
// holds text, a cancel button at its right that empties it, as Escape does.
// Subclasses give it their own background.
class SearchField : public QLineEdit
{
    Q_OBJECT
public:
    explicit SearchField(QWidget *parent = nullptr);

    // The magnifier image; without one, the registry's "iconNavbarSearch".
    void setSearchImage(const QPixmap &image);

    QRectF searchButtonRectForBounds(const QRectF &bounds) const;
    QRectF cancelButtonRectForBounds(const QRectF &bounds) const;
    // Where the text goes.
    virtual QRectF searchTextRectForBounds(const QRectF &bounds) const;

    QSize sizeHint() const override;

protected:
    virtual void drawBackgroundInRect(QPainter &painter, const QRectF &rect);
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void updateTextMargins();

private:
    void drawSearchButton(QPainter &painter, const QRectF &rect) const;
    void drawCancelButton(QPainter &painter, const QRectF &rect) const;

    QPixmap m_searchImage;
};
