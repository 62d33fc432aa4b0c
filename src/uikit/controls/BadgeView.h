#pragma once

#include <QFont>
#include <QWidget>

// The count badge of a sidebar row: one number, or a pair in a two-part pill.
class BadgeView : public QWidget
{
    Q_OBJECT
public:
    // The face of the digits.
    static QFont digitFont();
    enum State { Single = 0, Pair = 1 };

    explicit BadgeView(QWidget *parent = nullptr);

    void setSingleValue(qint64 value);
    void setValueLeft(qint64 left, qint64 right);
    int badgeState() const { return m_badgeState; }
    void setBadgeState(int state);
    qint64 leftValue() const { return m_leftValue; }
    qint64 rightValue() const { return m_rightValue; }
    // The size the badge needs; 15 x 17 for an unknown state.
    QSize sizeText() const;
    QSize sizeHint() const override { return sizeText(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_badgeState = Single;
    qint64 m_leftValue = 0;
    qint64 m_rightValue = 0;
};
