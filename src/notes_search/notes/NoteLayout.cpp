#include "notes_search/notes/NoteLayout.h"

#include "uikit/views/ShownText.h"

#include <QHash>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <cmath>

namespace
{
// The panel's margin at both sides.
constexpr qreal kMargin = 20;
// A row's delete button follows its value, as in the card editors' rows:
// 10 after the value's right edge, 14 wide.
constexpr qreal kDeleteGap = 10;
constexpr qreal kDeleteWidth = 14;

// Whether the paragraph has no place to break a line but between its
// characters. A finder works through all it is given before it answers,
// and a place to break comes early in most paragraphs: the paragraph is
// looked at in windows, each answering for its part away from its edges
// (where what lies outside it could decide).
bool unbroken(QStringView paragraph)
{
    constexpr qsizetype kWindow = 2048, kEdge = 32;
    for (qsizetype from = 0; from < paragraph.size(); from += kWindow - 2 * kEdge) {
        const QStringView window = paragraph.sliced(from, std::min(kWindow, paragraph.size() - from));
        const bool last = from + window.size() == paragraph.size();
        QTextBoundaryFinder lines(QTextBoundaryFinder::Line, window.constData(), int(window.size()));
        if (from > 0)
            lines.setPosition(int(kEdge) - 1);
        const qsizetype next = lines.toNextBoundary();
        if (next > 0 && next < window.size() - (last ? 0 : kEdge))
            return false;
        if (last)
            break;
    }
    return true;
}

// One paragraph's widest line and height, as a text field lays it out:
// wrapped at word boundaries, or anywhere in a word longer than a line.
QSizeF paragraphSize(const QString &paragraph, const QFont &font, qreal width)
{
    QTextOption option;
    option.setWrapMode(NoteLayout::wrapMode(paragraph));
    QTextLayout layout(paragraph, font);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal w = 0, h = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max<qreal>(1, width));
        line.setPosition(QPointF(0, h));
        h += line.height();
        w = std::max(w, line.naturalTextWidth());
    }
    layout.endLayout();
    return {w, h};
}

QSizeF layOut(const QString &text, const QFont &font, qreal width, qreal limit)
{
    // Paragraph by paragraph, as the text fields lay their text out. A
    // keystroke changes one paragraph: the sizes of the last text's
    // paragraphs are kept for each font and width measured lately, so a
    // long note of many paragraphs lays out only the changed one again
    // (the interface's thread only).
    struct Kept {
        QFont font;
        qreal width = -1;
        QHash<QString, QSizeF> sizes;
    };
    static std::array<Kept, 8> kept;
    static size_t next = 0;
    auto slot = std::find_if(kept.begin(), kept.end(),
                             [&](const Kept &k) { return k.width == width && k.font == font; });
    if (slot == kept.end()) {
        slot = kept.begin() + qsizetype(next);
        next = (next + 1) % kept.size();
        *slot = Kept{font, width, {}};
    }
    QHash<QString, QSizeF> sizes;
    qreal w = 0, h = 0;
    for (QStringView view : QStringView(text).tokenize(QLatin1Char('\n'))) {
        const QString paragraph = view.toString();
        const auto known = slot->sizes.constFind(paragraph);
        const QSizeF size = known != slot->sizes.constEnd() ? *known : paragraphSize(paragraph, font, width);
        sizes.insert(paragraph, size);
        h += size.height();
        w = std::max(w, size.width());
        // Taller than asked for: the rest is not laid out.
        if (limit >= 0 && h > limit)
            break;
    }
    slot->sizes = std::move(sizes);
    return {std::ceil(w), std::ceil(h)};
}
} // namespace

QSizeF NoteLayout::measureText(const QString &text, const QFont &font, qreal width, qreal limit)
{
    if (text.isEmpty())
        return {0, 0};
    // No character is narrower than a pixel: a text of more characters than
    // twice what the limit's lines can hold is taller, unmeasured.
    if (limit >= 0 && text.size() > 2 * ShownText::bound(width, ShownText::linesWithin(font, limit)))
        return {std::ceil(std::max<qreal>(1, width)), limit + 1};
    struct Measured {
        QString text;
        QFont font;
        qreal width = 0;
        qreal limit = -1;
        QSizeF size;
    };
    // The interface's thread only.
    static std::array<Measured, 8> kept;
    static size_t next = 0;
    for (const Measured &m : kept)
        if (m.width == width && m.limit == limit && m.text.size() == text.size() && m.text == text &&
            m.font == font)
            return m.size;
    const QSizeF size = layOut(text, font, width, limit);
    kept[next] = {text, font, width, limit, size};
    next = (next + 1) % kept.size();
    return size;
}

QString NoteLayout::shownText(const QString &text, bool editing)
{
    return editing ? text : ShownText::start(text, PreviewChars);
}

QTextOption::WrapMode NoteLayout::wrapMode(const QString &text)
{
    // The same texts come back while a panel is laid out: the last few
    // answers are kept (the interface's thread only).
    static std::array<std::pair<QString, QTextOption::WrapMode>, 4> kept;
    static size_t next = 0;
    for (const auto &[known, mode] : kept)
        if (known.size() == text.size() && known == text)
            return mode;
    QTextOption::WrapMode mode = QTextOption::WrapAnywhere;
    for (QStringView paragraph : QStringView(text).tokenize(QLatin1Char('\n')))
        if (!unbroken(paragraph)) {
            mode = QTextOption::WrapAtWordBoundaryOrAnywhere;
            break;
        }
    kept[next] = {text, mode};
    next = (next + 1) % kept.size();
    return mode;
}

qreal NoteLayout::narrowedPopUpWidth(qreal x, qreal titleWidth, qreal limit)
{
    const qreal width = titleWidth + 25;
    if (x + width > limit)
        return std::max<qreal>(0, limit - x - 10);
    return width;
}

bool NoteLayout::inBand(qreal y, const QRectF &row)
{
    return row.top() <= y && y <= row.top() + row.height();
}

NoteLayout::Frames NoteLayout::frames(const Input &in)
{
    Frames f;
    const qreal W = in.width;
    const auto measure = [&in](Text text, qreal width) {
        return in.measure ? in.measure(text, std::max<qreal>(0, width)) : QSizeF();
    };

    qreal titleWidth = W - 26;
    if (in.hasDateLabel) {
        // The date line keeps the panel's margin of 20 at the right, as the
        // title keeps it at the left.
        const QSizeF date = measure(Text::CreateDate, W - 2 * kMargin);
        f.createDate = QRectF(W - kMargin - date.width() - 7, 15, date.width() + 7, date.height() + 4);
        titleWidth = f.createDate.x() - 26;
    }
    const QSizeF title = measure(Text::Title, titleWidth);
    f.title = QRectF(20, 10, title.width() + 7, title.height() + 4);
    if (in.tallestTitle >= 0 && title.height() > in.tallestTitle) {
        f.title.setHeight(in.tallestTitle + 4);
        f.titleScrolls = true;
    }
    if (!in.editing && in.titleEmpty) {
        f.title.setHeight(0);
        f.titleShown = false;
    }

    const qreal R = f.title.y() + f.title.height() + 9;
    // The contact's name starts where the title and the details do; its
    // delete button follows it, within the limit.
    f.popUp = QRectF(kMargin, R + (14 - 20) / 2.0, W - kMargin - 6, 20);
    const qreal popUpLimit = (in.popUpLimit < 0 ? W : in.popUpLimit) - kDeleteGap - kDeleteWidth;
    if (in.editing)
        f.popUp.setWidth(narrowedPopUpWidth(f.popUp.x(), in.popUpTitleWidth, popUpLimit));
    f.popUpShown = in.editing;
    f.deleteContact = QRectF(f.popUp.right() + kDeleteGap, R, kDeleteWidth, 14);

    f.avatar = QRectF(20, R, 25, 25);
    const qreal nameX = f.avatar.x() + f.avatar.width() + 5;
    if (!in.editing && !in.hasContact) {
        // No contact line: the details follow the title.
        f.name = QRectF(0, f.title.y() + f.title.height(), 0, 0);
        f.goTo = f.name;
    } else {
        const QSizeF name = measure(Text::ContactName, W - (f.avatar.x() + f.avatar.width() + 25) - 11);
        f.name = QRectF(nameX, R + 3, name.width() + 10, std::min<qreal>(name.height(), 5000));
        f.goTo = QRectF(f.name.x() + f.name.width(), R + 1, 20, 20);
    }
    f.contactLineShown = !in.editing && in.hasContact;

    const qreal detailY = in.editing ? f.popUp.y() + f.popUp.height() + 9 : f.name.y() + f.name.height() + 12;
    // The details wrap short of their delete button, which ends 6 short of
    // the edge as the pop-up does (the field is 7 wider than its text).
    const QSizeF detail = measure(Text::Detail, W - kMargin - 7 - kDeleteGap - kDeleteWidth - 6);
    f.detail = QRectF(20, detailY, detail.width() + 7, detail.height() + 4);
    if (in.tallestDetail >= 0 && detail.height() > in.tallestDetail) {
        f.detail.setHeight(in.tallestDetail + 4);
        f.detailScrolls = true;
    }
    f.deleteDetail =
        QRectF(f.detail.right() + kDeleteGap, f.detail.y() + (f.detail.height() - 20) / 2, kDeleteWidth, 20);
    f.documentHeight = f.detail.y() + f.detail.height() + 5;
    return f;
}
