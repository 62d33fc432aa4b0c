#include "notes_search/notes/NoteLayout.h"
#include "notes_search/notes/NoteCreateDate.h"

#include <QFont>
#include <QTextLayout>
#include <cmath>
#include <gtest/gtest.h>
#include <map>

namespace
{
QDateTime at(int y, int mo, int d, int h = 0, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi));
}

using Text = NoteLayout::Text;

// Fixed text sizes; the widths asked for are kept.
struct FakeTexts {
    std::map<Text, QSizeF> sizes{{Text::CreateDate, {100, 15}},
                                 {Text::Title, {200, 25}},
                                 {Text::ContactName, {80, 17}},
                                 {Text::Detail, {300, 40}}};
    std::map<Text, qreal> askedWidth;

    NoteLayout::Input input(qreal width, bool editing, bool hasContact)
    {
        NoteLayout::Input in;
        in.width = width;
        in.editing = editing;
        in.hasContact = hasContact;
        in.popUpTitleWidth = 60;
        in.measure = [this](Text text, qreal w) {
            askedWidth[text] = w;
            return sizes[text];
        };
        return in;
    }
};
} // namespace

TEST(NoteCreateDate, ReadsByCalendarDayInTableOrder)
{
    struct Case {
        const char *name;
        QDateTime created, now;
        const char *text;
    };
    const Case cases[] = {
        {"today", at(2019, 3, 5, 0, 1), at(2019, 3, 5, 23, 59), "Due Today"},
        {"yesterday", at(2019, 3, 2, 23, 0), at(2019, 3, 3, 0, 30), "Due at 2 March 2019"},
        {"two days before", at(2019, 3, 3, 9, 5), at(2019, 3, 5, 10, 0), "Due Date on 3 March at 09:05, 2019"},
        {"a year before", at(2018, 12, 31, 18, 40), at(2019, 3, 5, 10, 0), "Due Date on 31 December at 18:40, 2018"},
        {"tomorrow", at(2019, 12, 31, 8, 0), at(2019, 12, 30, 23, 0), "Due Date Tomorrow, 2019"},
        {"later", at(2019, 3, 9, 8, 0), at(2019, 3, 5, 10, 0), "Due Date on 9 March at 08:00, 2019"},
        // Berlin's clocks go forward on 31 March 2019: 23 hours later is
        // still the next day, 24 hours earlier already the day before.
        {"after the spring change", at(2019, 3, 30, 23, 30), at(2019, 3, 31, 23, 30), "Due at 30 March 2019"},
        {"the spring day itself", at(2019, 3, 31, 0, 30), at(2019, 3, 31, 23, 45), "Due Today"},
        {"after the autumn change", at(2019, 10, 27, 0, 10), at(2019, 10, 27, 23, 50), "Due Today"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NoteCreateDate::text(c.created, c.now), QString::fromUtf8(c.text));
    }
    EXPECT_TRUE(NoteCreateDate::text(QDateTime(), at(2019, 3, 5)).isEmpty());
}

TEST(NoteLayout, PreviewWithAContact)
{
    FakeTexts texts;
    const NoteLayout::Frames f = NoteLayout::frames(texts.input(500, false, true));
    // The date line ends at the panel's right margin, 20 as at the left.
    EXPECT_EQ(f.createDate, QRectF(373, 15, 107, 19));
    EXPECT_EQ(f.createDate.right(), 500 - 20);
    EXPECT_EQ(texts.askedWidth[Text::CreateDate], 460);
    // The title wraps short of the date.
    EXPECT_EQ(texts.askedWidth[Text::Title], 347);
    EXPECT_EQ(f.title, QRectF(20, 10, 207, 29));
    EXPECT_TRUE(f.titleShown);
    EXPECT_EQ(f.avatar, QRectF(20, 48, 25, 25));
    EXPECT_EQ(texts.askedWidth[Text::ContactName], 500 - 70 - 11);
    EXPECT_EQ(f.name, QRectF(50, 51, 90, 17));
    EXPECT_EQ(f.goTo, QRectF(140, 49, 20, 20));
    EXPECT_TRUE(f.contactLineShown);
    EXPECT_FALSE(f.popUpShown);
    EXPECT_EQ(f.popUp, QRectF(20, 45, 474, 20));
    EXPECT_EQ(f.detail, QRectF(20, 80, 307, 44));
    // The details wrap short of their delete button, which follows them 10
    // after their right edge, as a card editor's row does, and ends 6 short
    // of the document's edge at the widest.
    EXPECT_EQ(texts.askedWidth[Text::Detail], 500 - 20 - 7 - 10 - 14 - 6);
    EXPECT_EQ(f.deleteDetail, QRectF(337, 92, 14, 20));
    EXPECT_EQ(f.documentHeight, 129);
}

TEST(NoteLayout, PreviewWithoutContactOrTitle)
{
    FakeTexts texts;
    // No contact: the details start 12 below the title.
    NoteLayout::Frames f = NoteLayout::frames(texts.input(500, false, false));
    EXPECT_FALSE(f.contactLineShown);
    EXPECT_EQ(f.name, QRectF(0, 39, 0, 0));
    EXPECT_EQ(f.goTo, f.name);
    EXPECT_EQ(f.detail.y(), 39 + 12);

    // An empty title takes no room in preview...
    NoteLayout::Input in = texts.input(500, false, false);
    in.titleEmpty = true;
    f = NoteLayout::frames(in);
    EXPECT_FALSE(f.titleShown);
    EXPECT_EQ(f.title.height(), 0);
    EXPECT_EQ(f.detail.y(), 22);
    // ...but shows its placeholder while editing.
    in.editing = true;
    f = NoteLayout::frames(in);
    EXPECT_TRUE(f.titleShown);
    EXPECT_EQ(f.title.height(), 29);
}

TEST(NoteLayout, EditModeNarrowsThePopUp)
{
    FakeTexts texts;
    NoteLayout::Input in = texts.input(500, true, true);
    NoteLayout::Frames f = NoteLayout::frames(in);
    EXPECT_TRUE(f.popUpShown);
    EXPECT_FALSE(f.contactLineShown);
    // The name starts at the margin of the title and details; its delete
    // button follows it, 10 after its right edge, centred on it.
    EXPECT_EQ(f.popUp, QRectF(20, 45, 85, 20));
    EXPECT_EQ(f.deleteContact, QRectF(115, 48, 14, 14));
    EXPECT_EQ(f.detail.y(), 45 + 20 + 9);

    // A title too long for the document: the pop-up leaves room for its
    // delete button, which ends 10 short of the edge.
    in.popUpTitleWidth = 1000;
    f = NoteLayout::frames(in);
    EXPECT_EQ(f.popUp.width(), 446);
    EXPECT_EQ(f.deleteContact.right(), 490);
    // The window narrows against its content view instead.
    in.popUpLimit = 300;
    f = NoteLayout::frames(in);
    EXPECT_EQ(f.popUp.width(), 246);
    EXPECT_EQ(f.deleteContact.right(), 290);
}

TEST(NoteLayout, TheNewNoteWindowHasNoDateLabel)
{
    FakeTexts texts;
    NoteLayout::Input in = texts.input(400, true, false);
    in.hasDateLabel = false;
    const NoteLayout::Frames f = NoteLayout::frames(in);
    EXPECT_EQ(texts.askedWidth.count(Text::CreateDate), 0u);
    EXPECT_EQ(texts.askedWidth[Text::Title], 374);
    EXPECT_EQ(f.title, QRectF(20, 10, 207, 29));
    // The rows start at the margin; nothing of them lies left of it.
    EXPECT_EQ(f.popUp, QRectF(20, 45, 85, 20));
    for (const QRectF &r : {f.title, f.popUp, f.deleteContact, f.detail, f.deleteDetail})
        EXPECT_GE(r.left(), 20);
    EXPECT_EQ(f.deleteContact.left(), f.popUp.right() + 10);
    EXPECT_EQ(f.deleteDetail.left(), f.detail.right() + 10);
    EXPECT_EQ(f.documentHeight, 74 + 44 + 5);
}

TEST(NoteLayout, HoverBandIncludesBothEdges)
{
    const QRectF row(20, 80, 300, 44);
    EXPECT_FALSE(NoteLayout::inBand(79.5, row));
    EXPECT_TRUE(NoteLayout::inBand(80, row));
    EXPECT_TRUE(NoteLayout::inBand(124, row));
    EXPECT_FALSE(NoteLayout::inBand(124.5, row));
}

TEST(NoteLayout, MeasuresWrappedTextAndATrailingLineBreak)
{
    const QFont font(QStringLiteral("Inter Display"), 14);
    const QSizeF one = NoteLayout::measureText(QStringLiteral("Call"), font, 300);
    EXPECT_GT(one.height(), 0);
    EXPECT_EQ(NoteLayout::measureText(QString(), font, 300), QSizeF(0, 0));
    // A line break that ends the text opens a line of its own.
    EXPECT_EQ(NoteLayout::measureText(QStringLiteral("Call\n"), font, 300).height(), 2 * one.height());
    // A word longer than the line is broken inside, never wider than the line.
    const QSizeF word = NoteLayout::measureText(QString(60, QLatin1Char('w')), font, 100);
    EXPECT_LE(word.width(), 100);
    EXPECT_GT(word.height(), 2 * one.height());
}

// A text without a place to break is wrapped anywhere, which gives the
// lines wrapping at word boundaries gives (and takes time in proportion to
// the text); any other text keeps the word wrapping.
TEST(NoteLayout, TextWithoutABreakMeasuresAsWordWrappingDoes)
{
    const QFont font(QStringLiteral("Inter Display"), 14);
    const auto wordWrapped = [&](const QString &text, qreal width) {
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        qreal w = 0, h = 0;
        for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
            QTextLayout layout(paragraph, font);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                h += line.height();
                w = std::max(w, line.naturalTextWidth());
            }
            layout.endLayout();
        }
        return QSizeF(std::ceil(w), std::ceil(h));
    };
    QString letters;
    for (int i = 0; i < 3000; ++i)
        letters += QChar(u'a' + (i * 7) % 26);
    const QString prose = QStringLiteral("the first paragraph of a note\nthen a second one, long enough to wrap "
                                         "at the narrower widths\nand a third");
    const QString cases[] = {letters,
                             letters.left(500) + QStringLiteral("\n") + letters.left(900),
                             QStringLiteral("Straße") + letters.left(400) + QStringLiteral("é"),
                             QStringLiteral("two words ") + letters.left(800),
                             QStringLiteral("one\n\nthree lines"),
                             // A note typed into, paragraph by paragraph: each
                             // edit measures as a fresh layout does.
                             prose,
                             QString(prose).replace(QStringLiteral("second"), QStringLiteral("second typed")),
                             prose + QStringLiteral("\n"),
                             prose.section(QLatin1Char('\n'), 0, 1)};
    for (const QString &text : cases)
        for (const qreal width : {57.0, 200.0, 333.5})
            EXPECT_EQ(NoteLayout::measureText(text, font, width), wordWrapped(text, width))
                << text.size() << " characters at " << width;
    EXPECT_EQ(NoteLayout::wrapMode(letters), QTextOption::WrapAnywhere);
    EXPECT_EQ(NoteLayout::wrapMode(letters + QStringLiteral("\n") + letters), QTextOption::WrapAnywhere);
    EXPECT_EQ(NoteLayout::wrapMode(QString()), QTextOption::WrapAnywhere);
    EXPECT_EQ(NoteLayout::wrapMode(letters + QStringLiteral(" x")), QTextOption::WrapAtWordBoundaryOrAnywhere);
    EXPECT_EQ(NoteLayout::wrapMode(QStringLiteral("x\ntwo words")), QTextOption::WrapAtWordBoundaryOrAnywhere);
}

// A long paragraph is looked at in parts: a place to break anywhere in it,
// also where two parts meet, gives word wrapping, and none anywhere gives
// wrapping anywhere.
TEST(NoteLayout, APlaceToBreakIsFoundAnywhereInALongParagraph)
{
    QString letters;
    for (int i = 0; i < 10000; ++i)
        letters += QChar(u'a' + (i * 7) % 26);
    EXPECT_EQ(NoteLayout::wrapMode(letters), QTextOption::WrapAnywhere);
    EXPECT_EQ(NoteLayout::wrapMode(QStringLiteral("x\n") + letters), QTextOption::WrapAnywhere);
    for (const qsizetype at : {1, 1000, 1983, 1984, 2015, 2016, 2017, 2046, 2047, 2048, 3968, 5000, 9998}) {
        QString text = letters;
        text[at] = u' ';
        EXPECT_EQ(NoteLayout::wrapMode(text), QTextOption::WrapAtWordBoundaryOrAnywhere)
            << "a space at " << at;
        text[at] = u'-';
        EXPECT_EQ(NoteLayout::wrapMode(text), QTextOption::WrapAtWordBoundaryOrAnywhere)
            << "a hyphen at " << at;
    }
}

// With a limit a text is measured exactly up to it; a taller one answers a
// height above it, a text far too long for it without being laid out.
TEST(NoteLayout, AMeasureWithALimitIsExactUpToIt)
{
    const QFont font(QStringLiteral("Inter Display"), 14);
    const QString line = QStringLiteral("a line of a note that wraps at the narrower widths");
    QString lines;
    for (int i = 0; i < 400; ++i)
        lines += line + QStringLiteral("\n");
    QString words;
    while (words.size() < 1024 * 1024)
        words += QStringLiteral("lorem ipsum dolor ");
    struct Case {
        const char *name;
        QString text;
        qreal width;
    };
    const Case cases[] = {{"one line", line, 120},
                          {"a short note", lines.left(2000), 300},
                          {"many lines", lines, 300},
                          {"many lines, narrow", lines, 57},
                          {"a mebibyte in one paragraph", words, 300}};
    for (const Case &c : cases) {
        for (const qreal limit : {100.0, 5000.0}) {
            SCOPED_TRACE(testing::Message() << c.name << " within " << limit);
            const QSizeF limited = NoteLayout::measureText(c.text, font, c.width, limit);
            if (c.text.size() < 100000) {
                const QSizeF whole = NoteLayout::measureText(c.text, font, c.width);
                if (whole.height() <= limit)
                    EXPECT_EQ(limited, whole);
                else
                    EXPECT_GT(limited.height(), limit);
            } else {
                EXPECT_GT(limited.height(), limit);
            }
            EXPECT_LE(limited.width(), std::ceil(c.width));
        }
    }
}
