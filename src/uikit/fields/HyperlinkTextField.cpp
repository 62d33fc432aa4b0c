/*
 * Shows plain text with link ranges laid over it, and opens the links under the pointer on
 * release. The text and its ranges are the stored state; buildDocument turns them into a fresh
 * QTextDocument for each measurement, hit test and paint, so nothing laid out has to be kept in
 * step. hyperlinkInfos converts the ranges to rectangles in field coordinates, and linksAt
 * searches these for the cursor and mouse handlers. Set the text before adding links, because
 * setText discards them.
 */
#include "uikit/fields/HyperlinkTextField.h"

#include "platform/Workspace.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

namespace
{
// The horizontal padding of a text field cell.
constexpr qreal kPadding = 2;
} // namespace

HyperlinkTextField::HyperlinkTextField(QWidget *parent)
    : QWidget(parent), m_textColor(QMColor::standartTextColor()),
      m_linkColor(QMColor::controlButtonSelectText())
{
    setFont(QMFont::SFUIDisplayRegular14());
    // Moves must arrive with no button held, or the cursor could not change on hover.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void HyperlinkTextField::setText(const QString &text)
{
    m_text = text;
    // The ranges count characters of the old text, so they cannot outlive it.
    m_links.clear();
    updateGeometry();
    update();
}

void HyperlinkTextField::addLink(int location, int length, const QUrl &url)
{
    const int start = std::clamp(location, 0, int(m_text.size()));
    // Using start as the lower bound keeps end from falling before it. With ten characters,
    // location -2 and length 5 give 0 to 3, while location 20 gives 10 to 10 and is dropped.
    const int end = std::clamp(location + std::max(length, 0), start, int(m_text.size()));
    if (end <= start)
        return;
    m_links.append({start, end - start, url});
    update();
}

void HyperlinkTextField::clearLinks()
{
    m_links.clear();
    update();
}

void HyperlinkTextField::setTextColor(const QColor &color)
{
    m_textColor = color;
    update();
}

void HyperlinkTextField::setLinkColor(const QColor &color)
{
    m_linkColor = color;
    update();
}

void HyperlinkTextField::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

QRectF HyperlinkTextField::titleRectForBounds(const QRectF &bounds) const
{
    return bounds.adjusted(kPadding, 0, -kPadding, 0);
}

// Painting, measuring and hit testing all lay out through here, so link rectangles match the drawn
// text as long as they pass the same width. A width of zero or less sets no text width, and lines
// then break only at the text's own newlines.
std::unique_ptr<QTextDocument> HyperlinkTextField::buildDocument(qreal width) const
{
    auto doc = std::make_unique<QTextDocument>();
    doc->setDocumentMargin(0);
    doc->setDefaultFont(font());
    QTextOption option = doc->defaultTextOption();
    option.setAlignment(m_alignment & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc->setDefaultTextOption(option);
    doc->setPlainText(m_text);
    if (width > 0)
        doc->setTextWidth(width);

    QTextCursor cursor(doc.get());
    QTextCharFormat plain;
    plain.setForeground(m_textColor);
    cursor.select(QTextCursor::Document);
    // The plain colour covers the whole document first; link formats merged afterwards override it
    // on their ranges. Where links overlap, the one added later wins.
    cursor.mergeCharFormat(plain);
    for (const Link &link : m_links) {
        QTextCharFormat format;
        format.setForeground(m_linkColor);
        format.setFontUnderline(true);
        format.setAnchor(true);
        format.setAnchorHref(link.url.toString());
        cursor.setPosition(link.location);
        cursor.setPosition(link.location + link.length, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(format);
    }
    return doc;
}

std::unique_ptr<QTextDocument> HyperlinkTextField::textView() const
{
    return buildDocument(titleRectForBounds(rect()).width());
}

QList<HyperlinkInfo> HyperlinkTextField::hyperlinkInfos() const
{
    QList<HyperlinkInfo> infos;
    if (m_links.isEmpty())
        return infos;
    const QRectF title = titleRectForBounds(rect());
    const std::unique_ptr<QTextDocument> doc = buildDocument(title.width());
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    for (const Link &link : m_links) {
        const int linkEnd = link.location + link.length;
        // A link may cross paragraphs and wrapped lines, so it is intersected with each line of
        // each block. For a block at 10 whose first line covers 10 to 15, a link from 12 to 18
        // gives 12 to 15 here, and the rest comes from the next line.
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
            const int blockPos = block.position();
            const QTextLayout *textLayout = block.layout();
            const QPointF blockOrigin = layout->blockBoundingRect(block).topLeft();
            for (int i = 0; i < textLayout->lineCount(); ++i) {
                const QTextLine line = textLayout->lineAt(i);
                const int lineStart = blockPos + line.textStart();
                const int lineEnd = lineStart + line.textLength();
                const int s = std::max(lineStart, link.location);
                const int e = std::min(lineEnd, linkEnd);
                if (e <= s)
                    continue;
                // Link positions count from the start of the document, but cursorToX wants them
                // from the start of the block.
                const qreal x1 = line.cursorToX(s - blockPos);
                const qreal x2 = line.cursorToX(e - blockPos);
                // In right-to-left text the end can lie left of the start, so the smaller x is
                // taken as the left edge.
                const QRectF r(std::min(x1, x2), line.y(), std::abs(x2 - x1), line.height());
                // The line is placed relative to its block, the block relative to the document,
                // and the document at the title rectangle's corner; adding both offsets gives
                // field coordinates.
                infos.append(
                    {link.location, link.length, link.url, r.translated(blockOrigin + title.topLeft())});
            }
        }
    }
    return infos;
}

QList<HyperlinkInfo> HyperlinkTextField::linksAt(const QPointF &p) const
{
    // Only a point on a link's own text counts: blank space after the end of
    // a line, or below the text, opens nothing. A link that wraps has
    // several rectangles; it is answered once.
    QList<HyperlinkInfo> hits;
    for (const HyperlinkInfo &info : hyperlinkInfos()) {
        if (!info.rect.contains(p))
            continue;
        // Range and url together identify a link, so two different urls on the same range both
        // count as hits.
        const bool seen = std::any_of(hits.begin(), hits.end(), [&](const HyperlinkInfo &h) {
            return h.location == info.location && h.length == info.length && h.url == info.url;
        });
        if (!seen)
            hits.append(info);
    }
    return hits;
}

QSize HyperlinkTextField::sizeHint() const
{
    // Measures the text unwrapped, then adds the padding that titleRectForBounds takes off each
    // side. Rounding up keeps a fractional width from forcing a wrap.
    const std::unique_ptr<QTextDocument> doc = buildDocument(-1);
    const QSizeF size = doc->size();
    return {int(std::ceil(size.width() + 2 * kPadding)), int(std::ceil(size.height()))};
}

int HyperlinkTextField::heightForWidth(int width) const
{
    // The same padding comes off as in titleRectForBounds, so the height belongs to the wrapping
    // that paintEvent will draw.
    const std::unique_ptr<QTextDocument> doc = buildDocument(width - 2 * kPadding);
    return int(std::ceil(doc->size().height()));
}

void HyperlinkTextField::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF title = titleRectForBounds(rect());
    const std::unique_ptr<QTextDocument> doc = buildDocument(title.width());
    p.translate(title.topLeft());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, m_textColor);
    doc->documentLayout()->draw(&p, context);
}

void HyperlinkTextField::updateCursor(const QPointF &p)
{
    if (!linksAt(p).isEmpty())
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void HyperlinkTextField::mouseMoveEvent(QMouseEvent *event)
{
    updateCursor(event->position());
    QWidget::mouseMoveEvent(event);
}

// A press away from a link stays unaccepted and goes on to the parent widget.
void HyperlinkTextField::mousePressEvent(QMouseEvent *event)
{
    // Accept the press so that the release comes here; nothing opens yet.
    event->setAccepted(event->button() == Qt::LeftButton && !linksAt(event->position()).isEmpty());
}

void HyperlinkTextField::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The hit test is made afresh at the release point, and overlapping links there are opened one
    // after another.
    for (const HyperlinkInfo &info : linksAt(event->position()))
        Workspace::openUrlOrTell(info.url, window());
}

void HyperlinkTextField::changeEvent(QEvent *event)
{
    // The size hints are measured with the font, so layouts must ask for them again.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}
