/*
 * Shows either a registry picture, known by its name, or a photo, marked by an empty name;
 * painting, edit mode and the delete button all decide by that name. Pasted and dropped files meet
 * in bringPicture, which has bring decode them on a worker and then passes the picture to
 * takePicture and the owner. At most one request is current, held in m_busy, and giving the well
 * another picture or ending editing drops it. The hover controls are made late, and the delete
 * button belongs to the superview, so entering and leaving take both widgets into account.
 */
#include "cards/ImageViewSelected.h"

#include "cards/CardPictures.h"
#include "store/PhotoReader.h"
#include "uikit/fields/ImageButton.h"
#include "uikit/style/ImageRegistry.h"
#include "uikit/views/ViewTine.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDragEnterEvent>
#include <QFutureWatcher>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPromise>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <numbers>

// A picture being brought: the worker's stop flag, the watcher of its
// result and the turning of the busy sign.
struct ImageViewSelected::Busy {
    // Shared with the worker's task, which may still read the flag after this Busy is gone.
    std::shared_ptr<std::atomic_bool> stop = std::make_shared<std::atomic_bool>(false);
    // Deleted later: the result may be what is being handled.
    QFutureWatcher<CardPictures::Brought> *watcher = new QFutureWatcher<CardPictures::Brought>;
    QTimer turn;
    int step = 0;
    ~Busy()
    {
        // The flag asks the worker to stop, and disconnecting keeps a result already on its way
        // from being delivered.
        stop->store(true);
        watcher->disconnect();
        watcher->deleteLater();
    }
};

namespace
{
constexpr int kBusySpokes = 12;
}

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
    // Dropped first, so that a picture still being decoded can't later replace this one.
    dropBrought();
    m_imageName = name;
    m_image = ImageRegistry::pixmap(name);
    update();
}

void ImageViewSelected::setImageNamed(const QString &name)
{
    showName(name);
    // After "nophoto", a later "add_photo" leaves the start picture alone, while "nophoto-company"
    // replaces it.
    if (m_startName.isEmpty() || isNoPhotoName(name))
        m_startName = name;
}

void ImageViewSelected::setImage(const QImage &picture)
{
    dropBrought();
    m_imageName.clear();
    m_image = QPixmap::fromImage(picture);
    update();
}

void ImageViewSelected::setEditable(bool editable)
{
    m_editable = editable;
    // A photo has an empty name and matches neither branch, so it stays through both changes of
    // mode. showName is used rather than setImageNamed to leave the start picture untouched.
    if (editable && isNoPhotoName(m_imageName))
        showName(QLatin1String(kAddPhoto));
    else if (!editable && m_imageName == QLatin1String(kAddPhoto) && !m_startName.isEmpty())
        showName(m_startName);
    if (!editable) {
        dropBrought();
        unhover();
    }
}

void ImageViewSelected::clickButtonAdd()
{
    if (imageViewClicked)
        imageViewClicked(this);
}

void ImageViewSelected::clickButtonDelete()
{
    // The well changes before the owner is called, so the callback already finds "add_photo"
    // showing.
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
    const CardPictures::Source source = CardPictures::sourceOf(QApplication::clipboard()->mimeData(), &file);
    bringPicture(source, file);
}

void ImageViewSelected::bringPicture(const CardPictures::Source &source, const QUrl &file)
{
    bring(source, [this, file](const CardPictures::Brought &brought) {
        if (!brought.picture.isNull())
            takePicture(brought.picture, file);
        else
            CardPictures::tellRefused(brought, window());
    });
}

void ImageViewSelected::bring(const CardPictures::Source &source,
                              std::function<void(const CardPictures::Brought &)> arrived)
{
    // Runs even for an empty source: asking for nothing still cancels the request before it.
    dropBrought();
    if (source.isEmpty())
        return;
    m_busy = std::make_unique<Busy>();
    Busy *busy = m_busy.get();
    // Connected before setFuture, so that a quick finish can't be missed.
    connect(busy->watcher, &QFutureWatcherBase::finished, this, [this, arrived] {
        if (!m_busy || m_busy->watcher->future().resultCount() == 0)
            return;
        const CardPictures::Brought brought = m_busy->watcher->future().result();
        // Result and callback are copied out because dropBrought frees the Busy and disconnects
        // this very lambda. Dropping comes before delivering, so the callback finds the well idle
        // and may start another request.
        const auto deliver = arrived;
        dropBrought();
        if (deliver)
            deliver(brought);
    });
    connect(&busy->turn, &QTimer::timeout, this, [this] {
        if (m_busy) {
            // Twelve steps of 80 ms make one turn in just under a second.
            m_busy->step = (m_busy->step + 1) % kBusySpokes;
            update();
        }
    });
    busy->turn.start(80);
    setCursor(Qt::BusyCursor);
    // QPromise can't be copied; the shared pointer lets the task be, and keeps the promise alive
    // until the worker has finished it.
    auto promise = std::make_shared<QPromise<CardPictures::Brought>>();
    busy->watcher->setFuture(promise->future());
    promise->start();
    // On the photo service's own worker: Qt's global pool is the one the
    // window's painting waits on.
    PhotoReader::shared().bring([promise, source, stop = busy->stop] {
        // The worker touches only its captured copies, never the well, which may be gone by now.
        promise->addResult(CardPictures::bring(source, stop.get()));
        promise->finish();
    });
    update();
}

void ImageViewSelected::dropBrought()
{
    if (!m_busy)
        return;
    m_busy.reset();
    unsetCursor();
    update();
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
            // Scaled to cover, then centred: a 160 x 120 photo in an 80 x 80 well becomes about
            // 107 x 80 and starts at x = -13, the clip cutting both sides.
            const QSizeF cover = natural.scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
            p.drawPixmap(
                QRectF(QPointF((width() - cover.width()) / 2, (height() - cover.height()) / 2), cover),
                m_image, QRectF(m_image.rect()));
            p.setClipping(false);
        } else {
            QSizeF fit = natural;
            // Registry pictures are shrunk but never enlarged: 40 x 40 stays so in an 80 x 80
            // well, at 20, 20, while 160 x 120 becomes 80 x 60.
            if (fit.width() > width() || fit.height() > height())
                fit = natural.scaled(QSizeF(size()), Qt::KeepAspectRatio);
            p.drawPixmap(QRectF(QPointF((width() - fit.width()) / 2, (height() - fit.height()) / 2), fit),
                         m_image, QRectF(m_image.rect()));
        }
    }
    if (m_dropHighlight) {
        // The pen is 2 wide and centred on its path, so moving the ellipse in by 1 keeps the whole
        // line inside the well.
        p.setPen(QPen(palette().color(QPalette::Highlight), 2));
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
    if (m_busy) {
        // Busy: the well dimmed, and spokes turning at its centre, the
        // newest darkest.
        QPainterPath round;
        round.addEllipse(QRectF(rect()));
        p.fillPath(round, QColor(255, 255, 255, 150));
        const QPointF centre = QRectF(rect()).center();
        const qreal outer = std::min(width(), height()) / 5.0, inner = outer / 2;
        for (int i = 0; i < kBusySpokes; ++i) {
            // Adding the spoke count keeps the remainder from going negative. At step 2, spoke 2
            // has age 0 and alpha 230, spoke 1 age 1 and alpha 215, and spoke 3 age 11 and alpha
            // 65.
            const int age = (m_busy->step - i + kBusySpokes) % kBusySpokes;
            p.setPen(QPen(QColor(60, 60, 60, 230 - age * 15), std::max(1.5, outer / 6), Qt::SolidLine,
                          Qt::RoundCap));
            // The quarter turn taken off puts spoke 0 at the top; as y grows downwards, the spokes
            // then run clockwise.
            const qreal angle = 2 * std::numbers::pi * i / kBusySpokes - std::numbers::pi / 2;
            const QPointF dir(std::cos(angle), std::sin(angle));
            p.drawLine(centre + dir * inner, centre + dir * outer);
        }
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
    // Handled keys return without the base call, which would ignore the event and let it go on to
    // the parent.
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
    // A child of the superview, not of the well, so the well's own events don't cover it: the
    // event filter watches for the pointer leaving it.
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
    // The well may have moved to another parent since the button was made, and pos() below is in
    // the current parent's coordinates.
    if (m_buttonDelete->parentWidget() != parentWidget())
        m_buttonDelete->setParent(parentWidget());
    m_buttonDelete->setGeometry(QRect(pos(), QSize(14, 14)));
    m_viewTine->show();
    m_viewTine->raise();
    m_buttonAdd->show();
    m_buttonAdd->raise();
    // With "add_photo" showing there is nothing to delete.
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
    // Going from the button back into the well keeps the controls; only leaving both hides them.
    if (watched == m_buttonDelete && event->type() == QEvent::Leave && !pointerInside())
        unhover();
    return QWidget::eventFilter(watched, event);
}

void ImageViewSelected::dragEnterEvent(QDragEnterEvent *event)
{
    // Judged by the file's header while it hovers: decoding a camera's
    // picture at every enter would hold the drag up.
    const QUrl url = CardPictures::firstFileUrl(event->mimeData());
    // The tests run left to right, so the file is opened only once the cheaper ones have passed.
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
    // A drop brings no drag leave event, so the highlight must be cleared here too.
    m_dropHighlight = false;
    update();
    QUrl file;
    if (!m_editable || event->source() == this || !CardPictures::firstFileUrl(event->mimeData()).isValid()) {
        event->ignore();
        return;
    }
    const CardPictures::Source source = CardPictures::sourceOf(event->mimeData(), &file);
    // The refusal is copied into the queued call, since the drop's data doesn't outlast this
    // handler. With the well as its context, the call is discarded if the well is destroyed first.
    if (!source.refused.refusal.isEmpty() || !file.isValid()) {
        event->ignore();
        // Told once the drop is over: the dragging program waits for it.
        QMetaObject::invokeMethod(
            this, [this, refused = source.refused] { CardPictures::tellRefused(refused, window()); },
            Qt::QueuedConnection);
        return;
    }
    // Taken as a file: it is read after the drop, as a paste is.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    bringPicture(source, file);
}
