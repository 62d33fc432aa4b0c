#pragma once

#include <QObject>
#include <QPointer>

class GeneralWindow;
class QWidget;
class RepeatPicker;

// The repeat picker of one task editor and the child window that shows it
// for a custom rule. The picker lives as long as the editor; every opening
// makes a new window, centred over the editor's window at the height of the
// Repeat row on screen. OK and Cancel (or closing the window) hide the window
// and keep the picker.
class RepeatPickerWindow : public QObject
{
    Q_OBJECT
public:
    explicit RepeatPickerWindow(QWidget *editor);
    ~RepeatPickerWindow() override;

    RepeatPicker *controller() const;
    GeneralWindow *repearWindow() const;

    // Shows the picker in a new child window of the editor's window.
    void open(QWidget *repeatRow);
    void close();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void takePickerBack();

    QPointer<QWidget> m_editor;
    QPointer<RepeatPicker> m_picker;
    QPointer<GeneralWindow> m_window;
};
