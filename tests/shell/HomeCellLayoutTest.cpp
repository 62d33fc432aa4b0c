#include "shell/home/HomeCellLayout.h"

#include <QFont>
#include <QFontMetrics>
#include <gtest/gtest.h>

namespace
{
// The title's definition, on the whole text: drop the last word (the last
// character of a text without blanks) until the rest with an ellipsis
// wraps within 50 points.
QString wholeTextTitle(const QString &text, const QFont &font, int width)
{
    const QFontMetrics fm(font);
    auto height = [&](const QString &t) {
        return fm.boundingRect(QRect(0, 0, std::max(1, width), 100000), Qt::TextWordWrap | Qt::AlignLeft, t)
            .height();
    };
    if (width <= 0 || height(text) <= 50)
        return text;
    QString shown = text;
    while (!shown.isEmpty()) {
        const int cut = shown.lastIndexOf(QLatin1Char(' '));
        shown = cut > 0 ? shown.left(cut) : shown.left(shown.size() - 1);
        const QString candidate = shown.trimmed() + QChar(0x2026);
        if (height(candidate) <= 50)
            return candidate;
    }
    return QString(QChar(0x2026));
}

QString words(qsizetype size, const QString &some)
{
    QString out;
    while (out.size() < size)
        out += some;
    out.truncate(size);
    return out;
}
} // namespace

// The title is what the whole text's definition gives, for texts short
// enough to run that definition on (a word or a run of blanks longer than
// the cell's lines can show is cut, see below).
TEST(HomeCellLayout, ElidedTitleIsTheWholeTextsTitle)
{
    const QString prose = QStringLiteral("Call the dentist about the appointment on Friday morning ");
    struct Case {
        const char *name;
        QString text;
    };
    const Case cases[] = {
        {"empty", QString()},
        {"one word", QStringLiteral("Dentist")},
        {"one line", QStringLiteral("Call the dentist")},
        {"two lines", prose},
        {"many lines", words(700, prose)},
        {"long words", words(700, QStringLiteral("Supercalifragilistic expialidocious "))},
        {"no blanks", QString(150, QChar(u'x'))},
        {"line breaks", words(300, QStringLiteral("a\nb\n"))},
        {"blanks", QString(100, QChar(u' ')) + QStringLiteral("end")},
        {"a word wider than the cell", QString(90, QChar(u'W')) + QStringLiteral(" and more words ") + prose},
    };
    const QFont font = HomeCellLayout::titleFont();
    for (const Case &c : cases) {
        for (int width : {0, 40, 180, 420}) {
            SCOPED_TRACE(testing::Message() << c.name << ", width " << width);
            EXPECT_EQ(HomeCellLayout::elidedTitle(c.text, font, width), wholeTextTitle(c.text, font, width));
        }
    }
}

// A title of a mebibyte shows what its start shows: nothing after the
// lines that fit is read.
TEST(HomeCellLayout, AHugeTitleShowsWhatItsStartShows)
{
    const QFont font = HomeCellLayout::titleFont();
    const QString prose = QStringLiteral("Call the dentist about the appointment on Friday morning ");
    const QString huge = words(1 << 20, prose);
    for (int width : {40, 180, 420}) {
        SCOPED_TRACE(width);
        const QString shown = HomeCellLayout::elidedTitle(huge, font, width);
        EXPECT_EQ(shown, wholeTextTitle(huge.left(600), font, width));
        EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
        EXPECT_LE(HomeCellLayout::titleHeight(shown, font, width), 50);
    }
    // One word of a mebibyte: its start, with the ellipsis telling of the rest.
    const QString word(1 << 20, QChar(u'x'));
    const QString shown = HomeCellLayout::elidedTitle(word, font, 180);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
    EXPECT_TRUE(word.startsWith(shown.chopped(1)));
    EXPECT_LT(shown.size(), 2000);
    // The cells built on it take the same title.
    const HomeCellLayout::WeekCell cell =
        HomeCellLayout::weekCell(huge, false, huge, QStringLiteral("10:00 AM"), QSize(), 400, 60);
    EXPECT_EQ(cell.titleText,
              HomeCellLayout::elidedTitle(huge, HomeCellLayout::titleFont(false), cell.image.x() - 4));
}
