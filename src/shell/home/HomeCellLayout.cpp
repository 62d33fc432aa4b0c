#include "shell/home/HomeCellLayout.h"

#include "uikit/style/QMFont.h"
#include "uikit/views/ShownText.h"

#include <QFont>
#include <QFontMetrics>
#include <QTextLayout>
#include <algorithm>

namespace
{
// Where the first word-wrapped line of the text that reaches below the
// height ends (the text's length when none does). Lines are counted
// without leading, so no line said to reach below reaches less far when
// drawn.
qsizetype endOfFirstLineBelow(const QString &text, const QFont &font, int width, int height)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    qsizetype end = text.size();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        y += line.height();
        if (y > height) {
            end = line.textStart() + line.textLength();
            break;
        }
    }
    layout.endLayout();
    return end;
}
} // namespace

namespace HomeCellLayout
{
QRect dateLabelFrame(const QString &text, const QFont &font, int cellWidth, int cellHeight)
{
    if (text.isEmpty())
        return QRect(cellWidth - 13, 0, 0, 0);
    // A text of two lines (a date over its time) is as wide as its widest.
    const QFontMetrics fm(font);
    const QRect r = fm.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignRight, text);
    const int w = r.width() + 2;
    const int h = r.height();
    return QRect(cellWidth - w - 13, (cellHeight - h) / 2, w, h);
}

int titleHeight(const QString &text, const QFont &font, int width)
{
    if (text.isEmpty() || width <= 0)
        return 0;
    const QFontMetrics fm(font);
    const QRect r = fm.boundingRect(QRect(0, 0, width, 50), Qt::TextWordWrap | Qt::AlignLeft, text);
    return std::min(r.height(), 50);
}

int lineHeight(const QString &text, const QFont &font)
{
    return text.isEmpty() ? 0 : QFontMetrics(font).height();
}

QString elidedTitle(const QString &text, const QFont &font, int width)
{
    if (width <= 0)
        return text;
    const QFontMetrics fm(font);
    auto height = [&](const QString &t) {
        return fm.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap | Qt::AlignLeft, t).height();
    };
    // Only what the lines within 50 points can show is ever measured: a
    // title of megabytes costs what a title of a few lines does.
    const int lines = ShownText::linesWithin(font, 50);
    const QString start = ShownText::cut(text, width, lines);
    const bool whole = start.size() == text.size();
    if (whole && height(text) <= 50)
        return text;
    // Whole words are dropped from the end of the first line that does not
    // fit: nothing after it can be shown, and the lines before it stay as
    // they are whatever follows.
    const qsizetype end = endOfFirstLineBelow(start, font, width, 50);
    QString shown = start.left(end + 1);
    if (end >= start.size() && !whole)
        shown += QChar(0x2026); // stands for the cut; the first word dropped
    while (!shown.isEmpty()) {
        const int cut = shown.lastIndexOf(QLatin1Char(' '));
        shown = cut > 0 ? shown.left(cut) : shown.left(shown.size() - 1);
        const QString candidate = shown.trimmed() + QChar(0x2026);
        if (height(candidate) <= 50)
            return candidate;
    }
    return QString(QChar(0x2026));
}
} // namespace HomeCellLayout

namespace HomeCellLayout
{
QFont titleFont(bool struckThrough)
{
    QFont font = QMFont::SFUIDisplayRegular14();
    font.setStrikeOut(struckThrough);
    return font;
}

QFont smallFont()
{
    return QMFont::SFUIDisplayMedium12();
}

OverdueCell overdueCell(const QString &title, const QString &project, const HomeRows::DateParts &date, int W,
                        int H)
{
    OverdueCell c;
    c.checkBox = QRect(0, 0, 35, H);
    const QFont small = smallFont();
    c.dateText = date.joined();
    c.date = dateLabelFrame(c.dateText, small, W, H);
    if (!date.time.isEmpty() && c.date.x() - 45 < MinTitleWidth) {
        c.dateText = date.date + QLatin1Char('\n') + date.time;
        c.date = dateLabelFrame(c.dateText, small, W, H);
    }
    const int x = 35 + 10;
    const int w = std::max(0, c.date.x() - 35 - 10);
    const QFont font = titleFont();
    c.titleText = title.isEmpty() ? QString() : elidedTitle(title, font, w);
    const int titleH = titleHeight(c.titleText, font, w);
    if (project.isEmpty()) {
        c.title = QRect(x, (H - titleH) / 2, w, titleH);
        c.project = QRect(0, 0, 0, 0);
    } else {
        const int projectH = lineHeight(project, small);
        const int y = (H - (titleH + projectH)) / 2;
        c.title = QRect(x, y, w, titleH);
        c.project = QRect(x, y + titleH, w, projectH);
    }
    return c;
}

WeekCell weekCell(const QString &title, bool done, const QString &detail, const QString &dateText,
                  const QSize &imageSize, int W, int H)
{
    WeekCell c;
    const QFont small = smallFont();
    c.date = dateLabelFrame(dateText, small, W, H);
    c.image = imageSize.isEmpty()
                  ? QRect(c.date.x(), 0, 0, 0)
                  : QRect(c.date.x() - 4 - imageSize.width(), (H - imageSize.height()) / 2 + 2,
                          imageSize.width(), imageSize.height());
    const int w = std::max(0, c.image.x() - 5);
    const int textWidth = std::max(0, c.image.x() - 4);
    const QFont font = titleFont(done);
    c.titleText = elidedTitle(title, font, textWidth);
    const int titleH = titleHeight(c.titleText, font, textWidth);
    if (detail.isEmpty()) {
        c.title = QRect(0, (H - titleH) / 2, w, titleH);
        c.detail = QRect(0, 0, 0, 0);
    } else {
        const int detailH = lineHeight(detail, small);
        const int y = (H - (titleH + detailH)) / 2;
        c.title = QRect(0, y, w, titleH);
        c.detail = QRect(0, y + titleH, w, detailH);
    }
    return c;
}
} // namespace HomeCellLayout
