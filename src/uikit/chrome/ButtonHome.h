#pragma once

#include <QAbstractButton>
#include <QPixmap>

// The sidebar's home button ("Start page"): an image and a title, no bezel.
// The app sets its image and what a click does.
class ButtonHome : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ButtonHome(QWidget *parent = nullptr);

    QPixmap image() const { return m_image; }
    void setImage(const QPixmap &image);

    // The title's look: Medium 14 in the sidebar's light blue-grey.
    static QFont titleFont();
    static QColor titleColor();
    // Title width + image width + 10 + 11: the width the top bar gives it.
    int fittingWidth() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_image;
};
