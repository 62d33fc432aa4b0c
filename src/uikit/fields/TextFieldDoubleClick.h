#pragma once

#include "uikit/fields/TextFieldDoubleClickDelegate.h"
#include "uikit/fields/WeakDelegate.h"

#include <QLineEdit>

// A text field that tells its delegate about each mouse-down it receives,
// the second press of a double click included.
class TextFieldDoubleClick : public QLineEdit
{
    Q_OBJECT
public:
    explicit TextFieldDoubleClick(QWidget *parent = nullptr);

    // The delegate is not owned; it must be a QObject.
    template <class T> void setExtendedDelegate(T *delegate) { m_delegate.set(delegate); }
    TextFieldDoubleClickDelegate *extendedDelegate() const { return m_delegate.get(); }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    WeakDelegate<TextFieldDoubleClickDelegate> m_delegate;
};
