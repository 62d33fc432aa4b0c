#pragma once

#include <QWidget>

// The grey rounded box behind each group of the settings pane, with the
// controls' drop shadow.
class QMSettingsBoxView : public QWidget
{
    Q_OBJECT
public:
    explicit QMSettingsBoxView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
