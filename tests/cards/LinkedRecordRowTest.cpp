/*
 * Drives a LinkedRecordRow against records in a test store and checks the lines it shows, its
 * height and what its buttons do. The fixture stands in for the card: the row reads the linked
 * records from `set`, writes changes back to it and reports opened records to `opened`. A test
 * that changes `set` or the editing mode itself calls rebuild() before it looks at the lines. The
 * last test puts the row in a scroll area, where lines exist only near the visible part.
 */
#include "cards/LinkedRecordRow.h"
#include "store/DBWorker.h"
#include "store/EntityContacts.h"
#include "store/EntityProject.h"
#include "store/StoreFixture.h"

#include "uikit/style/ImageRegistry.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

class LinkedRecordRowTest : public StoreFixture
{
protected:
    EntityProject *project(const QString &title)
    {
        auto *p = store()->create<EntityProject>();
        p->setTitle(title);
        return p;
    }
    EntityContacts *contact(const QString &first, const QString &last)
    {
        auto *c = store()->create<EntityContacts>();
        c->setFirstName(first);
        c->setLastName(last);
        return c;
    }
    // Makes a row wired to the fixture's members. The callbacks capture the fixture and the row's
    // widgets live in `view`, so the row must go first; a test's local pointer does, since locals
    // are destroyed before the fixture.
    std::unique_ptr<LinkedRecordRow> row(const LinkedRecordRow::Config &config)
    {
        view.resize(500, 100);
        auto r = std::make_unique<LinkedRecordRow>(config, &view);
        // The getter hands out a copy, so the row can change its records only through the setter,
        // which counts each write.
        r->setRecords([this] { return set; },
                      [this](std::vector<Record *> s) {
                          set = std::move(s);
                          ++writes;
                      });
        r->setOpen([this](Record *record) { opened.push_back(record); });
        return r;
    }
    // Reads the titles in display order up to the first null line. Inside a scroll area a line out
    // of sight is null as well, so this fits only rows whose lines are all made.
    QStringList titles(const LinkedRecordRow &r)
    {
        QStringList out;
        for (size_t i = 0; r.line(i); ++i)
            out << r.line(i)->labelTitle()->text();
        return out;
    }

    QWidget view;
    std::vector<Record *> set;
    std::vector<Record *> opened;
    int writes = 0;
};

TEST_F(LinkedRecordRowTest, LinesAreSortedByPlainComparison)
{
    set = {project("beta"), project("Zulu"), project("alpha"), project("<b>x</b>")};
    auto r = row(LinkedRecordRow::Config::contactPanel());
    r->rebuild();
    // Comparison goes by character code, not by locale: '<' (0x3C) comes before 'Z' (0x5A), and
    // capitals come before 'a' (0x61). Plain text format keeps the tags visible as typed.
    EXPECT_EQ(titles(*r), QStringList({"<b>x</b>", "Zulu", "alpha", "beta"}));
    EXPECT_EQ(r->line(0)->labelTitle()->textFormat(), Qt::PlainText);

    // Contacts by first name, then last name, whatever the display order.
    set = {contact("Ben", "Adams"), contact("", "Zorn"), contact("Anna", "Young"), contact("Anna", "Berg")};
    auto c = row(LinkedRecordRow::Config::companyPanel());
    c->rebuild();
    std::vector<QString> firsts;
    // Last names are collected because they tell the two Annas apart. The empty first name sorts
    // first, and Berg comes before Young on the last name.
    for (Record *shown : c->shown())
        firsts.push_back(static_cast<EntityContacts *>(shown)->lastName());
    EXPECT_EQ(firsts, std::vector<QString>({"Zorn", "Berg", "Young", "Adams"}));
}

TEST_F(LinkedRecordRowTest, PreviewAndEditLooks)
{
    auto r = row(LinkedRecordRow::Config::contactPanel());
    r->rebuild();
    EXPECT_EQ(r->height(), 0); // preview without lines: nothing
    // The view is never shown in this test, so isVisible() would be false for every child;
    // isVisibleTo() and isHidden() tell what the row itself chose.
    EXPECT_FALSE(r->caption()->isVisibleTo(&view));
    r->setEditing(true);
    r->rebuild();
    EXPECT_EQ(r->height(), 49);
    EXPECT_EQ(r->popUp()->geometry().y(), 4);

    set = {project("Alpha")};
    r->rebuild();
    EXPECT_TRUE(r->line(0)->buttonGoToItemDetail()->isHidden()); // no arrows while editing
    r->setEditing(false);
    r->rebuild();
    EXPECT_FALSE(r->line(0)->buttonGoToItemDetail()->isHidden());
    EXPECT_TRUE(r->line(0)->buttonDelete()->isHidden());
    EXPECT_TRUE(r->popUp()->isHidden());

    // The registered picture is 16 x 16, yet the window's line gives it a 30 x 30 frame, so the
    // size checked below comes from the layout and not from the image.
    ImageRegistry::registerImage(
        QStringLiteral("icon-project"), QSizeF(16, 16),
        [](QPainter &p, const QSizeF &size) { p.fillRect(QRectF(QPointF(), size), Qt::red); });
    auto window = row(LinkedRecordRow::Config::contactWindow());
    window->rebuild();
    EXPECT_FALSE(window->line(0)->imageViewAvatar()->isHidden());
    EXPECT_EQ(window->line(0)->imageViewAvatar()->geometry().size(), QSize(30, 30));
    EXPECT_EQ(window->line(0)->seperator()->height(), 1);
}

TEST_F(LinkedRecordRowTest, ActionsCarryTheirRecord)
{
    EntityProject *alpha = project("Alpha");
    EntityProject *beta = project("Beta");
    set = {beta, alpha};
    auto r = row(LinkedRecordRow::Config::contactPanel());
    r->rebuild();
    ItemListProject *betaLine = r->line(1);
    QTest::mouseClick(r->line(0)->buttonGoToItemDetail(), Qt::LeftButton);
    EXPECT_EQ(opened, std::vector<Record *>({alpha}));

    r->setEditing(true);
    r->rebuild();
    QTest::mouseClick(r->line(0)->buttonDelete(), Qt::LeftButton);
    EXPECT_EQ(set, std::vector<Record *>({beta}));
    // No rebuild() is called here: removing through the button has to refresh the lines by itself.
    EXPECT_EQ(titles(*r), QStringList({"Beta"}));
    (void)betaLine;

    // The set still holds the pointer to beta after this. Removing or opening the deleted record
    // must do nothing, and the next rebuild() must leave it out although the getter still returns
    // it.
    store()->deleteRecord(beta);
    // Taken after the delete click, which has already written once, so only later writes count.
    const int before = writes;
    r->removeRecord(beta);
    r->openRecord(beta);
    EXPECT_EQ(writes, before);
    EXPECT_EQ(opened.size(), 1u);
    r->rebuild();
    EXPECT_TRUE(titles(*r).isEmpty()); // a deleted record shows no line
    EXPECT_EQ(r->popUp()->geometry().y(), 4);
}

TEST_F(LinkedRecordRowTest, ThePickListChecksTheSetAndReplacesIt)
{
    EntityProject *alpha = project("Alpha");
    EntityProject *beta = project("Beta");
    EntityProject *gamma = project("Gamma");
    set = {alpha, beta};
    auto r = row(LinkedRecordRow::Config::contactPanel());
    r->setEditing(true);
    r->rebuild();
    // Opening the list marks the records now in the set; gamma exists in the store but stays
    // unchecked.
    r->toPopUpMouseDown(r->popUp());
    EXPECT_EQ(r->popUp()->selectedItems(),
              QList<QVariant>({DBWorker::getIdFromObject(alpha), DBWorker::getIdFromObject(beta)}));

    // The selection replaces the set instead of adding to it, so beta goes. The id that matches no
    // record is skipped, and the set keeps the order of the selection while the lines are sorted
    // again.
    r->toPopUpSelected(r->popUp(),
                       {DBWorker::getIdFromObject(gamma), QStringLiteral("quillmate://nowhere/x/p1"),
                        DBWorker::getIdFromObject(alpha)});
    EXPECT_EQ(set, std::vector<Record *>({gamma, alpha}));
    EXPECT_EQ(titles(*r), QStringList({"Alpha", "Gamma"}));

    // An empty selection is a valid answer and clears the set; it does not mean "no change".
    r->toPopUpSelected(r->popUp(), {});
    EXPECT_TRUE(set.empty());
    r->setEditing(false);
    r->rebuild();
    EXPECT_EQ(r->height(), 0);
}

TEST_F(LinkedRecordRowTest, HoverShowsTheDeleteButtonLevelWithThePointerWhileEditing)
{
    set = {project("Alpha"), project("Beta")};
    auto r = row(LinkedRecordRow::Config::contactPanel());
    view.show();
    r->rebuild();
    // The point is 7 below the button's top, so it is level with the second line's button and not
    // the first's.
    const QPoint overSecond = r->line(1)->buttonDelete()->mapToGlobal(QPoint(0, 7));
    r->hover(overSecond);
    EXPECT_TRUE(r->line(1)->buttonDelete()->isHidden()); // preview: never
    r->setEditing(true);
    r->rebuild();
    // The position is mapped again because rebuild() may have moved the lines. Going 300 to the
    // left leaves the button itself, which shows that only the height of the pointer matters.
    r->hover(r->line(1)->buttonDelete()->mapToGlobal(QPoint(-300, 7))); // any x
    EXPECT_TRUE(r->line(0)->buttonDelete()->isHidden());
    EXPECT_FALSE(r->line(1)->buttonDelete()->isHidden());
}

TEST_F(LinkedRecordRowTest, ANewWidthWrapsTheSameLinesAgain)
{
    set = {project(QStringLiteral("A project title long enough to wrap in a narrow row")), project("Beta")};
    auto r = row(LinkedRecordRow::Config::contactPanel());
    r->rebuild();
    ItemListProject *first = r->line(0);
    const int wide = first->labelTitle()->height();
    const qreal wideRow = r->height();
    view.resize(260, 100);
    // relayout() must keep the line objects, unlike a rebuild, which is free to make new ones; the
    // pointer taken before the resize is therefore still used below.
    r->relayout();
    EXPECT_EQ(r->line(0), first);
    EXPECT_GT(first->labelTitle()->height(), wide);
    EXPECT_GT(r->height(), wideRow);
    // The lines stay where they were lent, with the mode's buttons.
    EXPECT_EQ(first->labelTitle()->parentWidget(), &view);
    EXPECT_FALSE(first->buttonGoToItemDetail()->isHidden());
    EXPECT_GE(r->line(1)->labelTitle()->y(), first->labelTitle()->geometry().bottom());
}

// Inside a scroll area the row makes lines only near the part in sight and
// follows the scrolling; lines far out of sight are dropped, and a line
// made again carries its own record.
TEST_F(LinkedRecordRowTest, InAScrollAreaLinesFollowThePartInSight)
{
    for (int i = 0; i < 120; ++i)
        set.push_back(project(QStringLiteral("Project %1").arg(i, 3, 10, QLatin1Char('0'))));
    QScrollArea area;
    area.resize(520, 300);
    auto *document = new QWidget;
    auto *rowView = new QWidget(document);
    rowView->setGeometry(0, 100, 500, 10);
    document->resize(500, 110);
    // The scroll area takes ownership of the document and with it of rowView. The row is declared
    // after the area, so it is destroyed before them.
    area.setWidget(document);
    auto r = std::make_unique<LinkedRecordRow>(LinkedRecordRow::Config::contactPanel(), rowView);
    r->setRecords([this] { return set; }, [this](std::vector<Record *> s) { set = std::move(s); });
    r->setOpen([this](Record *record) { opened.push_back(record); });
    // Connected before the first rebuild() so that its height is not missed. The document adds the
    // 100 above the row; without this growth there would be no range to scroll.
    QObject::connect(r.get(), &LinkedRecordRow::heightChanged, rowView, [&](qreal h) {
        rowView->resize(500, int(h));
        document->resize(500, 100 + int(h));
    });
    area.show();
    r->rebuild();
    QApplication::processEvents();
    // With a range this long against a viewport about 300 high, the first and last lines cannot
    // both be near the visible part.
    ASSERT_GT(area.verticalScrollBar()->maximum(), 2000);
    EXPECT_TRUE(r->line(0));
    EXPECT_FALSE(r->line(119));
    EXPECT_LT(r->madeLines(), 30u);

    area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_FALSE(r->line(0)) << "far out of sight: dropped";
    ASSERT_TRUE(r->line(119));
    EXPECT_LT(r->madeLines(), 30u);
    // An index still means the position among all 120 records, not among the lines made at the
    // moment.
    EXPECT_EQ(r->line(119)->labelTitle()->text(), "Project 119");
    EXPECT_EQ(r->line(119)->labelTitle()->parentWidget(), rowView);
    QTest::mouseClick(r->line(119)->buttonGoToItemDetail(), Qt::LeftButton);
    EXPECT_EQ(opened, std::vector<Record *>({set.back()}));

    // Back at the top, the first line is made again with its own record.
    area.verticalScrollBar()->setValue(0);
    QApplication::processEvents();
    ASSERT_TRUE(r->line(0));
    // The line is fetched anew, since the earlier object for index 0 was dropped while scrolling.
    QTest::mouseClick(r->line(0)->buttonGoToItemDetail(), Qt::LeftButton);
    EXPECT_EQ(opened.back(), set.front());
}
