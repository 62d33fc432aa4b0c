/*
 * Checks the heights computed for wrapped text, then an editor of three stacked rows whose
 * controls are looked up by an enum key. The fixture puts the rows into one vertical layout and
 * registers them in EditorRows first, because each control is then created with the row found
 * under its key. The tests change heights and read geometry straight after, so the document is
 * shown and laid out before they begin.
 */
#include "uikit/controls/DatePicker.h"
#include "uikit/controls/DatePickerController.h"
#include "uikit/controls/QMPopUpButton.h"
#include "uikit/popover/Popover.h"
#include "uikit/rows/EditorRowHeights.h"
#include "uikit/rows/EditorRowParts.h"
#include "uikit/rows/EditorRows.h"
#include "uikit/rows/RowItemView.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace
{

// Sized in pixels, so the measured heights do not change with the screen's resolution. The family
// is left at the default, which is why the tests measure the text instead of assuming a line
// height.
QFont testFont()
{
    QFont font;
    font.setPixelSize(14);
    return font;
}

// Rounded up to a whole pixel because the row heights are compared with it exactly.
double lineHeight(const QString &text, double width)
{
    return std::ceil(EditorRowHeights::wrappedHeight(text, testFont(), width));
}

// A height is the text plus its padding, or the least height if that is larger. A 17 high text
// gives 49 and 39, so 50 and 40 win; a 60 high one gives 92 and 82.
TEST(EditorRowHeights, GrowWithTheWrappedTextAboveTheirLeastHeights)
{
    QString paragraph;
    for (int i = 0; i < 20; ++i)
        paragraph += QStringLiteral("words that wrap ");
    struct Case {
        const char *what;
        QString text;
        double width;
    };
    // The last case hands wrappedHeight a width of 2 - 4 = -2, and the kit must still agree with
    // it there.
    const Case cases[] = {
        {"one short line", QStringLiteral("A"), 300},
        {"a paragraph", paragraph, 300},
        {"the same paragraph narrower", paragraph, 150},
        {"a field narrower than its margins", QStringLiteral("A"), 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The text wraps 4 short of the field.
        const double text = lineHeight(c.text, c.width - 4);
        EXPECT_EQ(EditorRowHeights::titleHeight(c.text, testFont(), c.width), std::max(text + 32, 50.0));
        EXPECT_EQ(EditorRowHeights::detailHeight(c.text, testFont(), c.width), std::max(text + 22, 40.0));
    }
    // Fixed numbers, independent of the measuring above: both minimums hold for text up to 18
    // high, as 18 + 32 = 50 and 18 + 22 = 40.
    EXPECT_EQ(EditorRowHeights::titleHeight(QStringLiteral("A"), testFont(), 300), 50);
    EXPECT_EQ(EditorRowHeights::detailHeight(QStringLiteral("A"), testFont(), 300), 40);
    EXPECT_GT(EditorRowHeights::detailHeight(paragraph, testFont(), 150),
              EditorRowHeights::detailHeight(paragraph, testFont(), 300));
}

// Name gets a pop-up, Date a picker and a delete button, and Note neither, so lookups that find
// nothing can be tested too.
enum class Key { Name, Date, Note };

// An editor of three rows built from the kit's parts.
class EditorRowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        document = std::make_unique<QWidget>();
        auto *stack = new QVBoxLayout(document.get());
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        rows.addRow(Key::Name, EditorRowParts::stackedRow(stack, document.get(), 1, "Name", 40, "rowName"));
        rows.addRow(Key::Date, EditorRowParts::stackedRow(stack, document.get(), 2, "Date", 55, "rowDate"));
        // A height of -1 leaves the row without a height constraint, so the next line has to give
        // it a height of its own.
        rows.addRow(Key::Note, EditorRowParts::stackedRow(stack, document.get(), 3, "Note", -1, "rowNote"));
        rows.row(Key::Note)->setFixedHeight(30);
        // Takes the 300 - (40 + 55 + 30) = 175 left over, so the rows stay packed at the top.
        stack->addStretch(1);
        rows.addPopUp(Key::Name, EditorRowParts::popUpButton(rows.row(Key::Name), "popUpName", testFont(),
                                                             [this](int index) { chosen = index; }));
        rows.addDatePicker(Key::Date,
                           EditorRowParts::datePicker(rows.row(Key::Date), "datePickerDate", 2, nullptr));
        rows.addDeleteButton(Key::Date, EditorRowParts::deleteButton(rows.row(Key::Date), "buttonDeleteDate",
                                                                     QPixmap(14, 14), QSize(14, 24),
                                                                     [this] { ++deleted; }));
        document->resize(300, 300);
        document->show();
        // Places the rows now, so the tests can read y() without running the event loop.
        document->layout()->activate();
    }

    // Declared before the rows and so destroyed after them: the widgets outlive the keyed lookups.
    std::unique_ptr<QWidget> document;
    EditorRows<Key> rows;
    int chosen = -1;
    int deleted = 0;
};

TEST_F(EditorRowsTest, RowsStackInOrderAndTheirControlsAreFoundByKey)
{
    ASSERT_EQ(rows.rows().size(), 3u);
    EXPECT_EQ(rows.rows()[1], rows.row(Key::Date));
    EXPECT_EQ(rows.row(Key::Date)->objectName(), "rowDate");
    EXPECT_EQ(rows.row(Key::Date)->stringTag(), "Date");
    EXPECT_EQ(rows.row(Key::Date)->tagView(), 2);
    EXPECT_EQ(rows.row(Key::Date)->lineIndent(), QSizeF(20, 20));
    // Each row starts where the ones above it end: 0, then 40, then 40 + 55 = 95.
    EXPECT_EQ(rows.row(Key::Name)->y(), 0);
    EXPECT_EQ(rows.row(Key::Date)->y(), 40);
    EXPECT_EQ(rows.row(Key::Note)->y(), 95);

    EXPECT_EQ(rows.popUp(Key::Name)->objectName(), "popUpName");
    EXPECT_EQ(rows.datePicker(Key::Date)->typePicker(), 2);
    EXPECT_EQ(rows.datePicker(Key::Date)->height(), 24);
    // Rows without such a control answer null.
    EXPECT_EQ(rows.popUp(Key::Date), nullptr);
    EXPECT_EQ(rows.datePicker(Key::Note), nullptr);
    EXPECT_EQ(rows.deleteButton(Key::Name), nullptr);
    EXPECT_EQ(rows.label(Key::Name), nullptr);

    rows.deleteButton(Key::Date)->click();
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(rows.deleteButton(Key::Date)->size(), QSize(14, 24));
}

TEST_F(EditorRowsTest, SettingARowHeightHidesAndShowsItButLeavesARowWithoutConstraint)
{
    // Nothing activates the layout between this call and the reads, so setRowHeight has to move
    // the rows below by itself.
    rows.setRowHeight(Key::Name, 0);
    EXPECT_FALSE(rows.row(Key::Name)->isVisible());
    EXPECT_EQ(rows.row(Key::Date)->y(), 0);

    rows.setRowHeight(Key::Name, 40);
    EXPECT_TRUE(rows.row(Key::Name)->isVisible());
    EXPECT_EQ(rows.row(Key::Date)->y(), 40);

    // The note row has no constraint: it keeps its own height.
    EXPECT_EQ(rows.row(Key::Note)->heightConstraint(), nullptr);
    // Zero would hide a constrained row; here it neither hides the row nor changes its 30.
    rows.setRowHeight(Key::Note, 0);
    EXPECT_TRUE(rows.row(Key::Note)->isVisible());
    EXPECT_EQ(rows.row(Key::Note)->height(), 30);
}

} // namespace
