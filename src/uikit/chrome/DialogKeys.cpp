#include "uikit/chrome/DialogKeys.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QShortcut>
#include <QWidget>

DialogKeys::DialogKeys(QWidget *window) : QObject(window), m_window(window)
{
    setObjectName(QStringLiteral("dialogKeys"));
    // A shortcut of the window comes before the focused control, unless the
    // control claims the key (text fields do); then the key reaches the
    // window through the filter below once the control has let it pass.
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Escape)}) {
        auto *shortcut = new QShortcut(QKeySequence(key), window);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, key] { press(key); });
        (key == Qt::Key_Escape ? m_escape : m_return).append(shortcut);
    }
    window->installEventFilter(this);
}

DialogKeys *DialogKeys::install(QWidget *window, QAbstractButton *defaultButton,
                                QAbstractButton *cancelButton)
{
    if (!window)
        return nullptr;
    DialogKeys *keys = of(window);
    if (!keys)
        keys = new DialogKeys(window);
    keys->m_default = defaultButton;
    keys->m_cancel = cancelButton;
    // Without a Cancel, Escape stays the window's own (a kit window closes).
    for (QShortcut *s : std::as_const(keys->m_return))
        s->setEnabled(defaultButton != nullptr);
    for (QShortcut *s : std::as_const(keys->m_escape))
        s->setEnabled(cancelButton != nullptr);
    return keys;
}

DialogKeys *DialogKeys::of(const QWidget *window)
{
    return window ? window->findChild<DialogKeys *>(QStringLiteral("dialogKeys"), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

bool DialogKeys::press(int key)
{
    // Only these keys: any other a control lets pass (an arrow that moved a
    // calendar's date) reaches the window too and is none of ours.
    QAbstractButton *button = nullptr;
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        button = m_default;
    else if (key == Qt::Key_Escape)
        button = m_cancel;
    if (!button || !button->isEnabled() || !button->isVisibleTo(m_window))
        return false;
    button->click();
    return true;
}

bool DialogKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (plain && !key->isAutoRepeat() && press(key->key())) {
            key->accept();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
