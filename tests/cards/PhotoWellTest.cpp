/*
 * Drives an editable picture well inside a plain card widget and checks its pictures, hover
 * controls, clicks, keys, paste and drop. Mouse, key, enter, leave and drag events go to the well
 * directly, and its three callbacks feed one shared record of reports that the tests compare with
 * expected counts. Most behaviour depends on the edit mode, so a test sets that before it acts.
 * Paste and drop finish later than the call that starts them, so their outcome is read after the
 * well stops being busy.
 */
#include "cards/ImageViewSelected.h"
#include "support/ScriptedAlerts.h"
#include "uikit/fields/ImageButton.h"
#include "uikit/views/ViewTine.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace
{
// The callbacks capture the address of this object, so it must stay in place for as long as the
// well may call them.
struct Reports {
    int clicked = 0;
    int deleted = 0;
    QList<QUrl> changed;
    void watch(ImageViewSelected *well)
    {
        well->imageViewClicked = [this](ImageViewSelected *) { ++clicked; };
        well->imageViewDeletedFoto = [this](ImageViewSelected *) { ++deleted; };
        well->imageViewChangeFoto = [this](ImageViewSelected *, const QImage &, const QUrl &file) {
            changed << file;
        };
    }
};

// The card is the well's parent and deletes it; the well pointer here owns nothing.
class PhotoWellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        card.resize(300, 200);
        well = new ImageViewSelected(&card);
        well->setGeometry(20, 30, 80, 80);
        well->setImageNamed(QStringLiteral("nophoto-contact_info"));
        reports.watch(well);
    }
    // The format alone decides the bytes and the name only the path, so "face.pdf" can hold a
    // valid PNG. That lets the tests tell a refusal by name from a refusal by content.
    QString writePicture(const QString &name, const char *format = "PNG")
    {
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(picture.save(path, format));
        return path;
    }
    void sendEnter()
    {
        QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(well, &event);
    }
    // The event only borrows the data, which stays the caller's and must live through this call.
    bool dragAccepted(QMimeData *data)
    {
        QDragEnterEvent event(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(well, &event);
        return event.isAccepted();
    }

    QWidget card;
    ImageViewSelected *well = nullptr;
    Reports reports;
    QTemporaryDir dir;
};
} // namespace

TEST_F(PhotoWellTest, EditingSwapsTheNoPhotoPictureForTheAddPicture)
{
    // The picture named in SetUp, while the well was not editable, is the one remembered as the
    // start picture. It must survive the add picture and come back when editing ends.
    EXPECT_EQ(well->startImageName(), QStringLiteral("nophoto-contact_info"));
    well->setEditable(true);
    EXPECT_EQ(well->imageName(), QStringLiteral("add_photo"));
    well->setImageNamed(QStringLiteral("add_photo")); // not a start picture
    well->setEditable(false);
    EXPECT_EQ(well->imageName(), QStringLiteral("nophoto-contact_info"));

    // A real photo stays through both swaps.
    QImage photo(4, 4, QImage::Format_RGB32);
    photo.fill(Qt::red);
    well->setImage(photo);
    well->setEditable(true);
    // A picture given as an image has no name, so an empty name shows that neither swap put a
    // named picture over the photo.
    EXPECT_TRUE(well->imageName().isEmpty());
    well->setEditable(false);
    EXPECT_TRUE(well->imageName().isEmpty());
}

TEST_F(PhotoWellTest, HoverShowsTheControlsOnlyWhileEditing)
{
    sendEnter();
    EXPECT_EQ(well->viewTine(), nullptr);
    EXPECT_EQ(well->buttonDelete(), nullptr);

    well->setEditable(true); // shows add_photo: nothing to delete
    sendEnter();
    ASSERT_NE(well->viewTine(), nullptr);
    EXPECT_FALSE(well->viewTine()->isHidden());
    // The tine is placed in the well's own coordinates, so it starts at 0, 0 and covers the whole
    // 80 by 80 well. Its alpha is qRound(12.75), which is 13.
    EXPECT_EQ(well->viewTine()->geometry(), QRect(0, 0, 80, 80));
    EXPECT_EQ(well->viewTine()->tintColor().alpha(), qRound(0.05 * 255));
    EXPECT_EQ(well->buttonAdd()->geometry(), QRect(0, 2, 80, 18));
    // The delete button is a child of the card, so its position is in card coordinates: 20, 30 is
    // the well's own top left corner.
    EXPECT_EQ(well->buttonDelete()->parentWidget(), &card);
    EXPECT_EQ(well->buttonDelete()->geometry(), QRect(20, 30, 14, 14));
    EXPECT_TRUE(well->buttonDelete()->isHidden());

    QImage photo(4, 4, QImage::Format_RGB32);
    photo.fill(Qt::red);
    well->setImage(photo);
    sendEnter();
    EXPECT_FALSE(well->buttonDelete()->isHidden());
    QTest::mouseClick(well->buttonDelete(), Qt::LeftButton);
    EXPECT_EQ(reports.deleted, 1);
    // Editing is still on after the deletion, so the well falls back to the add picture and not to
    // the start picture.
    EXPECT_EQ(well->imageName(), QStringLiteral("add_photo"));

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(well, &leave);
    EXPECT_TRUE(well->viewTine()->isHidden());
    EXPECT_TRUE(well->buttonAdd()->isHidden());
}

TEST_F(PhotoWellTest, ClicksAndTheDeleteKeyActOnlyWhileEditing)
{
    for (bool editable : {false, true}) {
        SCOPED_TRACE(editable);
        well->setEditable(editable);
        // Assigning a fresh object sets the counts back to zero at the same address, so the second
        // round does not add to the first.
        reports = Reports();
        reports.watch(well);
        QTest::mouseClick(well, Qt::LeftButton);
        QTest::keyClick(well, Qt::Key_Delete);
        QTest::keyClick(well, Qt::Key_Backspace);
        EXPECT_EQ(reports.clicked, editable ? 1 : 0);
        // Delete and Backspace report once each, hence 2, even though the well holds no photo
        // here.
        EXPECT_EQ(reports.deleted, editable ? 2 : 0);
    }
}

TEST_F(PhotoWellTest, PasteTakesAFileFirstThenAPictureAndRefusesPdf)
{
    well->setEditable(true);
    const QString png = writePicture(QStringLiteral("face.png"));
    // Both PDF names hold PNG bytes. The lower-case name is refused and the upper-case one taken,
    // so the refusal goes by the exact case of the suffix, while notes.png is refused for its
    // content.
    const QString pdf = writePicture(QStringLiteral("face.pdf"), "PNG");
    const QString upperPdf = writePicture(QStringLiteral("FACE.PDF"), "PNG");
    QFile text(dir.filePath(QStringLiteral("notes.png")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();

    struct Case {
        QString file; // empty: a picture without a file
        bool taken;
    };
    const Case cases[] = {
        {png, true}, {pdf, false}, {upperPdf, true}, {text.fileName(), false}, {QString(), true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // A refused file is told.
        ScriptedAlerts alerts;
        // The answer has to be queued before the paste, because the alert comes up while the file
        // is being handled.
        if (!c.taken)
            alerts.answer(QStringLiteral("OK"));
        auto *data = new QMimeData;
        QImage clip(3, 3, QImage::Format_RGB32);
        clip.fill(Qt::yellow);
        data->setImageData(clip); // a file on the clipboard wins over its picture
        if (!c.file.isEmpty())
            data->setUrls({QUrl::fromLocalFile(c.file)});
        // The clipboard takes ownership of the data, so each round allocates a new object and does
        // not delete it.
        QApplication::clipboard()->setMimeData(data);
        reports.changed.clear();
        well->paste();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !well->isBusy(); }, 10000));
        ASSERT_EQ(reports.changed.size(), c.taken ? 1 : 0);
        ASSERT_EQ(alerts.shown().size(), c.taken ? 0 : 1);
        if (!c.taken)
            EXPECT_EQ(alerts.shown()[0].title, QStringLiteral("This file is not a picture."));
        if (c.taken) {
            // A picture without a file is reported with an empty URL; otherwise the URL is that of
            // the file, not of the yellow clip beside it.
            EXPECT_EQ(reports.changed.first(), c.file.isEmpty() ? QUrl() : QUrl::fromLocalFile(c.file));
        }
    }

    well->setEditable(false);
    reports.changed.clear();
    auto *data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(png)});
    QApplication::clipboard()->setMimeData(data);
    well->paste();
    EXPECT_TRUE(reports.changed.isEmpty());
}

TEST_F(PhotoWellTest, ADropTakesAnImageFileAndRefusesOthersWhileHovering)
{
    well->setEditable(true);
    const QString png = writePicture(QStringLiteral("face.png"));
    const QString jpeg = writePicture(QStringLiteral("face.jpg"), "JPEG");
    const QString pdf = writePicture(QStringLiteral("face.pdf"));
    struct Case {
        QString file;
        bool accepted;
    };
    // The last case is a folder: a local URL alone is not enough for a drag to be accepted.
    for (const Case &c : {Case{png, true}, Case{jpeg, true}, Case{pdf, false}, Case{dir.path(), false}}) {
        SCOPED_TRACE(c.file.toStdString());
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(c.file)});
        EXPECT_EQ(dragAccepted(&data), c.accepted);
    }
    QMimeData pictureOnly;
    pictureOnly.setImageData(QImage(2, 2, QImage::Format_RGB32));
    EXPECT_FALSE(dragAccepted(&pictureOnly)); // a drop needs a file

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(png)});
    // Unlike the clipboard, a drop event does not own its data, so the data can live on the stack.
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(well, &drop);
    EXPECT_TRUE(drop.isAccepted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !well->isBusy(); }, 10000));
    ASSERT_EQ(reports.changed.size(), 1);
    EXPECT_EQ(reports.changed.first(), QUrl::fromLocalFile(png));
    EXPECT_TRUE(well->imageName().isEmpty());

    well->setEditable(false);
    EXPECT_FALSE(dragAccepted(&data));
}
