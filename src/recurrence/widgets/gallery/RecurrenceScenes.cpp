// Gallery scenes of the repeat picker (one per frequency) and the repeat
// grids. They register themselves; a gallery that links this library whole
// shows them.

#include "recurrence/widgets/RepeatCalendar.h"
#include "recurrence/widgets/RepeatPicker.h"
#include "uikit/gallery/GalleryPage.h"
#include "uikit/gallery/GalleryScenes.h"

namespace
{
// With a rule text the position is ignored, since the text brings its own frequency; with null the
// position alone picks the layout. The picker has already started with a daily rule in its
// constructor, and either call replaces that state.
QWidget *pickerScene(int popupPosition, const char *rruleText)
{
    auto *page = new GalleryPage(QStringLiteral("Repeat picker"));
    auto *picker = new RepeatPicker;
    if (rruleText)
        picker->model().setRepeatString(QString::fromLatin1(rruleText));
    else
        picker->model().frequencyChanged(popupPosition);
    page->addRow(QString(), {picker});
    return page;
}

// Builds a grid on its own model, without a picker. Cells count from 1, so 0 can stand for no
// press. The mouseDown has no matching mouseUp, which keeps the cell drawn as held.
RepeatCalendar *grid(RecurrenceFrequency frequency, const QList<int> &selected, int pressed = 0)
{
    auto *calendar = new RepeatCalendar;
    calendar->model()->setTypeRepeatCalendar(frequency);
    calendar->model()->selectItems(selected, frequency);
    if (pressed)
        calendar->model()->mouseDown(pressed);
    return calendar;
}

QWidget *gridScene()
{
    auto *page = new GalleryPage(QStringLiteral("Repeat grids"));
    // Weekly selections are order keys from 0 Monday to 6 Sunday, whereas the pressed cell is a
    // number from 1: below, key 2 is Wednesday and cell 5 is Friday. Monthly and yearly selections
    // use the day or month number itself.
    page->addRow(QStringLiteral("Weekly, Monday and Sunday"), {grid(RecurrenceFrequency::Weekly, {0, 6})});
    page->addRow(QStringLiteral("Weekly, Friday pressed"), {grid(RecurrenceFrequency::Weekly, {2}, 5)});
    page->addRow(QStringLiteral("Monthly, 1st and 31st"), {grid(RecurrenceFrequency::Monthly, {1, 31})});
    page->addRow(QStringLiteral("Yearly, March"), {grid(RecurrenceFrequency::Yearly, {3})});
    return page;
}

// The widgets are built inside the lambda, not during static initialisation, when no QApplication
// exists yet and a QWidget cannot be created.
GalleryRegistration dailyScene({QStringLiteral("repeat-picker-daily"), QStringLiteral("Repeat picker: daily"),
                                [] { return pickerScene(0, nullptr); }});
GalleryRegistration weeklyScene({QStringLiteral("repeat-picker-weekly"),
                                 QStringLiteral("Repeat picker: weekly"),
                                 [] { return pickerScene(1, "RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH"); }});
GalleryRegistration
    monthlyScene({QStringLiteral("repeat-picker-monthly"), QStringLiteral("Repeat picker: monthly"),
                  [] { return pickerScene(2, "RRULE:FREQ=MONTHLY;INTERVAL=1;BYMONTHDAY=1,15,31"); }});
GalleryRegistration yearlyScene({QStringLiteral("repeat-picker-yearly"),
                                 QStringLiteral("Repeat picker: yearly"),
                                 [] { return pickerScene(3, nullptr); }});
GalleryRegistration gridsScene({QStringLiteral("repeat-grids"), QStringLiteral("Repeat grids"), gridScene});
} // namespace
