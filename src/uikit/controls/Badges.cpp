// Drawing of the three count views: the task badge, the sidebar badge and
// the progress bar.
#include "uikit/controls/BadgeView.h"
#include "uikit/controls/QMInfoBadgeView.h"
#include "uikit/controls/QMProgressView.h"

#include "uikit/style/ImageRegistry.h"
#include "uikit/style/KitImages.h"
#include "uikit/style/PFImage.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// Rounds up to whole points: a text 13.2 wide counts as 14, and the widths added up from it stay
// whole.
QSizeF textSize(const QFont &font, qint64 value)
{
    const QFontMetricsF fm(font);
    return {std::ceil(fm.horizontalAdvance(QString::number(value))), std::ceil(fm.height())};
}

// A kit pill, cut into caps given in points, at the painter's pixel ratio.
PFImage pill(QPainter &p, const char *name, qreal left, qreal right)
{
    // The caps are scaled from points to the image's pixels: at ratio 2 a cap of 11 becomes 22.
    const qreal dpr = p.device()->devicePixelRatioF();
    return PFImage::resizableImageWithLeftCap(ImageRegistry::pixmap(QLatin1String(name), dpr).toImage(), left * dpr,
                                              right * dpr);
}

void drawNumber(QPainter &p, const QRectF &rect, qint64 value, const QFont &font, const QColor &color)
{
    p.setFont(font);
    p.setPen(color);
    p.drawText(rect, Qt::AlignCenter, QString::number(value));
}

// The face of the task badge, for measuring in fittedWidth and drawing in paintEvent alike; with
// two faces the digits could outgrow their pill.
QFont openFont() { return QMFont::SFUIDisplayMedium11(); }
QColor doneColor() { return QMColor::rgb255(175, 181, 192); }

} // namespace

// --- QMInfoBadgeView -----------------------------------------------------------

QMInfoBadgeView::QMInfoBadgeView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

// Stores both counts first, because the state and then the fitted width are worked out from them.
// This replaces a state set earlier through setBadgeState.
void QMInfoBadgeView::setTaskOpen(qint64 open, qint64 done)
{
    m_openTasks = open;
    m_doneTasks = done;
    // Two zero counts fall through to Both, so the badge shows 0 and 0.
    if (open != 0 && done == 0)
        m_badgeState = OpenOnly;
    else if (open == 0 && done != 0)
        m_badgeState = DoneOnly;
    else
        m_badgeState = Both;
    sizeToFit();
    update();
}

// Changes the look without refitting: the width stays as it is until sizeToFit runs.
void QMInfoBadgeView::setBadgeState(int state)
{
    m_badgeState = state;
    update();
}

int QMInfoBadgeView::fittedWidth() const
{
    // The 12 points of padding are already in done but not in open, so the cases below add them
    // for open. With done text 14 wide and open text 7, Both gives 26 + 7 + 12 = 45, raised to 50;
    // DoneOnly gives 26, raised to 30.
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
        // An unknown state has no fitted width: sizeToFit then leaves the size alone and sizeHint
        // falls back to 30.
        return -1;
    }
}

void QMInfoBadgeView::sizeToFit()
{
    const int w = fittedWidth();
    if (w >= 0) {
        // A height already set is kept; 20 serves only when there is none.
        resize(w, height() > 0 ? height() : 20);
        updateGeometry();
    }
}

QSize QMInfoBadgeView::sizeHint() const { return {std::max(fittedWidth(), 30), 20}; }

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
        // Spare room is split evenly. In a view 50 wide with texts 7 and 14, the halves need 19
        // and 26, extra is 5, and they run from 0 to 21.5 and from 21.5 to 50. In a view too
        // narrow for both, extra is 0 and the right half is cut off at the edge.
        const qreal extra = std::max(0.0, w - leftW - rightW);
        const QRectF left(0, 0, leftW + extra / 2, h);
        const QRectF right(left.right(), 0, rightW + extra / 2, h);
        pill(p, KitImages::TasksOpenBundleLeft, 18, 1).drawInRect(p, left);
        pill(p, KitImages::TasksDoneBundleRight, 1, 18).drawInRect(p, right);
        drawNumber(p, left.translated(0, -0.5), m_openTasks, font, Qt::white);
        drawNumber(p, right.translated(0, -0.5), m_doneTasks, font, doneColor());
    }
}

// --- BadgeView -----------------------------------------------------------------

BadgeView::BadgeView(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TranslucentBackground); }

void BadgeView::setSingleValue(qint64 value)
{
    m_rightValue = value;
    setBadgeState(Single);
}

void BadgeView::setValueLeft(qint64 left, qint64 right)
{
    m_leftValue = left;
    m_rightValue = right;
    setBadgeState(Pair);
}

void BadgeView::setBadgeState(int state)
{
    m_badgeState = state;
    updateGeometry();
    update();
}

QSize BadgeView::sizeText() const
{
    // This must stay the face paintEvent draws with, or the size no longer matches the digits.
    const QFont font = QMFont::SFUIDisplayLight10();
    const QSizeF right = textSize(font, m_rightValue);
    if (m_badgeState == Single)
        return QSizeF(right.width() + 12, right.height() + 2).toSize();
    if (m_badgeState == Pair) {
        const QSizeF left = textSize(font, m_leftValue);
        return QSizeF(right.width() + 12 + left.width() + 12, std::max(left.height(), right.height()) + 2).toSize();
    }
    return {15, 17};
}

void BadgeView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = width(), h = height(), m = w / 2;
    const QFont font = QMFont::SFUIDisplayLight10();
    if (m_badgeState == Single) {
        pill(p, KitImages::SidebarBundleSingle, 10, 12).drawInRect(p, QRectF(0, 0, w, h));
        drawNumber(p, QRectF(0, -0.5, w, h), m_rightValue, font, Qt::white);
    } else if (m_badgeState == Pair) {
        // The halves are equally wide whatever their numbers: at width 45 the left covers 1 to
        // 23.5 and the right 22.5 to 44, one point over the left.
        pill(p, KitImages::SidebarBundleLeft, 11, 2).drawInRect(p, QRectF(1, 0, m, h));
        pill(p, KitImages::SidebarBundleRight, 2, 11).drawInRect(p, QRectF(m, 0, m - 1, h));
        drawNumber(p, QRectF(1, -0.5, m, h), m_leftValue, font, QMColor::rgb255(139, 163, 183));
        drawNumber(p, QRectF(m - 1, -0.5, m, h), m_rightValue, font, Qt::white);
    }
}

// --- QMProgressView --------------------------------------------------------------

QMProgressView::QMProgressView(QWidget *parent) : QWidget(parent) {}

qreal QMProgressView::ratio() const
{
    // With nothing to do the bar stays empty, and the division below never meets a zero.
    if (m_all == 0)
        return 0;
    // 3 of 4 gives 0.75; 12 of 10 is held at 1, so the filled part stays inside the view.
    return std::clamp(qreal(m_completed) / qreal(m_all), 0.0, 1.0);
}

void QMProgressView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF bounds = rect();
    // The track fills the whole view first and the completed part goes over it from the left: 150
    // of 200 points at ratio 0.75.
    p.fillRect(bounds, QMColor::rgb255(223, 223, 223));
    const qreal r = ratio();
    if (r > 0)
        p.fillRect(QRectF(bounds.topLeft(), QSizeF(bounds.width() * r, bounds.height())), QMColor::rgb255(247, 111, 70));
}
