#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QLabel;
class QRadioButton;
class QMSettingsBoxView;

enum class CalendarSyncPeriod : qint8 { threeMonths = 0, sixMonths = 1, twelveMonths = 2 };
enum class CalendarFrequencyDay : qint8 { one = 0, three = 1, seven = 2 };
enum class ContactsDisplayOrder : qint8 { firstLast = 0, lastFirst = 1 };

// The settings pane: how far ahead tasks are synchronised with the system
// calendar ("SyncPeriodType", cloud-mirrored), how many future occurrences
// of a series come in ("FrequencyCalendarPeriod", cloud-mirrored) and the
// contact name order ("ContactDisplayOrder"). Every click is stored at once;
// while shown the pane follows values arriving from other devices, and when
// it goes away it runs one inbound sync.
class QMSetiingsCalendarController : public QWidget
{
    Q_OBJECT
public:
    // syncCalendarToApp runs when the pane disappears (the inbound sync).
    explicit QMSetiingsCalendarController(std::function<void()> syncCalendarToApp = {},
                                          QWidget *parent = nullptr);
    ~QMSetiingsCalendarController() override;

    void viewWillAppear();
    void viewWillDisappear();
    // Reads the stored values again (on "com.orvane.quillmate.preferences").
    void startValues();

    void actionRadioButtonSyncPeriodWithSender(QAbstractButton *sender);
    void actionRadioButtonSyncFrequencyWithSender(QAbstractButton *sender);
    void actionRadioButtonDisplayOrderWithSender(QAbstractButton *sender);

    // How a stored value is shown: any value outside its enumeration shows
    // the choice the program applies for it.
    static CalendarSyncPeriod syncPeriodForValue(qint64 value);
    static CalendarFrequencyDay frequencyDayForValue(qint64 value);
    static ContactsDisplayOrder displayOrderForValue(const QVariant &value);

    QLabel *labelCalendarSyncGroupeTitle = nullptr;
    QLabel *labelCalendarSyncGroupeDescription = nullptr;
    QMSettingsBoxView *viewCalendarSyncBlock = nullptr;
    QLabel *labelChooseSyncPeriod = nullptr;
    QRadioButton *radioButtonThreeMonthPeriod = nullptr;
    QRadioButton *radioButtonSixMonthPeriod = nullptr;
    QRadioButton *radioButtonTwelveMonthPeriod = nullptr;
    QLabel *labelCalendarSyncDescription = nullptr;
    QLabel *labelChooseSyncFrequency = nullptr;
    QRadioButton *radioButtonFrequencyDay = nullptr;
    QRadioButton *radioButtonFrequencyWeek = nullptr;
    QRadioButton *radioButtonFrequencyMonth = nullptr;
    QLabel *labelChooseSyncFrequencyDescription = nullptr;
    QLabel *labelContactOrderGroupeTitle = nullptr;
    QMSettingsBoxView *viewCalendarOrderBlock = nullptr;
    QLabel *labelChooseDisplayOrder = nullptr;
    QRadioButton *radioButtonFirstLast = nullptr;
    QRadioButton *radioButtonLastFirst = nullptr;
    QLabel *labelChooseDisplayOrderDescription = nullptr;

    CalendarSyncPeriod syncPeriod = CalendarSyncPeriod::threeMonths;
    CalendarFrequencyDay frequencyDay = CalendarFrequencyDay::one;
    ContactsDisplayOrder displayOrder = ContactsDisplayOrder::firstLast;

private:
    void buildViews();
    void localizeTexts();
    void applyFonts();
    void loadStoredValues();
    void syncPeriodDidChange();
    void frequencyDayDidChange();
    void displayOrderDidChange();
    void saveSyncPeriod(QAbstractButton *sender);
    void saveFrequencyDay(QAbstractButton *sender);
    void saveDisplayOrder(QAbstractButton *sender);

    std::function<void()> m_syncCalendarToApp;
    bool m_shown = false;
};
