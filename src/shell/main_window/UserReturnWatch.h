#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

// Tells when the user comes back to a widget: a mouse press or a key
// inside it, or the focus moved into it by a click, Tab or a shortcut.
// The focus a window gets back when an alert over it closes is no return.
// Watches the application's events only while armed.
class UserReturnWatch : public QObject
{
    Q_OBJECT
public:
    UserReturnWatch(QWidget *watched, std::function<void()> returned);
    ~UserReturnWatch() override;

    // Watches until the next return (which disarms it) or disarm().
    void arm();
    void disarm();
    bool armed() const { return m_armed; }

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    QPointer<QWidget> m_watched;
    std::function<void()> m_returned;
    bool m_armed = false;
};
