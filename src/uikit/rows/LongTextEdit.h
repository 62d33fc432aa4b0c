#pragma once

#include <QPlainTextEdit>
#include <QPointer>

// A plain-text field for texts of any length: setText holds a line longer
// than TextPieces::LongLine in pieces (blocks of its document that continue
// the one before without a break), so the field lays out and relays only
// the pieces it shows or changes. text() answers the text with the pieces
// joined: what setText was given, byte for byte, where nothing was typed.
// Typing, pasting, copying and deleting treat a piece's start as no break.
// toPlainText() answers the document's text (a break between pieces): a
// field once filled by setText is read with text(), and only such a field
// holds a pasted long line in pieces.
class LongTextEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit LongTextEdit(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;
    // setText when the text differs, the cursor then at its end.
    void setTextKeepingEnd(const QString &text);

    // Whether the block continues the one before it without a break.
    static bool continues(const QTextBlock &block);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    QMimeData *createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    // Inserts the text at the cursor, its long lines in pieces, as one undo
    // step.
    void insertInPieces(QTextCursor &cursor, const QString &text);

    bool m_inPieces = false;
    // The text as last read or set, until the document changes: a panel
    // reads its fields often, and a mebibyte joined each time would cost
    // more than the rest of a keystroke.
    mutable QString m_text;
    mutable QPointer<const QTextDocument> m_textOf;
};
