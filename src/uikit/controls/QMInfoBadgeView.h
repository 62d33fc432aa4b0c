#pragma once

#include <QWidget>

// The task summary of a project or contact panel: the open count, the done
// count, or both as one two-part pill.
class QMInfoBadgeView : public QWidget {
    Q_OBJECT
public:
    enum State { OpenOnly = -1, Both = 0, DoneOnly = 1 };

    explicit QMInfoBadgeView(QWidget *parent = nullptr);

    // Stores the counts, picks the state from them and fits the width.
    void setTaskOpen(qint64 open, qint64 done);
    int badgeState() const { return m_badgeState; }
    void setBadgeState(int state);
    qint64 openTasks() const { return m_openTasks; }
    qint64 doneTasks() const { return m_doneTasks; }
    // The width the state needs (at least 30, or 50 for both); -1 for an
    // unknown state.
    int fittedWidth() const;
    void sizeToFit();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_badgeState = Both;
    qint64 m_openTasks = 0;
    qint64 m_doneTasks = 0;
};
