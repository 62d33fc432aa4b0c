#pragma once

#include <QAbstractButton>
#include <QPixmap>

// The overdue cell's check box: only its image, the alternate image while
// on. A hidden check box (alpha 0) takes no clicks.
class OverdueCheckBox : public QAbstractButton
{
    Q_OBJECT
public:
    explicit OverdueCheckBox(QWidget *parent = nullptr);

    void setImage(const QPixmap &image) { m_image = image; }
    void setAlternateImage(const QPixmap &image) { m_alternate = image; }
    QPixmap image() const { return m_image; }
    QPixmap alternateImage() const { return m_alternate; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_image;
    QPixmap m_alternate;
};
