/*
 * Checks that shortening and measuring long texts by reading only a part of them gives what
 * reading the whole would give. Elided texts are compared with QFontMetricsF over many texts,
 * modes and widths; cuts and starts are checked for whole surrogate pairs; measures are compared
 * with the full ones as long as they stay within a limit. The last test goes through RowText,
 * which has to show a huge text exactly as it shows the beginning of it.
 */
#include "uikit/views/ShownText.h"
#include "uikit/style/QMFont.h"
#include "uikit/views/RowText.h"

#include <QFontMetricsF>
#include <QRectF>
#include <gtest/gtest.h>

namespace
{
const QChar kEllipsis(0x2026);

// Words of varied length, size characters in all.
QString words(qsizetype size)
{
    const QString some = QStringLiteral("lorem ipsum dolor sit amet consectetur adipiscing elit sed do ");
    QString out;
    while (out.size() < size)
        out += some;
    out.truncate(size);
    return out;
}

// True if no surrogate stands alone: each high one is followed by a low one and each low one
// preceded by a high one. The bounds are tested first, so a high one at the end or a low one at
// index 0 fails without reading outside the text.
bool pairsWhole(const QString &s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s.at(i).isHighSurrogate() && (i + 1 == s.size() || !s.at(i + 1).isLowSurrogate()))
            return false;
        if (s.at(i).isLowSurrogate() && (i == 0 || !s.at(i - 1).isHighSurrogate()))
            return false;
    }
    return true;
}
} // namespace

// Eliding only what the width can show gives what eliding the whole text
// gives, in each mode; the longer texts are far beyond the cut.
TEST(ShownText, ElidesAsTheWholeTextWould)
{
    const QString face = QString::fromUcs4(U"\U0001F600");
    struct Case {
        const char *name;
        QString text;
    };
    // Faces alone have their pairs at even offsets, and the leading "a" moves them to odd ones, so
    // a cut inside the text that ignored pairs would split one in one case or the other.
    const Case cases[] = {
        {"empty", QString()},
        {"short", QStringLiteral("Dentist")},
        {"words, a few lines' worth", words(300)},
        {"words, far beyond the width", words(20000)},
        {"one word", QString(20000, QChar(u'x'))},
        {"narrow letters", QString(20000, QChar(u'i'))},
        {"wide letters", QString(20000, QChar(u'W'))},
        {"surrogate pairs", face.repeated(1000)},
        {"a pair at every cut", QStringLiteral("a") + face.repeated(1000)},
        {"lines", QStringLiteral("first line\nsecond line\n").repeated(1000)},
    };
    const QFont font = QMFont::SFUIDisplayRegular14();
    const QFontMetricsF metrics(font);
    for (const Case &c : cases) {
        for (Qt::TextElideMode mode : {Qt::ElideRight, Qt::ElideLeft, Qt::ElideMiddle}) {
            for (qreal width : {0.0, 1.0, 37.5, 200.0, 900.0}) {
                SCOPED_TRACE(testing::Message() << c.name << ", mode " << int(mode) << ", width " << width);
                const QString shown = ShownText::elided(c.text, font, mode, width);
                EXPECT_EQ(shown, metrics.elidedText(c.text, mode, width));
                EXPECT_TRUE(pairsWhole(shown));
            }
        }
    }
}

// Characters without width make a cut text fit: the ellipsis still tells
// that there is more.
TEST(ShownText, ACutThatFitsStillEndsWithAnEllipsis)
{
    const QFont font = QMFont::SFUIDisplayRegular14();
    // The zero-width spaces add no advance, so what a cut keeps can fit 200 as it is; width alone
    // would not tell that the far end was dropped.
    const QString text = QStringLiteral("ab") + QString(100000, QChar(0x200B)) + QStringLiteral("cd");
    const QString right = ShownText::elided(text, font, Qt::ElideRight, 200);
    EXPECT_TRUE(right.startsWith(QStringLiteral("ab")));
    EXPECT_TRUE(right.endsWith(kEllipsis));
    EXPECT_FALSE(right.contains(QStringLiteral("cd")));
    EXPECT_LE(QFontMetricsF(font).horizontalAdvance(right), 200);
    const QString left = ShownText::elided(text, font, Qt::ElideLeft, 200);
    EXPECT_TRUE(left.startsWith(kEllipsis));
    EXPECT_TRUE(left.endsWith(QStringLiteral("cd")));
}

TEST(ShownText, CutsAndStartsKeepPairsAndShortTexts)
{
    const QString face = QString::fromUcs4(U"\U0001F600");
    const QString pairs = QStringLiteral("a") + face.repeated(1000);
    struct Case {
        const char *name;
        QString text;
        qsizetype chars;
        QString start;
    };
    // The count is in UTF-16 units. With 2 the end falls between the halves of the first face, so
    // only "a" is kept; with 3 that face fits whole. The ellipsis comes on top of the count, and
    // only when something is dropped.
    const Case cases[] = {
        {"shorter", QStringLiteral("abc"), 5, QStringLiteral("abc")},
        {"as long", QStringLiteral("abcde"), 5, QStringLiteral("abcde")},
        {"longer", QStringLiteral("abcdef"), 5, QStringLiteral("abcde") + kEllipsis},
        {"a pair across the end", pairs, 2, QStringLiteral("a") + kEllipsis},
        {"a pair before the end", pairs, 3, QStringLiteral("a") + face + kEllipsis},
        {"none", QStringLiteral("abc"), 0, QString(kEllipsis)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShownText::start(c.text, c.chars), c.start);
    }
    // A cut from either end keeps the pairs whole and the text's own ends.
    for (Qt::TextElideMode ends : {Qt::ElideRight, Qt::ElideLeft, Qt::ElideMiddle}) {
        const QString cut = ShownText::cut(pairs, 100, 1, ends);
        EXPECT_TRUE(pairsWhole(cut)) << int(ends);
        EXPECT_LT(cut.size(), pairs.size()) << int(ends);
        if (ends != Qt::ElideLeft) {
            EXPECT_TRUE(cut.startsWith(QStringLiteral("a") + face)) << int(ends);
        }
        if (ends != Qt::ElideRight) {
            EXPECT_TRUE(cut.endsWith(face)) << int(ends);
        }
    }
    EXPECT_EQ(ShownText::cut(QStringLiteral("short"), 100), QStringLiteral("short"));
}

// Measures are exact up to their limit; beyond it they only say "more".
TEST(ShownText, MeasuresAreExactUpToTheirLimit)
{
    const QFont font = QMFont::SFUIDisplayRegular14();
    const QFontMetricsF metrics(font);
    for (const QString &text : {QStringLiteral("Dentist"), words(400), words(300000)}) {
        SCOPED_TRACE(text.size());
        // A text of 1000 characters or more is not measured here but taken as 1e9 wide, which
        // sends it to the branch that asks only for more than 500.
        const qreal whole = text.size() < 1000 ? metrics.horizontalAdvance(text) : 1e9;
        const qreal advance = ShownText::advance(text, font, 500);
        if (whole <= 500) {
            EXPECT_DOUBLE_EQ(advance, whole);
        } else {
            EXPECT_GT(advance, 500);
        }
        const QRectF within(0, 0, 300, 200);
        const QRectF r = ShownText::boundingRect(text, font, within, Qt::TextWordWrap);
        // Wrapped to a width of 300 a longer text grows downwards, so the height is what tells
        // whether the limit of 200 was passed.
        const QRectF wholeRect = text.size() < 1000 ? metrics.boundingRect(within, Qt::TextWordWrap, text)
                                                    : QRectF(0, 0, 300, 1e9);
        if (wholeRect.height() <= within.height()) {
            EXPECT_EQ(r, wholeRect);
        } else {
            EXPECT_GT(r.height(), within.height());
        }
    }
}

// A list row of a huge text is the row of its start, with the ellipsis
// after the isolate.
TEST(ShownText, AListRowOfAHugeTextShowsItsStart)
{
    const QFont font = QMFont::SFUIDisplayRegular14();
    const QFontMetricsF metrics(font);
    const QString huge = QStringLiteral("Anna\nBerg ") + words(1 << 20);
    const QString shown = RowText::elided(huge, metrics, 200);
    // Over a million characters must give the same row as the first 2000 of them. The line break
    // comes out as a space, and U+2068 and U+2069 are the Unicode marks that open and close a
    // direction isolate.
    EXPECT_EQ(shown, RowText::elided(huge.left(2000), metrics, 200));
    EXPECT_TRUE(shown.startsWith(QChar(0x2068) + QStringLiteral("Anna Berg")));
    EXPECT_TRUE(shown.endsWith(QString(QChar(0x2069)) + kEllipsis));
}
