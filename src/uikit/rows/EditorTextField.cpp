/*
 * Makes a text field that blends into its row and leaves its height to the caller, with no frame,
 * scroll bars or background of its own.
 */
#include "uikit/rows/EditorTextField.h"

#include "uikit/rows/LongTextEdit.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QPlainTextEdit>
#include <QTextDocument>

LongTextEdit *EditorTextField::make(QWidget *parent, const char *name, const QString &placeholder)
{
    auto *field = new LongTextEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setFont(QMFont::SFUIDisplayRegular14());
    field->setFrameShape(QFrame::NoFrame);
    field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field->setPlaceholderText(placeholder);
    // Tab moves on to the next control instead of typing a tab into the text.
    field->setTabChangesFocus(true);
    // Qt's default document margin would inset the text on top of the field's own geometry.
    field->document()->setDocumentMargin(0);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text, QMColor::standartTextColor());
    palette.setColor(QPalette::PlaceholderText, QMColor::standartTextGrayColor());
    // Lets the row's background show through the field.
    palette.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(palette);
    return field;
}
