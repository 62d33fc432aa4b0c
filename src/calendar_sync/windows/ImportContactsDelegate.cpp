/*
 * Paints one contact row of the import list from the model's roles: picture at the left, check
 * mark at the right, elided title between them. The constructor hands the header role, row heights
 * and colours to ListRowDelegate, so paintItem here deals with contact rows.
 */
#include "calendar_sync/windows/ImportContactsDelegate.h"

#include "calendar_sync/windows/ImportContactsModel.h"
#include "uikit/style/ImageRegistry.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

ImportContactsDelegate::ImportContactsDelegate(QObject *parent, int headerHeight)
    : ListRowDelegate(ImportContactsModel::IsHeaderRole,
                      Look{headerHeight, EntryHeight, QColor(251, 251, 251), QMargins(14, 0, 8, 0),
                           QColor(57, 57, 57, int(0.16 * 255)), QColor()},
                      parent)
{
}

void ImportContactsDelegate::paintItem(QPainter *painter, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    const QRect r = option.rect;
    painter->setRenderHint(QPainter::Antialiasing);
    const QString title = index.data(Qt::DisplayRole).toString();
    // The images are asked for at the device's pixel ratio, while the places below are in logical
    // units.
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // The round photo, or the kit's no-photo image.
    const QRectF avatar(r.left() + 14, r.center().y() - 18 + 0.5, 36, 36);
    const QImage photo = index.data(ImportContactsModel::PhotoRole).value<QImage>();
    if (!photo.isNull()) {
        QPainterPath circle;
        circle.addEllipse(avatar);
        painter->setClipPath(circle);
        // Made small and square on the reading thread: nothing is scaled here.
        painter->drawImage(avatar, photo);
        // Without this the check mark and title would be cut to the avatar's circle as well.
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
    // The title starts 12 after the picture and stops 40 short of the right edge, leaving room for
    // the check mark. In a row 420 wide from 0, right() is 419 and the picture ends at 50, so the
    // text starts at 62 and is 317 wide.
    const QRect text(int(avatar.right()) + 12, r.top(), r.right() - 40 - int(avatar.right()) - 12,
                     r.height());
    drawElidedText(painter, text, title);
}
