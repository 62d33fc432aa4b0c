#pragma once

#include "recurrence/RecurrencePickerLanguage.h"
#include "recurrence/RecurrenceRule.h"
#include "recurrence/RepeatCalendarModel.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

// The logic of the repeat picker, without widgets: the rule being edited,
// what its controls show (frequency pop-up, interval field, unit label, grid)
// and the conversions the task editors ask of it. The picker view shows
// this state and forwards the user's edits.
class RepeatPickerModel
{
public:
    RepeatPickerModel();

    // The view is ready: without a rule the picker starts with a daily one;
    // the controls are laid out from the rule.
    void viewDidLoad();

    // Converter use by the task editors.
    // 0 no rule; 1 daily; 2 weekly; 3 every two weeks; 4 monthly; 5 yearly;
    // 6 every weekday; any other index leaves the rule as it is. The date is
    // accepted for the editors' sake and not used.
    void updateRecurrenceRuleWithIndex(int index, const QDateTime &occurrenceDate);
    // The rule's RRULE text; empty without a rule.
    QString stringRule() const;
    // Loads stored RRULE text and lays the controls out from it. Text that
    // cannot be read leaves the picker without a rule.
    void setRepeatString(const QString &text);

    bool isDailyRecurrence() const;
    bool isWeekdayRecurrence() const;
    bool isWeeklyRecurrence(const QDateTime &occurrenceDate) const;
    bool isBiWeeklyRecurrence(const QDateTime &occurrenceDate) const;
    bool isMonthlyRecurrence(const QDateTime &occurrenceDate) const;
    bool isYearlyRecurrence(const QDateTime &occurrenceDate) const;
    bool isCustomRecurrence(const QDateTime &occurrenceDate) const;
    // The rule in words in the user's language; empty without a rule or text.
    QString recurrenceRuleToTextForUser() const;

    // The user's edits in the custom editor.
    // Position in the frequency pop-up: 0 daily, 1 weekly, 2 monthly, 3 yearly.
    void frequencyChanged(int popupPosition);
    // The interval field's text as typed; it reaches the rule when editing ends.
    void intervalTextEdited(const QString &text);
    void intervalEditingEnded();
    // A grid cell changed by a click (wired to the grid model).
    void calendarSelectionChanged(int number, bool selected);
    // OK hands the rule's RRULE text to customRepeatChanged; Cancel calls
    // customRepeatCancel and leaves the rule as it is.
    void ok();
    void cancel();

    std::function<void(const QString &rruleText)> customRepeatChanged;
    std::function<void()> customRepeatCancel;
    // Told whenever what the controls show changes.
    std::function<void()> controlsChanged;

    const std::optional<RecurrenceRule> &rule() const { return m_rule; }
    RecurrenceFrequency typeFrequency() const { return m_typeFrequency; }
    QDateTime occurrenceDate() const { return m_occurrenceDate; }
    RecurrencePickerLanguage language() const { return m_language; }

    // What the controls show.
    int popupPosition() const;
    // Key of the unit label in the main table ("day (s)" ...).
    QString unitLabelKey() const;
    // Distance of the grid below the interval row: 10 with cells, 0 without.
    int topConstant() const;
    QString intervalText() const { return m_intervalText; }
    RepeatCalendarModel &grid() { return m_grid; }
    const RepeatCalendarModel &grid() const { return m_grid; }

    // Keys of the pop-up items in the "RecurrencePicker" table, in order.
    static QStringList frequencyTitleKeys();
    // Interval field bounds.
    static constexpr int kMinimumInterval = 1;
    static constexpr int kMaximumInterval = 999;

    // The language of the rule text for a preferred language such as
    // "de-CH", "zh-Hant-TW" or "nn".
    static RecurrencePickerLanguage languageFor(const QString &preferredLanguage);
    static RecurrencePickerLanguage languageForCurrentLocale();

private:
    void layoutFromRule();
    void layoutForFrequency();
    void selectCellsOfRule();
    // Makes a rule of what the controls show, when there is none.
    void ensureRule();
    void notify() const;

    std::optional<RecurrenceRule> m_rule;
    mutable RecurrencePickerLanguage m_language = RecurrencePickerLanguage::English;
    QDateTime m_occurrenceDate;
    RecurrenceFrequency m_typeFrequency = RecurrenceFrequency::Daily;
    QString m_intervalText = QStringLiteral("1");
    bool m_intervalEdited = false;
    RepeatCalendarModel m_grid;
};
