#pragma once

#include <QAbstractButton>

// One of a window's three buttons: close, minimise and zoom (full screen for
// the main window). Round, coloured while the window is active or the
// pointer is over the group, grey otherwise; the symbols show while the
// pointer is over the group.
class WindowButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Kind { Close, Minimize, Zoom };

    explicit WindowButton(Kind kind, QWidget *parent = nullptr);
    Kind kind() const { return m_kind; }

    static constexpr int side = 14;
    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool groupHovered() const;
    Kind m_kind;
};
