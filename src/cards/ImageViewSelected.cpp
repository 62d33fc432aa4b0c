#include "cards/ImageViewSelected.h"

#include "cards/CardPictures.h"
#include "uikit/fields/ImageButton.h"
#include "uikit/style/ImageRegistry.h"
#include "uikit/views/ViewTine.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

bool ImageViewSelected::isNoPhotoName(const QString &name)
{
    return name == QLatin1String("nophoto") || name == QLatin1String("nophoto-contact_info") ||
           name == QLatin1String("nophoto-company") || name == QLatin1String("nophoto-company_info");
}

ImageViewSelected::ImageViewSelected(QWidget *parent) : QWidget(parent)
{
    setAcceptDrops(true);
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
}

ImageViewSelected::~ImageViewSelected()
{
    // The delete button lives in the superview: it goes with the well.
    delete m_buttonDelete;
}

QAbstractButton *ImageViewSelected::buttonAdd() const
{
    return m_buttonAdd;
}

void ImageViewSelected::showName(const QString &name)
{
    m_imageName = name;
    m_image = ImageRegistry::pixmap(name);
    update();
}

void ImageViewSelected::setImageNamed(const QString &name)
{
    showName(name);
    if (m_startName.isEmpty() || isNoPhotoName(name))
        m_startName = name;
}

void ImageViewSelected::setImage(const QImage &picture)
{
    m_imageName.clear();
    m_image = QPixmap::fromImage(picture);
    update();
}

void ImageViewSelected::setEditable(bool editable)
{
    m_editable = editable;
    if (editable && isNoPhotoName(m_imageName))
        showName(QLatin1String(kAddPhoto));
    else if (!editable && m_imageName == QLatin1String(kAddPhoto) && !m_startName.isEmpty())
        showName(m_startName);
    if (!editable)
        unhover();
}

void ImageViewSelected::clickButtonAdd()
{
    if (imageViewClicked)
        imageViewClicked(this);
}

void ImageViewSelected::clickButtonDelete()
{
    showName(QLatin1String(kAddPhoto));
    if (m_buttonDelete)
        m_buttonDelete->hide();
    if (imageViewDeletedFoto)
        imageViewDeletedFoto(this);
}

void ImageViewSelected::takePicture(const QImage &picture, const QUrl &file)
{
    setImage(picture);
    if (imageViewChangeFoto)
        imageViewChangeFoto(this, picture, file);
}

void ImageViewSelected::paste()
{
    if (!m_editable)
        return;
    QUrl file;
    const CardPictures::Brought brought =
        CardPictures::fromData(QApplication::clipboard()->mimeData(), &file);
    if (!brought.picture.isNull())
        takePicture(brought.picture, file);
    else
        CardPictures::tellRefused(brought, window());
}

void ImageViewSelected::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!m_image.isNull()) {
        const QSizeF natural = m_image.deviceIndependentSize();
        if (m_imageName.isEmpty()) {
            // A photo fills the well, round.
            QPainterPath clip;
            clip.addEllipse(QRectF(rect()));
            p.setClipPath(clip);
            const QSizeF cover = natural.scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
            p.drawPixmap(
                QRectF(QPointF((width() - cover.width()) / 2, (height() - cover.height()) / 2), cover),
                m_image, QRectF(m_image.rect()));
            p.setClipping(false);
        } else {
            QSizeF fit = natural;
            if (fit.width() > width() || fit.height() > height())
                fit = natural.scaled(QSizeF(size()), Qt::KeepAspectRatio);
            p.drawPixmap(QRectF(QPointF((width() - fit.width()) / 2, (height() - fit.height()) / 2), fit),
                         m_image, QRectF(m_image.rect()));
        }
    }
    if (m_dropHighlight) {
        p.setPen(QPen(palette().color(QPalette::Highlight), 2));
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

void ImageViewSelected::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    if (m_editable && event->button() == Qt::LeftButton)
        clickButtonAdd();
}

void ImageViewSelected::keyPressEvent(QKeyEvent *event)
{
    if (m_editable && (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)) {
        QApplication::beep();
        clickButtonDelete();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        paste();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ImageViewSelected::makeHoverControls()
{
    if (m_viewTine)
        return;
    m_viewTine = new ViewTine(this);
    m_viewTine->setTintColor(QColor(0, 0, 0, qRound(0.05 * 255)));
    auto *add = new ImageButton(this);
    add->setFocusPolicy(Qt::NoFocus);
    QObject::connect(add, &QAbstractButton::clicked, this, [this] { clickButtonAdd(); });
    m_buttonAdd = add;
    m_buttonDelete = new ImageButton(ImageRegistry::pixmap(QLatin1String(kClear)), parentWidget());
    m_buttonDelete->setObjectName(QStringLiteral("buttonDeletePhoto"));
    m_buttonDelete->setFocusPolicy(Qt::NoFocus);
    m_buttonDelete->hide();
    m_buttonDelete->installEventFilter(this);
    QObject::connect(m_buttonDelete, &QAbstractButton::clicked, this, [this] { clickButtonDelete(); });
}

void ImageViewSelected::hover()
{
    if (!m_editable)
        return;
    makeHoverControls();
    m_viewTine->setGeometry(rect());
    m_buttonAdd->setGeometry(0, 2, width(), 18);
    if (m_buttonDelete->parentWidget() != parentWidget())
        m_buttonDelete->setParent(parentWidget());
    m_buttonDelete->setGeometry(QRect(pos(), QSize(14, 14)));
    m_viewTine->show();
    m_viewTine->raise();
    m_buttonAdd->show();
    m_buttonAdd->raise();
    m_buttonDelete->setVisible(m_imageName != QLatin1String(kAddPhoto));
    m_buttonDelete->raise();
}

void ImageViewSelected::unhover()
{
    if (m_viewTine)
        m_viewTine->hide();
    if (m_buttonAdd)
        m_buttonAdd->hide();
    if (m_buttonDelete)
        m_buttonDelete->hide();
}

bool ImageViewSelected::pointerInside() const
{
    return rect().contains(mapFromGlobal(QCursor::pos()));
}

void ImageViewSelected::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    hover();
}

void ImageViewSelected::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    // The delete button lies over the well's corner: moving onto it is no leaving.
    if (m_buttonDelete && m_buttonDelete->isVisible() &&
        m_buttonDelete->rect().contains(m_buttonDelete->mapFromGlobal(QCursor::pos())))
        return;
    unhover();
}

bool ImageViewSelected::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_buttonDelete && event->type() == QEvent::Leave && !pointerInside())
        unhover();
    return QWidget::eventFilter(watched, event);
}

void ImageViewSelected::dragEnterEvent(QDragEnterEvent *event)
{
    // Judged by the file's header while it hovers: decoding a camera's
    // picture at every enter would hold the drag up.
    const QUrl url = CardPictures::firstFileUrl(event->mimeData());
    if (m_allowDrop && m_editable && event->source() != this && (event->possibleActions() & Qt::CopyAction) &&
        url.isValid() && CardPictures::acceptsFile(url) &&
        CardPictures::looksLikePicture(url.toLocalFile())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        m_dropHighlight = true;
        update();
        return;
    }
    event->ignore();
}

void ImageViewSelected::dragLeaveEvent(QDragLeaveEvent *event)
{
    QWidget::dragLeaveEvent(event);
    m_dropHighlight = false;
    update();
}

void ImageViewSelected::dropEvent(QDropEvent *event)
{
    m_dropHighlight = false;
    update();
    QUrl file;
    if (!m_editable || event->source() == this || !CardPictures::firstFileUrl(event->mimeData()).isValid()) {
        event->ignore();
        return;
    }
    const CardPictures::Brought brought = CardPictures::fromData(event->mimeData(), &file);
    if (brought.picture.isNull() || !file.isValid()) {
        event->ignore();
        // Told once the drop is over: the dragging program waits for it.
        QMetaObject::invokeMethod(
            this, [this, brought] { CardPictures::tellRefused(brought, window()); }, Qt::QueuedConnection);
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    takePicture(brought.picture, file);
}
