// The rule text: any rule, in any language, with the built-in tables or
// with arbitrary table texts (formats included), builds without fault.
#include "FuzzSupport.h"
#include "recurrence/InternationalControl.h"
#include "recurrence/RecurrenceRule.h"

#include <QHash>

namespace
{
// The order is part of the input format: line i of the table text becomes the value of kKeys[i],
// so reordering entries changes what saved inputs mean.
const char *const kKeys[] = {"unit.day",
                             "unit.week",
                             "unit.month",
                             "unit.year",
                             "pluralUnit.day",
                             "pluralUnit.week",
                             "pluralUnit.month",
                             "pluralUnit.year",
                             "RecurrenceRuleText.basicRecurrence",
                             "RecurrenceRuleText.everyWeekday",
                             "RecurrenceRuleText.byWeekdaysOrMonthdaysOrMonths",
                             "RecurrenceRuleText.element.on.weekly",
                             "RecurrenceRuleText.element.on.monthly",
                             "RecurrenceRuleText.element.on.yearly",
                             "RecurrenceRuleText.element.comma",
                             "RecurrenceRuleText.element.and",
                             "RecurrenceRuleText.element.day"};

// Hands out the input front to back without copying it, so the data must outlive the reader. Once
// used up it yields zeros, which lets even an empty input build a whole rule.
class Bytes
{
public:
    Bytes(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    uint8_t next() { return m_at < m_size ? m_data[m_at++] : 0; }
    // Big-endian; missing bytes count as zero, so a lone last byte 0x01 gives 2 to the power 56.
    qint64 wide()
    {
        qint64 v = 0;
        for (int i = 0; i < 8; ++i)
            v = (v << 8) | next();
        return v;
    }
    // A small value mostly, any value sometimes.
    qint64 number() { return next() < 230 ? static_cast<qint64>(next()) - 64 : wide(); }
    // Leaves the position where it is, so it has to be the last read.
    QString rest() const
    {
        return m_at < m_size ? QString::fromUtf8(reinterpret_cast<const char *>(m_data + m_at),
                                                 static_cast<qsizetype>(m_size - m_at))
                             : QString();
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_at = 0;
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Bytes bytes(data, size);
    const auto language = static_cast<RecurrencePickerLanguage>(bytes.next() % 16);
    const bool ownTables = bytes.next() & 1;
    RecurrenceRule rule(static_cast<RecurrenceFrequency>(bytes.next() % 7));
    rule.interval = bytes.number();
    // The count is drawn once, 0 to 8, before the values; the cast to int cuts wide values down.
    for (int n = bytes.next() % 9; n > 0; --n)
        rule.byweekday << static_cast<int>(bytes.number());
    for (int n = bytes.next() % 9; n > 0; --n)
        rule.bymonthday << bytes.number();
    for (int n = bytes.next() % 9; n > 0; --n)
        rule.bymonth << bytes.number();
    // The byte adds 0 to 765 days, so dates run from 1 January 2024 to 4 February 2026.
    const QDateTime occurrence(QDate(2024, 1, 1).addDays(bytes.next() * 3), QTime(12, 0));

    if (ownTables) {
        // The rest of the input holds the table texts, separated by '\n'.
        const QStringList texts = bytes.rest().split(QLatin1Char('\n'));
        QHash<QString, QString> table;
        // Lines beyond the keys are ignored. With two lines only "unit.day" and "unit.week" are
        // set, and a lookup of any other key returns the key itself.
        for (qsizetype i = 0; i < texts.size() && i < qsizetype(std::size(kKeys)); ++i)
            table.insert(QLatin1String(kKeys[i]), texts.at(i));
        InternationalControl::setLookup(
            [table](RecurrencePickerLanguage, const QString &key) { return table.value(key, key); });
    }
    const auto text = rule.readableText(language, occurrence);
    // The lookup outlasts this call, so it is reset before the check, or the next input would
    // start with this one's table.
    InternationalControl::setLookup({});
    // No text at all is accepted, and so is an empty one; only a null string fails.
    if (text)
        FUZZ_CHECK(!text->isNull(), QString());
    return 0;
}
