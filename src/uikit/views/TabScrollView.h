#pragma once

#include <QScrollArea>

// A scroll view without background whose bottom-right corner is rounded
// (radius 8).
class TabScrollView : public QScrollArea
{
    Q_OBJECT
public:
    explicit TabScrollView(QWidget *parent = nullptr);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void startValue();
};
