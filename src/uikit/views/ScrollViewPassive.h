#pragma once

#include <QScrollArea>

class QAbstractScrollArea;

// A scroll view that never scrolls on the wheel: wheel events go on to the
// view that encloses it (the home dashboard's tables scroll the dashboard).
class ScrollViewPassive : public QScrollArea
{
    Q_OBJECT
public:
    explicit ScrollViewPassive(QWidget *parent = nullptr);

    // Gives any scroll area (a table view, say) the same behaviour.
    static void makePassive(QAbstractScrollArea *area);
};
