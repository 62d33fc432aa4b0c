// Gallery scenes of the window chrome, the text fields and buttons, the
// editor rows and the small views.

#include "ChromeScenes.h"
#include "GalleryPage.h"
#include "GalleryScenes.h"

#include "uikit/chrome/BackgroundViews.h"
#include "uikit/chrome/ButtonHome.h"
#include "uikit/chrome/ChengedToolBar.h"
#include "uikit/chrome/ChromeImages.h"
#include "uikit/chrome/GeneralWindow.h"
#include "uikit/chrome/LeftToolbar.h"
#include "uikit/chrome/MainWindow.h"
#include "uikit/chrome/SplitView.h"
#include "uikit/chrome/StandartWindowButtonsView.h"
#include "uikit/chrome/WindowsToolBarView.h"
#include "uikit/fields/BackButton.h"
#include "uikit/fields/CustomSearchField.h"
#include "uikit/fields/HyperlinkTextField.h"
#include "uikit/fields/Label.h"
#include "uikit/fields/QMButton.h"
#include "uikit/fields/QMReturnKeyTextField.h"
#include "uikit/fields/QMSearchField.h"
#include "uikit/fields/QMTextFieldLink.h"
#include "uikit/fields/SearchBackgraundView.h"
#include "uikit/fields/TextFieldCell.h"
#include "uikit/rows/ItemListProject.h"
#include "uikit/rows/RowItemView.h"
#include "uikit/style/ImageRegistry.h"
#include "uikit/style/QMColor.h"
#include "uikit/style/QMFont.h"
#include "uikit/views/InfoViewTab.h"
#include "uikit/views/TabTableViewRow.h"
#include "uikit/views/TopMenuView.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace
{

// The images are registered before the lookup by name. The pixmap is asked for at the
// application's device pixel ratio, so a QApplication must be running.
QPixmap image(const char *name)
{
    ChromeImages::registerAll();
    return ImageRegistry::pixmap(QLatin1String(name), qApp->devicePixelRatio());
}

// Hovered is simulated by an enter event sent to the window buttons; Inactive by activating a
// second window. Active needs neither.
enum class Look { Active, Hovered, Inactive };

// A top-level window drawn into a picture, so that a page can show it, with
// its window buttons as the look asks.
QLabel *windowShot(QWidget *window, Look look = Look::Active)
{
    // Showing and activating take effect partly through queued events, so the queue is run before
    // the window's state is used.
    window->show();
    window->activateWindow();
    QApplication::processEvents();
    // Takes the activation away from the window in the Inactive look. It is a local of the
    // function, not of the if block, because it has to stay open until grab() has run.
    QWidget other;
    if (look == Look::Inactive) {
        other.show();
        other.activateWindow();
        QApplication::processEvents();
    }
    for (StandartWindowButtonsView *buttons : window->findChildren<StandartWindowButtonsView *>()) {
        // Qt hands an Enter event to enterEvent() as a QEnterEvent, so that case needs the real
        // subclass, with positions; a plain QEvent will do for Leave. Sending Leave in the other
        // looks keeps the picture independent of where the mouse happens to be.
        QEvent event(look == Look::Hovered ? QEvent::Enter : QEvent::Leave);
        if (look == Look::Hovered) {
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QApplication::sendEvent(buttons, &enter);
        } else {
            QApplication::sendEvent(buttons, &event);
        }
    }
    // Lets repaints and other events queued by the enter or leave events run before the picture is
    // taken.
    QApplication::processEvents();
    auto *shot = new QLabel;
    shot->setPixmap(window->grab());
    window->close();
    // This function disposes of the window it was given, so callers must not use it afterwards.
    // Deletion waits for the event loop, since events for the window may still be pending. The
    // returned label holds a pixmap and does not depend on the window.
    window->deleteLater();
    return shot;
}

Label *text(const QString &s, const QFont &font, const QColor &color)
{
    auto *label = new Label(s);
    label->setFont(font);
    label->setTextColor(color);
    return label;
}

// ---------------------------------------------------------------- fields

QWidget *fixed(QWidget *w, int width, int height = -1)
{
    // A negative height, the default, means the widget's own preferred height; the width is always
    // the caller's.
    if (height < 0)
        height = w->sizeHint().height();
    w->setFixedSize(width, height);
    return w;
}

// Text in a table cell: the cell's rows drawn side by side, one selected.
class CellSample : public QWidget
{
public:
    // The height is exactly the two rows of 40 that paintEvent draws.
    CellSample() { setFixedSize(360, 80); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QRectF row1(0, 0, width(), 40), row2(0, 40, width(), 40);
        // Both row backgrounds are drawn before the texts, which would otherwise be covered.
        TabTableViewRow::drawRow(p, row1, false);
        TabTableViewRow::drawRow(p, row2, true);
        // The inset of 12 adds to the cell's own padding of 2, so in a sample 360 wide the text
        // may run from x = 14 to 346. Both rows pass the same colour, which shows that selection
        // does not change it.
        TextFieldCell::drawInteriorWithFrame(p, row1.adjusted(12, 0, -12, 0),
                                             QStringLiteral("Quarterly report"),
                                             QMFont::SFUIDisplayRegular14(), QMColor::standartTextColor());
        TextFieldCell::drawInteriorWithFrame(p, row2.adjusted(12, 0, -12, 0),
                                             QStringLiteral("Selected row keeps its colour"),
                                             QMFont::SFUIDisplayRegular14(), QMColor::standartTextColor());
    }
};

QWidget *buildFields()
{
    auto *page = new GalleryPage(QStringLiteral("Text fields, buttons and search fields"));

    page->addSection(QStringLiteral("Labels and link fields"));
    page->addRow(
        QStringLiteral("Label"),
        {text(QStringLiteral("Standard text"), QMFont::SFUIDisplayRegular14(), QMColor::standartTextColor()),
         text(QStringLiteral("Secondary text"), QMFont::SFUIDisplayRegular14(),
              QMColor::standartTextGrayColor())});
    auto *calendar = Label::initWithCalendarLabel();
    calendar->setText(QStringLiteral("1 PM"));
    calendar->setFixedWidth(50);
    auto *allDay = Label::initWithCalendarLabel();
    allDay->setText(QStringLiteral("ALL DAY"));
    allDay->setFixedWidth(50);
    page->addRow(QStringLiteral("Calendar label"), {calendar, allDay});

    auto *link = new QMTextFieldLink;
    link->setText(QStringLiteral("anna.berg@example.org"));
    // Read-only turns the link behaviour on; the second field is left as constructed, for
    // comparison.
    link->setEditable(false);
    auto *editing = new QMTextFieldLink;
    editing->setText(QStringLiteral("+49 30 1234567"));
    page->addRow(QStringLiteral("Link field"), {fixed(link, 220), fixed(editing, 180)});

    auto *hyper = new HyperlinkTextField;
    const QString site = QStringLiteral("Visit www.example.org or write to hello@example.org for help.");
    hyper->setText(site);
    // Links are given as start and length in the text set above. The web address starts at 6 and
    // has 15 characters, the mail address starts at 34 and has 17. The starts are searched for,
    // but the lengths are fixed and must be changed along with the text.
    hyper->addLink(int(site.indexOf(QLatin1String("www"))), 15,
                   QUrl(QStringLiteral("https://www.example.org")));
    hyper->addLink(int(site.indexOf(QLatin1String("hello"))), 17,
                   QUrl(QStringLiteral("mailto:hello@example.org")));
    hyper->setFixedWidth(260);
    // The height for a width of 260 depends on how the text wraps, so it is asked for after the
    // text is set.
    hyper->setFixedHeight(hyper->heightForWidth(260));
    page->addRow(QStringLiteral("Hyperlink field"), {hyper});

    auto *notes = new QMReturnKeyTextField;
    // The line break and the tab are there to show how the field draws both.
    notes->setText(QStringLiteral("Bring the signed contract.\n\tCall Anna first."));
    notes->setFixedSize(300, 48);
    page->addRow(QStringLiteral("Return-key field"), {notes});

    page->addSection(QStringLiteral("Buttons"));
    auto *pressed = new QMButton(QStringLiteral("Search"));
    // Sets the pressed look directly, without a mouse event.
    pressed->setDown(true);
    auto *disabled = new QMButton(QStringLiteral("Mark all"));
    disabled->setEnabled(false);
    page->addRow(QStringLiteral("Button"), {new QMButton(QStringLiteral("Search")), pressed, disabled});
    auto *back = new BackButton(QStringLiteral("Back"));
    back->setFixedSize(back->sizeHint());
    auto *backPressed = new BackButton(QStringLiteral("Back"));
    backPressed->setFixedSize(backPressed->sizeHint());
    backPressed->setDown(true);
    page->addRow(QStringLiteral("Back button"), {back, backPressed});

    page->addSection(QStringLiteral("Search fields"));
    auto *empty = new QMSearchField;
    auto *filled = new QMSearchField;
    filled->setText(QStringLiteral("Berlin"));
    page->addRow(QStringLiteral("Pick-list search"), {fixed(empty, 220), fixed(filled, 220)});

    auto *bar = new SearchBackgraundView;
    bar->setFixedSize(360, 44);
    auto *global = new CustomSearchField(bar);
    // Centred in the bar: 12 + 336 + 12 = 360 across and 8 + 28 + 8 = 44 down. The field is a
    // child of the bar, so adding the bar to the page brings it along.
    global->setGeometry(12, 8, 336, 28);
    page->addRow(QStringLiteral("Global search"), {bar});

    page->addWideRow(QStringLiteral("Table cell text"), new CellSample);
    return page;
}

// ---------------------------------------------------------------- windows

QWidget *buildSecondaryWindow()
{
    auto *page = new GalleryPage(QStringLiteral("Secondary window"));
    // Builds a parentless window with the same content under a different title. windowShot takes
    // it over and deletes it, so each picture needs a new one.
    auto makeWindow = [](const QString &title) {
        auto *window = new GeneralWindow;
        // The content widget comes from setting up the title bar, so this has to precede the
        // layout, which is installed on that widget and not on the window.
        QWidget *content = window->setUpTitleBar();
        window->setTitleToolBar(title);
        auto *layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        const char *names[] = {"Title", "Project", "StartDate", "DueDate"};
        const char *captions[] = {"Title", "Project", "Start date", "Due date"};
        for (int i = 0; i < 4; ++i) {
            // The loop index serves as the row's tag, and names and captions are parallel arrays:
            // a new row needs an entry in both and a higher loop limit.
            auto *row = new RowItemView(i, QLatin1String(names[i]), 44, content);
            row->setLineIndent(QSizeF(20, 20));
            auto *caption = new Label(QLatin1String(captions[i]), row);
            caption->setFont(QMFont::SFUIDisplayRegular14());
            caption->setTextColor(QMColor::standartTextGrayColor());
            // The row has no layout for its caption, so the label is placed by hand over the full
            // row height of 44, starting at the same 20 as the line's indent.
            caption->setGeometry(20, 0, 120, 44);
            layout->addWidget(row);
        }
        // Takes up the height left under the four rows, which keeps the buttons at the bottom; the
        // stretch in the button row pushes them to the right.
        layout->addStretch(1);
        auto *buttons = new QHBoxLayout;
        buttons->setContentsMargins(20, 12, 20, 16);
        buttons->setSpacing(10);
        buttons->addStretch(1);
        buttons->addWidget(new QMButton(QStringLiteral("Cancel")));
        buttons->addWidget(new QMButton(QStringLiteral("Save")));
        layout->addLayout(buttons);
        window->resize(440, 300);
        return window;
    };
    page->addRow(QStringLiteral("Active"), {windowShot(makeWindow(QStringLiteral("New Task")))});
    page->addRow(QStringLiteral("Pointer on the buttons"),
                 {windowShot(makeWindow(QStringLiteral("New Contact")), Look::Hovered)});
    page->addRow(
        QStringLiteral("Inactive, long title"),
        {windowShot(makeWindow(QStringLiteral("Attach existing tasks to the project")), Look::Inactive)});
    return page;
}

// A toolbar as a list screen would install it in the slot.
QWidget *sampleListToolbar()
{
    // Made without a parent; makeMainWindow hands it to the toolbar slot.
    auto *bar = new QWidget;
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(20, 0, 12, 0);
    layout->addWidget(
        text(QStringLiteral("Inbox"), QMFont::SFUIDisplayMedium16(), QMColor::standartDarkTextColor()));
    layout->addStretch(1);
    layout->addWidget(new QMButton(QStringLiteral("Filter")));
    return bar;
}

// Assembles the frame by hand: the two halves are built first, then put into the split view, then
// given a resize callback, and the sizes come last so that the callback places the parts.
MainWindow *makeMainWindow(QSize size)
{
    auto *window = new MainWindow;
    window->setBackgroundColor(QColor::fromRgbF(0.2f, 0.2f, 0.2f, 0.95f));
    auto *split = new SplitView(window);

    // The sidebar: its top bar with the window buttons and the home button.
    auto *left = new LeftSplitView;
    auto *leftToolbar = new LeftToolbar(left);
    leftToolbar->setGeometry(0, 0, 200, 44);
    auto *buttons = new StandartWindowButtonsView(leftToolbar);
    // The window buttons take x = 0 to 70 and the home button 75 to 175, inside a sidebar 200
    // wide. The home button is centred in the bar: 10 + 24 + 10 = 44.
    buttons->setGeometry(0, 0, 70, 44);
    auto *home = new ButtonHome(leftToolbar);
    home->setImage(image(ChromeImages::IconHome));
    home->setGeometry(75, 10, 100, 24);
    leftToolbar->setHomeButton(home);
    auto *leftContent = new LeftContentView(left);
    auto *sidebar = new QVBoxLayout(leftContent);
    sidebar->setContentsMargins(20, 12, 12, 12);
    sidebar->setSpacing(10);
    for (const char *row : {"Home", "Calendar", "Projects", "Contacts", "Tasks"})
        sidebar->addWidget(text(QLatin1String(row), QMFont::SFUIDisplayMedium14(), ButtonHome::titleColor()));
    sidebar->addStretch(1);
    left->setMinimumWidth(0);

    // The list area: the search bar with its toolbar slot, and the list.
    auto *right = new RightSplitView;
    auto *searchBar = new SearchBackgraundView(right);
    auto *slot = new ChengedToolBar(searchBar);
    auto *search = new CustomSearchField(searchBar);
    auto *list = new RightContentView(right);
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(24, 20, 24, 20);
    listLayout->addWidget(text(QStringLiteral("The list screen on show fills this area."),
                               QMFont::SFUIDisplayRegular14(), QMColor::standartTextGrayColor()));
    listLayout->addStretch(1);

    // The order of adding fixes the indexes used below: the sidebar is 0, the list area 1.
    split->addSubview(left);
    split->addSubview(right);
    split->setSubviewsResizeMode(PrioritySplitView::ResizeMode::Priority);
    // Here the size comes first and the index second, unlike setSubviewSize() below. The sidebar
    // may be 170 to 240 wide.
    split->setMinSize(170, 0);
    split->setMaxSize(240, 0);
    split->setPriority(1, 1);
    split->setPriority(0, 2);
    split->setLeftToolBarMain(leftToolbar);
    split->setRightToolBarMain(searchBar);
    split->setLeftContentView(leftContent);
    split->setRightContentView(list);
    // None of these parts sits in a layout, so this callback gives them their geometry. It copies
    // the pointers, all to widgets inside the split view's halves. For a list area 620 wide, the
    // search field runs from 388 to 608 and the slot from 0 to 376, which leaves 12 between them
    // and 12 at the right edge.
    split->onSubviewsResized = [=] {
        leftToolbar->setGeometry(0, 0, left->width(), 44);
        leftContent->setGeometry(0, 44, left->width(), left->height() - 44);
        searchBar->setGeometry(0, 0, right->width(), 44);
        search->setGeometry(right->width() - 232, 8, 220, 28);
        slot->setGeometry(0, 0, right->width() - 244, 44);
        list->setGeometry(0, 44, right->width(), right->height() - 44);
    };
    slot->addToolBar(sampleListToolbar());
    // The buttons sit in the sidebar's toolbar, so the window has to be told which ones are its
    // own.
    window->setStandartWindowButtonsView(buttons);
    // The order matters: the split view copies the window's rectangle, so the window is sized
    // first, and the sidebar gets its width of 200 once there is a total width to divide.
    window->resize(size);
    split->setGeometry(window->rect());
    split->setSubviewSize(0, 200);
    return window;
}

QWidget *buildMainWindow()
{
    auto *page = new GalleryPage(QStringLiteral("Main window frame"));
    page->addRow(QStringLiteral("Sidebar and list area"), {windowShot(makeMainWindow({820, 400}))});
    // At 640 wide the list area has far less room, while the sidebar asks for the same 200.
    page->addRow(QStringLiteral("Narrow, inactive"),
                 {windowShot(makeMainWindow({640, 200}), Look::Inactive)});
    return page;
}

// ---------------------------------------------------------------- rows

class LineKeeper : public QObject
{
public:
    using QObject::QObject;
    // The lines are plain objects held by unique_ptr, not children in the widget tree. This
    // QObject becomes a child of the page and so frees them when the page is deleted.
    std::vector<std::unique_ptr<ItemListProject>> lines;
};

QWidget *buildRows()
{
    auto *page = new GalleryPage(QStringLiteral("Editor rows"));

    // A stack of rows as a detail panel draws them: lines, an indented
    // line, a row with tag -1, and background rows ending rounded.
    auto *panel = new QWidget;
    // Six rows of 44 less the one collapsed to nothing: 220. Adding a sample means changing this
    // count.
    panel->setFixedSize(360, 6 * 44 - 44);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    struct RowSample {
        int tag;
        const char *name;
        const char *caption;
        bool background;
        QSizeF indent;
        bool hidden;
    };
    // The indent is a pair of insets stored in a QSizeF, left then right, not a size.
    const RowSample samples[] = {
        {0, "Title", "Line along the bottom", false, {0, 0}, false},
        {1, "Calendar", "Line indented 20 | 10", false, {20, 10}, false},
        {-1, "Middle", "Tag -1: line through the middle", false, {0, 0}, false},
        {3, "Hidden", "Hidden row", false, {0, 0}, true},
        {4, "StartDate", "Background row", true, {125, 0}, false},
        {5, "EndRepeat", "Last row: rounded bottom", true, {0, 0}, false},
    };
    for (const RowSample &s : samples) {
        auto *row = new RowItemView(s.tag, QLatin1String(s.name), 44, panel);
        row->setDrawBackraund(s.background);
        row->setLineIndent(s.indent);
        auto *caption = new Label(QLatin1String(s.caption), row);
        caption->setFont(QMFont::SFUIDisplayRegular14());
        caption->setTextColor(QMColor::standartTextColor());
        caption->setGeometry(20, 0, 320, 44);
        // The line of this row runs through its middle, at about 22 of 44, so the caption is kept
        // to the upper 20.
        if (s.tag == -1)
            caption->setGeometry(20, 0, 320, 20);
        // The row is collapsed through its height constraint and not by hide(): it stays in the
        // layout but takes up no height.
        if (s.hidden)
            row->heightConstraint()->setConstant(0);
        layout->addWidget(row);
    }
    auto *frame = new QWidget;
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->addWidget(panel);
    // A plain QWidget does not paint its palette's Window colour unless auto-fill is on, so both
    // are needed for a white ground. The same palette is used again for the linked records below.
    frame->setAutoFillBackground(true);
    QPalette pal = frame->palette();
    pal.setColor(QPalette::Window, Qt::white);
    frame->setPalette(pal);
    page->addRow(QStringLiteral("Rows"), {frame});

    // Linked-record lines placed as the new-record windows place them.
    auto *lines = new QWidget;
    lines->setFixedSize(360, 120);
    lines->setAutoFillBackground(true);
    lines->setPalette(pal);
    // The lines live as long as the page that shows them.
    auto *keeper = new LineKeeper(page);
    const char *names[] = {"Anna Berg", "Jonas Weber — Head of Procurement, Weber & Söhne GmbH"};
    for (int i = 0; i < 2; ++i) {
        auto line = std::make_unique<ItemListProject>(i);
        // Puts the line's views into the container, which has no layout; the geometry calls that
        // follow place them one by one.
        line->addFromSuperview(lines);
        const int y = i * 60;
        // Each line is 60 high and its parts are centred in it: avatar 15 + 30 + 15, title 6 + 48
        // + 6, buttons 23 + 14 + 23. Across, the title ends at 308 and the buttons start at 316
        // and 334.
        line->imageViewAvatar()->setGeometry(16, y + 15, 30, 30);
        // The second text has characters outside Latin-1, so it is read as UTF-8, not through
        // QLatin1String as elsewhere here.
        line->labelTitle()->setText(QString::fromUtf8(names[i]));
        line->labelTitle()->setGeometry(58, y + 6, 250, 48);
        line->buttonGoToItemDetail()->setGeometry(316, y + 23, 14, 14);
        line->buttonDelete()->setGeometry(334, y + 23, 14, 14);
        if (i == 1)
            line->buttonDelete()->show();
        // The separator fills the last unit of the 60 and starts at 58, level with the title,
        // running to the right edge.
        line->seperator()->setGeometry(58, y + 59, 302, 1);
        // Comes last in the loop body, as line is empty once it has been moved.
        keeper->lines.push_back(std::move(line));
    }
    page->addRow(QStringLiteral("Linked records"), {lines});
    return page;
}

// ---------------------------------------------------------------- small views

QWidget *buildSmallViews()
{
    auto *page = new GalleryPage(QStringLiteral("Small views"));
    // Left with its default flags, to compare with the second bar, which turns on both the
    // background and the bottom separator.
    auto *plain = new TopMenuView;
    plain->setFixedSize(260, 44);
    auto *filled = new TopMenuView;
    filled->setDrawBackground(true);
    filled->setDrawBottomSeperator(true);
    filled->setFixedSize(260, 44);
    auto *title = new Label(QStringLiteral("Task"), filled);
    title->setFont(QMFont::SFUIDisplayMedium14());
    title->setTextColor(QMColor::standartTextColor());
    // One less than the bar's height of 44, which leaves the bottom unit to the separator.
    title->setGeometry(16, 0, 200, 43);
    page->addRow(QStringLiteral("Panel top bar"), {plain, filled});

    auto *info = new InfoViewTab;
    info->setFixedSize(260, 70);
    auto *infoText = new Label(QStringLiteral("3 open tasks, 1 overdue"), info);
    infoText->setFont(QMFont::SFUIDisplayRegular13());
    infoText->setTextColor(QMColor::standartTextColor());
    infoText->setGeometry(16, 0, 230, 70);
    page->addRow(QStringLiteral("Information panel"), {info});
    // A new sample, not the one from the fields page, since a widget can have just one parent.
    page->addWideRow(QStringLiteral("List rows"), new CellSample);
    return page;
}

// These constructors run during static initialisation, so they pass ids, titles and builder
// functions and create no widgets.
GalleryRegistration fieldsScene({QStringLiteral("fields"),
                                 QStringLiteral("Text fields, buttons, search fields"), buildFields});
GalleryRegistration secondaryScene({QStringLiteral("secondary-window"), QStringLiteral("Secondary window"),
                                    buildSecondaryWindow});
GalleryRegistration mainScene({QStringLiteral("main-window"), QStringLiteral("Main window frame"),
                               buildMainWindow});
GalleryRegistration rowsScene({QStringLiteral("rows"), QStringLiteral("Editor rows"), buildRows});
GalleryRegistration smallScene({QStringLiteral("small-views"), QStringLiteral("Small views"),
                                buildSmallViews});

} // namespace

QStringList ChromeScenes::names()
{
    // These repeat the ids of the five registrations above, in the same order; a scene added or
    // renamed there has to be changed here too.
    return {QStringLiteral("fields"), QStringLiteral("secondary-window"), QStringLiteral("main-window"),
            QStringLiteral("rows"), QStringLiteral("small-views")};
}
