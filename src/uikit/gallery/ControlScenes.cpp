// Gallery scenes of the kit's controls: pop-ups, pick list, date field,
// segment control, badges and progress bar.

#include "GalleryPage.h"
#include "GalleryScenes.h"

#include "uikit/controls/BadgeView.h"
#include "uikit/controls/DatePicker.h"
#include "uikit/controls/DatePickerController.h"
#include "uikit/controls/PickListModel.h"
#include "uikit/controls/PopUpViewController.h"
#include "uikit/controls/QMInfoBadgeView.h"
#include "uikit/controls/QMPopUp.h"
#include "uikit/controls/QMProgressView.h"
#include "uikit/controls/QMSegmentView.h"
#include "uikit/popover/Popover.h"
#include "uikit/popover/PopoverFrame.h"
#include "uikit/style/ImageAdditions.h"
#include "uikit/style/QMColor.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QListView>

namespace {

// Makes one sample field with no parent; addRow later puts it under the page. The four flags cover
// the states shown: border, separator, body colour and active.
QMPopUpUI *popUp(const QString &title, bool border, bool separator, bool background, bool active)
{
    auto *p = new QMPopUpUI;
    p->setTitle(title);
    p->setDrawingBorder(border);
    p->setDrawingPopupSeperator(separator);
    // These are two different states: nullopt means no colour is set at all, while the other
    // branch sets a colour whose alpha is 0.
    if (!background)
        p->setBackgroundColor(std::nullopt);
    else
        p->setBackgroundColor(QColor(Qt::transparent));
    p->setTextColor(QMColor::standartTextColor());
    p->setActive(active);
    // The fixed size keeps the field from growing with its title, so the overlong title in the
    // "Bordered" row has to make do with 170 points.
    p->setFixedSize(170, 26);
    return p;
}

QWidget *buildPopUps()
{
    auto *page = new GalleryPage(QStringLiteral("Pop-up controls"));
    page->addRow(QStringLiteral("Plain (clear body)"), {popUp(QStringLiteral("3 contacts"), false, false, true, true)});
    page->addRow(QStringLiteral("Bordered"),
                 {popUp(QStringLiteral("Acme Corporation"), true, true, false, true),
                  popUp(QStringLiteral("A title far too long for its field"), true, true, false, true)});
    auto *withImage = popUp(QStringLiteral("Clients"), true, true, false, true);
    // The pixel ratio goes along with the size so that the 10 by 10 dot can be drawn for the
    // screen's real pixels.
    withImage->setImage(ImageAdditions::drawImageCircle({10, 10}, QMColor::rgb255(14, 126, 249), qApp->devicePixelRatio()));
    withImage->setImageSizing(true);
    page->addRow(QStringLiteral("With image"), {withImage});
    page->addRow(QStringLiteral("Inactive"), {popUp(QStringLiteral("Project"), true, true, false, false)});

    auto *segment = new QMSegmentView;
    segment->setItems({QStringLiteral("Category"), QStringLiteral("Project"), QStringLiteral("Priority")});
    // The 10 is just a starting width. The items have to be set before sizeToFit, as the size it
    // leaves is the one fixed below.
    segment->resize(10, 26);
    segment->sizeToFit();
    segment->setSelectedIndex(1);
    // Read after sizeToFit and then fixed, so that the row's layout can neither stretch nor
    // squeeze the control.
    segment->setFixedSize(segment->size());
    auto *people = new QMSegmentView;
    people->setItems({QStringLiteral("All"), QStringLiteral("Active"), QStringLiteral("Inactive")});
    people->resize(10, 26);
    people->sizeToFit();
    people->setSelectedIndex(0);
    people->setFixedSize(people->size());
    page->addRow(QStringLiteral("Segment control"), {segment, people});
    return page;
}

// Puts content into a popover frame that is part of the page instead of a window of its own. A
// nullopt arrow passes no edge, as the pick list does.
QWidget *framed(QWidget *content, const QSize &size, std::optional<PopoverEdge> arrow, int offset)
{
    auto *frame = new PopoverFrame;
    frame->setContentWidget(content);
    frame->setBodySize(size);
    frame->setArrow(arrow, offset);
    // The hint is read last, once content, body size and arrow are all in place, because the size
    // fixed here no longer follows later changes to them.
    frame->setFixedSize(frame->sizeHint());
    return frame;
}

QWidget *buildDateField()
{
    auto *page = new GalleryPage(QStringLiteral("Date field"));
    // A constant date instead of the current one, so the scene looks the same on every run.
    const QDateTime date(QDate(2026, 3, 17), QTime(10, 42));
    auto *withTime = new DatePicker;
    withTime->setDateValue(date);
    withTime->setFixedWidth(200);
    auto *dateOnly = new DatePicker;
    dateOnly->setShowClock(false);
    dateOnly->setDateValue(date);
    dateOnly->setFixedWidth(140);
    auto *none = new DatePicker;
    // A default QDateTime is null and invalid; it puts the field in its state without a date.
    none->setDateValue(QDateTime());
    none->setFixedWidth(80);
    auto *someday = new DatePicker;
    someday->setIsSomeday(true);
    someday->setFixedWidth(80);
    page->addRow(QStringLiteral("Field"), {withTime, dateOnly, none, someday});

    auto *controller = new DatePickerController;
    controller->setPickersElements(DatePicker::ElementsDateTime);
    controller->setPickersDate(date);
    controller->titlePopover()->setText(QStringLiteral("Edit Due Date"));
    controller->checkBox()->setText(QStringLiteral("Due Someday"));
    // layoutContent comes after the texts and elements are set. The size it returns becomes the
    // body size of the frame below, so controller and frame agree.
    const QSize withBox = controller->layoutContent(true);
    auto *plain = new DatePickerController;
    plain->setPickersElements(DatePicker::ElementsDate);
    plain->setPickersDate(date);
    plain->titlePopover()->setText(QStringLiteral("End Repeat"));
    const QSize withoutBox = plain->layoutContent(false);
    // The first arrow is offset by half the body width, the second by a fixed 40, so both a
    // centred and an off-centre arrow can be compared.
    page->addRow(QStringLiteral("Popover"),
                 {framed(controller, withBox, PopoverEdge::Below, withBox.width() / 2),
                  framed(plain, withoutBox, PopoverEdge::Above, 40)});
    return page;
}

QWidget *buildPickList()
{
    auto *page = new GalleryPage(QStringLiteral("Pick list"));
    auto *controller = new PopUpViewController;
    // The same 350 by 223 is given to framed() below; change both together or the content and its
    // frame will disagree.
    controller->sizing(QSize(350, 223));
    const char *names[] = {"Anne Berger", "Joanna Keller", "Marc Olsen", "Sophie Laurent", "Tom Weber"};
    QList<PickItem> items;
    for (int i = 0; i < 5; ++i) {
        std::optional<QColor> dot;
        // Item 0 gets the red dot, items 2 and 4 the green one. Items 1 and 3 keep an empty
        // optional, so rows with and without a dot alternate.
        if (i % 2 == 0)
            dot = i == 0 ? QMColor::rgb255(255, 93, 85) : QMColor::rgb255(38, 206, 63);
        items.append({QVariant(i), QString::fromLatin1(names[i]), QString(), dot});
    }
    auto *list = new PickList;
    // The ids passed here must match the QVariant(i) of the items above; 1 and 3 are the two
    // without a dot.
    list->open(items, {QVariant(1), QVariant(3)}, false);
    auto *model = new PickListModel(list, controller);
    // The model works on a plain pointer to the list. destroyed is emitted from the QObject
    // destructor, after the model's own destructor has run, so the list outlives its user and is
    // freed exactly once.
    QObject::connect(model, &QObject::destroyed, [list] { delete list; });
    controller->tableViewData()->setModel(model);
    controller->buttonMarkSetTitle(false);
    auto *frame = framed(controller, QSize(350, 223), std::nullopt, 0);
    page->addRow(QStringLiteral("Popover"), {frame});
    return page;
}

QWidget *buildBadges()
{
    auto *page = new GalleryPage(QStringLiteral("Badges and progress"));
    QList<QWidget *> infos;
    // The pairs cover just the first count, just the second, both, large numbers of three and four
    // digits, and both zero.
    for (auto counts : {std::pair<int, int>{5, 0}, {0, 3}, {5, 3}, {128, 1024}, {0, 0}}) {
        auto *b = new QMInfoBadgeView;
        b->resize(10, 20);
        b->setTaskOpen(counts.first, counts.second);
        // Fixes whatever size the badge has once its counts are set, so the call must stay after
        // setTaskOpen.
        b->setFixedSize(b->size());
        infos << b;
    }
    page->addRow(QStringLiteral("Task badges"), infos);
    QList<QWidget *> sidebar;
    // The first two badges hold one value, 3 and 128; the last two hold a pair, 2 with 14 and 12
    // with 340.
    for (int i = 0; i < 4; ++i) {
        auto *b = new BadgeView;
        if (i == 0)
            b->setSingleValue(3);
        else if (i == 1)
            b->setSingleValue(128);
        else if (i == 2)
            b->setValueLeft(2, 14);
        else
            b->setValueLeft(12, 340);
        // The text size depends on the value, so it is read after it. Only the height gets 2
        // points more.
        b->setFixedSize(b->sizeText() + QSize(0, 2));
        sidebar << b;
    }
    page->addRow(QStringLiteral("Sidebar badges"), sidebar);
    QList<QWidget *> bars;
    // One pair for each word of the caption: 0 of 0 tests an empty total, 1 of 4 is a quarter, and
    // 9 of 4 is more than the whole.
    for (auto counts : {std::pair<int, int>{0, 0}, {1, 4}, {3, 4}, {4, 4}, {9, 4}}) {
        auto *bar = new QMProgressView;
        bar->setCompletedTasksCount(counts.first);
        bar->setAllTasksCount(counts.second);
        bar->setFixedSize(120, 4);
        bars << bar;
    }
    page->addRow(QStringLiteral("Progress 0, ¼, ¾, 1, over"), bars);
    return page;
}

// These objects are constructed before main runs. They store only the build functions and call
// none of them, which matters because no widget may be made before the QApplication exists.
GalleryRegistration popUpsScene({QStringLiteral("popups"), QStringLiteral("Pop-ups and segments"), buildPopUps});
GalleryRegistration dateScene({QStringLiteral("date-field"), QStringLiteral("Date field"), buildDateField});
GalleryRegistration pickScene({QStringLiteral("pick-list"), QStringLiteral("Pick list"), buildPickList});
GalleryRegistration badgesScene({QStringLiteral("badges"), QStringLiteral("Badges and progress"), buildBadges});

} // namespace
