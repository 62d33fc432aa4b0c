/*
 * Shows three settings as rows of radio buttons and stores each choice as soon as it is clicked.
 * Stored numbers are turned into enum fields, and the DidChange methods bring buttons and
 * explanations in line with those fields; a click sets the field, runs the same DidChange method
 * and then writes the value. Sync period and frequency are kept in CloudDefaults, the contact
 * order in UserDefaults. The owner must pair viewWillAppear with viewWillDisappear: the first
 * loads the values and starts observing preference changes, the second stops observing and runs
 * the sync callback.
 */
#include "calendar_sync/windows/settings/QMSetiingsCalendarController.h"

#include "calendar_sync/CalendarEvent.h"
#include "calendar_sync/windows/settings/QMSettingsBoxView.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "store/CloudDefaults.h"
#include "uikit/style/QMFont.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace
{
// One shared name for adding and removing the observer, so the two cannot drift apart.
const QString &preferencesChanged()
{
    static const QString name = QStringLiteral("com.orvane.quillmate.preferences");
    return name;
}

QLabel *label(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    // Plain text keeps Qt from reading markup into a translated string.
    l->setTextFormat(Qt::PlainText);
    return l;
}

QRadioButton *radio(QWidget *parent, const char *name)
{
    auto *r = new QRadioButton(parent);
    r->setObjectName(QString::fromLatin1(name));
    return r;
}

// A caption, a row of radio buttons and an explanation under them.
void addGroup(QVBoxLayout *layout, QLabel *caption, const QList<QRadioButton *> &buttons, QLabel *description)
{
    layout->addWidget(caption);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(12, 0, 0, 0);
    row->setSpacing(24);
    // The group makes its buttons exclusive among themselves. Period and frequency buttons share
    // one parent widget, so without separate groups Qt's automatic exclusivity would allow just
    // one checked button among all six. The group belongs to the caption's parent and is deleted
    // with that block.
    auto *group = new QButtonGroup(caption->parentWidget());
    for (QRadioButton *b : buttons) {
        row->addWidget(b);
        group->addButton(b);
    }
    row->addStretch(1);
    // The row layout has no parent until it is added here, which also gives it to the outer
    // layout.
    layout->addLayout(row);
    description->setWordWrap(true);
    description->setContentsMargins(12, 0, 0, 0);
    layout->addWidget(description);
}
} // namespace

QMSetiingsCalendarController::QMSetiingsCalendarController(std::function<void()> syncCalendarToApp,
                                                           QWidget *parent)
    : QWidget(parent), m_syncCalendarToApp(std::move(syncCalendarToApp))
{
    setObjectName(QStringLiteral("settingsCalendarPane"));
    // The widgets must exist before the next two calls, which use them through the member
    // pointers. No stored value is read here: the buttons stay unchecked and two of the
    // explanations empty until viewWillAppear.
    buildViews();
    localizeTexts();
    applyFonts();
}

QMSetiingsCalendarController::~QMSetiingsCalendarController()
{
    // The preference observer captures this, so it must not outlive the pane if that is destroyed
    // while still shown.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void QMSetiingsCalendarController::buildViews()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 14, 20, 20);
    layout->setSpacing(6);

    labelCalendarSyncGroupeTitle = label(this, "labelCalendarSyncGroupeTitle");
    labelCalendarSyncGroupeDescription = label(this, "labelCalendarSyncGroupeDescription");
    labelCalendarSyncGroupeDescription->setWordWrap(true);
    auto *syncTitleRow = new QHBoxLayout;
    syncTitleRow->setSpacing(6);
    syncTitleRow->addWidget(labelCalendarSyncGroupeTitle);
    // The stretch gives the hint the width left beside the title, and it wraps within that.
    syncTitleRow->addWidget(labelCalendarSyncGroupeDescription, 1);
    layout->addLayout(syncTitleRow);

    viewCalendarSyncBlock = new QMSettingsBoxView(this);
    viewCalendarSyncBlock->setObjectName(QStringLiteral("viewCalendarSyncBlock"));
    auto *sync = new QVBoxLayout(viewCalendarSyncBlock);
    sync->setContentsMargins(16, 12, 16, 14);
    sync->setSpacing(6);
    labelChooseSyncPeriod = label(viewCalendarSyncBlock, "labelChooseSyncPeriod");
    radioButtonThreeMonthPeriod = radio(viewCalendarSyncBlock, "radioButtonThreeMonthPeriod");
    radioButtonSixMonthPeriod = radio(viewCalendarSyncBlock, "radioButtonSixMonthPeriod");
    radioButtonTwelveMonthPeriod = radio(viewCalendarSyncBlock, "radioButtonTwelveMonthPeriod");
    labelCalendarSyncDescription = label(viewCalendarSyncBlock, "labelCalendarSyncDescription");
    addGroup(sync, labelChooseSyncPeriod,
             {radioButtonThreeMonthPeriod, radioButtonSixMonthPeriod, radioButtonTwelveMonthPeriod},
             labelCalendarSyncDescription);
    sync->addSpacing(8);
    labelChooseSyncFrequency = label(viewCalendarSyncBlock, "labelChooseSyncFrequency");
    radioButtonFrequencyDay = radio(viewCalendarSyncBlock, "radioButtonFrequencyDay");
    radioButtonFrequencyWeek = radio(viewCalendarSyncBlock, "radioButtonFrequencyWeek");
    radioButtonFrequencyMonth = radio(viewCalendarSyncBlock, "radioButtonFrequencyMonth");
    labelChooseSyncFrequencyDescription = label(viewCalendarSyncBlock, "labelChooseSyncFrequencyDescription");
    addGroup(sync, labelChooseSyncFrequency,
             {radioButtonFrequencyDay, radioButtonFrequencyWeek, radioButtonFrequencyMonth},
             labelChooseSyncFrequencyDescription);
    layout->addWidget(viewCalendarSyncBlock);
    layout->addSpacing(14);

    labelContactOrderGroupeTitle = label(this, "labelContactOrderGroupeTitle");
    layout->addWidget(labelContactOrderGroupeTitle);
    viewCalendarOrderBlock = new QMSettingsBoxView(this);
    viewCalendarOrderBlock->setObjectName(QStringLiteral("viewCalendarOrderBlock"));
    auto *order = new QVBoxLayout(viewCalendarOrderBlock);
    order->setContentsMargins(16, 12, 16, 14);
    order->setSpacing(6);
    labelChooseDisplayOrder = label(viewCalendarOrderBlock, "labelChooseDisplayOrder");
    radioButtonFirstLast = radio(viewCalendarOrderBlock, "radioButtonFirstLast");
    radioButtonLastFirst = radio(viewCalendarOrderBlock, "radioButtonLastFirst");
    labelChooseDisplayOrderDescription = label(viewCalendarOrderBlock, "labelChooseDisplayOrderDescription");
    addGroup(order, labelChooseDisplayOrder, {radioButtonFirstLast, radioButtonLastFirst},
             labelChooseDisplayOrderDescription);
    layout->addWidget(viewCalendarOrderBlock);
    // Takes up the spare height, so the blocks stay at the top when the pane grows.
    layout->addStretch(1);

    // These connect to clicked, which setChecked does not emit. Loading stored values checks
    // buttons in code, and with toggled instead each load would write the values back and post the
    // contact order notification.
    for (QRadioButton *b :
         {radioButtonThreeMonthPeriod, radioButtonSixMonthPeriod, radioButtonTwelveMonthPeriod})
        connect(b, &QRadioButton::clicked, this, [this, b] { actionRadioButtonSyncPeriodWithSender(b); });
    for (QRadioButton *b : {radioButtonFrequencyDay, radioButtonFrequencyWeek, radioButtonFrequencyMonth})
        connect(b, &QRadioButton::clicked, this, [this, b] { actionRadioButtonSyncFrequencyWithSender(b); });
    for (QRadioButton *b : {radioButtonFirstLast, radioButtonLastFirst})
        connect(b, &QRadioButton::clicked, this, [this, b] { actionRadioButtonDisplayOrderWithSender(b); });
}

void QMSetiingsCalendarController::localizeTexts()
{
    // Two spaces put in front of each button's caption, outside the translated string, to set it
    // off from the round indicator.
    const QString blanks = QStringLiteral("  ");
    labelCalendarSyncGroupeTitle->setText(QMLocalized("Calendar Sync Options"));
    // The no-break space in the sentence is part of the string handed to QMLocalized, so an
    // ordinary space in its place would make it a different string. The label is shown only while
    // calendar access is missing.
    labelCalendarSyncGroupeDescription->setText(
        QStringLiteral("(") +
        QMLocalized("To access Calendar\u00A0Sync Options enable Calendars for Quillmate app") +
        QStringLiteral(")"));
    labelChooseSyncPeriod->setText(QMLocalized("Choose sync period") + QStringLiteral(":"));
    radioButtonThreeMonthPeriod->setText(blanks + QMLocalized("3 months"));
    radioButtonSixMonthPeriod->setText(blanks + QMLocalized("6 months"));
    radioButtonTwelveMonthPeriod->setText(blanks + QMLocalized("12 months"));
    labelChooseSyncFrequency->setText(QMLocalized("Choose sync frequency for repeated tasks") +
                                      QStringLiteral(":"));
    // The members are named for day, week and month, but the choices are 1, 3 and 7: the number of
    // coming repeated tasks shown after today, as the explanations in frequencyDayDidChange put
    // it.
    radioButtonFrequencyDay->setText(blanks + QMLocalized("1"));
    radioButtonFrequencyWeek->setText(blanks + QMLocalized("3"));
    radioButtonFrequencyMonth->setText(blanks + QMLocalized("7"));
    labelContactOrderGroupeTitle->setText(QMLocalized("Contacts Display Order"));
    labelChooseDisplayOrder->setText(QMLocalized("Choose contacts display order") + QStringLiteral(":"));
    radioButtonFirstLast->setText(blanks + QMLocalized("First, Last"));
    radioButtonLastFirst->setText(blanks + QMLocalized("Last, First"));
    // The order's explanation is the same for both choices and is set once here; those of period
    // and frequency depend on the choice and are set by their DidChange methods.
    labelChooseDisplayOrderDescription->setText(
        QMLocalized("Choose the display order for contacts lists. Names in some languages such as Chinese, "
                    "Japanese and Korean follow a fixed order and will not be affected."));
}

void QMSetiingsCalendarController::applyFonts()
{
    const QColor grey(175, 181, 192);
    for (QLabel *l : {labelCalendarSyncDescription, labelChooseSyncFrequencyDescription,
                      labelChooseDisplayOrderDescription, labelCalendarSyncGroupeDescription}) {
        l->setFont(QMFont::SFUIDisplayRegular12());
        // palette() gives a copy to work on, so the changed one has to be set back on the label.
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, grey);
        l->setPalette(p);
    }
    // The list mixes labels and radio buttons, so its element type must be spelled out; it cannot
    // be deduced from two pointer types.
    for (QWidget *w : std::initializer_list<QWidget *>{
             labelCalendarSyncGroupeTitle, labelContactOrderGroupeTitle, radioButtonThreeMonthPeriod,
             radioButtonSixMonthPeriod, radioButtonTwelveMonthPeriod, radioButtonFrequencyDay,
             radioButtonFrequencyWeek, radioButtonFrequencyMonth, radioButtonFirstLast, radioButtonLastFirst})
        w->setFont(QMFont::SFUIDisplayRegular14());
}

// ---------------------------------------------------------------- values

CalendarSyncPeriod QMSetiingsCalendarController::syncPeriodForValue(qint64 value)
{
    // 0 is three months and 2 is twelve; 1 and any number outside the range, such as -1 or 9, give
    // six months.
    switch (value) {
    case 0:
        return CalendarSyncPeriod::threeMonths;
    case 2:
        return CalendarSyncPeriod::twelveMonths;
    default:
        return CalendarSyncPeriod::sixMonths;
    }
}

CalendarFrequencyDay QMSetiingsCalendarController::frequencyDayForValue(qint64 value)
{
    // Here the fallback is the largest choice: 0 gives one, 1 gives three, and 2 or any other
    // number, such as 5 or -1, gives seven. The stored number is a choice, not the count of tasks,
    // so a stored 3 means seven and not three.
    switch (value) {
    case 0:
        return CalendarFrequencyDay::one;
    case 1:
        return CalendarFrequencyDay::three;
    default:
        return CalendarFrequencyDay::seven;
    }
}

ContactsDisplayOrder QMSetiingsCalendarController::displayOrderForValue(const QVariant &value)
{
    // A missing value, one that is not a number and 0 all mean first name first. Any other number
    // means last name first, so 1 and -3 read alike.
    if (!value.isValid())
        return ContactsDisplayOrder::firstLast;
    bool ok = false;
    const qint64 n = value.toLongLong(&ok);
    if (!ok || n == 0)
        return ContactsDisplayOrder::firstLast;
    return ContactsDisplayOrder::lastFirst;
}

void QMSetiingsCalendarController::loadStoredValues()
{
    // Each field is set before its DidChange method, which takes no argument and reads the field.
    // Nothing is written to the stores on this path, so it can run again at any time, as it does
    // when the preferences change.
    syncPeriod = syncPeriodForValue(CloudDefaults::shared().integerForKey(QStringLiteral("SyncPeriodType")));
    syncPeriodDidChange();
    frequencyDay = frequencyDayForValue(
        CloudDefaults::shared().integerForKey(QStringLiteral("FrequencyCalendarPeriod")));
    frequencyDayDidChange();
    displayOrder =
        displayOrderForValue(UserDefaults::standard().value(QStringLiteral("ContactDisplayOrder")));
    displayOrderDidChange();
}

void QMSetiingsCalendarController::startValues()
{
    // Runs for the preference notification while the pane is shown. It refreshes the values only;
    // calendar access is looked up in viewWillAppear and not again here.
    loadStoredValues();
}

void QMSetiingsCalendarController::syncPeriodDidChange()
{
    // Brings the view in line with syncPeriod and does not store it. Checking one button unchecks
    // the others through their group. A new enum value needs a case here, as there is no default:
    // without one the former button and text would stay.
    switch (syncPeriod) {
    case CalendarSyncPeriod::threeMonths:
        labelCalendarSyncDescription->setText(QMLocalized(
            "Quillmate will sync tasks in the period 3 months to ''Today'' and 3 months after ''Today''."));
        radioButtonThreeMonthPeriod->setChecked(true);
        break;
    case CalendarSyncPeriod::sixMonths:
        labelCalendarSyncDescription->setText(QMLocalized(
            "Quillmate will sync tasks in the period 6 months to ''Today'' and 6 months after ''Today''."));
        radioButtonSixMonthPeriod->setChecked(true);
        break;
    case CalendarSyncPeriod::twelveMonths:
        labelCalendarSyncDescription->setText(QMLocalized(
            "Quillmate will sync tasks in the period 12 months to ''Today'' and 12 months after ''Today''."));
        radioButtonTwelveMonthPeriod->setChecked(true);
        break;
    }
}

void QMSetiingsCalendarController::frequencyDayDidChange()
{
    // Works as syncPeriodDidChange does, for the frequency row. Each sentence is a whole string of
    // its own because the wording differs beyond the number, "1 task" against "3 tasks".
    switch (frequencyDay) {
    case CalendarFrequencyDay::one:
        radioButtonFrequencyDay->setChecked(true);
        labelChooseSyncFrequencyDescription->setText(QMLocalized(
            "Quillmate will show all overdue repeated tasks to ''Today'' and not more than 1 task "
            "after ''Today'' within the period."));
        break;
    case CalendarFrequencyDay::three:
        radioButtonFrequencyWeek->setChecked(true);
        labelChooseSyncFrequencyDescription->setText(QMLocalized(
            "Quillmate will show all overdue repeated tasks to ''Today'' and not more than 3 tasks "
            "after ''Today'' within the period."));
        break;
    case CalendarFrequencyDay::seven:
        radioButtonFrequencyMonth->setChecked(true);
        labelChooseSyncFrequencyDescription->setText(QMLocalized(
            "Quillmate will show all overdue repeated tasks to ''Today'' and not more than 7 tasks "
            "after ''Today'' within the period."));
        break;
    }
}

void QMSetiingsCalendarController::displayOrderDidChange()
{
    // Two choices only, and the explanation under them does not change, so there is no text to
    // set.
    if (displayOrder == ContactsDisplayOrder::firstLast)
        radioButtonFirstLast->setChecked(true);
    else
        radioButtonLastFirst->setChecked(true);
}

// ---------------------------------------------------------------- saving

void QMSetiingsCalendarController::actionRadioButtonSyncPeriodWithSender(QAbstractButton *sender)
{
    saveSyncPeriod(sender);
}

void QMSetiingsCalendarController::actionRadioButtonSyncFrequencyWithSender(QAbstractButton *sender)
{
    saveFrequencyDay(sender);
}

void QMSetiingsCalendarController::actionRadioButtonDisplayOrderWithSender(QAbstractButton *sender)
{
    saveDisplayOrder(sender);
}

void QMSetiingsCalendarController::saveSyncPeriod(QAbstractButton *sender)
{
    // The sender decides the new value. A null sender or an unknown button leaves the field as it
    // was, and the rest then shows and stores the current period once more.
    if (sender && sender == radioButtonThreeMonthPeriod)
        syncPeriod = CalendarSyncPeriod::threeMonths;
    else if (sender && sender == radioButtonSixMonthPeriod)
        syncPeriod = CalendarSyncPeriod::sixMonths;
    else if (sender && sender == radioButtonTwelveMonthPeriod)
        syncPeriod = CalendarSyncPeriod::twelveMonths;
    syncPeriodDidChange();
    // Only stored here; the calendar sync is left to the callback in viewWillDisappear, so several
    // clicks in one visit lead to one run. The number written must stay in step with
    // syncPeriodForValue, which reads it back.
    CloudDefaults::shared().setValue(QStringLiteral("SyncPeriodType"), int(syncPeriod));
}

void QMSetiingsCalendarController::saveFrequencyDay(QAbstractButton *sender)
{
    if (sender && sender == radioButtonFrequencyDay)
        frequencyDay = CalendarFrequencyDay::one;
    else if (sender && sender == radioButtonFrequencyWeek)
        frequencyDay = CalendarFrequencyDay::three;
    else if (sender && sender == radioButtonFrequencyMonth)
        frequencyDay = CalendarFrequencyDay::seven;
    frequencyDayDidChange();
    // Read back by frequencyDayForValue, whose numbers must match the enum's; renumbering the enum
    // would change the meaning of values already stored.
    CloudDefaults::shared().setValue(QStringLiteral("FrequencyCalendarPeriod"), int(frequencyDay));
}

void QMSetiingsCalendarController::saveDisplayOrder(QAbstractButton *sender)
{
    if (sender && sender == radioButtonFirstLast)
        displayOrder = ContactsDisplayOrder::firstLast;
    else if (sender && sender == radioButtonLastFirst)
        displayOrder = ContactsDisplayOrder::lastFirst;
    displayOrderDidChange();
    // The order is stored and synchronized before the notification is posted, so an observer that
    // reads the key in response finds the new order. Posting first could have it sort by the old
    // one.
    UserDefaults::standard().setValue(QStringLiteral("ContactDisplayOrder"), int(displayOrder));
    UserDefaults::standard().synchronize();
    NotificationCenter::defaultCenter().post(QStringLiteral("ChangeContactStatus"));
}

// ---------------------------------------------------------------- appearing

void QMSetiingsCalendarController::viewWillAppear()
{
    // A second call without a disappearance between would register the observer twice, so it is
    // ignored.
    if (m_shown)
        return;
    m_shown = true;
    NotificationCenter::defaultCenter().observe(preferencesChanged(), this,
                                                [this](const Notification &) { startValues(); });
    // Values may have changed while the pane was hidden and not observing, so they are read afresh
    // at each appearance.
    loadStoredValues();
    // Access is asked for at each appearance, as it may be granted or withdrawn between visits.
    // Without it the six period and frequency buttons are disabled and the hint is shown; the
    // contact order does not depend on the calendar and stays usable.
    const bool access = CalendarEvent::hasAccesToCalendar();
    for (QRadioButton *b :
         {radioButtonThreeMonthPeriod, radioButtonSixMonthPeriod, radioButtonTwelveMonthPeriod,
          radioButtonFrequencyDay, radioButtonFrequencyWeek, radioButtonFrequencyMonth})
        b->setEnabled(access);
    labelCalendarSyncGroupeDescription->setVisible(!access);
}

void QMSetiingsCalendarController::viewWillDisappear()
{
    // Lets the callback run once for each appearance; a pane that was never shown, or is already
    // hidden, does nothing.
    if (!m_shown)
        return;
    m_shown = false;
    // Ends what viewWillAppear began, so the next appearance registers a single observer again.
    NotificationCenter::defaultCenter().removeObserver(this, preferencesChanged());
    // Calling an empty std::function throws, hence the test. The callback runs whether or not a
    // setting was changed, and after the clicks have stored their values, so it can read the final
    // choice.
    if (m_syncCalendarToApp)
        m_syncCalendarToApp();
}
