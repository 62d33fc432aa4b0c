#pragma once

#include "uikit/views/ActivityMouseView.h"

// A rounded information panel (radius 8) filled with the light row colour.
class InfoViewTab : public ActivityMouseView
{
    Q_OBJECT
public:
    explicit InfoViewTab(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
