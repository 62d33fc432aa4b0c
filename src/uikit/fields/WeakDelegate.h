#pragma once

#include <QObject>
#include <QPointer>
#include <cstddef>

// A delegate that a control talks to but does not own. The delegate is a
// QObject that also implements the interface; once it is destroyed the
// control simply has no delegate any more.
template <class Interface> class WeakDelegate
{
public:
    template <class T> void set(T *delegate)
    {
        m_object = delegate;
        m_interface = delegate;
    }
    void set(std::nullptr_t) { clear(); }
    void clear()
    {
        m_object = nullptr;
        m_interface = nullptr;
    }
    Interface *get() const { return m_object ? m_interface : nullptr; }

private:
    QPointer<QObject> m_object;
    Interface *m_interface = nullptr;
};
