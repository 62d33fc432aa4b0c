/*
 * Builds the clear-filter control from an image, a tool button over it and a text label, and runs
 * one stored action for all of them. The constructor passes its children through the public
 * setters, which style and wire them, but leaves them unplaced: the owner has to call resize() for
 * that. The button reports through its clicked signal, while presses elsewhere arrive in
 * mousePressEvent(); both end in runAction().
 */
#include "tasks/FilterButtonCancelView.h"

#include "platform/Localization.h"
#include "uikit/style/ImageRegistry.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <cmath>

namespace
{
QPixmap clearImage()
{
    return ImageRegistry::pixmap(QStringLiteral("filter_clear"));
}

// Falls back to 16 by 16 when the image has no size, so the layout keeps room for a click target.
QSize imageSize()
{
    const QSizeF size = ImageRegistry::size(QStringLiteral("filter_clear"));
    return size.isEmpty() ? QSize(16, 16) : size.toSize();
}
} // namespace

FilterButtonCancelView::FilterButtonCancelView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("cancelFilterView"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(24);
    // The image view is made before the button, so the button is stacked above it and takes the
    // clicks on their shared rectangle.
    setCancelImageView(new QLabel(this));
    setCancelButton(new QToolButton(this));
    setCancelLabel(new QLabel(this));
}

void FilterButtonCancelView::setCancelButton(QToolButton *button)
{
    m_cancelButton = button;
    if (!button)
        return;
    button->setObjectName(QStringLiteral("cancelButton"));
    button->setIcon(QIcon(clearImage()));
    button->setIconSize(imageSize());
    button->setAutoRaise(true);
    button->setStyleSheet(
        QStringLiteral("QToolButton { border: none; padding: 0; background: transparent; }"));
    connect(button, &QToolButton::clicked, this, [this] { runAction(); });
}

void FilterButtonCancelView::setCancelImageView(QLabel *imageView)
{
    m_cancelImageView = imageView;
    if (imageView) {
        imageView->setObjectName(QStringLiteral("cancelImageView"));
        imageView->setPixmap(clearImage());
    }
}

void FilterButtonCancelView::setCancelLabel(QLabel *label)
{
    m_cancelLabel = label;
    if (!label)
        return;
    label->setObjectName(QStringLiteral("cancelLabel"));
    label->setTextFormat(Qt::PlainText);
    label->setFont(QMFont::SFUIDisplayRegular14());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QMColor::controlButtonText());
    label->setPalette(palette);
    label->setText(QMLocalized("Clear filter"));
}

// Rounds the text's advance up and adds 3 points before applying the limit: 80.2 gives 81 + 3 =
// 84, while 173 gives 176 and is cut to 175.
int FilterButtonCancelView::textWidth() const
{
    if (!m_cancelLabel || m_cancelLabel->text().isEmpty())
        return 0;
    const int text =
        int(std::ceil(QFontMetricsF(m_cancelLabel->font()).horizontalAdvance(m_cancelLabel->text())));
    return std::min(text + 3, kMaxTextWidth);
}

// Works from the right edge inwards. With a 16-point image, 84 points of text and a superview 600
// wide, the width is 16 + 9 + 84 = 109 and x is 600 - 32 - 109 = 459. Without text the gap is
// dropped too. Without a parent x comes out as 0. The y position and height are kept.
void FilterButtonCancelView::resize()
{
    if (!m_cancelLabel)
        return;
    const QSize image = imageSize();
    const int text = textWidth();
    const int width = text > 0 ? image.width() + kTextGap + text : image.width();
    const int superWidth = parentWidget() ? parentWidget()->width() : width + kRightInset;
    setGeometry(superWidth - kRightInset - width, y(), width, height());
    const QRect imageRect(0, (height() - image.height()) / 2, image.width(), image.height());
    if (m_cancelImageView)
        m_cancelImageView->setGeometry(imageRect);
    if (m_cancelButton)
        m_cancelButton->setGeometry(imageRect);
    const int labelX = imageRect.x() + imageRect.width() + kTextGap;
    m_cancelLabel->setGeometry(labelX, 0, text, height());
}

// Presses on the image and the text reach the control too (labels pass them
// on). The control takes the press: it goes no further up, where the window
// would take it for a drag.
void FilterButtonCancelView::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::LeftButton)
        runAction();
}

void FilterButtonCancelView::runAction()
{
    // Without an action set, a click does nothing.
    if (m_action)
        m_action();
}
