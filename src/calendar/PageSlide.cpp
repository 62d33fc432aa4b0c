/*
 * Runs all view moves in one parallel animation group, and calls finish from a separate timer of
 * the same length.
 */
#include "calendar/PageSlide.h"

#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QTimer>
#include <QWidget>

void PageSlide::run(QObject *owner, const QList<QPair<QWidget *, QWidget *>> &pairs, int direction, int ms,
                    const std::function<void()> &finish)
{
    if (ms <= 0) {
        // Old views stay where they are here; clearing them away is left to finish.
        for (const auto &[oldView, newView] : pairs)
            if (newView)
                newView->move(0, 0);
        finish();
        return;
    }
    auto *group = new QParallelAnimationGroup(owner);
    for (const auto &[oldView, newView] : pairs) {
        for (QWidget *w : {oldView, newView}) {
            if (!w)
                continue;
            auto *a = new QPropertyAnimation(w, "pos", group);
            a->setDuration(ms);
            a->setEndValue(w == newView ? QPoint(0, 0) : QPoint(-direction * w->width(), 0));
            group->addAnimation(a);
        }
    }
    group->start(QAbstractAnimation::DeleteWhenStopped);
    // With owner as the timer's context, finish is not called once owner is destroyed.
    QTimer::singleShot(ms, owner, finish);
}
