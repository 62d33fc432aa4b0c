/*
 * Holds the rule being edited in the repeat picker and keeps it in step with the frequency popup,
 * the interval field and the cell grid. A rule given from outside is laid out onto the controls;
 * edits flow back through frequencyChanged, intervalEditingEnded and the grid's callback. The rule
 * may be absent, and then ensureRule builds one from what the controls show when an edit or ok
 * needs it. Changing the layout empties the grid's selection, so cells are selected after it. Most
 * changes end in controlsChanged, which lets the view read the state again.
 */
#include "recurrence/RepeatPickerModel.h"

#include "platform/Clock.h"
#include "platform/Localization.h"
#include "recurrence/RRule.h"
#include "recurrence/RRuleSyntax.h"

#include <QRegularExpression>
#include <algorithm>

namespace
{
bool hasControls(RecurrenceFrequency f)
{
    return f == RecurrenceFrequency::Daily || f == RecurrenceFrequency::Weekly ||
           f == RecurrenceFrequency::Monthly || f == RecurrenceFrequency::Yearly;
}

// Grid cell 1 Monday ... 7 Sunday to weekday number (2 ... 7, 1).
int weekdayOfCell(int number)
{
    // Monday, cell 1, gives 2, Saturday, cell 6, gives 7, and Sunday, cell 7, wraps to 7 % 7 + 1 =
    // 1.
    return number % 7 + 1;
}
} // namespace

RepeatPickerModel::RepeatPickerModel() : m_occurrenceDate(Clock::now())
{
    // The callback holds a plain pointer to this model, so it is valid only while the model lives
    // at the same address.
    m_grid.selectionChanged = [this](int number, bool selected) {
        calendarSelectionChanged(number, selected);
    };
}

QStringList RepeatPickerModel::frequencyTitleKeys()
{
    return {QStringLiteral("frequency.daily"), QStringLiteral("frequency.weekly"),
            QStringLiteral("frequency.monthly"), QStringLiteral("frequency.yearly")};
}

void RepeatPickerModel::viewDidLoad()
{
    // With no rule yet, the picker opens on a daily one, so that there is something to lay out.
    if (!m_rule)
        m_rule = RecurrenceRule(RecurrenceFrequency::Daily);
    layoutFromRule();
}

void RepeatPickerModel::updateRecurrenceRuleWithIndex(int index, const QDateTime &)
{
    // Presets leave their lists empty, which the shape tests accept for any date; that is why the
    // date argument is not needed.
    auto preset = [](RecurrenceFrequency frequency, qint64 interval) {
        RecurrenceRule rule(frequency);
        rule.interval = interval;
        return rule;
    };
    switch (index) {
    case 0:
        // Index 0 means no repetition. An index outside 0 to 6 leaves the rule as it was. The
        // controls are not laid out again here; viewDidLoad does that.
        m_rule.reset();
        break;
    case 1:
        m_rule = preset(RecurrenceFrequency::Daily, 1);
        break;
    case 2:
        m_rule = preset(RecurrenceFrequency::Weekly, 1);
        break;
    case 3:
        m_rule = preset(RecurrenceFrequency::Weekly, 2);
        break;
    case 4:
        m_rule = preset(RecurrenceFrequency::Monthly, 1);
        break;
    case 5:
        m_rule = preset(RecurrenceFrequency::Yearly, 1);
        break;
    case 6:
        m_rule = RecurrenceRule::weekdayPreset();
        break;
    default:
        break;
    }
}

QString RepeatPickerModel::stringRule() const
{
    return m_rule ? RRule::rruleText(*m_rule) : QString();
}

void RepeatPickerModel::setRepeatString(const QString &text)
{
    // Unreadable text stays no rule: the editors must never write a rule
    // that the user did not choose.
    m_rule = RecurrenceRule::fromRRuleText(text);
    // Without a rule the controls keep their last state, from which ensureRule can later build
    // one.
    if (m_rule)
        layoutFromRule();
}

bool RepeatPickerModel::isDailyRecurrence() const
{
    return m_rule && m_rule->isDailyRecurrence();
}
bool RepeatPickerModel::isWeekdayRecurrence() const
{
    return m_rule && m_rule->isWeekdayRecurrence();
}
bool RepeatPickerModel::isWeeklyRecurrence(const QDateTime &date) const
{
    return m_rule && m_rule->isWeeklyRecurrence(date);
}
bool RepeatPickerModel::isBiWeeklyRecurrence(const QDateTime &date) const
{
    return m_rule && m_rule->isBiWeeklyRecurrence(date);
}
bool RepeatPickerModel::isMonthlyRecurrence(const QDateTime &date) const
{
    return m_rule && m_rule->isMonthlyRecurrence(date);
}
bool RepeatPickerModel::isYearlyRecurrence(const QDateTime &date) const
{
    return m_rule && m_rule->isYearlyRecurrence(date);
}
bool RepeatPickerModel::isCustomRecurrence(const QDateTime &date) const
{
    // No rule is no repetition, so it does not count as custom either.
    return m_rule && m_rule->isCustomRecurrence(date);
}

QString RepeatPickerModel::recurrenceRuleToTextForUser() const
{
    // The language is worked out again on each call, and stored even when there is no rule to
    // word.
    m_language = languageForCurrentLocale();
    if (!m_rule)
        return QString();
    // Today serves as the occurrence date, so a rule whose single day or month is today's is
    // worded without it.
    return m_rule->readableText(m_language, Clock::now()).value_or(QString());
}

void RepeatPickerModel::frequencyChanged(int popupPosition)
{
    // Has to run first, since the lines below write to the rule. A rule made here still has the
    // old frequency; layoutForFrequency replaces it, and the lists taken from the old cells are
    // cleared.
    ensureRule();
    m_rule->byweekday.clear();
    m_rule->bymonthday.clear();
    m_rule->bymonth.clear();
    switch (popupPosition) {
    case 3:
        m_typeFrequency = RecurrenceFrequency::Yearly;
        break;
    case 2:
        m_typeFrequency = RecurrenceFrequency::Monthly;
        break;
    case 1:
        m_typeFrequency = RecurrenceFrequency::Weekly;
        break;
    default:
        m_typeFrequency = RecurrenceFrequency::Daily;
    }
    // Needs the new m_typeFrequency, and must precede selectItems because it empties the grid.
    layoutForFrequency();
    // The grid opens with today's cell selected.
    const QDate today = Clock::now().date();
    // selectItems does not call selectionChanged, so the rule's list is filled here by hand. On a
    // Sunday the rule gets weekday 1 and the grid position 6, which is cell 7.
    switch (m_typeFrequency) {
    case RecurrenceFrequency::Yearly:
        m_rule->bymonth.append(today.month());
        m_grid.selectItems({today.month()}, m_typeFrequency);
        break;
    case RecurrenceFrequency::Monthly:
        m_rule->bymonthday.append(today.day());
        m_grid.selectItems({today.day()}, m_typeFrequency);
        break;
    case RecurrenceFrequency::Weekly: {
        const int weekday = Weekday::fromQtDayOfWeek(today.dayOfWeek());
        m_rule->byweekday.append(weekday);
        m_grid.selectItems({Weekday::orderKey(weekday)}, m_typeFrequency);
        break;
    }
    default:
        break;
    }
    // A new frequency starts at every 1 unit, in the field and in the rule alike.
    m_intervalText = QStringLiteral("1");
    m_intervalEdited = false;
    m_rule->interval = 1;
    notify();
}

void RepeatPickerModel::intervalTextEdited(const QString &text)
{
    // Half-typed text is only stored; the rule keeps its interval until editing ends.
    m_intervalText = text;
    m_intervalEdited = true;
    notify();
}

void RepeatPickerModel::intervalEditingEnded()
{
    // Only a real edit of the field changes the rule's interval.
    if (!m_intervalEdited)
        return;
    // Cleared at once, so that a second call, such as the one from ok after the field has lost
    // focus, does nothing.
    m_intervalEdited = false;
    const auto value = RRuleSyntax::integer(RRuleSyntax::trimmed(m_intervalText));
    if (value && *value >= kMinimumInterval && *value <= kMaximumInterval) {
        // The field can be edited while there is no rule, so one is made before its interval is
        // set.
        ensureRule();
        m_rule->interval = *value;
        m_intervalText = QString::number(*value);
    } else {
        // The field takes 1 to 999 only: show the rule's interval again.
        m_intervalText = QString::number(m_rule ? m_rule->interval : 1);
    }
    notify();
}

void RepeatPickerModel::calendarSelectionChanged(int number, bool selected)
{
    if (!m_rule) {
        ensureRule(); // made from the grid, which already shows this change
        notify();
        // Going on would enter the cell a second time, as ensureRule has already read it from the
        // grid.
        return;
    }
    qint64 value = 0;
    switch (m_typeFrequency) {
    case RecurrenceFrequency::Weekly:
        value = weekdayOfCell(number);
        if (selected)
            m_rule->byweekday.append(static_cast<int>(value));
        else
            m_rule->byweekday.removeOne(static_cast<int>(value));
        break;
    case RecurrenceFrequency::Monthly:
    case RecurrenceFrequency::Yearly: {
        // Cell numbers are the month days or months themselves, so they need no conversion, unlike
        // weekdays.
        QList<qint64> &list =
            m_typeFrequency == RecurrenceFrequency::Monthly ? m_rule->bymonthday : m_rule->bymonth;
        if (selected)
            list.append(number);
        else
            list.removeOne(number);
        break;
    }
    default:
        return;
    }
    notify();
}

void RepeatPickerModel::ok()
{
    // Text still in the field must reach the rule before the rule is written out, or the last edit
    // would be lost.
    intervalEditingEnded();
    ensureRule(); // without one, what the controls show is the choice
    if (customRepeatChanged)
        customRepeatChanged(stringRule());
}

void RepeatPickerModel::cancel()
{
    if (customRepeatCancel)
        customRepeatCancel();
}

int RepeatPickerModel::popupPosition() const
{
    return std::max(0, recurrenceUnitIndex(m_typeFrequency)); // the finer frequencies show as daily
}

QString RepeatPickerModel::unitLabelKey() const
{
    static const char *const keys[] = {"day (s)", "week (s)", "month (s)", "year (s)"};
    // popupPosition never returns less than 0, so a frequency without a unit takes the first key.
    return QLatin1String(keys[popupPosition()]);
}

int RepeatPickerModel::topConstant() const
{
    return m_typeFrequency == RecurrenceFrequency::Daily ? 0 : 10;
}

void RepeatPickerModel::layoutFromRule()
{
    if (!m_rule)
        return;
    // Hourly and finer rules have no controls: keep showing what was shown.
    if (hasControls(m_rule->frequency)) {
        // The type is set first because layoutForFrequency writes it back into the rule; with the
        // old value it would overwrite the rule's frequency. The cells come last, as the layout
        // clears them.
        m_typeFrequency = m_rule->frequency;
        layoutForFrequency();
        selectCellsOfRule();
    }
    // Also done for a rule without controls, and without the range check that typed text has to
    // pass.
    m_intervalText = QString::number(m_rule->interval);
    m_intervalEdited = false;
    notify();
}

void RepeatPickerModel::layoutForFrequency()
{
    if (m_rule)
        m_rule->frequency = m_typeFrequency;
    m_grid.setTypeRepeatCalendar(m_typeFrequency);
}

void RepeatPickerModel::selectCellsOfRule()
{
    // The caller makes sure that there is a rule. Values without a cell, such as month day -1, are
    // skipped for the grid but stay in the rule. The range checks also come before the narrowing
    // to int.
    QList<int> items;
    switch (m_typeFrequency) {
    case RecurrenceFrequency::Weekly:
        for (int day : m_rule->byweekday)
            if (Weekday::isValid(day))
                items << Weekday::orderKey(day);
        break;
    case RecurrenceFrequency::Monthly:
        for (qint64 day : m_rule->bymonthday)
            if (day >= 1 && day <= 31)
                items << static_cast<int>(day);
        break;
    case RecurrenceFrequency::Yearly:
        for (qint64 month : m_rule->bymonth)
            if (month >= 1 && month <= 12)
                items << static_cast<int>(month);
        break;
    default:
        break;
    }
    m_grid.selectItems(items, m_typeFrequency);
}

void RepeatPickerModel::ensureRule()
{
    if (m_rule)
        return;
    // The reverse of selectCellsOfRule: a weekly grid with cells 1 and 7 selected and "2" in the
    // field gives interval 2 and weekdays {2, 1}. Unreadable or out-of-range text gives interval
    // 1. It does not notify; that is left to the caller.
    RecurrenceRule rule(m_typeFrequency);
    const auto interval = RRuleSyntax::integer(RRuleSyntax::trimmed(m_intervalText));
    rule.interval =
        interval && *interval >= kMinimumInterval && *interval <= kMaximumInterval ? *interval : 1;
    for (int number : m_grid.selectedNumbers()) {
        if (m_typeFrequency == RecurrenceFrequency::Weekly)
            rule.byweekday << weekdayOfCell(number);
        else if (m_typeFrequency == RecurrenceFrequency::Monthly)
            rule.bymonthday << number;
        else if (m_typeFrequency == RecurrenceFrequency::Yearly)
            rule.bymonth << number;
    }
    m_rule = rule;
}

void RepeatPickerModel::notify() const
{
    if (controlsChanged)
        controlsChanged();
}

RecurrencePickerLanguage RepeatPickerModel::languageFor(const QString &preferredLanguage)
{
    using L = RecurrencePickerLanguage;
    static const QRegularExpression separators(QStringLiteral("[-_]"));
    // Both separators are accepted and case is ignored, so "pt-BR" and "pt_BR" both give "pt" as
    // the first part.
    const QStringList parts = preferredLanguage.toLower().split(separators);
    const QString language = parts.value(0);
    if (language == QLatin1String("zh")) {
        // A script named in the tag outweighs the region: "zh-Hans-HK" is Simplified. The region
        // decides only without a script, so "zh-HK" is Traditional, and plain "zh" is Simplified.
        if (parts.contains(QLatin1String("hant")))
            return L::TraditionalChinese;
        if (parts.contains(QLatin1String("hans")))
            return L::SimplifiedChinese;
        for (const char *region : {"tw", "hk", "mo"})
            if (parts.contains(QLatin1String(region)))
                return L::TraditionalChinese;
        return L::SimplifiedChinese;
    }
    static const QHash<QString, L> table{
        {"uk", L::Ukrainian}, {"de", L::German},   {"es", L::Spanish},   {"fr", L::French},
        {"it", L::Italian},   {"pt", L::Portugal}, {"ru", L::Russian},   {"ko", L::Korean},
        {"ja", L::Japanese},  {"nl", L::Dutch},    {"nb", L::Norwegian}, {"nn", L::Norwegian},
        {"no", L::Norwegian}, {"sv", L::Swedish},  {"ms", L::Malay},
    };
    // A language missing from the table, "en" among them, gives English.
    return table.value(language, L::English);
}

RecurrencePickerLanguage RepeatPickerModel::languageForCurrentLocale()
{
    const QStringList languages = Localization::preferredLanguages();
    // Only the first preference counts: if it has no texts the result is English, even when the
    // second one has some.
    return languages.isEmpty() ? RecurrencePickerLanguage::English : languageFor(languages.first());
}
