/*
 * Replaces an editor's text only when it differs, and shows a row button by the pointer's height
 * alone.
 */
#include "uikit/fields/FieldHelpers.h"

#include <QCursor>
#include <QPlainTextEdit>
#include <QWidget>

void FieldHelpers::setPlainTextKeepingEnd(QPlainTextEdit *field, const QString &text)
{
    if (!field || field->toPlainText() == text)
        return;
    field->setPlainText(text);
    field->moveCursor(QTextCursor::End);
}

bool FieldHelpers::deleteButtonVisibleAt(double y, double minY, double height)
{
    // The range reaches ten beyond each edge, ends included: minY 0 and height 20 accept -10 to
    // 30.
    return minY - 10.0 <= y && y <= minY + height + 10.0;
}

void FieldHelpers::visibledButtonDelete(QWidget *button)
{
    if (!button)
        return;
    const QPoint local = button->mapFromGlobal(QCursor::pos());
    const QRect bounds = button->rect();
    button->setVisible(deleteButtonVisibleAt(local.y(), bounds.top(), bounds.height()));
}
