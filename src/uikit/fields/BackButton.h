#pragma once

#include <QAbstractButton>

// A push button drawn by BackButtonCell.
class BackButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit BackButton(const QString &title = QString(), QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
