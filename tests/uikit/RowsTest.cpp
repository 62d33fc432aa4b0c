/*
 * Checks editor rows and linked-record lines as real widgets. The row fixture stacks four rows in
 * a shown widget, so the tests can read positions after a height change and draw single rows into
 * an image to look at chosen pixels. The ItemListProject tests follow the ownership of its views
 * as they move into a superview, come back, and are destroyed from either side.
 */
#include "uikit/rows/ItemListProject.h"
#include "uikit/rows/RowItemView.h"
#include "uikit/style/QMColor.h"

#include <QImage>
#include <QPointer>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace
{

// An editor's stack of rows.
class RowStackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        stack = std::make_unique<QWidget>();
        stack->setFixedWidth(300);
        auto *layout = new QVBoxLayout(stack.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        const char *names[] = {"Title", "Calendar", "StartDate", "EndRepeat"};
        for (int i = 0; i < 4; ++i) {
            // The heights 40, 45, 50 and 55 put the rows at y 0, 40, 85 and 135, as the layout has
            // neither margins nor spacing; the tests rely on these positions.
            rows[i] = new RowItemView(i, QLatin1String(names[i]), 40 + 5 * i, stack.get());
            layout->addWidget(rows[i]);
        }
        layout->addStretch(1);
        stack->resize(300, 400);
        stack->show();
        // Places the rows at once, so a test can read geometry without waiting for the event loop.
        layout->activate();
    }
    RowItemView *find(const QString &tag) const
    {
        for (RowItemView *row : rows) {
            if (row->stringTag() == tag)
                return row;
        }
        return nullptr;
    }
    std::unique_ptr<QWidget> stack;
    // The stack owns the rows as their parent, so these pointers are valid only while it lives.
    RowItemView *rows[4] = {};
};

TEST_F(RowStackTest, HidingARowMovesTheRowsBelowUpAndShowingRestoresIt)
{
    RowItemView *calendar = find(QStringLiteral("Calendar"));
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->height(), 45);
    EXPECT_EQ(rows[2]->y(), 85);

    // With Calendar's 45 gone the third row moves from 85 to 40 and the fourth from 135 to 90; a
    // constant of 0 also hides the row itself.
    calendar->heightConstraint()->setConstant(0);
    calendar->updateConstraint();
    EXPECT_EQ(calendar->height(), 0);
    EXPECT_FALSE(calendar->isVisible());
    EXPECT_EQ(rows[2]->y(), 40);
    EXPECT_EQ(rows[3]->y(), 90);

    calendar->heightConstraint()->setConstant(calendar->minHeigt());
    calendar->updateConstraint();
    EXPECT_EQ(calendar->height(), 45);
    EXPECT_TRUE(calendar->isVisible());
    EXPECT_EQ(rows[2]->y(), 85);
}

TEST(RowItemView, ARowMadeWithoutHeightHasNoConstraint)
{
    RowItemView row;
    EXPECT_EQ(row.heightConstraint(), nullptr);
    EXPECT_TRUE(row.drawLine());
    EXPECT_FALSE(row.drawBackraund());
    EXPECT_EQ(row.lineIndent(), QSizeF(0, 0));
}

TEST(RowItemView, TheDividerRunsAlongTheBottomOrThroughTheMiddleForTagMinusOne)
{
    // The indent's width is the left inset and its height the right one: {20, 10} leaves 300 - 20
    // - 10 = 270 from x 20. The one-point divider lies at 40 - 1 = 39, or at 40 / 2 = 20 for tag
    // -1.
    const struct {
        qint64 tag;
        QSizeF indent;
        QRectF expected;
    } cases[] = {
        {3, {0, 0}, {0, 39, 300, 1}},
        {3, {20, 10}, {20, 39, 270, 1}},
        {-1, {0, 0}, {0, 20, 300, 1}},
        {-1, {125, 0}, {125, 20, 175, 1}},
    };
    for (const auto &c : cases) {
        RowItemView row(c.tag, QStringLiteral("Row"), 40);
        row.setLineIndent(c.indent);
        EXPECT_EQ(row.dividerRect(QSizeF(300, 40)), c.expected);
    }
}

// The row as drawn: where its divider and background land in pixels.
QImage render(RowItemView &row)
{
    QImage image(row.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // DrawChildren without DrawWindowBackground leaves out the widget's own background, so a pixel
    // the row does not paint stays white.
    row.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST_F(RowStackTest, RowsDrawTheirDividersWithTheirRows)
{
    RowItemView *row = rows[1];
    // The row is 300 wide, so its line runs from x 20 to 290: 150 is on it, while 10 and 295 lie
    // in the indents.
    row->setLineIndent(QSizeF(20, 10));
    const QImage image = render(*row);
    const QRgb white = qRgb(255, 255, 255);
    EXPECT_NE(image.pixel(150, row->height() - 1), white);
    EXPECT_EQ(image.pixel(10, row->height() - 1), white) << "left indent";
    EXPECT_EQ(image.pixel(295, row->height() - 1), white) << "right indent";
    EXPECT_EQ(image.pixel(150, row->height() - 2), white);

    row->setDrawLine(false);
    EXPECT_EQ(render(*row).pixel(150, row->height() - 1), white);
}

TEST_F(RowStackTest, OnlyTheLastRowOfTheStackGetsRoundedBottomCorners)
{
    // Make the last row reach the bottom of the stack.
    stack->setFixedHeight(rows[3]->geometry().bottom() + 1);
    stack->layout()->activate();
    for (RowItemView *row : rows) {
        row->setDrawBackraund(true);
        row->setDrawLine(false);
    }
    EXPECT_FALSE(rows[2]->isLastInStack());
    ASSERT_TRUE(rows[3]->isLastInStack());

    const QRgb white = qRgb(255, 255, 255);
    const QImage middle = render(*rows[2]);
    EXPECT_NE(middle.pixel(1, middle.height() - 1), white) << "a plain rectangle from x + 1";
    EXPECT_EQ(middle.pixel(0, 10), white);

    const QImage last = render(*rows[3]);
    EXPECT_EQ(last.pixel(1, last.height() - 2), white) << "the bottom corner is rounded";
    EXPECT_EQ(last.pixel(150, last.height() - 1), white) << "one point shorter";
    EXPECT_NE(last.pixel(150, last.height() - 2), white);
    EXPECT_NE(last.pixel(1, 0), white);
}

// ---------------------------------------------------------------- linked-record lines

TEST(ItemListProject, EveryLineIsBuiltTheSameWayWithTheDeleteButtonHidden)
{
    ItemListProject a(0), b(7);
    for (ItemListProject *line : {&a, &b}) {
        // isHidden tells a view's own state even when no parent is shown, where isVisible would be
        // false for both buttons.
        EXPECT_TRUE(line->buttonDelete()->isHidden());
        EXPECT_FALSE(line->buttonGoToItemDetail()->isHidden());
        EXPECT_FALSE(line->buttonDelete()->image().isNull());
        EXPECT_FALSE(line->imageViewAvatar()->image().isNull());
        EXPECT_EQ(line->imageViewAvatar()->cornerRadius(), 15);
        EXPECT_TRUE(line->labelTitle()->wordWrap());
        EXPECT_EQ(line->labelTitle()->font().pixelSize(), 14);
        EXPECT_FALSE(line->isInSuperview());
    }
    EXPECT_EQ(a.labelTitle()->textColor(), b.labelTitle()->textColor());
}

TEST(ItemListProject, LendsItsViewsToASuperviewAndTakesThemBack)
{
    QWidget editor;
    editor.show();
    ItemListProject line;
    line.addFromSuperview(&editor);
    EXPECT_TRUE(line.isInSuperview());
    EXPECT_EQ(line.labelTitle()->parentWidget(), &editor);
    EXPECT_TRUE(line.labelTitle()->isVisible());
    EXPECT_FALSE(line.buttonDelete()->isVisible());
    // Shown here so that its state differs from the one it was built with; otherwise the last
    // check could not tell a kept state from a reset one.
    line.buttonDelete()->show();

    line.removeFromSuperview();
    EXPECT_FALSE(line.isInSuperview());
    EXPECT_TRUE(editor.findChildren<QWidget *>().isEmpty());
    EXPECT_FALSE(line.buttonDelete()->isVisible()) << "no view of the line ever shows as a window";
    EXPECT_FALSE(line.buttonDelete()->isHidden()) << "it keeps its shown state for the next superview";
}

TEST(ItemListProject, ItsViewsGoWithTheLine)
{
    QWidget editor;
    QPointer<QWidget> title;
    {
        ItemListProject line;
        line.addFromSuperview(&editor);
        title = line.labelTitle();
    }
    // The editor is still alive here, so the pointer is null only if the line itself destroyed the
    // views it had lent.
    EXPECT_FALSE(title);
    EXPECT_TRUE(editor.findChildren<QWidget *>().isEmpty());
}

TEST(ItemListProject, SurvivesItsSuperviewDeletingTheViews)
{
    auto editor = std::make_unique<QWidget>();
    ItemListProject line;
    line.addFromSuperview(editor.get());
    // Qt deletes child widgets with their parent, so the line has to notice this and hand out
    // null, and the removal after it must cope with views that no longer exist.
    editor.reset();
    EXPECT_EQ(line.labelTitle(), nullptr);
    line.removeFromSuperview();
}

} // namespace
