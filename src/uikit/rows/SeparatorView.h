#pragma once

#include <QWidget>

// A plain line in the palette's divider colour.
class SeparatorView : public QWidget
{
    Q_OBJECT
public:
    explicit SeparatorView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
