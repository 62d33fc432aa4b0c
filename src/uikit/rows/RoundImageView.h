#pragma once

#include <QPixmap>
#include <QWidget>

// An image view whose corners are rounded by cornerRadius (15 makes the
// 30 x 30 avatars of the editors round); the image fills the view.
class RoundImageView : public QWidget
{
    Q_OBJECT
public:
    explicit RoundImageView(QWidget *parent = nullptr);

    QPixmap image() const { return m_image; }
    void setImage(const QPixmap &image);
    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);

    QSize sizeHint() const override { return {30, 30}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_image;
    qreal m_cornerRadius = 0;
};
