#include "uikit/rows/LongTextEdit.h"
#include "uikit/views/TextPieces.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace
{
// Words without a break, size characters in all.
QString paragraph(qsizetype size, const QString &word = QStringLiteral("lorem ipsum dolor sit amet "))
{
    QString out;
    while (out.size() < size)
        out += word;
    out.truncate(size);
    return out;
}

// The text as a field reads it back: every line break a "\n".
QString withLineFeeds(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar c : {QChar(u'\r'), QChar(QChar::ParagraphSeparator)})
        text.replace(c, u'\n');
    return text;
}

// Equal texts, else where they part (a mebibyte printed whole says nothing).
::testing::AssertionResult same(const QString &got, const QString &expected)
{
    if (got == expected)
        return ::testing::AssertionSuccess();
    qsizetype i = 0;
    while (i < got.size() && i < expected.size() && got.at(i) == expected.at(i))
        ++i;
    return ::testing::AssertionFailure()
           << "sizes " << got.size() << " and " << expected.size() << ", first difference at " << i << ": \""
           << got.mid(i, 20).toStdString() << "\" against \"" << expected.mid(i, 20).toStdString() << "\"";
}
} // namespace

// Pieces join back to the text; only long lines are cut, each piece within
// bounds, after a space when there is one near, never inside a surrogate
// pair.
TEST(TextPieces, CutsLongLinesOnlyAndJoinsBack)
{
    const QString face = QString::fromUcs4(U"\U0001F600");
    const qsizetype piece = TextPieces::PieceChars;
    struct Case {
        const char *name;
        QString text;
        int pieces;
    };
    const Case cases[] = {
        {"empty", QString(), 1},
        {"short lines", QStringLiteral("one\ntwo\r\nthree\rfour\u2029five"), 5},
        {"line at the limit", paragraph(TextPieces::LongLine), 1},
        {"a mebibyte of words", paragraph(1024 * 1024), -1},
        {"no spaces", QString(3 * piece, QChar(u'x')), -1},
        {"faces only", paragraph(3 * piece + 1, face), -1},
        {"long line between short ones",
         QStringLiteral("head\n") + paragraph(5 * piece) + QStringLiteral("\n\ntail\n"), -1},
        {"no-break spaces and line separators kept", paragraph(3 * piece, QStringLiteral("a\u00a0b\u2028c ")),
         -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<TextPieces::Piece> pieces = TextPieces::pieces(c.text);
        if (c.pieces > 0)
            EXPECT_EQ(pieces.size(), c.pieces);
        EXPECT_EQ(TextPieces::joined(pieces), withLineFeeds(c.text));
        EXPECT_EQ(TextPieces::joinsBackAsIs(c.text), withLineFeeds(c.text) == c.text);
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            const QStringView p = pieces.at(i).text;
            EXPECT_LE(p.size(), TextPieces::LongLine);
            if (!pieces.at(i).continues)
                continue;
            EXPECT_GT(i, 0);
            const QStringView before = pieces.at(i - 1).text;
            EXPECT_GE(before.size(), piece - 400);
            EXPECT_FALSE(p.front().isLowSurrogate());
            EXPECT_FALSE(before.back().isHighSurrogate());
            if (before.contains(u' '))
                EXPECT_TRUE(before.back().isSpace()) << before.right(20).toString().toStdString();
        }
    }
}

class LongTextEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        field.resize(400, 300);
        field.show();
        field.setFocus();
    }
    // The field's cursor at the start of block n.
    void atBlock(int n)
    {
        QTextCursor cursor(field.document()->findBlockByNumber(n));
        ASSERT_TRUE(cursor.block().isValid());
        field.setTextCursor(cursor);
    }
    // Where the long line's piece n + 1 starts in the text.
    qsizetype cut(int n) const { return 6 + TextPieces::cuts(line).at(n); }

    LongTextEdit field;
    const QString line = paragraph(1024 * 1024);
    const QString text = QStringLiteral("Start\n") + line + QStringLiteral("\nEnd");
};

// A mebibyte on one line is held in pieces and read back byte for byte;
// a short text is held as a plain field holds it.
TEST_F(LongTextEditTest, HoldsLongLinesInPiecesAndReadsThemBackWhole)
{
    field.setText(text);
    EXPECT_GT(field.document()->blockCount(), 200);
    EXPECT_TRUE(same(field.text(), text));
    EXPECT_FALSE(field.document()->isUndoAvailable());
    EXPECT_FALSE(LongTextEdit::continues(field.document()->findBlockByNumber(1)));
    EXPECT_TRUE(LongTextEdit::continues(field.document()->findBlockByNumber(2)));

    field.setText(QStringLiteral("a\nb"));
    EXPECT_EQ(field.document()->blockCount(), 2);
    EXPECT_TRUE(same(field.text(), field.toPlainText()));
}

// Typing at a piece's start, Backspace and Delete at its edges, and Return
// inside a piece change the text as they would in one line; undo gives the
// text back.
TEST_F(LongTextEditTest, EditsAtPieceEdgesChangeTheWholeText)
{
    field.setText(text);
    const qsizetype at = cut(9);
    // Block 0 is "Start"; block 1 the line's first piece; block 11 its
    // tenth piece after the first.
    atBlock(11);
    QTest::keyClicks(&field, "x");
    QString expected = text;
    expected.insert(at, u'x');
    EXPECT_TRUE(same(field.text(), expected));
    field.undo();
    EXPECT_TRUE(same(field.text(), text));

    atBlock(11);
    QTest::keyClick(&field, Qt::Key_Backspace);
    expected = text;
    expected.remove(at - 1, 1);
    EXPECT_TRUE(same(field.text(), expected));
    field.undo();
    EXPECT_TRUE(same(field.text(), text));

    atBlock(10);
    field.moveCursor(QTextCursor::EndOfBlock);
    QTest::keyClick(&field, Qt::Key_Delete);
    expected = text;
    expected.remove(at, 1);
    EXPECT_TRUE(same(field.text(), expected));
    field.undo();
    EXPECT_TRUE(same(field.text(), text));

    atBlock(11);
    QTest::keyClick(&field, Qt::Key_Right);
    QTest::keyClick(&field, Qt::Key_Return);
    expected = text;
    expected.insert(at + 1, u'\n');
    EXPECT_TRUE(same(field.text(), expected));
    field.undo();
    EXPECT_TRUE(same(field.text(), text));
}

// Copying across pieces copies the text without breaks; pasting a long
// line holds it in pieces and inserts it whole.
TEST_F(LongTextEditTest, CopyAndPasteAcrossPieces)
{
    field.setText(text);
    const qsizetype from = cut(0) - 10;
    QTextCursor cursor(field.document());
    cursor.setPosition(int(from));
    cursor.setPosition(int(from) + 30, QTextCursor::KeepAnchor); // across one piece's start
    field.setTextCursor(cursor);
    field.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), text.mid(from, 29));

    const QString pasted = paragraph(3 * TextPieces::LongLine, QStringLiteral("paste "));
    QApplication::clipboard()->setText(pasted);
    const int blocks = field.document()->blockCount();
    field.moveCursor(QTextCursor::Start);
    field.paste();
    EXPECT_GT(field.document()->blockCount(), blocks + 3);
    EXPECT_TRUE(same(field.text(), pasted + text));
    field.undo();
    EXPECT_TRUE(same(field.text(), text));
}
