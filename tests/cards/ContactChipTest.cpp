/*
 * Tests the chip that shows one contact with photo, name and delete button, and the grid that
 * places such chips. Most tests build a chip around a fresh contact, send it events directly and
 * look at its child widgets. Photos arrive later than the chip itself, so the photo test compares
 * the pictures before and after the event loop has run. The grid functions are static and are
 * checked by plain arithmetic, without a store.
 */
#include "cards/ContactItemView.h"
#include "store/EntityContacts.h"
#include "store/IcloudManager.h"
#include "store/PhotoReader.h"
#include "store/StoreFixture.h"

#include <QBuffer>
#include <QEnterEvent>
#include <QTest>

class ContactChipTest : public StoreFixture
{
protected:
    EntityContacts *contact(const QString &first, const QString &last)
    {
        auto *c = store()->create<EntityContacts>();
        c->setFirstName(first);
        c->setLastName(last);
        return c;
    }
    // Sent straight to the chip, so the result does not depend on where the real pointer is.
    void hover(ContactItemView &chip)
    {
        QEnterEvent enter(QPointF(30, 30), QPointF(30, 30), QPointF(30, 30));
        QApplication::sendEvent(&chip, &enter);
    }
    void leave(ContactItemView &chip)
    {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(&chip, &event);
    }
};

TEST_F(ContactChipTest, ShowsOneNameAndLaysOutInItsCell)
{
    struct Case {
        QString first, last, shown;
    };
    // The first name wins, the last name stands in for it, and "No Name" covers both being empty.
    // Markup in a name must appear as typed, hence the check for plain text.
    for (const Case &c : {Case{"Anna", "Berg", "Anna"}, Case{"", "Berg", "Berg"}, Case{"", "", "No Name"},
                          Case{"<b>x</b>", "", "<b>x</b>"}}) {
        ContactItemView chip(contact(c.first, c.last));
        EXPECT_EQ(chip.contactTitle()->text(), c.shown);
        EXPECT_EQ(chip.contactTitle()->textFormat(), Qt::PlainText);
    }
    ContactItemView chip(contact("Anna", ""));
    // The children are placed relative to the chip, so the 95 and 90 do not show in their
    // positions. The picture is centred: (70 - 50) / 2 = 10. It ends at 9 + 50 = 59, and the title
    // follows 5 below.
    chip.setFrame(QRect(95, 90, 70, 90));
    EXPECT_EQ(chip.contactImage()->geometry(), QRect(10, 9, 50, 50));
    EXPECT_EQ(chip.contactTitle()->geometry(), QRect(10, 64, 50, 20));
    EXPECT_EQ(chip.buttonDelete()->geometry(), QRect(8, 7, 14, 14));
}

TEST_F(ContactChipTest, AMissingOrBrokenPhotoShowsTheNoPhotoPicture)
{
    auto *missing = contact("Anna", "");
    missing->setPhotoName(QStringLiteral("gone.png"));
    auto *broken = contact("Ben", "");
    // The file exists but does not decode, unlike "gone.png", which has no file at all.
    broken->setPhotoName(*IcloudManager::saveImageWithData("not a picture", QStringLiteral("broken.png")));
    auto *fine = contact("Cleo", "");
    QImage picture(10, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    fine->setPhotoName(*IcloudManager::saveImageWithData(png, QStringLiteral("fine.png")));

    // The no-photo picture at once; the photo once the photo service has
    // read it beside the window.
    const QImage nophoto = ContactItemView(contact("", "")).contactImage()->image().toImage();
    ContactItemView missingChip(missing), brokenChip(broken), fineChip(fine);
    // The event loop has not run since the chips were made, so no finished read can have reached
    // them yet.
    for (ContactItemView *chip : {&missingChip, &brokenChip, &fineChip})
        EXPECT_EQ(chip->contactImage()->image().toImage(), nophoto);
    // Waiting this way keeps events running, which lets the finished photo reach its chip.
    ASSERT_TRUE(QTest::qWaitFor([] { return PhotoReader::shared().idle(); }, 10000));
    EXPECT_EQ(missingChip.contactImage()->image().toImage(), nophoto);
    EXPECT_EQ(brokenChip.contactImage()->image().toImage(), nophoto);
    const QImage shown = fineChip.contactImage()->image().toImage();
    EXPECT_NE(shown, nophoto);
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::red));
}

TEST_F(ContactChipTest, TheDeleteButtonShowsOnHoverFromTheNextHoverInEditMode)
{
    ContactItemView chip(contact("Anna", ""));
    chip.setFrame(QRect(0, 0, 70, 90));
    chip.show();
    hover(chip);
    EXPECT_TRUE(chip.buttonDelete()->isHidden());
    chip.setEditMode(true);
    EXPECT_TRUE(chip.buttonDelete()->isHidden()); // not before the next hover
    // Edit mode takes effect when the pointer enters, so it has to leave first.
    leave(chip);
    hover(chip);
    EXPECT_FALSE(chip.buttonDelete()->isHidden());
    leave(chip);
    EXPECT_TRUE(chip.buttonDelete()->isHidden());
}

TEST_F(ContactChipTest, ActionsRunOnceWithTheLiveContactOnly)
{
    auto *anna = contact("Anna", "");
    ContactItemView chip(anna);
    chip.setFrame(QRect(0, 0, 70, 90));
    std::vector<EntityContacts *> selected, deleted;
    chip.setActionSelectedObject([&](EntityContacts *c) { selected.push_back(c); });
    chip.setActionDeleteObject([&](EntityContacts *c) { deleted.push_back(c); });
    // A single click selects nothing; the double click below does.
    QTest::mouseClick(&chip, Qt::LeftButton, {}, QPoint(35, 30));
    EXPECT_TRUE(selected.empty());
    QTest::mouseDClick(&chip, Qt::LeftButton, {}, QPoint(35, 30));
    EXPECT_EQ(selected, std::vector<EntityContacts *>({anna}));
    chip.setEditMode(true);
    chip.show();
    // No hover is needed first, as the click is sent to the button itself.
    QTest::mouseClick(chip.buttonDelete(), Qt::LeftButton);
    EXPECT_EQ(deleted, std::vector<EntityContacts *>({anna}));

    // The chip outlives its contact here. Both the double click and the direct delete call must
    // notice that and run no action, so the counts stay at one.
    store()->deleteRecord(anna);
    QTest::mouseDClick(&chip, Qt::LeftButton, {}, QPoint(35, 30));
    chip.deleteContactItem();
    EXPECT_EQ(selected.size(), 1u);
    EXPECT_EQ(deleted.size(), 1u);

    ContactItemView unset(contact("Ben", ""));
    QTest::mouseDClick(&unset, Qt::LeftButton); // no action set: nothing
}

TEST(ContactChipGridTest, CellsWrapBeforeTheRightMargin)
{
    // Three cells end at 25 + 3 * 70 = 235, within the limit of 300 - 25 = 275. A fourth would end
    // at 305, so seven cells make rows of 3, 3 and 1.
    const std::vector<QRect> frames = ContactItemView::gridFrames(7, 300);
    ASSERT_EQ(frames.size(), 7u);
    std::vector<int> perRow(3, 0);
    for (const QRect &f : frames)
        ++perRow[size_t(f.y() / 90)];
    EXPECT_EQ(perRow, std::vector<int>({3, 3, 1}));
    EXPECT_EQ(frames[0], QRect(25, 0, 70, 90));
    // Index 4 is the second cell of the second row: x is 25 + 70 and y is 90.
    EXPECT_EQ(frames[4], QRect(95, 90, 70, 90));
    EXPECT_EQ(ContactItemView::gridHeight(7, 300), 270);
    EXPECT_EQ(ContactItemView::gridHeight(0, 300), 0);
    // Too narrow for even one cell: one a row, never none.
    EXPECT_EQ(ContactItemView::gridFrames(2, 60)[1], QRect(25, 90, 70, 90));
    // Exactly room for two: 25 + 140 = 165 = 190 - 25.
    EXPECT_EQ(ContactItemView::gridFrames(3, 190)[1].y(), 0);
    // A third cell would end at 235, past the limit of 165, so it wraps.
    EXPECT_EQ(ContactItemView::gridFrames(3, 190)[2].y(), 90);
}
