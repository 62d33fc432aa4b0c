#pragma once

#include <QWidget>

// The thin bar of completed tasks: grey track, orange completed part drawn
// from the bounds, its share held to 0..1.
class QMProgressView : public QWidget {
    Q_OBJECT
public:
    explicit QMProgressView(QWidget *parent = nullptr);

    // Plain setters: the owner asks for the redraw after setting both.
    void setCompletedTasksCount(qint64 count) { m_completed = count; }
    void setAllTasksCount(qint64 count) { m_all = count; }
    qint64 completedTasksCount() const { return m_completed; }
    qint64 allTasksCount() const { return m_all; }
    // The completed share, clamped to 0..1 (0 without tasks).
    qreal ratio() const;
    QSize sizeHint() const override { return {200, 4}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qint64 m_completed = 0;
    qint64 m_all = 0;
};
