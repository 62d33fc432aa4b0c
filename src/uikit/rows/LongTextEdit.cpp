#include "uikit/rows/LongTextEdit.h"

#include "uikit/views/TextPieces.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace
{
// A block format property: the block continues the one before it. A format
// and not a block's user state, so that undoing a joined piece gives it back.
constexpr int kContinues = QTextFormat::UserProperty + 0x51;

QTextBlockFormat pieceFormat(QTextBlockFormat format, bool continues)
{
    if (continues)
        format.setProperty(kContinues, true);
    else
        format.clearProperty(kContinues);
    return format;
}

// The text between two positions with the pieces joined.
QString joinedBetween(const QTextDocument *doc, int from, int to)
{
    QString text;
    for (QTextBlock b = doc->findBlock(from); b.isValid() && b.position() <= to; b = b.next()) {
        const int start = std::max(from, b.position());
        const int end = std::min(to, b.position() + b.length() - 1);
        if (start > from && !LongTextEdit::continues(b))
            text += u'\n';
        if (end > start)
            text += b.text().sliced(start - b.position(), end - start);
    }
    return text;
}
} // namespace

LongTextEdit::LongTextEdit(QWidget *parent) : QPlainTextEdit(parent)
{
    connect(document(), &QTextDocument::contentsChange, this, [this] { m_textOf = nullptr; });
}

bool LongTextEdit::continues(const QTextBlock &block)
{
    return block.blockFormat().boolProperty(kContinues);
}

void LongTextEdit::setText(const QString &text)
{
    m_inPieces = true;
    setPlainText(QString());
    QTextDocument *doc = document();
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    QTextCursor cursor(doc);
    insertInPieces(cursor, text);
    doc->setUndoRedoEnabled(undo);
    doc->setModified(false);
    moveCursor(QTextCursor::Start);
    if (TextPieces::joinsBackAsIs(text)) {
        m_text = text;
        m_textOf = doc;
    }
}

void LongTextEdit::setTextKeepingEnd(const QString &text)
{
    if (this->text() == text)
        return;
    setText(text);
    moveCursor(QTextCursor::End);
}

QString LongTextEdit::text() const
{
    const QTextDocument *doc = document();
    if (m_textOf != doc) {
        m_text = joinedBetween(doc, 0, doc->characterCount() - 1);
        m_textOf = doc;
    }
    return m_text;
}

void LongTextEdit::insertInPieces(QTextCursor &cursor, const QString &text)
{
    // One edit block: the layout hears of the change once, at its end, and
    // lays out only what it shows.
    cursor.beginEditBlock();
    const QTextBlockFormat format = cursor.blockFormat();
    bool first = true;
    for (const TextPieces::Piece &piece : TextPieces::pieces(text)) {
        if (!first)
            cursor.insertBlock(pieceFormat(format, piece.continues));
        // Copied into the document: no copy of the piece of its own.
        cursor.insertText(QString::fromRawData(piece.text.data(), piece.text.size()));
        first = false;
    }
    cursor.endEditBlock();
}

void LongTextEdit::keyPressEvent(QKeyEvent *event)
{
    QTextCursor cursor = textCursor();
    if (isReadOnly() || cursor.hasSelection() ||
        event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (event->modifiers() & Qt::ShiftModifier || !continues(cursor.block()))
            break;
        // A new line is a break, also in a piece that continues another
        // (a new block would take the piece's format).
        cursor.insertBlock(pieceFormat(cursor.blockFormat(), false));
        setTextCursor(cursor);
        ensureCursorVisible();
        return;
    case Qt::Key_Backspace:
        if (!cursor.atBlockStart() || !continues(cursor.block()))
            break;
        // The start of a piece is no character: the one before it goes.
        cursor.beginEditBlock();
        while (cursor.atBlockStart() && continues(cursor.block()))
            cursor.deletePreviousChar();
        cursor.deletePreviousChar();
        cursor.endEditBlock();
        setTextCursor(cursor);
        return;
    case Qt::Key_Delete:
        if (!cursor.atBlockEnd() || !continues(cursor.block().next()))
            break;
        cursor.beginEditBlock();
        while (cursor.atBlockEnd() && continues(cursor.block().next()))
            cursor.deleteChar();
        cursor.deleteChar();
        cursor.endEditBlock();
        setTextCursor(cursor);
        return;
    default:
        break;
    }
    QPlainTextEdit::keyPressEvent(event);
}

QMimeData *LongTextEdit::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    auto *data = new QMimeData;
    data->setText(joinedBetween(document(), cursor.selectionStart(), cursor.selectionEnd()));
    return data;
}

void LongTextEdit::insertFromMimeData(const QMimeData *source)
{
    if (!m_inPieces || isReadOnly() || !source || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    insertInPieces(cursor, source->text());
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}
