#pragma once

#include <QPushButton>

// A push button with the kit's drawn bezel (QMButtonCell) and its title in
// Regular 14.
class QMButton : public QPushButton
{
    Q_OBJECT
public:
    explicit QMButton(QWidget *parent = nullptr);
    explicit QMButton(const QString &title, QWidget *parent = nullptr);

    QColor titleColor() const { return m_titleColor; }
    void setTitleColor(const QColor &color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_titleColor;
};
