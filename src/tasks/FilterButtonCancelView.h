#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include <QLabel>
#include <QToolButton>

// The "Clear filter" control of a list's top bar: the clear image and the
// text, placed 32 points in from its superview's right edge, its text part
// at most 175 points. A click anywhere on it (the image button included)
// runs its action. Lists with a filter (tasks, projects) share it.
class FilterButtonCancelView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kRightInset = 32;
    static constexpr int kTextGap = 9;
    static constexpr int kMaxTextWidth = 175;

    explicit FilterButtonCancelView(QWidget *parent = nullptr);

    QToolButton *cancelButton() const { return m_cancelButton; }
    QLabel *cancelImageView() const { return m_cancelImageView; }
    QLabel *cancelLabel() const { return m_cancelLabel; }
    void setCancelButton(QToolButton *button);
    void setCancelImageView(QLabel *imageView);
    void setCancelLabel(QLabel *label);

    void setAction(std::function<void()> action) { m_action = std::move(action); }

    // Lays the control out again in its superview; run after every resize
    // of the superview.
    using QWidget::resize;
    void resize();
    // The width of the text part (0 without text).
    int textWidth() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    void runAction();

    QPointer<QToolButton> m_cancelButton;
    QPointer<QLabel> m_cancelImageView;
    QPointer<QLabel> m_cancelLabel;
    std::function<void()> m_action;
};
