#pragma once

#include <QScrollArea>

// The task panel's scrolling area, drawn as a white card with rounded top
// corners and square bottom ones, without an outer shadow. It draws no
// background of its own, so the card lies behind its viewport.
class TaskInfoScrollView : public QScrollArea
{
    Q_OBJECT
public:
    explicit TaskInfoScrollView(QWidget *parent = nullptr);

    // The rounded corners of the card (MYBezierPath bits): the top two.
    static constexpr int kCorners = 1 | 2;

protected:
    void paintEvent(QPaintEvent *event) override;
};
