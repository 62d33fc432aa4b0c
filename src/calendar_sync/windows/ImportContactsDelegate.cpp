#include "calendar_sync/windows/ImportContactsDelegate.h"

#include "calendar_sync/windows/ImportContactsModel.h"
#include "uikit/style/ImageRegistry.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

void ImportContactsDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    const QRect r = option.rect;
    const bool header = index.data(ImportContactsModel::IsHeaderRole).toBool();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (header)
        painter->fillRect(r, QColor(251, 251, 251));
    painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), QColor(57, 57, 57, int(0.16 * 255)));
    const QString title = index.data(Qt::DisplayRole).toString();
    if (header) {
        painter->setFont(QMFont::SFUIDisplayMedium16());
        painter->setPen(QMColor::standartTextColor());
        painter->drawText(r.adjusted(14, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, title);
        painter->restore();
        return;
    }
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // The round photo, or the kit's no-photo image.
    const QRectF avatar(r.left() + 14, r.center().y() - 18 + 0.5, 36, 36);
    const QImage photo = index.data(ImportContactsModel::PhotoRole).value<QImage>();
    if (!photo.isNull()) {
        QPainterPath circle;
        circle.addEllipse(avatar);
        painter->setClipPath(circle);
        painter->drawImage(
            avatar, photo.scaled(QSize(72, 72), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
        painter->setClipping(false);
    } else {
        painter->drawPixmap(avatar.toRect(), ImageRegistry::pixmap(QStringLiteral("nophoto"), dpr));
    }
    // The check mark at the right.
    const bool marked = index.data(ImportContactsModel::MarkedRole).toBool();
    const QPixmap check = ImageRegistry::pixmap(
        marked ? QStringLiteral("delegate_selected") : QStringLiteral("delegate_notselected"), dpr);
    const QSizeF checkSize = check.deviceIndependentSize();
    painter->drawPixmap(
        QPointF(r.right() - 16 - checkSize.width(), r.center().y() - checkSize.height() / 2 + 0.5), check);

    painter->setFont(QMFont::SFUIDisplayRegular14());
    painter->setPen(QMColor::standartTextColor());
    const QRect text(int(avatar.right()) + 12, r.top(), r.right() - 40 - int(avatar.right()) - 12,
                     r.height());
    // Plain text: names are outside input.
    painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                      painter->fontMetrics().elidedText(title, Qt::ElideRight, text.width()));
    painter->restore();
}

QSize ImportContactsDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool header = index.data(ImportContactsModel::IsHeaderRole).toBool();
    return QSize(option.rect.width(), header ? HeaderHeight : EntryHeight);
}
