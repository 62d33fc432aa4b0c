/*
 * Makes Return and Tab type characters in a multi-line editor. event hands Tab straight to
 * keyPressEvent, which inserts the character; other keys, and every key in a read-only field, get
 * QPlainTextEdit's handling.
 */
#include "uikit/fields/QMReturnKeyTextField.h"

#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QKeyEvent>

QMReturnKeyTextField::QMReturnKeyTextField(QWidget *parent) : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setTabChangesFocus(false);
    setFont(QMFont::SFUIDisplayRegular14());
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, QMColor::standartTextColor());
    setPalette(pal);
    viewport()->setAutoFillBackground(false);
    document()->setDocumentMargin(2);
    // A tab stop is eight spaces wide, measured after setFont because the width depends on the
    // font.
    setTabStopDistance(4 * fontMetrics().horizontalAdvance(QLatin1Char(' ')) * 2);
}

bool QMReturnKeyTextField::event(QEvent *event)
{
    // Tab would otherwise move the focus before the key reaches the field.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Ctrl+Tab and Alt+Tab keep their usual handling, as does Shift+Tab, which Qt reports as
        // Key_Backtab.
        if (key->key() == Qt::Key_Tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            keyPressEvent(key);
            return true;
        }
    }
    return QPlainTextEdit::event(event);
}

void QMReturnKeyTextField::keyPressEvent(QKeyEvent *event)
{
    // insertPlainText would change even a read-only field, so this check must come first.
    if (isReadOnly()) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Modifiers are not looked at, so Shift+Return gives the same newline.
        insertPlainText(QStringLiteral("\n"));
        event->accept();
        return;
    case Qt::Key_Tab:
        insertPlainText(QStringLiteral("\t"));
        event->accept();
        return;
    default:
        QPlainTextEdit::keyPressEvent(event);
    }
}
