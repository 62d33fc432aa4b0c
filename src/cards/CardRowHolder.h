#pragma once

#include <QPointer>
#include <QWidget>

// The hidden home of a typed item row's controls while they are in no row
// view (showing or hiding one there never opens a window), and the watcher
// that keeps the type header 10 to the right of the type pop-up whenever the
// pop-up moves or is resized.
class CardRowHolder : public QWidget
{
public:
    CardRowHolder();

    void follow(QWidget *popup, QWidget *header);
    // Places the pop-up and the header with it (a hidden pop-up reports its
    // moves only when shown, so the rows place both at once).
    void setPopupFrame(const QRect &frame);
    // Moves views into `to` (a row view, or this holder), each keeping
    // whether it was shown or hidden.
    static void moveAll(const QList<QWidget *> &views, QWidget *to);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeHeader();

    QPointer<QWidget> m_popup;
    QPointer<QWidget> m_header;
};
