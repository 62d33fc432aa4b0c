/*
 * Drives text fields with simulated mouse and key events, and checks drawing and placement helpers
 * against worked numbers. What a field reports ends up in something the test can read: opened
 * links in a UrlRecorder, double clicks in a list filled by a block, presses in the counters of a
 * delegate. Fields that receive events are shown first, and the clicks on links and on the cancel
 * button take their position from the field's own geometry, so they do not depend on font metrics.
 */
#include "support/UrlRecorder.h"
#include "uikit/fields/CustomSearchField.h"
#include "uikit/fields/FieldHelpers.h"
#include "uikit/fields/HyperlinkTextField.h"
#include "uikit/fields/Label.h"
#include "uikit/fields/QMButtonCell.h"
#include "uikit/fields/QMReturnKeyTextField.h"
#include "uikit/fields/QMSearchField.h"
#include "uikit/fields/QMTextFieldLink.h"
#include "uikit/fields/TextFieldCell.h"
#include "uikit/fields/TextFieldDoubleClick.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace
{

// ---------------------------------------------------------------- hyperlinks

class HyperlinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        field = std::make_unique<HyperlinkTextField>();
        // "Site " is 5 characters and the address 15, so the link below runs from 5 to the very
        // end of the text.
        field->setText(QStringLiteral("Site www.example.org"));
        field->addLink(5, 15, QUrl(QStringLiteral("https://www.example.org")));
        // Wide enough for one line, which is why the tests on this text expect a single rectangle.
        field->resize(400, 60);
        field->show();
    }
    std::unique_ptr<HyperlinkTextField> field;
    // Made anew with the fixture for each test, so the list of opened links starts out empty.
    UrlRecorder urls;
};

TEST_F(HyperlinkTest, ClickOnTheLinkOpensItOnReleaseOnly)
{
    const QList<HyperlinkInfo> infos = field->hyperlinkInfos();
    ASSERT_EQ(infos.size(), 1);
    EXPECT_EQ(infos[0].location, 5);
    EXPECT_EQ(infos[0].length, 15);
    // Taken from the laid out rectangle, since the link's place depends on the font.
    const QPoint onLink = infos[0].rect.center().toPoint();

    QTest::mousePress(field.get(), Qt::LeftButton, {}, onLink);
    // The press alone must open nothing; the same list is read again after the release.
    EXPECT_TRUE(urls.opened().isEmpty());
    QTest::mouseRelease(field.get(), Qt::LeftButton, {}, onLink);
    EXPECT_EQ(urls.opened(), QList<QUrl>{QUrl(QStringLiteral("https://www.example.org"))});
}

TEST_F(HyperlinkTest, BlankSpaceAfterTheLinkAndPlainTextOpenNothing)
{
    const QRectF link = field->hyperlinkInfos().value(0).rect;
    // The three points lie 40 to the right of the link, 15 below it, and 5 into the plain text
    // before it on the same line. The first two catch a hit test that falls back to the nearest
    // character.
    const QPoint afterEnd(int(link.right()) + 40, int(link.center().y()));
    const QPoint belowText(int(link.center().x()), int(link.bottom()) + 15);
    const QPoint onPlainText(int(field->titleRectForBounds(field->rect()).left()) + 5,
                             int(link.center().y()));
    for (const QPoint &p : {afterEnd, belowText, onPlainText}) {
        SCOPED_TRACE(QTest::toString(p));
        QTest::mouseClick(field.get(), Qt::LeftButton, {}, p);
    }
    EXPECT_TRUE(urls.opened().isEmpty());
}

TEST_F(HyperlinkTest, AWrappedLinkHasOneRectanglePerLineAndOpensOnceFromEither)
{
    field->setText(QStringLiteral("Write to our team of helpers at any hour"));
    // Characters 9 to 31 are "our team of helpers at ", long enough to break across lines at the
    // width set next.
    field->addLink(9, 23, QUrl(QStringLiteral("mailto:team@example.org")));
    field->resize(140, 80);
    const QList<HyperlinkInfo> infos = field->hyperlinkInfos();
    // At least two, not exactly two, because the number of lines depends on the font. It has to
    // stop the test here, as first() and last() below need distinct entries.
    ASSERT_GE(infos.size(), 2);
    for (const HyperlinkInfo &info : infos) {
        // Each rectangle carries the start of the whole link, not of its own line. Finding 9
        // everywhere also shows that the new text dropped the link which SetUp had put at 5.
        EXPECT_EQ(info.location, 9);
        EXPECT_EQ(info.url, QUrl(QStringLiteral("mailto:team@example.org")));
    }
    QTest::mouseClick(field.get(), Qt::LeftButton, {}, infos.first().rect.center().toPoint());
    QTest::mouseClick(field.get(), Qt::LeftButton, {}, infos.last().rect.center().toPoint());
    // Two clicks, two openings: a click opens the link once, however many rectangles it has.
    EXPECT_EQ(urls.opened().size(), 2);
    EXPECT_EQ(urls.opened().value(0), urls.opened().value(1));
}

TEST_F(HyperlinkTest, WithoutLinksThereIsNothingToOpen)
{
    // Replacing the text removes the link added in SetUp. The new text has 13 characters, so the
    // range starting at 40 further down lies wholly outside it.
    field->setText(QStringLiteral("No links here"));
    EXPECT_TRUE(field->hyperlinkInfos().isEmpty());
    QTest::mouseClick(field.get(), Qt::LeftButton, {}, QPoint(10, 8));
    EXPECT_TRUE(urls.opened().isEmpty());
    // Ranges outside the text are ignored.
    field->addLink(40, 5, QUrl(QStringLiteral("https://example.org")));
    EXPECT_TRUE(field->hyperlinkInfos().isEmpty());
}

// ---------------------------------------------------------------- link field

TEST(QMTextFieldLink, DoubleClickRunsTheBlockOnlyWhileNotEditable)
{
    QMTextFieldLink field;
    field.setText(QStringLiteral("+49 30 1234"));
    field.resize(200, 24);
    field.show();
    QStringList runs;
    // The block is set while the field is still editable, so the first clicks show that
    // editability, and not a missing block, keeps it from running.
    field.setSelectBlock([&](const QString &text) { runs << text; });

    QTest::mouseClick(&field, Qt::LeftButton);
    QTest::mouseDClick(&field, Qt::LeftButton);
    EXPECT_TRUE(runs.isEmpty()) << "an editable field is a plain text field";

    field.setEditable(false);
    QTest::mouseClick(&field, Qt::LeftButton);
    EXPECT_TRUE(runs.isEmpty()) << "a single click never runs the block";
    QTest::mouseDClick(&field, Qt::LeftButton);
    // Exactly one run for one double click, and the block is given the field's text.
    EXPECT_EQ(runs, QStringList{QStringLiteral("+49 30 1234")});
    EXPECT_EQ(field.cursor().shape(), Qt::PointingHandCursor);
}

// ---------------------------------------------------------------- double-click field

class ClickRecorder : public QObject, public TextFieldDoubleClickDelegate, public SearchFieldDelegate
{
public:
    // Counted apart, since one recorder can serve as delegate for both kinds of field.
    int fieldClicks = 0;
    int searchClicks = 0;
    void textFieldDidMouseDoubleClickked(TextFieldDoubleClick *) override { ++fieldClicks; }
    void searchFieldDidMouseClickked(CustomSearchField *) override { ++searchClicks; }
};

TEST(TextFieldDoubleClick, TellsItsDelegateAboutEveryPressIncludingTheSecondOfADoubleClick)
{
    TextFieldDoubleClick field;
    field.show();
    // Held by pointer so that it can be destroyed below while the field lives on.
    auto delegate = std::make_unique<ClickRecorder>();
    field.setExtendedDelegate(delegate.get());
    QTest::mouseClick(&field, Qt::LeftButton);
    EXPECT_EQ(delegate->fieldClicks, 1);
    // The double click adds exactly one to the count.
    QTest::mouseDClick(&field, Qt::LeftButton);
    EXPECT_EQ(delegate->fieldClicks, 2);

    // A delegate that went away is simply not told.
    delegate.reset();
    EXPECT_EQ(field.extendedDelegate(), nullptr);
    // Must not reach the destroyed recorder; the test passes by getting through this click.
    QTest::mouseClick(&field, Qt::LeftButton);
}

TEST(CustomSearchField, TellsItsDelegateAfterEachPress)
{
    CustomSearchField field;
    field.resize(200, 28);
    field.show();
    ClickRecorder delegate;
    field.setExtendedDelegate(&delegate);
    QTest::mouseClick(&field, Qt::LeftButton, {}, QPoint(60, 14));
    EXPECT_EQ(delegate.searchClicks, 1);
    EXPECT_EQ(field.placeholderText(), QStringLiteral("Search"));
    EXPECT_EQ(field.palette().color(QPalette::PlaceholderText), QColor(204, 204, 204))
        << "the same light grey as every search field";
}

TEST(SearchField, CancelButtonEmptiesTheField)
{
    QMSearchField field;
    field.resize(200, 29);
    field.show();
    field.setText(QStringLiteral("Berlin"));
    QStringList edits;
    // QLineEdit emits textEdited for edits by the user but not for setText, so the list shows that
    // the cancel button counts as the user's edit: one entry, the empty text.
    QObject::connect(&field, &QLineEdit::textEdited, [&](const QString &t) { edits << t; });
    QTest::mouseClick(&field, Qt::LeftButton, {},
                      field.cancelButtonRectForBounds(field.rect()).center().toPoint());
    EXPECT_TRUE(field.text().isEmpty());
    EXPECT_EQ(edits, QStringList{QString()});
    field.setText(QStringLiteral("Bonn"));
    // Escape is a second way to empty the field, tried on fresh text because the click has already
    // cleared the first.
    QTest::keyClick(&field, Qt::Key_Escape);
    EXPECT_TRUE(field.text().isEmpty());
    // Typing goes between the magnifier and the cancel button.
    const QRectF text = field.searchTextRectForBounds(field.rect());
    // Strict comparisons: the text area may not even touch the two buttons.
    EXPECT_GT(text.left(), field.searchButtonRectForBounds(field.rect()).right());
    EXPECT_LT(text.right(), field.cancelButtonRectForBounds(field.rect()).left());
}

// ---------------------------------------------------------------- return-key field

TEST(QMReturnKeyTextField, ReturnAndTabInsertCharactersAndKeepTheFocus)
{
    QWidget window;
    auto *field = new QMReturnKeyTextField(&window);
    // Gives Tab somewhere to go. Without a second field the focus would stay put even if Tab were
    // not caught.
    auto *next = new QMTextFieldLink(&window);
    next->move(0, 100);
    window.show();
    window.activateWindow();
    field->setFocus();
    // A window becomes active only once events are processed, so wait up to a second. The keys
    // below mean nothing without the focus, hence the assertion that ends the test.
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 1000));
    QTest::keyClicks(field, QStringLiteral("a"));
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Tab);
    // Enter on the keypad is a key of its own in Qt and has to insert a line break just as Return
    // does.
    QTest::keyClick(field, Qt::Key_Enter);
    QTest::keyClicks(field, QStringLiteral("b"));
    EXPECT_EQ(field->text(), QStringLiteral("a\n\t\nb"));
    EXPECT_TRUE(field->hasFocus());
}

TEST(QMSearchField, AnEmptyFieldShowsSearchInLightGrey)
{
    QMSearchField field;
    EXPECT_EQ(field.placeholderText(), QStringLiteral("Search"));
    EXPECT_EQ(field.palette().color(QPalette::PlaceholderText), QColor(204, 204, 204));
    EXPECT_EQ(field.font().pixelSize(), 14);
}

// ---------------------------------------------------------------- buttons

TEST(QMButtonCell, APressedBezelLetsMoreOfTheGradientShowThrough)
{
    // Draws on a transparent image, so the alpha read later comes from the bezel alone.
    auto bezel = [](bool highlighted) {
        QImage image(80, 28, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        QMButtonCell::drawBezelWithFrame(p, QRectF(0, 0, 80, 28), highlighted);
        return image;
    };
    const QImage resting = bezel(false);
    const QImage pressed = bezel(true);
    // Near the bottom the gradient is darkest: 241 under a white veil.
    const QColor r = resting.pixelColor(40, 24);
    const QColor d = pressed.pixelColor(40, 24);
    EXPECT_EQ(r.alpha(), 255);
    EXPECT_LT(d.red(), r.red());
    // The veil covers 80 percent at rest and 35 percent when pressed: 48.2 + 204 = 252.2 against
    // 156.65 + 89.25 = 245.9. A tolerance of 2 allows for rounding and still keeps the two states
    // apart.
    EXPECT_NEAR(r.red(), 241 * 0.2 + 255 * 0.8, 2);
    EXPECT_NEAR(d.red(), 241 * 0.65 + 255 * 0.35, 2);
    // The outline is the control border colour.
    EXPECT_EQ(resting.pixelColor(40, 27).rgb(), QColor(194, 195, 194).rgb());
}

// ---------------------------------------------------------------- cells and labels

TEST(TextFieldCell, PlacesTheTextOnePointAboveTheMiddle)
{
    // The text is centred and then raised by one: (40 - 16) / 2 - 1 = 11, and with an offset 20 +
    // (30 - 18) / 2 - 1 = 25. Text taller than its cell is not clamped and starts above it: (10 -
    // 16) / 2 - 1 = -4.
    const struct {
        QRectF bounds;
        qreal textHeight;
        qreal y;
    } cases[] = {{{0, 0, 100, 40}, 16, 11}, {{0, 20, 100, 30}, 18, 25}, {{0, 0, 100, 10}, 16, -4}};
    for (const auto &c : cases) {
        const QRectF r = TextFieldCell::titleRectForBounds(c.bounds, c.textHeight);
        EXPECT_DOUBLE_EQ(r.y(), c.y);
        EXPECT_DOUBLE_EQ(r.height(), c.textHeight);
        EXPECT_DOUBLE_EQ(r.left(), c.bounds.left() + 2);
    }
    EXPECT_DOUBLE_EQ(BigFontTextFieldCell::titleRectForBounds({0, 30, 200, 60}, 24).y(), 13);
}

TEST(Label, IsOnlyShownText)
{
    // Markup in the text shows whether the label would interpret it; with the plain text format
    // the tags stay visible characters.
    Label label(QStringLiteral("<b>not bold</b>"));
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    EXPECT_EQ(label.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(label.textInteractionFlags(), Qt::NoTextInteraction);
    // Returned as a bare pointer without a parent, so the test takes ownership.
    std::unique_ptr<Label> calendar(Label::initWithCalendarLabel());
    // Tests the one flag, because the alignment may hold a vertical flag as well.
    EXPECT_TRUE(calendar->alignment() & Qt::AlignRight);
    EXPECT_EQ(calendar->font().pixelSize(), 9);
    EXPECT_EQ(calendar->textColor(), QColor(79, 85, 96));
}

} // namespace

// The arguments are the position, the row's top and its height. The row is widened by 10 at both
// ends and both limits belong to it: 90 and 140 are inside, half a point further is not.
TEST(FieldHelpers, DeleteButtonVisibility)
{
    // A row at y 100..130: visible from 90 to 140.
    EXPECT_TRUE(FieldHelpers::deleteButtonVisibleAt(90, 100, 30));
    EXPECT_TRUE(FieldHelpers::deleteButtonVisibleAt(140, 100, 30));
    EXPECT_FALSE(FieldHelpers::deleteButtonVisibleAt(89.5, 100, 30));
    EXPECT_FALSE(FieldHelpers::deleteButtonVisibleAt(140.5, 100, 30));
}

// A field that already shows the text keeps the user's cursor; one that
// shows another text takes it with the cursor at its end.
TEST(FieldHelpers, PlainTextKeepingEnd)
{
    const struct {
        const char *text;
        QString shown;
        int cursor;
    } cases[] = {{"Anna", "Anna", 2}, {"Annabel", "Annabel", 7}, {"", "", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        QPlainTextEdit field;
        field.setPlainText(QStringLiteral("Anna"));
        QTextCursor at = field.textCursor();
        // Neither the start nor the end of "Anna", so a kept cursor (2) can be told from one reset
        // to 0 or moved to the end at 4.
        at.setPosition(2);
        field.setTextCursor(at);
        FieldHelpers::setPlainTextKeepingEnd(&field, QString::fromLatin1(c.text));
        EXPECT_EQ(field.toPlainText(), c.shown);
        EXPECT_EQ(field.textCursor().position(), c.cursor);
    }
    FieldHelpers::setPlainTextKeepingEnd(nullptr, QStringLiteral("x")); // no field: nothing
}
