/*
 * Reads and edits one filter entry directly in its stored form. Getters look into m_stored on each
 * call and field() interprets the value by m_form; setters copy the map, change one key and put
 * the map back, so the other keys survive.
 */
#include "store/FilterEntry.h"

namespace
{
const QString kKey = QStringLiteral("Key");
const QString kEnabled = QStringLiteral("Enabled");
} // namespace

FilterEntry::FilterEntry(const QVariant &stored, FilterValue::Form form) : m_stored(stored), m_form(form) {}

FilterEntry FilterEntry::make(const QString &key, bool enabled, const FilterValue &value,
                              FilterValue::Form form)
{
    // Starts with the key alone; the setters below add the remaining fields.
    FilterEntry e(QVariantMap{{kKey, key}}, form);
    e.setValue(value);
    e.setEnabled(enabled);
    return e;
}

FilterEntry FilterEntry::makePeriod(bool enabled, const FilterValue &from, const FilterValue &to)
{
    FilterEntry e(QVariantMap{{kKey, QStringLiteral("Period")}}, FilterValue::Form::Date);
    e.setFrom(from);
    e.setTo(to);
    e.setEnabled(enabled);
    return e;
}

QString FilterEntry::key() const
{
    return isDictionary() ? m_stored.toMap().value(kKey).toString() : QString();
}

bool FilterEntry::enabled() const
{
    return isDictionary() && m_stored.toMap().value(kEnabled).toBool();
}

void FilterEntry::setEnabled(bool enabled)
{
    QVariantMap m = m_stored.toMap();
    // Stored as the number 1 or 0, not as a bool; enabled() reads it back through toBool().
    m.insert(kEnabled, enabled ? 1 : 0);
    m_stored = m;
}

FilterValue FilterEntry::field(const QString &name) const
{
    if (!isDictionary())
        return {};
    return FilterValue::read(m_stored.toMap().value(name), m_form);
}

void FilterEntry::setField(const QString &name, const FilterValue &value)
{
    QVariantMap m = m_stored.toMap();
    const QVariant v = value.toVariant();
    // An Absent value yields an invalid variant, so its key is removed instead of being stored
    // empty.
    if (v.isValid())
        m.insert(name, v);
    else
        m.remove(name);
    m_stored = m;
}
