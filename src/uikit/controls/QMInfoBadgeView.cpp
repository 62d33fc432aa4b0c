/*
 * Shows two task counts as a badge of one or two parts. Setting the counts picks the state, and
 * the state then decides both the width and what is painted. Measuring and painting each add 12 to
 * a number's text width, so that padding has to change in both places together. Setting the state
 * directly repaints but leaves the width as it was; a caller that wants it fitted calls sizeToFit
 * afterwards.
 */
#include "uikit/controls/QMInfoBadgeView.h"

#include "uikit/controls/BadgePainting.h"
#include "uikit/style/KitImages.h"
#include "uikit/style/PFImage.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QPainter>
#include <algorithm>

using BadgePainting::drawNumber;
using BadgePainting::pill;
using BadgePainting::textSize;

namespace
{

QFont openFont()
{
    return QMFont::SFUIDisplayMedium11();
}
QColor doneColor()
{
    return QMColor::rgb255(175, 181, 192);
}

} // namespace

QMInfoBadgeView::QMInfoBadgeView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void QMInfoBadgeView::setTaskOpen(qint64 open, qint64 done)
{
    m_openTasks = open;
    m_doneTasks = done;
    // One part is shown when just one count is nonzero. Two zero counts fall through to Both, as
    // two nonzero ones do.
    if (open != 0 && done == 0)
        m_badgeState = OpenOnly;
    else if (open == 0 && done != 0)
        m_badgeState = DoneOnly;
    else
        m_badgeState = Both;
    sizeToFit();
    update();
}

void QMInfoBadgeView::setBadgeState(int state)
{
    m_badgeState = state;
    update();
}

int QMInfoBadgeView::fittedWidth() const
{
    // The done width already includes its padding, the open width does not. With texts 20 and 25
    // wide, done is 37 and Both needs 37 + 20 + 12 = 69.
    const qreal done = textSize(openFont(), m_doneTasks).width() + 12;
    const qreal open = textSize(openFont(), m_openTasks).width();
    switch (m_badgeState) {
    case DoneOnly:
        return int(std::max(30.0, done));
    case Both:
        return int(std::max(50.0, done + open + 12));
    case OpenOnly:
        return int(std::max(30.0, open + 12));
    default:
        return -1;
    }
}

void QMInfoBadgeView::sizeToFit()
{
    const int w = fittedWidth();
    // For an unknown state the width is -1 and the view keeps its size; a view without a height
    // yet gets 20.
    if (w >= 0) {
        resize(w, height() > 0 ? height() : 20);
        updateGeometry();
    }
}

QSize QMInfoBadgeView::sizeHint() const
{
    return {std::max(fittedWidth(), 30), 20};
}

void QMInfoBadgeView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = width(), h = height();
    const QFont font = openFont();
    if (m_badgeState == OpenOnly || m_badgeState == DoneOnly) {
        const bool open = m_badgeState == OpenOnly;
        pill(p, open ? KitImages::TasksOpenBundle : KitImages::TasksDoneBundle, 11, 11)
            .drawInRect(p, QRectF(0, 0, w, h));
        drawNumber(p, QRectF(0, -0.5, w, h), open ? m_openTasks : m_doneTasks, font,
                   open ? QColor(Qt::white) : doneColor());
    } else if (m_badgeState == Both) {
        const QSizeF openText = textSize(font, m_openTasks), doneText = textSize(font, m_doneTasks);
        // The boxes share the height of the view, so the pill halves meet
        // cleanly whatever the font measures.
        const qreal leftW = openText.width() + 12, rightW = doneText.width() + 12;
        // Width beyond what the texts need is split evenly. Texts 8 and 14 wide need 20 + 26 = 46,
        // but the minimum is 50, so the halves become 22 and 28.
        const qreal extra = std::max(0.0, w - leftW - rightW);
        const QRectF left(0, 0, leftW + extra / 2, h);
        // QRectF::right() is the exact edge, without the one-pixel offset of QRect, so the halves
        // touch without gap or overlap.
        const QRectF right(left.right(), 0, rightW + extra / 2, h);
        pill(p, KitImages::TasksOpenBundleLeft, 18, 1).drawInRect(p, left);
        pill(p, KitImages::TasksDoneBundleRight, 1, 18).drawInRect(p, right);
        drawNumber(p, left.translated(0, -0.5), m_openTasks, font, Qt::white);
        drawNumber(p, right.translated(0, -0.5), m_doneTasks, font, doneColor());
    }
}
