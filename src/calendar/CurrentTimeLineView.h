#pragma once

#include "calendar/CurrentTimeLine.h"

#include <QWidget>

// The current-time marker as a widget over the time grid's document.
class CurrentTimeLineView : public QWidget
{
    Q_OBJECT
public:
    explicit CurrentTimeLineView(QWidget *parent = nullptr) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("currentTiemLine"));
    }

protected:
    void paintEvent(QPaintEvent *) override;
};
