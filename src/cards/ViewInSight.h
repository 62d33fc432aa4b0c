#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <utility>

class QWidget;

// The part of a view that the views around it leave in sight, and a watch
// that tells when that part may have changed: the view moved, was resized or
// shown, or a scroll area around it scrolled or changed size. Rows of many
// lines make only what lies in sight (and a margin around it) with it.
class ViewInSight : public QObject
{
public:
    // Around the part in sight, rows are made this far ahead.
    static constexpr int kMargin = 200;

    ViewInSight(QWidget *view, std::function<void()> changed, QObject *parent = nullptr);

    // (top, bottom) in the view's coordinates; unbounded where nothing clips
    // it.
    static std::pair<qreal, qreal> band(const QWidget *view);
    // Follows the scroll areas now around the view (call again after the
    // view found a new place).
    void follow();

protected:
    void notify() { m_changed(); }
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_view;
    std::function<void()> m_changed;
};
