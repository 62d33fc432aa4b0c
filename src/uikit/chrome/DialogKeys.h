#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QAbstractButton;
class QShortcut;
class QWidget;

// The keys of a sheet or dialog: Return and Enter press its default button,
// Escape its Cancel, wherever the focus is in the window. They reach the
// buttons before the focused control (a pop-up button with the focus would
// open its menu on Return), except where the key is the control's own text:
// a text field hands Return on, a multi-line text keeps it as a new line.
// A hidden or disabled button is not pressed.
class DialogKeys : public QObject
{
    Q_OBJECT
public:
    // Gives window these keys; either button may be none. The window owns
    // the result; installing again replaces the buttons.
    static DialogKeys *install(QWidget *window, QAbstractButton *defaultButton,
                               QAbstractButton *cancelButton = nullptr);
    // The keys installed on window, if any.
    static DialogKeys *of(const QWidget *window);

    QAbstractButton *defaultButton() const { return m_default; }
    QAbstractButton *cancelButton() const { return m_cancel; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit DialogKeys(QWidget *window);
    // Presses the button for key; false when the key is not ours or the
    // button cannot be pressed now.
    bool press(int key);

    QPointer<QWidget> m_window;
    QPointer<QAbstractButton> m_default;
    QPointer<QAbstractButton> m_cancel;
    QList<QShortcut *> m_return;
    QList<QShortcut *> m_escape;
};
