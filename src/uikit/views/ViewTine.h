#pragma once

#include <QColor>
#include <QWidget>

// A tint laid over another view (the photo well while the pointer is on it):
// it paints its colour and lets every click through to the view under it; it
// never takes the focus.
class ViewTine : public QWidget
{
    Q_OBJECT
public:
    explicit ViewTine(QWidget *parent = nullptr);

    QColor tintColor() const { return m_tint; }
    void setTintColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_tint = Qt::transparent;
};
