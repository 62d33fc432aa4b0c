#pragma once

#include "cards/CardPictures.h"
#include "uikit/fields/ImageButton.h"
#include "uikit/views/ViewTine.h"

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>

class QAbstractButton;

// The photo well of the card editors. It shows a picture and, while editing,
// offers on hover a tint, an add area along its top and a delete button at
// its corner; it takes a pasted picture or file, a dropped image file and
// the delete key. What the user did goes to its owner through three
// callbacks; the owner keeps the photo's bytes and name (CardPhoto).
class ImageViewSelected : public QWidget
{
    Q_OBJECT
public:
    // The registry names of the editors' pictures.
    static constexpr const char *kAddPhoto = "add_photo";
    static constexpr const char *kClear = "clear";
    static bool isNoPhotoName(const QString &name);

    explicit ImageViewSelected(QWidget *parent = nullptr);
    ~ImageViewSelected() override;

    // A registry picture by name (the no-photo pictures, "add_photo"). The
    // first picture set, and every no-photo picture, becomes the start
    // picture shown again when editing ends without a photo.
    void setImageNamed(const QString &name);
    // A photo (not a no-photo picture).
    void setImage(const QImage &picture);
    QPixmap image() const { return m_image; }
    // The registry name shown, empty for a photo.
    QString imageName() const { return m_imageName; }
    QString startImageName() const { return m_startName; }

    bool isEditable() const { return m_editable; }
    // Editing shows "add_photo" in place of a no-photo picture; leaving it
    // while "add_photo" shows brings back the start picture.
    void setEditable(bool editable);

    bool allowDrop() const { return m_allowDrop; }
    void setAllowDrop(bool allow) { m_allowDrop = allow; }
    bool allowDrag() const { return m_allowDrag; }
    void setAllowDrag(bool allow) { m_allowDrag = allow; }

    // The owner's three calls: a photo asked for; a new picture pasted or
    // dropped (shown already; the file's URL, or empty for a clipboard
    // picture); the photo removed ("add_photo" shown already).
    std::function<void(ImageViewSelected *)> imageViewClicked;
    std::function<void(ImageViewSelected *, const QImage &, const QUrl &)> imageViewChangeFoto;
    std::function<void(ImageViewSelected *)> imageViewDeletedFoto;

    void clickButtonAdd();
    void clickButtonDelete();
    // The Paste command: a file URL on the clipboard first, else its picture,
    // decoded as bring does.
    void paste();

    // Decodes what the source brings on a worker thread while the well shows
    // it is busy, then hands the result (a picture or a refusal) to
    // `arrived`. A result that comes after the well was given another
    // picture, left editing or was asked for another one is dropped, as is
    // one for a well that is gone (its reading is stopped).
    void bring(const CardPictures::Source &source,
               std::function<void(const CardPictures::Brought &)> arrived);
    bool isBusy() const { return m_busy != nullptr; }

    // The hover controls, made at the first hover while editing.
    QAbstractButton *buttonAdd() const;
    ImageButton *buttonDelete() const { return m_buttonDelete; }
    ViewTine *viewTine() const { return m_viewTine; }

    QSize sizeHint() const override { return {80, 80}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Busy;
    // Drops the picture being brought, if any.
    void dropBrought();
    void showName(const QString &name);
    void takePicture(const QImage &picture, const QUrl &file);
    // Brings a pasted or dropped picture: taken when it comes, else the
    // refusal told.
    void bringPicture(const CardPictures::Source &source, const QUrl &file);
    void makeHoverControls();
    void hover();
    void unhover();
    bool pointerInside() const;

    QPixmap m_image;
    QString m_imageName;
    QString m_startName;
    bool m_editable = false;
    bool m_allowDrag = true;
    bool m_allowDrop = true;
    bool m_dropHighlight = false;
    QPointer<QAbstractButton> m_buttonAdd;
    QPointer<ImageButton> m_buttonDelete;
    QPointer<ViewTine> m_viewTine;
    std::unique_ptr<Busy> m_busy;
};
