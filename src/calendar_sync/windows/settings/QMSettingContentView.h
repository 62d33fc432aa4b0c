#pragma once

#include <QWidget>

// The settings pane's background: light grey.
class QMSettingContentView : public QWidget
{
    Q_OBJECT
public:
    explicit QMSettingContentView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
